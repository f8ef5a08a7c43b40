// SPDX-License-Identifier: MIT
// The peer's own HTTP handler for the HTTP bench: bwip-js's request handler in a plain Node
// http server, one process, as its documentation sets it up. Listens on the port given
// (0: any free one) and prints "listening on PORT" once bound.
//
// Usage: NODE_PATH=DIR/node_modules node bench/http/bwipjs-server.js PORT
'use strict';
const http = require('http');
const bwipjs = require('bwip-js');

const server = http.createServer((req, res) => {
    if (req.url.indexOf('/?bcid=') !== 0) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        res.end('unknown request\n');
    } else {
        bwipjs.request(req, res);
    }
});
server.listen(Number(process.argv[2] || 0), '127.0.0.1', () => {
    console.log('listening on ' + server.address().port);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));

// SPDX-License-Identifier: MIT
// The peer bwip-js on the bench's messages: reads the requests the bench writes
// (hexolan_bench --write-bwipjs-input=FILE) and writes the modules bwip-js draws for each,
// which the bench reads back into codewords with our grid (--bwipjs-results=FILE).
//
// Requests, one a line, bytes in hex:
//   msg <id> <eci or -> <hex>            one message, in ISO-8859-1 or in the set of the ECI
//   cap <k> <eci> <hex> <end,end,...>    a repeated stretch of script k in the set of the ECI,
//                                        with the byte offset where each character ends
// Results:
//   msg <id> <eci or -> ok <990 digits>  the modules, row by row, 30 to a row, 1 dark
//   msg <id> <eci or -> err <text>
//   cap <k> <eci> <characters>           the most characters that fit one mode-4 symbol
//
// Usage: node bench/bwipjs.js REQUESTS RESULTS (bwip-js found through NODE_PATH).
'use strict';
const fs = require('fs');
const bwipjs = require('bwip-js');

const [requests, results] = process.argv.slice(2);
if (!requests || !results) {
    console.error('usage: node bwipjs.js REQUESTS RESULTS');
    process.exit(2);
}

// bwip-js reads "^ECInnnnnn" as an ECI designator when parsefnc is on, and then "^^" as a caret
// of the message itself. binarytext: the characters are the bytes themselves (by default
// bwip-js would write them as UTF-8).
function input(eci, hex) {
    let s = eci === '-' ? '' : '^ECI' + eci.padStart(6, '0');
    for (let i = 0; i < hex.length; i += 2) {
        const b = parseInt(hex.substr(i, 2), 16);
        s += b === 0x5e ? '^^' : String.fromCharCode(b);
    }
    return s;
}

function modules(eci, hex) {
    const raw = bwipjs.raw('maxicode', input(eci, hex), {mode: 4, parsefnc: true, binarytext: true});
    const bits = new Array(33 * 30).fill('0');
    for (const p of raw[0].pixs) bits[p] = '1';
    return bits.join('');
}

function fits(eci, hex) {
    try {
        modules(eci, hex);
        return true;
    } catch (e) {
        return false;
    }
}

const out = [];
for (const line of fs.readFileSync(requests, 'utf8').split('\n')) {
    const f = line.split(' ');
    if (f[0] === 'msg') {
        const [, id, eci, hex] = f;
        try {
            out.push(`msg ${id} ${eci} ok ${modules(eci, hex)}`);
        } catch (e) {
            out.push(`msg ${id} ${eci} err ${String(e.message || e).replace(/\s+/g, ' ')}`);
        }
    } else if (f[0] === 'cap') {
        const [, k, eci, hex, endList] = f;
        const ends = endList.split(',').map(Number);
        // As the bench does for the other encoders: one character more until it no longer fits.
        let best = 0;
        while (best < ends.length && fits(eci, hex.substr(0, 2 * ends[best]))) ++best;
        out.push(`cap ${k} ${eci} ${best}`);
    }
}
fs.writeFileSync(results, out.join('\n') + '\n');

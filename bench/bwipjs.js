// SPDX-License-Identifier: MIT
// The peer bwip-js on the bench's messages: reads the requests the bench writes
// (hexolan_bench --write-bwipjs-input=FILE) and writes the modules bwip-js draws for each,
// which the bench reads back into codewords with our grid (--bwipjs-results=FILE).
//
// Requests, one a line, bytes in hex:
//   msg <id> <eci or -> <hex>            one message, in ISO-8859-1 or in the set of the ECI
//   cap <k> <eci> <hex> <end,end,...>    a repeated stretch of script k in the set of the ECI,
//                                        with the byte offset where each character ends
//   png <id> <scale> <mode> <hex> <file> a picture of the message in the mode, drawn at the
//                                        scale (3.5 pixels a module at 1) with a light ground,
//                                        written as a PNG file
// Results:
//   msg <id> <eci or -> ok <990 digits>  the modules, row by row, 30 to a row, 1 dark
//   msg <id> <eci or -> err <text>
//   cap <k> <eci> <characters>           the most characters that fit one mode-4 symbol
//   png <id> ok <file> | png <id> err <text>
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

// A picture: two modules of light ground around the symbol.
async function picture(id, scale, mode, hex, file) {
    try {
        const png = await bwipjs.toBuffer({
            bcid: 'maxicode', text: input('-', hex), mode: Number(mode), parsefnc: true, binarytext: true,
            scale: Number(scale), backgroundcolor: 'FFFFFF', padding: 7,
        });
        fs.writeFileSync(file, png);
        return `png ${id} ok ${file}`;
    } catch (e) {
        return `png ${id} err ${String(e.message || e).replace(/\s+/g, ' ')}`;
    }
}

const out = [];
const pictures = [];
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
    } else if (f[0] === 'png') {
        pictures.push(picture(...f.slice(1)));
    }
}
Promise.all(pictures).then((lines) => fs.writeFileSync(results, out.concat(lines).join('\n') + '\n'));

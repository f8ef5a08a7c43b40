// SPDX-License-Identifier: MIT
// The codewords each encoder spends on the corpus, ours and the peers', and the tables of them.
#pragma once

#include <string>

namespace hexolan::bench {

// Writes what bench/bwipjs.js is to encode: every corpus message (in each character set that
// holds it, for text beyond ISO-8859-1) and the stretches of the ECI capacity table.
void writeBwipjsRequests(const std::string& path);

// Reads the modules bench/bwipjs.js wrote; the comparison then has a bwip-js column.
// False, with a note in the tables, when the file cannot be read.
bool loadBwipjsResults(const std::string& path);

// The tables of the comparison and of the ECI capacity, for the benchmarks that ran (nothing
// for one that did not), as Markdown.
void printPeerTables();

} // namespace hexolan::bench

// SPDX-License-Identifier: MIT
// The degradation table against zxing-cpp: pictures of our symbols, zint's and bwip-js's.
#pragma once

#include <ostream>
#include <string>

namespace hexolan::bench {

// Appends to bench/bwipjs.js's requests the pictures bwip-js is to draw for the table, as
// PNG files beside `requestsPath`.
void writeBwipjsPictureRequests(std::ostream& out, const std::string& requestsPath);

// Reads the pictures bench/bwipjs.js drew (its "png" results in the file at `path`); the
// table then has bwip-js's symbols too. False when the file cannot be read.
bool loadBwipjsPictures(const std::string& path);

// The degradation table, per encoder, and the false reads, as Markdown, for the benchmarks
// that ran.
void printReadingTables();

} // namespace hexolan::bench

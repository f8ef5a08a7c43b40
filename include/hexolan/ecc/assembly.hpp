// SPDX-License-Identifier: MIT
// Error-correction codewords of a whole symbol.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>

#include "hexolan/basics.hpp"

namespace hexolan::ecc {

// Secondary data codewords per block: 34 in mode 5 (28 check symbols), 42 otherwise (20).
HEXOLAN_API std::int16_t secondaryBlockData(std::int16_t mode) noexcept;

// Computes every check codeword of `symbol` in place: primary 10 + 10 at indices 0-19, and
// the secondary part (20-143) as two interleaved blocks (even and odd offsets from 20) of
// K data + t check symbols, K = 34, t = 28 in mode 5 and K = 42, t = 20 otherwise. Data
// positions are left as they are. Raises error 9 when a data codeword is above 63; then
// nothing is written.
HEXOLAN_API void addReedSolomon(SymbolCodewords& symbol, std::int16_t mode);

} // namespace hexolan::ecc

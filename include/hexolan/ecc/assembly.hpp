// SPDX-License-Identifier: MIT
// Error-correction codewords of a whole symbol.
#pragma once

#include "hexolan/export.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/ecc/correction.hpp"

namespace hexolan::ecc {

// Secondary data codewords per block: 34 in mode 5 (28 check symbols), 42 otherwise (20).
HEXOLAN_API std::int16_t secondaryBlockData(std::int16_t mode) noexcept;

// Computes every check codeword of `symbol` in place: primary 10 + 10 at indices 0-19, and
// the secondary part (20-143) as two interleaved blocks (even and odd offsets from 20) of
// K data + t check symbols, K = 34, t = 28 in mode 5 and K = 42, t = 20 otherwise. Data
// positions are left as they are. Raises error 9 when a data codeword is above 63; then
// nothing is written.
HEXOLAN_API void addReedSolomon(SymbolCodewords& symbol, std::int16_t mode);

// Check symbols a correction that uses erasures must leave unused. Erasures cost one check
// symbol each and leave nothing to confirm the result once they use the last ones: a block
// whose every position is guessed at, right or wrong, is then always "corrected", and only
// the unused check symbols catch a wrong guess: with 4 of them, a block of garbage passes
// about once in 64^4 (16.8 million) tries.
inline constexpr std::int16_t kErasureReserve = 4;

// What correcting a whole symbol did, block by block.
struct HEXOLAN_API SymbolCorrection {
    BlockCorrection primary;   // codewords 0-19
    BlockCorrection even, odd; // the secondary blocks; left untried (not corrected, no failure
                               // text) when the primary block was refused
    std::int16_t mode = 0;     // the low four bits of codeword 0 once the primary block is corrected

    bool corrected() const noexcept { return primary.corrected && even.corrected && odd.corrected; }
    // Corrected, but a block's correction left fewer than kErasureReserve check symbols unused
    // to confirm it (errors alone: 4 or 5 in the primary block, 9 or 10 in a secondary block of
    // 20 check symbols, 13 or 14 of 28). Damage beyond what a block corrects now and then lies
    // that close to another block of the code: about 3 in a million damaged primary blocks come
    // out as another symbol's mode, postal code, country and class with all 10 check symbols
    // spent, and 1 in 50 million with 2 left; a damaged secondary block about 1 in 10 million.
    bool doubtful() const noexcept {
        return corrected() && std::min({primary.unused(), even.unused(), odd.unused()}) < kErasureReserve;
    }
    // Why the correction is doubtful, e.g. "the primary block's correction leaves 0 of its 10
    // check symbols to confirm it"; empty when it is not (or the symbol was not corrected).
    std::string doubt() const;
};

// Corrects a symbol read back, in the layout addReedSolomon gives it: the primary block first,
// whose codeword 0 holds the mode, then the two secondary blocks in the sizes of that mode (34
// data + 28 check in mode 5, 42 + 20 in any other). `erased` flags codewords whose value is a
// guess (non-zero = erased). Each block is corrected in place or left as it was (correctBlock).
// A block is corrected with its erasures when that leaves at least kErasureReserve check
// symbols unused, and otherwise with none (errors alone, up to half its check symbols).
HEXOLAN_API SymbolCorrection correctSymbol(SymbolCodewords& symbol, const std::array<std::uint8_t, 144>& erased);

} // namespace hexolan::ecc

// SPDX-License-Identifier: MIT
// Reed-Solomon decoding over GF(64): a block with errors and erasures corrected, or refused.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <span>
#include <string>

#include "hexolan/basics.hpp"

namespace hexolan::ecc {

// What correcting one block did. A block with e wrong symbols at positions not marked erased
// and f marked erased is corrected when 2e + f <= checkSymbols; beyond that it is refused, or
// (when the received block lies that close to another block of the code) taken for that one.
struct HEXOLAN_API BlockCorrection {
    bool corrected = false;        // the block is a block of the code now (possibly unchanged)
    std::int16_t errors = 0;       // symbols changed at positions not marked erased
    std::int16_t erasures = 0;     // positions marked erased, each of which uses one check symbol
    std::int16_t checkSymbols = 0; // the capacity: 2 * errors + erasures never exceeds it
    std::string failure;           // why the block was refused; empty when corrected

    // The part of the capacity left over, 0 to checkSymbols: checkSymbols - 2 * errors - erasures
    // when corrected, 0 when refused.
    std::int16_t unused() const noexcept {
        return corrected ? static_cast<std::int16_t>(checkSymbols - 2 * errors - erasures) : std::int16_t{0};
    }
};

// Corrects `block` in place: the polynomial of the encoder's layout (ecc::Reed6::checkSymbols),
// highest degree first, that vanishes at alpha^1..alpha^checkSymbols, the last `checkSymbols`
// symbols being the check symbols. `erased`, when not empty, has one flag a symbol (non-zero:
// the symbol is unknown, its value a guess). Berlekamp-Massey with the erasures' locator to
// start from, a Chien search over the block's own positions, Forney's values; the result is
// accepted only when its syndromes vanish. A refused block is left as it was. Raises error 5
// for a block longer than 63 symbols, `checkSymbols` outside 1 to size - 1, or `erased` of
// another size than the block, and error 9 for a symbol above 63.
HEXOLAN_API BlockCorrection correctBlock(std::span<Codeword> block, std::int16_t checkSymbols,
                                         std::span<const std::uint8_t> erased = {});

} // namespace hexolan::ecc

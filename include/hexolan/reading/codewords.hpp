// SPDX-License-Identifier: MIT
// The module grid read back into codewords: the inverse of the module placement.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>

#include "hexolan/basics.hpp"
#include "hexolan/model/modules.hpp"
#include "hexolan/reading/sampled.hpp"

namespace hexolan::reading {

// The fixed modules beside the finder that fix the orientation: 13 dark, 7 light.
inline constexpr int kFixedModules = 20;

// The 144 codewords a sampled grid shows, through model::standardGrid().
struct HEXOLAN_API GridCodewords {
    SymbolCodewords codewords{};           // bit cells read dark are 1 bits
    std::array<std::uint8_t, 144> doubt{}; // 1 = at least one of the codeword's six bits was in doubt
    std::int16_t doubtfulCodewords = 0;    // how many codewords have a doubtful bit
    // The 20 fixed modules (13 dark, 7 light beside the finder, which fix the orientation):
    // how many were read the other way, and how many were in doubt, whichever way they were read.
    std::int16_t fixedWrong = 0;
    std::int16_t fixedDoubtful = 0;
};

// Reads the 864 bit cells into codewords 0-143 (cell n is bit n - 6 * floor((n - 1) / 6) of
// codeword floor((n - 1) / 6), most significant first; model::codewordBit) and checks the fixed
// modules. Positions that hold no module are not read. Any non-zero byte counts as 1.
HEXOLAN_API GridCodewords readCodewords(const SampledGrid& grid) noexcept;

// What a sampler that saw every module exactly would hand over: the modules of `modules`,
// nothing in doubt.
HEXOLAN_API SampledGrid sampledFrom(const model::ModuleMatrix& modules);

} // namespace hexolan::reading

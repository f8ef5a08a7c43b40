// SPDX-License-Identifier: MIT
// What a sampler read of a symbol's modules: the meeting point of finding and decoding.
#pragma once

#include <array>
#include <cstdint>

namespace hexolan::reading {
// What a sampler saw at each of the 33 x 30 positions of the module grid, in the grid's own
// numbering (model::ModuleGrid: row 0 at the top, odd rows shifted half a module right and
// without column 29), already turned upright and unmirrored.
struct SampledGrid {
    std::array<std::uint8_t, 33 * 30> dark{};  // 1 = the module was read dark
    std::array<std::uint8_t, 33 * 30> doubt{}; // 1 = too close to the threshold to tell
};
} // namespace hexolan::reading

// SPDX-License-Identifier: MIT
#include "hexolan/reading/codewords.hpp"

#include "hexolan/model/grid.hpp"

namespace hexolan::reading {

// Turns sampled modules into codewords and back-fills a sampled grid from a module matrix. Both
// directions number the modules row by row, so index i means the same module in the grid and in
// the standard cells.
static_assert(model::kGridRows * model::kGridColumns == 33 * 30, "the sampled grid is the module grid");

GridCodewords readCodewords(const SampledGrid& grid) noexcept {
    GridCodewords out;
    const auto& cells = model::standardGrid().cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int16_t cell = cells[i];
        const bool dark = grid.dark[i] != 0;
        const bool doubt = grid.doubt[i] != 0;
        // Fixed modules carry no codeword bit; they only tell how well the grid was read, and
        // findDecoded refuses a candidate with too many wrong.
        if (cell == model::kFixedDark || cell == model::kFixedLight) {
            if (dark != (cell == model::kFixedDark)) ++out.fixedWrong;
            if (doubt) ++out.fixedDoubtful;
            continue;
        }
        if (cell < 1 || cell > 864) continue;
        const model::CodewordBit bit = model::codewordBit(cell);
        if (dark) out.codewords[bit.index] = static_cast<Codeword>(out.codewords[bit.index] | bit.mask);
        // One doubtful module puts its whole codeword in doubt; a flag, not a sum, so two in one
        // codeword count once below.
        if (doubt) out.doubt[bit.index] = 1;
    }
    for (const std::uint8_t d : out.doubt) out.doubtfulCodewords = static_cast<std::int16_t>(out.doubtfulCodewords + d);
    return out;
}

SampledGrid sampledFrom(const model::ModuleMatrix& modules) {
    SampledGrid out;
    for (std::int16_t row = 0; row < model::kGridRows; ++row) {
        for (std::int16_t column = 0; column < model::kGridColumns; ++column) {
            out.dark[static_cast<std::size_t>(row * model::kGridColumns + column)] = modules.dark(row, column) ? 1 : 0;
        }
    }
    return out;
}

} // namespace hexolan::reading

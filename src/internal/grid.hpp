// SPDX-License-Identifier: MIT
// The block layouts the module grid is built from, which hosts do not need (they take
// model::standardGrid). Internal (not installed, not exported): the control's members of the
// same names and createLayout call them.
#pragma once

#include <cstdint>

#include "hexolan/model/grid.hpp"

namespace hexolan::model {

// Writes the six bits of codeword c (counting from 1) as a block two columns wide and three
// rows high, top-left at row y, column x: bits 2 1 / 4 3 / 6 5. Error 9 off the grid,
// error 6 when the bit number leaves 16 bits.
void layoutHexagon(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c);

// The right-edge shape, four rows high: bit 1 / bits 3 2 / bit 4 / bits 6 5, the right
// column only on the second and fourth rows.
void layoutHexagon2(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c);

// Places codewords pstart, pstart +- 1, ... up to but not including pend as standard
// blocks side by side from column x in the rows from y; x ends two columns per block further.
void hexagonList(ModuleGrid& grid, std::int16_t pstart, std::int16_t pend, std::int16_t& x, std::int16_t y);

} // namespace hexolan::model

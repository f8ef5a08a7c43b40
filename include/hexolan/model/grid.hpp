// SPDX-License-Identifier: MIT
// The 33 x 30 module grid: which codeword bit, fixed module or nothing each position shows.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace hexolan::model {

inline constexpr std::int16_t kGridRows = 33;
inline constexpr std::int16_t kGridColumns = 30;

// Cell contents besides bit numbers 1-864.
inline constexpr std::int16_t kFixedDark = -1;
inline constexpr std::int16_t kFixedLight = 0;
inline constexpr std::int16_t kNoModule = std::numeric_limits<std::int16_t>::min(); // reads like a light cell

// A cell holding n in 1..864 shows bit n - 6*floor((n-1)/6) (1 = most significant, value 32)
// of symbol codeword floor((n-1)/6). Odd rows are drawn half a module to the right and have
// no column 29.
class HEXOLAN_API ModuleGrid {
  public:
    ModuleGrid() { cells_.fill(kNoModule); }

    std::int16_t at(std::int16_t row, std::int16_t column) const;
    // Raises error 9 for a position outside rows 0-32, columns 0-29.
    void set(std::int16_t row, std::int16_t column, std::int16_t value);
    const std::array<std::int16_t, kGridRows * kGridColumns>& cells() const noexcept { return cells_; }

    friend bool operator==(const ModuleGrid&, const ModuleGrid&) = default;

  private:
    std::array<std::int16_t, kGridRows * kGridColumns> cells_{};
};

// The finished grid of the symbology: 864 bit cells, 13 fixed dark, 7 fixed light, 106 empty.
HEXOLAN_API ModuleGrid createLayout();

// The finished grid, built once and shared.
HEXOLAN_API const ModuleGrid& standardGrid();

} // namespace hexolan::model

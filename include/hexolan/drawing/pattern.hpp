// SPDX-License-Identifier: MIT
// Hexagon pixel patterns and the painting of one module.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "hexolan/basics.hpp"

#include "hexolan/host/surface.hpp"

namespace hexolan::drawing {

// The pixels of one hexagon: rows from the top, cells from the left, both from 0. A cell
// holding 1 is dark; any other value leaves the pixel alone. Row 0 gives the width.
// Patterns that fit the geometry have hexagonHeight rows of moduleWidth cells; their blank
// top rows and left columns are the gap to the neighbours above and to the left.
using HexagonPattern = std::vector<std::vector<std::int32_t>>;

// The built-in patterns, in the order hosts index them: 10 x 12, 14 x 16, 17 x 20, 7 x 8
// (width x height).
HEXOLAN_API const std::array<HexagonPattern, 4>& builtinPatterns();

// The built-in pattern of exactly this size, or nullptr.
HEXOLAN_API const HexagonPattern* builtinPattern(std::int16_t width, std::int16_t height);

// A computed pattern of `height` rows by `width` cells: an inner block of (H - g) x (W - g)
// dark cells with corner cuts of s = Round((w - floor(w / 3)) / 2) cells, placed at row g,
// column g. Raises error 9 when W or H is not above g.
HEXOLAN_API HexagonPattern createPattern(std::int16_t width, std::int16_t height, std::int16_t gap);

// Stamps `pattern` with its top-left cell at (x, y) in colour `c`, one surface pixel per
// dark cell, column by column. A pattern without rows, or a row shorter than row 0 (when the
// walk reaches it), raises error 9; a pixel position past 32767 raises error 6. Pixels off
// the surface are clipped by the surface.
HEXOLAN_API void paintModule(host::Surface& surface, std::int16_t x, std::int16_t y, const HexagonPattern& pattern,
                             Colour c);

} // namespace hexolan::drawing

// Hexagon pixel patterns and the painting of one module.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hexolan/basics.hpp"

#include "hexolan/host/surface.hpp"

namespace hexolan::drawing {

// The pixels of one hexagon: rows from the top, cells from the left, both from 0. A cell
// holding 1 is dark; any other value leaves the pixel alone. Row 0 gives the width.
// Patterns that fit the geometry have hexagonHeight rows of moduleWidth cells; their blank
// top rows and left columns are the gap to the neighbours above and to the left.
using HexagonPattern = std::vector<std::vector<std::int32_t>>;

// The built-in patterns, in member order: 10 x 12, 14 x 16, 17 x 20, 7 x 8 (width x height).
const std::array<HexagonPattern, 4>& builtinPatterns();

// The built-in pattern of exactly this size, or nullptr.
const HexagonPattern* builtinPattern(std::int16_t width, std::int16_t height);

// A computed pattern of `height` rows by `width` cells: an inner block of (H - g) x (W - g)
// dark cells with corner cuts of s = Round((w - floor(w / 3)) / 2) cells, placed at row g,
// column g. Raises error 9 when W or H is not above g.
HexagonPattern createPattern(std::int16_t width, std::int16_t height, std::int16_t gap);

// Stamps `pattern` with its top-left cell at (x, y) in colour `c`, one surface pixel per
// dark cell, column by column. A pattern without rows, or a row shorter than row 0 (when the
// walk reaches it), raises error 9; a pixel position past 32767 raises error 6. Pixels off
// the surface are clipped by the surface.
void paintModule(host::Surface& surface, std::int16_t x, std::int16_t y, const HexagonPattern& pattern, Colour c);

// A pattern's dark cells as horizontal runs, compiled once per paint and stamped at every
// dark module. Stamping draws exactly the pixels paintModule draws.
class PatternStamp {
public:
    using Run = host::PixelRun;

    // Replaces the runs with those of `pattern`, reusing the storage; nothing to do when
    // they were compiled from an equal pattern. Raises error 9 for a pattern without rows or
    // with a row shorter than row 0 (before anything is drawn).
    void compile(const HexagonPattern& pattern);
    // Stamps at every origin, in one call to the surface. Raises error 6 first when the
    // pattern at any of them would reach past pixel 32767.
    void stampAll(host::Surface& surface, std::span<const host::Surface::Origin> origins, Colour c) const;

private:
    std::vector<Run> runs_;
    std::int16_t reachX_ = 0, reachY_ = 0; // furthest dark cell from the top-left corner
    std::optional<HexagonPattern> source_;  // the pattern the runs were compiled from
};

} // namespace hexolan::drawing

// SPDX-License-Identifier: MIT
// The painter: a symbol onto a host surface, pixel for pixel as the control draws it.
// Internal: hosts reach it through Hexolan::paintBarcode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hexolan/basics.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/host/surface.hpp"

namespace hexolan::drawing {

// A pattern's dark cells as horizontal runs, compiled once and stamped at every dark
// module. Stamping draws exactly the pixels paintModule draws.
class PatternStamp {
  public:
    using Run = host::PixelRun;

    // Replaces the runs with those of `pattern`, reusing the storage; nothing to do when
    // they were compiled from an equal pattern. Raises error 9 for a pattern without rows or
    // with a row shorter than row 0 (before anything is drawn).
    void compile(const HexagonPattern& pattern);
    // Stamps at every origin, in one call to the surface. Raises error 6 first when the
    // pattern at any of them would reach past pixel 32767.
    void stampAll(host::DrawTarget& target, std::span<const host::DrawTarget::Origin> origins, Colour c) const;

  private:
    std::vector<Run> runs_;
    std::int16_t reachX_ = 0, reachY_ = 0; // furthest dark cell from the top-left corner
    std::optional<HexagonPattern> source_; // the pattern the runs were compiled from
};

// Draws the three dark rings of the finder around a light centre as six solid discs,
// largest first: the dark ones in `bar`, the light ones in the target's background (read
// just before), so that every ring has its full width.
void drawFinder(host::DrawTarget& surface, const Geometry& g, Colour bar);

// Working storage of the paint, kept between paints so that a paint allocates nothing once
// the first has sized it: the computed hexagon pattern, the module plan, the stamp.
class Painter {
  public:
    // The pattern a paint uses for `g` when the host gives none: the built-in pattern of
    // exactly this size, else the one createPattern makes, computed again only when the
    // module width, hexagon height or gap change. Raises as createPattern does.
    const HexagonPattern& patternFor(const Geometry& g);

    // Paints every dark module of `symbol` laid out by `grid` with `pattern` in `bar`: the
    // module in row r, column c has the pattern's top-left pixel at x = c * moduleWidth (plus
    // oddRowOffset on odd rows), y = r * rowPitch. Draws the same pixels as paintModule at
    // each dark module in row order. Raises error 9 for a malformed pattern and error 6 when
    // a pixel position leaves 16 bits, before anything is drawn.
    void paintModules(host::DrawTarget& surface, const Geometry& g, const ModuleGrid& grid,
                      const SymbolCodewords& symbol, const HexagonPattern& pattern, Colour bar);
    // The same with the modules at `pitch` (see ModulePitch) rather than the geometry's whole
    // pixels: what file rasters draw at a module width in millimetres.
    void paintModules(host::DrawTarget& surface, const ModulePitch& pitch, const ModuleGrid& grid,
                      const SymbolCodewords& symbol, const HexagonPattern& pattern, Colour bar);

    // The grid of the next paint differs from the last one's: plan again.
    void gridChanged() noexcept { planFor_.reset(); }

  private:
    // Where each module that can be dark lies for the current geometry and grid: its pixel
    // position and the byte of SymbolBits that says whether it is dark.
    struct ModuleSpot {
        std::int16_t x, y;
        std::uint16_t bit;
    };
    void planModules(const ModulePitch& pitch, const ModuleGrid& grid);

    HexagonPattern computedPattern_;
    std::optional<std::array<std::int16_t, 3>> computedFor_; // moduleWidth, hexagonHeight, hexagonGap
    std::vector<ModuleSpot> plan_;
    std::optional<ModulePitch> planFor_;                // of plan_
    std::vector<host::DrawTarget::Origin> darkModules_; // of the current paint
    PatternStamp stamp_;
};

} // namespace hexolan::drawing

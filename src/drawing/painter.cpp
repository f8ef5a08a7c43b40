// SPDX-License-Identifier: MIT
#include "internal/painter.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "hexolan/error.hpp"
#include "hexolan/model/modules.hpp"

namespace hexolan::drawing {

// Draws a symbol in two parts: the finder as six discs, and the modules as one batch of stamped
// hexagons. paintModules compiles the pattern into horizontal runs, plans where each module goes,
// spreads the codewords into bits, collects the origins of the dark modules and hands them to
// stampAll. The runs, the plan and the computed pattern are kept between paints, each with the
// input it was made from. That key is cleared before a rebuild and set after it, so a rebuild that
// throws is not mistaken for a finished one.
void PatternStamp::compile(const HexagonPattern& pattern) {
    if (source_ && *source_ == pattern) return; // the runs are those of this pattern already
    source_.reset();
    if (pattern.empty()) throw Error::subscriptOutOfRange("hexagon pattern has no rows");
    const std::size_t width = pattern.front().size();
    runs_.clear();
    reachX_ = reachY_ = 0;
    for (std::size_t j = 0; j < pattern.size(); ++j) {
        const std::vector<std::int32_t>& row = pattern[j];
        // A row longer than row 0 is accepted, but its cells beyond that width are not read.
        if (row.size() < width) {
            throw Error::subscriptOutOfRange("hexagon pattern row " + std::to_string(j) + " is shorter than row 0");
        }
        for (std::size_t i = 0; i < width;) {
            if (row[i] != 1) {
                ++i;
                continue;
            }
            // A run is a row with its first and last dark column, both inclusive: row 2 holding 0
            // 1 1 0 1 gives {2, 1, 2} and {2, 4, 4}.
            const std::size_t first = i;
            while (i < width && row[i] == 1) ++i;
            runs_.push_back({checked16(static_cast<long long>(j)), checked16(static_cast<long long>(first)),
                             checked16(static_cast<long long>(i - 1))});
            reachX_ = std::max(reachX_, runs_.back().dx1);
            // Rows are visited in ascending order, so the latest run is also the lowest; the right
            // edge varies by row and needs the maximum.
            reachY_ = runs_.back().dy;
        }
    }
    source_ = pattern;
}

void PatternStamp::stampAll(host::DrawTarget& target, std::span<const host::DrawTarget::Origin> origins,
                            Colour c) const {
    if (runs_.empty() || origins.empty()) return;
    std::int16_t maxX = origins.front().x, maxY = origins.front().y;
    for (const host::DrawTarget::Origin& o : origins) {
        maxX = std::max(maxX, o.x);
        maxY = std::max(maxY, o.y);
    }
    // Called for the range check alone, before anything is drawn. Run offsets are never negative,
    // so the largest origin plus the reach covers every pixel: an origin at 32760 with a reach of
    // 10 would need 32770, above the 16-bit limit of 32767.
    checked16(static_cast<long long>(maxX) + reachX_);
    checked16(static_cast<long long>(maxY) + reachY_);
    target.fillRunsAt({runs_.data(), runs_.size(), reachX_, reachY_}, origins.data(), origins.size(), c);
}

void drawFinder(host::DrawTarget& surface, const Geometry& g, Colour bar) {
    const Colour light = surface.background();
    std::array<host::DrawTarget::Disc, 6> discs{};
    // Lists the discs from ringRadius[5] down to ringRadius[0] in alternating colours. The order
    // matters, as the rings show only where a later disc covers part of an earlier one.
    for (std::size_t k = 6, i = 0; k-- > 0; ++i) {
        const bool dark = k % 2 == 1; // ringRadius6, 4 and 2
        discs[i] = {g.centreX, g.centreY, g.ringRadius[k], dark ? bar : light};
    }
    surface.fillDiscs(discs.data(), discs.size());
}

const HexagonPattern& Painter::patternFor(const Geometry& g) {
    // Built-in patterns match on width and height alone; the gap counts only for computed ones.
    if (const HexagonPattern* builtin = builtinPattern(g.moduleWidth, g.hexagonHeight)) return *builtin;
    // createPattern depends only on these three values.
    const std::array<std::int16_t, 3> key{g.moduleWidth, g.hexagonHeight, g.hexagonGap};
    if (key != computedFor_) {
        computedFor_.reset();
        computedPattern_ = createPattern(g.moduleWidth, g.hexagonHeight, g.hexagonGap);
        computedFor_ = key;
    }
    return computedPattern_;
}

void Painter::planModules(const ModulePitch& pitch, const ModuleGrid& grid) {
    // The grid is not part of the key, so a painter must be given the same grid on each call.
    if (pitch == planFor_) return;
    planFor_.reset();
    plan_.clear();
    const auto& cells = grid.cells();
    for (std::int16_t r = 0; r < kGridRows; ++r) {
        const std::int16_t y = roundTo16(r * pitch.row);
        const double start = r % 2 == 0 ? 0 : pitch.oddOffset;
        for (std::int16_t c = 0; c < kGridColumns; ++c) {
            // Rounded from the full product so that errors do not add up: at a pitch of 4.6 column
            // 3 lands on 14, where three rounded steps of 5 would give 15.
            const std::int16_t x = roundTo16(start + c * pitch.column);
            const std::uint16_t bit = moduleBit(cells[static_cast<std::size_t>(r * kGridColumns + c)]);
            if (bit != kNeverDarkBit) plan_.push_back({x, y, bit});
        }
    }
    planFor_ = pitch;
}

void Painter::paintModules(host::DrawTarget& surface, const Geometry& g, const ModuleGrid& grid,
                           const SymbolCodewords& symbol, const HexagonPattern& pattern, Colour bar) {
    paintModules(surface, pitchOf(g), grid, symbol, pattern, bar);
}

void Painter::paintModules(host::DrawTarget& surface, const ModulePitch& pitch, const ModuleGrid& grid,
                           const SymbolCodewords& symbol, const HexagonPattern& pattern, Colour bar) {
    stamp_.compile(pattern);
    planModules(pitch, grid);
    SymbolBits bits;
    spreadBits(symbol, bits);
    // Each spot is written and kept when dark, without a branch on the data: which modules
    // are dark differs from one message to the next, so a branch would be mispredicted about
    // half the time.
    darkModules_.resize(plan_.size());
    host::DrawTarget::Origin* dark = darkModules_.data();
    const ModuleSpot* m = plan_.data();
    const ModuleSpot* const end = m + plan_.size();
    // Eight bits are read before their spots are stored: a read placed after a store may be
    // held back until the store's address is known, which would chain every spot to the last.
    for (; end - m >= 8; m += 8) {
        std::uint8_t d[8];
        for (std::size_t i = 0; i < 8; ++i) d[i] = bits[m[i].bit];
        for (std::size_t i = 0; i < 8; ++i) {
            *dark = {m[i].x, m[i].y};
            // Relies on each bit being 0 or 1. After a light spot the pointer stays, and the next
            // spot overwrites it: bits 1, 0, 1 leave the first and third spots in slots 0 and 1.
            dark += d[i];
        }
    }
    for (; m != end; ++m) {
        *dark = {m->x, m->y};
        dark += bits[m->bit];
    }
    // The span ends at dark, which leaves out the unused tail and a light spot written last.
    stamp_.stampAll(surface, {darkModules_.data(), dark}, bar);
}

} // namespace hexolan::drawing

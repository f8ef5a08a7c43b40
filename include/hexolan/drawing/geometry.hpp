// SPDX-License-Identifier: MIT
// Pixel geometry of the symbol from the output resolution.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>

namespace hexolan::drawing {

// Pixels with the origin at the top-left corner of the surface, x right, y down.
struct HEXOLAN_API Geometry {
    double pixelsPerMm = 8.0;                 // Resolution / 25 (25 mm to the inch)
    double nominalWidthMm = 0.0;              // width of 29 module widths, the argument of the last setL
    double hexagonGapMm = 0.12;               // gap between neighbouring hexagons; never changed
    std::int16_t moduleWidth = 0;             // W: hexagon width across the flats, module-to-module in a row
    std::int16_t hexagonHeight = 0;           // point to point, Round(2/sqrt3 W)
    std::int16_t rowPitch = 0;                // top of one row to the next, Round(1.5/sqrt3 W)
    std::int16_t hexagonGap = 0;              // hexagonGapMm in pixels
    std::array<std::int16_t, 6> ringRadius{}; // finder circles, smallest first (ringRadius1..6)
    std::int16_t centreX = 0, centreY = 0;    // centre of the finder: module row 16, column 14
    std::int16_t preferredWidth = 0, preferredHeight = 0;

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Computes the geometry for `resolution` dots per inch and a nominal width of `pl` mm into
// `g`: module width Round(Round(pixelsPerMm * pl) / 29), then its other neighbour when the
// symbol (29 W wide, 32 row pitches high) falls outside 24-27 mm by 22.9-25.8 mm. Returns
// true when one of the two tries is within that tolerance. When neither is, every value
// comes from the second try (a consistent symbol, only off the nominal size), the finder
// radii follow the module width drawn rather than the millimetres, and the result is false. Raises error 5 for a
// resolution of 0 or below and error 6 when a pixel value leaves 16 bits; `g` is unchanged after an error.
HEXOLAN_API bool setL(Geometry& g, std::int16_t resolution, double pl);

// Raises error 5 ("Resolution N dpi; it must be above 0") for a resolution of 0 or below:
// the one rule of a usable resolution, for setL and for a restored bcResolution.
HEXOLAN_API void checkResolution(std::int16_t resolution);

// The narrowest module a reader takes: 4 pixels across the flats. Narrower ones (below about
// 114 dpi at 25.5 mm) draw symbols that readers miss.
inline constexpr std::int16_t kMinReadableModule = 4;

// Raises error 5 when `g`, made for `resolution` dpi, draws modules narrower than
// kMinReadableModule, naming the next resolution up that draws them wide enough.
HEXOLAN_API void checkReadable(const Geometry& g, std::int16_t resolution);

// x offset of the odd rows: Round(W / 2).
HEXOLAN_API std::int16_t oddRowOffset(const Geometry& g);

} // namespace hexolan::drawing

// SPDX-License-Identifier: MIT
// Pixel geometry of the symbol from the output resolution.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>

#include "hexolan/model/symbology.hpp"

namespace hexolan::drawing {

// Pixels with the origin at the top-left corner of the surface, x right, y down.
struct HEXOLAN_API Geometry {
    double pixelsPerMm = 8.0;                       // Resolution / 25 (25 mm to the inch)
    double nominalWidthMm = 0.0;                    // width of 29 module widths, the argument of the last setL
    double hexagonGapMm = symbology::kNominalGapMm; // gap between neighbouring hexagons; never changed
    std::int16_t moduleWidth = 0;                   // W: hexagon width across the flats, module-to-module in a row
    std::int16_t hexagonHeight = 0;                 // point to point, Round(2/sqrt3 W)
    std::int16_t rowPitch = 0;                      // top of one row to the next, Round(1.5/sqrt3 W)
    std::int16_t hexagonGap = 0;                    // hexagonGapMm in pixels
    std::array<std::int16_t, 6> ringRadius{};       // finder circles, smallest first (ringRadius1..6)
    std::int16_t centreX = 0, centreY = 0;          // centre of the finder: module row 16, column 14
    std::int16_t preferredWidth = 0, preferredHeight = 0;

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The geometry a control draws at `resolution` dots per inch for a nominal width of `pl` mm
// (29 module widths; the control's is 25.5 mm): the module width nearest the nominal that
// keeps the symbol within the size tolerance, its hexagon, rows and finder. Raises error 5
// for a resolution of 0 or below and error 6 when a pixel value leaves 16 bits.
HEXOLAN_API Geometry controlGeometry(std::int16_t resolution, double pl);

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

// True when a symbol of 29 module pitches by 32 row pitches, in millimetres, is within the
// size tolerance of the symbology (symbology::kMinWidthMm to kMaxHeightMm, bounds included).
HEXOLAN_API bool withinSizeTolerance(double widthMm, double heightMm) noexcept;

// The symbology's nominal symbol (symbology.hpp), for drawings at any module width: each
// quantity is scaled by X / kNominalModuleMm.
using symbology::kNominalGapMm;
using symbology::kNominalModuleMm;
inline constexpr const std::array<double, 6>& kNominalRingRadiusMm = symbology::kNominalFinderRadiusMm;
// The symbol's box in module widths: 30 across, and 32 row pitches (sqrt3 / 2 each) plus one
// hexagon height (2 / sqrt3) down, which is 50 / sqrt3.
inline constexpr double kSymbolWidthModules = 30;
inline constexpr double kSymbolHeightModules = 28.867513459481287;

// Where modules lie: the module in row r, column c has its pattern's top-left pixel at
// x = Round(c * column + (r odd ? oddOffset : 0)), y = Round(r * row).
struct HEXOLAN_API ModulePitch {
    double column = 0, row = 0, oddOffset = 0; // pixels

    friend bool operator==(const ModulePitch&, const ModulePitch&) = default;
};

// The control's pitch: whole pixels, W across, rowPitch down, oddRowOffset on odd rows.
HEXOLAN_API ModulePitch pitchOf(const Geometry& g) noexcept;

// A symbol drawn for print at a module width (X) of `moduleMm` on a device of `dpi` dots per
// inch, 25.4 mm to the inch: what file rasters draw. The modules keep the exact pitch (X
// across, X sqrt3 / 2 down), each position rounded to its pixel, so that the symbol prints
// within a pixel of its nominal size whatever X is; the hexagon and the finder are X's
// nominal quantities rounded to whole pixels, in proportion to the modules drawn.
struct HEXOLAN_API PrintGeometry {
    double dotsPerMm = 0; // dpi / 25.4
    double module = 0;    // X in pixels, exact
    // In whole pixels: moduleWidth W = Round(X), hexagonHeight Round(2W / sqrt3), hexagonGap
    // Round(X * kNominalGapMm / kNominalModuleMm), rowPitch Round(X sqrt3 / 2), the ring radii, and the finder
    // centre in the middle of the module position in row 16, column 14. pixelsPerMm is
    // dotsPerMm and nominalWidthMm 29 X in mm; the preferred size is unused (0).
    Geometry pixels;
    ModulePitch pitch;
    // The symbol's box in pixels, exact: 30 X by 32 row pitches plus one hexagon height (the
    // box the vector formats draw, quiet zone aside).
    double width = 0, height = 0;
};

// The print geometry of `moduleMm` at `dpi`. Raises error 5 for a resolution of 0 or below or
// a module width that is not above 0, and error 6 when a pixel value leaves 16 bits.
HEXOLAN_API PrintGeometry printGeometry(std::int16_t dpi, double moduleMm);

// The narrowest module width in millimetres that draws a readable symbol at `dpi` (X at least
// kMinReadableModule pixels), rounded up to the next hundredth of a millimetre.
HEXOLAN_API double smallestReadableModuleMm(std::int16_t dpi);

// Raises error 5 when `moduleMm` at `dpi` draws modules narrower than kMinReadableModule
// pixels, naming the smallest module width that reads at that resolution.
HEXOLAN_API void checkReadableModule(std::int16_t dpi, double moduleMm);

// The highest resolution whose control geometry (setL at `pl` mm) keeps every pixel value in
// 16 bits; 0 when none does.
HEXOLAN_API std::int16_t largestResolution(double pl);

} // namespace hexolan::drawing

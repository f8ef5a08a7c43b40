// SPDX-License-Identifier: MIT
// The symbol as a two-colour raster drawn by the control's painter at a module width in
// millimetres, with its quiet zone, rotated.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <vector>

#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"

namespace hexolan::output {

// One bit a pixel, rows from the top, each row `stride` bytes, most significant bit first
// (bit 7 of byte 0 is the leftmost pixel); 1 is a dark pixel.
struct HEXOLAN_API BitRaster {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    double dotsPerInch = 0;
    std::vector<std::uint8_t> bits;

    bool dark(std::int32_t x, std::int32_t y) const {
        return (bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                     static_cast<std::size_t>(x / 8)] >>
                (7 - x % 8)) &
               1;
    }
};

// The symbol drawn by the painter for print at `layout.moduleMm` and `layout.dpi` (see
// drawing::printGeometry: the modules at their exact pitch, each rounded to its pixel; the
// hexagons and the finder in proportion to them), on a page of the vector formats' size in
// whole pixels: 30 X by 32 row pitches plus a hexagon height, with quietZone x X light pixels
// on every side, then rotated. Raises error 5 for a layout checkLayout refuses or a module
// too narrow to read (naming the smallest width that reads at that resolution), error 7 for
// a raster beyond 64 M pixels (naming the largest resolution that draws it).
HEXOLAN_API BitRaster rasterize(const Symbol& symbol, const Layout& layout);

struct HEXOLAN_API SizeMm {
    double width = 0, height = 0;
};

// The printed size in millimetres of the raster rasterize draws for `layout` (any symbol):
// its pixels at layout.dpi, 25.4 mm to the inch, quiet zone and rotation included. Raises as
// rasterize does.
HEXOLAN_API SizeMm printedSizeMm(const Layout& layout);

} // namespace hexolan::output

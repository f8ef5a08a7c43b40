// SPDX-License-Identifier: MIT
// The symbol as a two-colour raster: the control's own pixels, cropped to the symbol and its
// quiet zone, rotated.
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

// The pixels the control paints for `symbol` at `layout.dpi` (finder, patterns, module
// positions), cropped to the dark extent of the symbol and surrounded by round(quietZone x
// module width) light pixels on every side, then rotated. Raises error 5 for a layout
// checkLayout refuses or a resolution whose modules are too narrow to read (as the paint).
HEXOLAN_API BitRaster rasterize(const Symbol& symbol, const Layout& layout);

} // namespace hexolan::output

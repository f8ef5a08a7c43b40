// SPDX-License-Identifier: MIT
#include "hexolan/output/raster.hpp"

#include <algorithm>
#include <string>

#include "../drawing/painter.hpp"
#include "../host/pixel_limits.hpp"
#include "bit_surface.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"

namespace hexolan::output {

void checkLayout(const Layout& layout) {
    if (layout.rotation != 0 && layout.rotation != 90 && layout.rotation != 180 && layout.rotation != 270) {
        throw Error::invalidArgument("rotation " + std::to_string(layout.rotation) + "; it must be 0, 90, 180 or 270");
    }
    if (!(layout.quietZone >= 0 && layout.quietZone <= 100)) {
        throw Error::invalidArgument("quiet zone of " + std::to_string(layout.quietZone) +
                                     " module widths; it must be 0 to 100");
    }
    if (!(layout.moduleMm >= 0.1 && layout.moduleMm <= 100)) {
        throw Error::invalidArgument("module width of " + std::to_string(layout.moduleMm) +
                                     " mm; it must be 0.1 to 100");
    }
    drawing::checkResolution(layout.dpi);
}

namespace {

struct Extent {
    std::int32_t minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Rows of a picture turned clockwise by `rotation`.
BitRaster rotated(const BitRaster& in, int rotation) {
    if (rotation == 0) return in;
    BitRaster out;
    const bool quarter = rotation == 90 || rotation == 270;
    out.width = quarter ? in.height : in.width;
    out.height = quarter ? in.width : in.height;
    out.stride = (out.width + 7) / 8;
    out.dotsPerInch = in.dotsPerInch;
    out.bits.assign(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height), 0);
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            if (!in.dark(x, y)) continue;
            std::int32_t ox = x, oy = y;
            if (rotation == 90) {
                ox = in.height - 1 - y;
                oy = x;
            } else if (rotation == 180) {
                ox = in.width - 1 - x;
                oy = in.height - 1 - y;
            } else {
                ox = y;
                oy = in.width - 1 - x;
            }
            out.bits[static_cast<std::size_t>(oy) * static_cast<std::size_t>(out.stride) +
                     static_cast<std::size_t>(ox / 8)] |= static_cast<std::uint8_t>(0x80u >> (ox % 8));
        }
    }
    return out;
}

} // namespace

BitRaster rasterize(const Symbol& symbol, const Layout& layout) {
    checkLayout(layout);
    drawing::Geometry g;
    drawing::setL(g, layout.dpi, 29.0 * layout.moduleMm);
    drawing::checkReadable(g, layout.dpi);

    drawing::Painter painter;
    const drawing::HexagonPattern& pattern = painter.patternFor(g);

    // The dark extent of any symbol: the pattern's dark cells at the outermost positions.
    Extent cell;
    for (std::size_t r = 0; r < pattern.size(); ++r) {
        for (std::size_t c = 0; c < pattern[r].size(); ++c) {
            if (pattern[r][c] != 1) continue;
            cell.minX = std::min<std::int32_t>(cell.minX, static_cast<std::int32_t>(c));
            cell.maxX = std::max<std::int32_t>(cell.maxX, static_cast<std::int32_t>(c));
            cell.minY = std::min<std::int32_t>(cell.minY, static_cast<std::int32_t>(r));
            cell.maxY = std::max<std::int32_t>(cell.maxY, static_cast<std::int32_t>(r));
        }
    }
    if (cell.maxX < 0) throw Error::subscriptOutOfRange("the hexagon pattern has no dark cell");
    const std::int32_t left = cell.minX, top = cell.minY;
    const std::int32_t right = (drawing::kGridColumns - 1) * g.moduleWidth + cell.maxX;
    const std::int32_t bottom = (drawing::kGridRows - 1) * g.rowPitch + cell.maxY;
    const auto quiet = static_cast<std::int32_t>(roundHalfEven(layout.quietZone * g.moduleWidth));

    BitRaster out;
    out.width = right - left + 1 + 2 * quiet;
    out.height = bottom - top + 1 + 2 * quiet;
    out.stride = (out.width + 7) / 8;
    out.dotsPerInch = layout.dpi;
    // Refused before it is allocated: 20000 dpi would take 130 MB and seconds.
    host::checkPixelCount(out.width, out.height, "raster");
    const std::size_t size = static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height);
    out.bits.assign(size + BitSurface::kSlack, 0);
    {
        // The control's drawing, placed so that its dark extent starts after the quiet zone.
        constexpr Colour kDark = 0x000000;
        BitSurface surface(out, quiet - left, quiet - top);
        drawing::drawFinder(surface, g, kDark);
        painter.paintModules(surface, g, drawing::standardGrid(), symbol.codewords, pattern, kDark);
    }
    out.bits.resize(size);
    return rotated(std::move(out), layout.rotation);
}

} // namespace hexolan::output

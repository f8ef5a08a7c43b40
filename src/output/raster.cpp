// SPDX-License-Identifier: MIT
#include "hexolan/output/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bit_surface.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/pixel_limits.hpp"
#include "internal/painter.hpp"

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
    drawing::checkResolution(checked16(layout.dpi));
}

namespace {

// "0.88": millimetres as the messages give them.
std::string millimetres(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", mm);
    return text;
}

// The raster's size: the page of the vector formats in whole pixels, each side rounded once,
// so that the raster prints within half a pixel of it.
struct Page {
    double module = 0, quiet = 0; // pixels
    std::int32_t width = 0, height = 0;
};

Page pageOf(const Layout& layout) {
    Page p;
    p.module = layout.moduleMm * layout.dpi / 25.4;
    p.quiet = layout.quietZone * p.module;
    // At most some 7.6 M pixels each way (100 mm modules at 32767 dpi).
    p.width = static_cast<std::int32_t>(roundHalfEven(drawing::kSymbolWidthModules * p.module + 2 * p.quiet));
    p.height = static_cast<std::int32_t>(roundHalfEven(drawing::kSymbolHeightModules * p.module + 2 * p.quiet));
    return p;
}

bool withinPixelLimit(const Page& p) {
    try {
        host::checkPixelCount(p.width, p.height, "raster");
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Where the raster of a layout comes from: the print geometry, the raster's size, and where
// the symbol's top-left pixel lies in it.
struct RasterFrame {
    drawing::PrintGeometry geometry;
    std::int32_t width = 0, height = 0;
    std::int32_t originX = 0, originY = 0;
};

// Raises error 5 for a layout checkLayout refuses or a module too narrow to read, error 7 for
// a raster beyond the pixel limit (naming the largest resolution that draws it).
RasterFrame rasterFrame(const Layout& layout) {
    checkLayout(layout);
    const auto dpi = static_cast<std::int16_t>(layout.dpi); // checkLayout keeps it to 16 bits
    drawing::checkReadableModule(dpi, layout.moduleMm);
    const Page page = pageOf(layout);
    // Refused before anything is allocated: 20000 dpi would ask for 130 MB.
    try {
        host::checkPixelCount(page.width, page.height, "raster");
    } catch (const Error& e) {
        Layout trial = layout;
        std::int32_t low = 0, high = layout.dpi; // the raster fits at low (0: at none), not at high
        while (high - low > 1) {
            const std::int32_t mid = low + (high - low) / 2;
            trial.dpi = mid;
            (withinPixelLimit(pageOf(trial)) ? low : high) = mid;
        }
        throw Error(e.number(), e.description() + "; at " + millimetres(layout.moduleMm) +
                                    " mm modules the largest resolution that draws it is " + std::to_string(low) +
                                    " dpi");
    }
    RasterFrame f;
    f.geometry = drawing::printGeometry(dpi, layout.moduleMm);
    f.width = page.width;
    f.height = page.height;
    // A pattern has its gap on the top and left: moved back by half of it and of what the
    // whole-pixel hexagon lacks of X, a hexagon sits in the middle of its position, as the
    // vector formats draw it.
    const drawing::Geometry& g = f.geometry.pixels;
    const double hexagonHeight = 2 * page.module / std::sqrt(3.0);
    const auto quiet = static_cast<std::int32_t>(roundHalfEven(page.quiet));
    f.originX = quiet - static_cast<std::int32_t>(roundHalfEven((g.hexagonGap + g.moduleWidth - page.module) / 2));
    f.originY = quiet - static_cast<std::int32_t>(roundHalfEven((g.hexagonGap + g.hexagonHeight - hexagonHeight) / 2));
    // Without a quiet zone the rounding may take the outermost pixels a pixel past the page:
    // the page keeps them.
    const std::int32_t left = f.originX + g.hexagonGap, top = f.originY + g.hexagonGap;
    if (left < 0) f.originX -= left;
    if (top < 0) f.originY -= top;
    const std::int32_t right = f.originX + roundTo32(29 * f.geometry.pitch.column) + g.moduleWidth - 1;
    const std::int32_t bottom = f.originY + roundTo32(32 * f.geometry.pitch.row) + g.hexagonHeight - 1;
    f.width = std::max(f.width, right + 1);
    f.height = std::max(f.height, bottom + 1);
    return f;
}

// Rows of a picture turned clockwise by `rotation`.
BitRaster rotated(BitRaster in, int rotation) {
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

SizeMm printedSizeMm(const Layout& layout) {
    const RasterFrame f = rasterFrame(layout);
    const bool quarter = layout.rotation == 90 || layout.rotation == 270;
    const double mmPerPixel = 25.4 / layout.dpi;
    const double width = f.width * mmPerPixel, height = f.height * mmPerPixel;
    return quarter ? SizeMm{height, width} : SizeMm{width, height};
}

BitRaster rasterize(const Symbol& symbol, const Layout& layout) {
    const RasterFrame frame = rasterFrame(layout);
    const drawing::Geometry& g = frame.geometry.pixels;
    BitRaster out;
    out.width = frame.width;
    out.height = frame.height;
    out.stride = (out.width + 7) / 8;
    out.dotsPerInch = layout.dpi;
    const std::size_t size = static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height);
    out.bits.assign(size + BitSurface::kSlack, 0);
    {
        drawing::Painter painter;
        const drawing::HexagonPattern& pattern = painter.patternFor(g);
        constexpr Colour kDark = 0x000000;
        BitSurface surface(out, frame.originX, frame.originY);
        drawing::drawFinder(surface, g, kDark);
        painter.paintModules(surface, frame.geometry.pitch, drawing::standardGrid(), symbol.codewords, pattern, kDark);
    }
    out.bits.resize(size);
    return rotated(std::move(out), layout.rotation);
}

} // namespace hexolan::output

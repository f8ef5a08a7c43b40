// SPDX-License-Identifier: MIT
#include "vector_geometry.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"

namespace hexolan::output {

// Turns a symbol into shapes in millimetres, and numbers and colours into the text the vector
// formats write. vectorize lays everything out on the unturned page and passes each point through
// `turn`, so the writers need not know the rotation. number prints four fixed decimals and strips
// what is idle: 2.5000 becomes 2.5 and 3.0000 becomes 3. rgbOperands builds on it, so its operands
// are rounded the same way.
std::string number(double v) {
    // to_chars rather than printf: a file of 500 hexagons has some 7000 numbers.
    char text[32];
    // Anything that would round to zero is made plain 0.0 first, or a tiny negative would come out
    // as "-0".
    const auto end =
        std::to_chars(text, text + sizeof text, std::abs(v) < 5e-5 ? 0.0 : v, std::chars_format::fixed, 4).ptr;
    std::string s(text, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string rgbOperands(Colour c) {
    std::string out;
    add(out, number((c & 0xFF) / 255.0), " ", number(((c >> 8) & 0xFF) / 255.0), " ",
        number(((c >> 16) & 0xFF) / 255.0));
    return out;
}

// Red is the lowest byte, so 0x0000A5FF gives "#FFA500"; the buffer holds just those seven
// characters and the closing null.
std::string hexColour(Colour c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

// The reverse of hexColour, with the # optional and either case taken: "#FFA500" gives 0x0000A5FF.
// A wrong length or a character that is no hex digit gives nullopt.
std::optional<Colour> parseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        rgb = (rgb << 4) | static_cast<std::uint32_t>(v);
    }
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (b << 16) | (g << 8) | r;
}

VectorSymbol vectorize(const Symbol& symbol, const Layout& layout) {
    checkLayout(layout);
    const double w = layout.moduleMm;
    const double scale = w / drawing::kNominalModuleMm;
    // Rows interlock: the pitch is three quarters of a hexagon's height.
    const double pitch = std::sqrt(3.0) / 2 * w;     // row to row
    const double hexHeight = 2 / std::sqrt(3.0) * w; // point to point
    const double q = layout.quietZone * w;
    const double symbolWidth = drawing::kGridColumns * w;
    const double symbolHeight = (drawing::kGridRows - 1) * pitch + hexHeight;
    // Only the drawn hexagon shrinks by the gap; the positions stay a full module apart.
    const double across = w - drawing::kNominalGapMm * scale; // across the flats, drawn
    const double radius = across / std::sqrt(3.0);

    VectorSymbol out;
    const bool quarter = layout.rotation == 90 || layout.rotation == 270;
    const double pageWidth = symbolWidth + 2 * q, pageHeight = symbolHeight + 2 * q;
    out.width = quarter ? pageHeight : pageWidth;
    out.height = quarter ? pageWidth : pageHeight;
    // Clockwise about the page: a point of the unturned page to the turned one.
    auto turn = [&](Point p) -> Point {
        // At 90 degrees the corner (0, 0) goes to (pageHeight, 0), the top right of the turned
        // page.
        switch (layout.rotation) {
        case 90: return {pageHeight - p.y, p.x};
        case 180: return {pageWidth - p.x, pageHeight - p.y};
        case 270: return {p.y, pageWidth - p.x};
        default: return p;
        }
    };
    for (std::int16_t r = 0; r < drawing::kGridRows; ++r) {
        for (std::int16_t c = 0; c < drawing::kGridColumns; ++c) {
            if (!symbol.modules.dark(r, c)) continue;
            const double cx = q + c * w + w / 2 + (r % 2 ? w / 2 : 0);
            const double cy = q + r * pitch + hexHeight / 2;
            // Corners run clockwise from the top one. Every hexagon must keep this order, because
            // encodeSvg reuses the first one's steps for all.
            out.hexagons.push_back({turn({cx, cy - radius}), turn({cx + across / 2, cy - radius / 2}),
                                    turn({cx + across / 2, cy + radius / 2}), turn({cx, cy + radius}),
                                    turn({cx - across / 2, cy + radius / 2}),
                                    turn({cx - across / 2, cy - radius / 2})});
        }
    }
    // The finder's centre is that of the module position in row 16, column 14.
    out.centre = turn({q + 14 * w + w / 2, q + 16 * pitch + hexHeight / 2});
    for (std::size_t k = 0; k < 6; ++k) out.radii[k] = drawing::kNominalRingRadiusMm[k] * scale;
    return out;
}

} // namespace hexolan::output

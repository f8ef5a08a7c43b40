// SPDX-License-Identifier: MIT
#include <cmath>

#include "hexolan/output/vector.hpp"
#include "vector_geometry.hpp"

namespace hexolan::output {

namespace {
constexpr double kPointsPerMm = 72.0 / 25.4;
} // namespace

std::string encodeEps(const Symbol& symbol, const Layout& layout) {
    const VectorSymbol v = vectorize(symbol, layout);
    const double w = v.width * kPointsPerMm, h = v.height * kPointsPerMm;
    // PostScript's y grows upwards: a point of the page at (x, h - y).
    auto at = [&](Point p) {
        std::string s;
        add(s, number(p.x * kPointsPerMm), " ", number(h - p.y * kPointsPerMm));
        return s;
    };
    std::string out;
    add(out, "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: hexolan\n%%BoundingBox: 0 0 ",
        std::to_string(static_cast<long>(std::ceil(w))), " ", std::to_string(static_cast<long>(std::ceil(h))),
        "\n%%HiResBoundingBox: 0 0 ", number(w), " ", number(h), "\n%%Pages: 1\n%%EndComments\n");
    if (!layout.transparent) {
        add(out, rgbOperands(layout.background), " setrgbcolor 0 0 ", number(w), " ", number(h), " rectfill\n");
    }
    add(out, rgbOperands(layout.bar), " setrgbcolor\nnewpath\n");
    for (const auto& hexagon : v.hexagons) {
        add(out, at(hexagon[0]), " moveto");
        for (std::size_t k = 1; k < 6; ++k) add(out, " ", at(hexagon[k]), " lineto");
        add(out, " closepath\n");
    }
    add(out, "fill\n");
    // Each dark ring: the outer circle one way round and the inner the other, so that the
    // inner one is a hole.
    const std::string c = at(v.centre);
    for (std::size_t k = 1; k < 6; k += 2) {
        add(out, "newpath ", c, " ", number(v.radii[k] * kPointsPerMm), " 0 360 arc closepath ", c, " ",
            number(v.radii[k - 1] * kPointsPerMm), " 360 0 arcn closepath fill\n");
    }
    add(out, "showpage\n%%EOF\n");
    return out;
}

} // namespace hexolan::output

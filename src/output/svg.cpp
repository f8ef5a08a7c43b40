// SPDX-License-Identifier: MIT
#include "hexolan/output/vector.hpp"
#include "vector_geometry.hpp"

namespace hexolan::output {

std::string encodeSvg(const Symbol& symbol, const Layout& layout) {
    const VectorSymbol v = vectorize(symbol, layout);
    const std::string w = number(v.width), h = number(v.height);
    std::string out;
    add(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ",
        "width=\"", w, "mm\" height=\"", h, "mm\" viewBox=\"0 0 ", w, " ", h, "\">\n");
    if (!layout.transparent) {
        add(out, "<rect width=\"", w, "\" height=\"", h, "\" fill=\"", hexColour(layout.background), "\"/>\n");
    }
    add(out, "<path fill=\"", hexColour(layout.bar), "\" d=\"");
    // Every hexagon has the same shape: its first corner absolute, the others as the same
    // relative steps, written once.
    std::string steps;
    if (!v.hexagons.empty()) {
        const auto& first = v.hexagons.front();
        for (std::size_t k = 1; k < 6; ++k) {
            add(steps, k == 1 ? "l" : " ", number(first[k].x - first[k - 1].x), " ",
                number(first[k].y - first[k - 1].y));
        }
        steps += "z";
    }
    for (const auto& hexagon : v.hexagons) add(out, "M", number(hexagon[0].x), " ", number(hexagon[0].y), steps);
    add(out, "\"/>\n<path fill=\"", hexColour(layout.bar), "\" fill-rule=\"evenodd\" d=\"");
    // Each dark ring as two circles, the outer and the inner edge; even-odd leaves the hole.
    const std::string cy = number(v.centre.y);
    for (std::size_t k = 1; k < 6; k += 2) {
        for (const double r : {v.radii[k], v.radii[k - 1]}) {
            const std::string rr = number(r), right = number(v.centre.x + r), left = number(v.centre.x - r);
            add(out, "M", right, " ", cy, "A", rr, " ", rr, " 0 1 0 ", left, " ", cy, "A", rr, " ", rr, " 0 1 0 ",
                right, " ", cy, "Z");
        }
    }
    add(out, "\"/>\n</svg>\n");
    return out;
}

} // namespace hexolan::output

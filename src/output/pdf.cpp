// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdio>

#include "hexolan/output/vector.hpp"
#include "vector_geometry.hpp"

namespace hexolan::output {

namespace {
// Draws a symbol as a one-page PDF held in one string. The shapes come from vectorize in
// millimetres, and `at` turns them into points with y flipped while the page content is built as
// text. That content is then wrapped in numbered objects, followed by the table of their byte
// offsets and the trailer. References such as `4 0 R` are written out by hand, so the `object`
// calls must keep their order.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kBezier = 0.5522847498; // a quarter circle as one cubic curve
} // namespace

std::string encodePdf(const Symbol& symbol, const Layout& layout) {
    const VectorSymbol v = vectorize(symbol, layout);
    const double w = v.width * kPointsPerMm, h = v.height * kPointsPerMm;
    // PDF's y grows upwards: a point of the page at (x, h - y).
    auto at = [&](double xMm, double yMm) {
        std::string s;
        add(s, number(xMm * kPointsPerMm), " ", number(h - yMm * kPointsPerMm));
        return s;
    };
    std::string content;
    if (!layout.transparent)
        add(content, rgbOperands(layout.background), " rg 0 0 ", number(w), " ", number(h), " re f\n");
    add(content, rgbOperands(layout.bar), " rg\n");
    for (const auto& hexagon : v.hexagons) {
        add(content, at(hexagon[0].x, hexagon[0].y), " m");
        for (std::size_t k = 1; k < 6; ++k) add(content, " ", at(hexagon[k].x, hexagon[k].y), " l");
        add(content, " h\n");
    }
    add(content, "f\n");
    // Each dark ring: its outer and inner circle, four curves each, filled even-odd.
    const double cx = v.centre.x, cy = v.centre.y;
    // k = 1, 3, 5 are the outer edges and k - 1 the inner edge of the same ring.
    for (std::size_t k = 1; k < 6; k += 2) {
        for (const double r : {v.radii[k], v.radii[k - 1]}) {
            const double d = kBezier * r;
            add(content, at(cx + r, cy), " m ");
            add(content, at(cx + r, cy + d), " ", at(cx + d, cy + r), " ", at(cx, cy + r), " c ");
            add(content, at(cx - d, cy + r), " ", at(cx - r, cy + d), " ", at(cx - r, cy), " c ");
            add(content, at(cx - r, cy - d), " ", at(cx - d, cy - r), " ", at(cx, cy - r), " c ");
            add(content, at(cx + d, cy - r), " ", at(cx + r, cy - d), " ", at(cx + r, cy), " c h\n");
        }
        // Both circles run the same way round, so a plain `f` would fill the hole too.
        add(content, "f*\n");
    }

    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        // Taken before the object is appended, as the table needs the offset of its first byte;
        // the count after the push is its number, from 1.
        offsets.push_back(out.size());
        add(out, std::to_string(offsets.size()), " 0 obj\n", body, "\nendobj\n");
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string page;
    add(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ", number(w), " ", number(h),
        "] /Contents 4 0 R /Resources << >> >>");
    object(page);
    std::string stream;
    // The length counts the content with its last newline, but not `endstream`.
    add(stream, "<< /Length ", std::to_string(content.size()), " >>\nstream\n", content, "endstream");
    object(stream);
    object("<< /Creator (hexolan) >>");
    const std::size_t xref = out.size();
    // Entry 0 heads the list of free objects, so five objects make six entries.
    add(out, "xref\n0 ", std::to_string(offsets.size() + 1), "\n0000000000 65535 f \n");
    for (const std::size_t offset : offsets) {
        char line[24];
        // Readers reach an entry by multiplication, so each must be exactly 20 bytes, the space
        // before the newline included.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    add(out, "trailer\n<< /Size ", std::to_string(offsets.size() + 1), " /Root 1 0 R /Info 5 0 R >>\nstartxref\n",
        std::to_string(xref), "\n%%EOF\n");
    return out;
}

} // namespace hexolan::output

// SPDX-License-Identifier: MIT
// Internal: the symbol as shapes in millimetres, for the vector formats.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"

namespace hexolan::output {

struct Point {
    double x, y; // mm, x right, y down from the top-left corner of the page
};

struct VectorSymbol {
    double width = 0, height = 0;               // the page, mm
    std::vector<std::array<Point, 6>> hexagons; // the dark modules
    Point centre{};                             // of the finder
    std::array<double, 6> radii{};              // smallest first; dark between 6-5, 4-3, 2-1
};

// Raises error 5 for a layout checkLayout refuses.
VectorSymbol vectorize(const Symbol& symbol, const Layout& layout);

// Appends every part to `out` (text is built by appending: GCC 12 warns falsely on a literal
// followed by + on a string).
template <class... Parts> void add(std::string& out, const Parts&... parts) { (out.append(parts), ...); }

// A number for a file: at most four decimals, no trailing zeros.
std::string number(double v);
// "R G B" of 0x00BBGGRR as PostScript and PDF operands, each 0 to 1.
std::string rgbOperands(Colour c);

} // namespace hexolan::output

// SPDX-License-Identifier: MIT
// Finding symbols in a grey picture and reading their modules.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <vector>

#include "hexolan/reading/image.hpp"
#include "hexolan/reading/sampled.hpp"

namespace hexolan::reading {

// Where the symbol lies in the picture: a projective map from symbol coordinates to pixels.
// Symbol coordinates are in module widths, origin at the centre of the finder, x along the
// rows to the right, y down the rows, the symbol upright and unmirrored; the module in row r,
// column c has its centre at (c - 14 + (r odd ? 0.5 : 0), (r - 16) * sqrt(3) / 2).
struct HEXOLAN_API SymbolFrame {
    // Row-major 3 x 3: (x, y, w) = h * (u, v, 1), the pixel is (x / w, y / w); pixel (0, 0)
    // is the centre of the top-left pixel.
    std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};

    struct Point {
        double x = 0, y = 0;
    };
    Point toPixel(double u, double v) const noexcept;
};

// The centre of module (row, column) in symbol coordinates.
HEXOLAN_API SymbolFrame::Point moduleCentre(int row, int column) noexcept;

// A symbol found in a picture.
struct HEXOLAN_API Candidate {
    double centreX = 0, centreY = 0; // the finder's centre, in pixels
    // The direction the rows run in (the symbol's x axis), clockwise from the picture's x
    // axis, in degrees, 0 to 360.
    double rotation = 0;
    double moduleSize = 0; // pixels from one module to the next along a row, on average
    bool mirrored = false; // the picture shows the symbol mirrored
    bool inverted = false; // light modules on a dark ground
    // 0 to 1: the share of the fixed modules around the finder read as they should be, times
    // the share of the modules read without doubt.
    double score = 0;
    SymbolFrame frame;
    SampledGrid grid;
};

// Every symbol found in `image`: those whose modules decode first, each part best score
// first. Modules from about 3 pixels across (with little blur) to some 40; rotation any,
// mirroring, light on dark, moderate perspective, and light that changes across the picture
// are taken. Symbols are told apart by their finders, which must lie at least ten modules
// apart.
HEXOLAN_API std::vector<Candidate> findSymbols(const GreyImageView& image);

// What the modules of a symbol at `frame` look like: each module's value from a small
// neighbourhood of its centre against a threshold of the modules around it. `inverted` reads
// light modules as dark. Empty positions (under the finder, column 29 of odd rows) are light
// without doubt. A picture of fewer than 2 x 2 pixels shows nothing: every module light and
// in doubt.
HEXOLAN_API SampledGrid sampleGrid(const GreyImageView& image, const SymbolFrame& frame, bool inverted);

} // namespace hexolan::reading

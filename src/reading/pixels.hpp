// SPDX-License-Identifier: MIT
// What the finder and the sampler share: a picture read between its pixels, the local
// threshold, small least-squares fits, the grid's refinement and its sampling.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hexolan/reading/detect.hpp"
#include "hexolan/reading/read.hpp"

namespace hexolan::reading::detail {

// A threshold for every 4 x 4 block of pixels: the middle of the darkest and the lightest
// block means around it (some 44 pixels across), taken from the blocks around where there is
// too little contrast to tell.
class Thresholds {
  public:
    static constexpr int kBlock = 4;
    explicit Thresholds(const GreyImageView& image);
    // False when nothing in the picture has contrast enough to hold a symbol.
    bool usable() const noexcept { return usable_; }
    float at(int x, int y) const noexcept {
        return t_[static_cast<std::size_t>(y / kBlock) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(x / kBlock)];
    }

  private:
    int columns_ = 0, rows_ = 0;
    std::vector<float> t_;
    bool usable_ = false;
};

// The picture as lightness, between its pixels (bilinear), light modules light: the pixels
// themselves, or 255 less them for a symbol printed light on dark.
class Lightness {
  public:
    Lightness(const GreyImageView& image, bool inverted) : image_(image), inverted_(inverted) {}
    bool inverted() const noexcept { return inverted_; }
    const GreyImageView& image() const noexcept { return image_; }
    double at(double x, double y) const noexcept {
        x = std::clamp(x, 0.0, image_.width - 1.0);
        y = std::clamp(y, 0.0, image_.height - 1.0);
        const int x0 = std::min(static_cast<int>(x), image_.width - 2 < 0 ? 0 : image_.width - 2);
        const int y0 = std::min(static_cast<int>(y), image_.height - 2 < 0 ? 0 : image_.height - 2);
        const double fx = x - x0, fy = y - y0;
        const int x1 = std::min(x0 + 1, image_.width - 1), y1 = std::min(y0 + 1, image_.height - 1);
        const double top = image_.at(x0, y0) * (1 - fx) + image_.at(x1, y0) * fx;
        const double bottom = image_.at(x0, y1) * (1 - fx) + image_.at(x1, y1) * fx;
        const double v = top * (1 - fy) + bottom * fy;
        return inverted_ ? 255 - v : v;
    }
    // The picture's local threshold at (x, y) as lightness.
    double threshold(const Thresholds& t, double x, double y) const noexcept {
        // The nearest pixel (halves up); below zero, clamped to the first.
        const int px = std::clamp(static_cast<int>(std::floor(x + 0.5)), 0, image_.width - 1);
        const int py = std::clamp(static_cast<int>(std::floor(y + 0.5)), 0, image_.height - 1);
        const double v = t.at(px, py);
        return inverted_ ? 255 - v : v;
    }

  private:
    GreyImageView image_;
    bool inverted_;
};

// Weighted linear least squares with N unknowns, by the normal equations.
template <std::size_t N> class LeastSquares {
  public:
    void add(const std::array<double, N>& row, double rhs, double weight) {
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t j = 0; j < N; ++j) a_[i][j] += weight * row[i] * row[j];
            b_[i] += weight * row[i] * rhs;
        }
    }
    std::optional<std::array<double, N>> solve() const {
        auto a = a_;
        auto b = b_;
        for (std::size_t col = 0; col < N; ++col) {
            std::size_t pivot = col;
            for (std::size_t r = col + 1; r < N; ++r) {
                if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
            }
            if (!(std::abs(a[pivot][col]) > 1e-12)) return std::nullopt;
            std::swap(a[pivot], a[col]);
            std::swap(b[pivot], b[col]);
            for (std::size_t r = 0; r < N; ++r) {
                if (r == col) continue;
                const double f = a[r][col] / a[col][col];
                for (std::size_t c = col; c < N; ++c) a[r][c] -= f * a[col][c];
                b[r] -= f * b[col];
            }
        }
        std::array<double, N> x{};
        for (std::size_t i = 0; i < N; ++i) x[i] = b[i] / a[i][i];
        return x;
    }

  private:
    std::array<std::array<double, N>, N> a_{};
    std::array<double, N> b_{};
};

// The frame moved onto the modules: each module's ink (dark or light) found around where the
// frame puts it, and the frame fitted to where it was found, from the finder outwards; an
// affine map near the finder, a projective one over the whole symbol. With `searchScale`, the
// scale is first chosen near the start's by how clearly the modules stand out; without it, the
// start's scale is kept (in a bilevel raster of a few pixels a module, a wrong scale can show
// the modules as clearly as the right one).
SymbolFrame refineFrame(const Lightness& light, const Thresholds& t, const SymbolFrame& start, bool searchScale = true);

struct Sampled {
    SampledGrid grid;
    double doubtShare = 0; // of the modules read
};

// Every module's value from its centre and six points around it, against the middle of the
// lightest and darkest modules within 3.5 module widths (where those differ by at least a
// third of `contrast`, the finder's light less its dark), else the thresholds of the modules
// further around.
Sampled sample(const Lightness& light, const SymbolFrame& frame, double contrast);

// Every symbol found in `image` with its modules decoded, as findSymbols orders them: what
// findSymbols and readPicture share, so that each symbol is decoded once. `untried`, when
// given, is set to the number of places that looked like a finder and were not tried.
std::vector<ReadSymbol> findDecoded(const GreyImageView& image, std::size_t* untried = nullptr);

} // namespace hexolan::reading::detail

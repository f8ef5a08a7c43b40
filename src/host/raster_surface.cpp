// SPDX-License-Identifier: MIT
#include "hexolan/host/raster_surface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "hexolan/error.hpp"
#include "hexolan/host/circle_spans.hpp"
#include "hexolan/host/line_points.hpp"
#include "hexolan/host/pixel_limits.hpp"
#include "internal/builtin_hexagons.hpp"

namespace hexolan::host {

namespace {

Colour* pixelAt(Colour* pixels, std::int32_t width, std::int32_t x, std::int32_t y) noexcept {
    return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// The C library's wmemset fills with string stores, which clear a surface of a few hundred
// KB faster than a vector loop.
void fillPixels(Colour* p, std::size_t n, Colour c) {
    if constexpr (sizeof(wchar_t) == sizeof(Colour)) {
        std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(c), n);
    } else {
        std::fill(p, p + n, c);
    }
}

// Four pixels of one colour, held by value so that stores to the surface cannot alias it:
// the compiler keeps it in a register instead of loading it again for every store.
struct Quad {
    Colour c[4];
    explicit Quad(Colour colour) : c{colour, colour, colour, colour} {}
    void store(Colour* p) const noexcept { std::memcpy(p, c, 4 * sizeof(Colour)); }
    void storeTwo(Colour* p) const noexcept { std::memcpy(p, c, 2 * sizeof(Colour)); }
};

// Fills the same n pixels from each of `rows` with the fewest plain stores: one store of 2
// or 4 pixels, two overlapping ones up to 8, a loop of 8-pixel steps beyond. Without a loop
// per run, stamping is bound by the stores rather than by loop overhead; with n known when
// compiling, no test is left. Rows that share a span (the two halves of a disc) share the
// tests and the loop.
template <std::size_t R> inline void fillSpans(const std::array<Colour*, R>& rows, std::int32_t n, Quad q) noexcept {
    const auto four = [&](std::int32_t at) {
        for (Colour* p : rows) q.store(p + at);
    };
    const auto two = [&](std::int32_t at) {
        for (Colour* p : rows) q.storeTwo(p + at);
    };
    if (n > 8) {
        for (std::int32_t i = 0; i + 8 < n; i += 8) {
            four(i);
            four(i + 4);
        }
        four(n - 8);
        four(n - 4);
    } else if (n > 4) {
        four(0);
        four(n - 4);
    } else if (n == 4) {
        four(0);
    } else if (n == 3) {
        two(0);
        two(1);
    } else if (n == 2) {
        two(0);
    } else if (n == 1) {
        for (Colour* p : rows) p[0] = q.c[0];
    }
}

inline void fillShort(Colour* p, std::int32_t n, Quad q) noexcept { fillSpans<1>({p}, n, q); }

// Fills n pixels from each of `rows`: up to 64 with inline stores, longer ones with one
// library call a row.
template <std::size_t R> inline void fillRows(const std::array<Colour*, R>& rows, std::int32_t n, Colour c) {
    if (n > 64) {
        for (Colour* p : rows) fillPixels(p, static_cast<std::size_t>(n), c);
    } else {
        fillSpans(rows, n, Quad(c));
    }
}

inline void fillRow(Colour* p, std::int32_t n, Colour c) { fillRows<1>({p}, n, c); }

using Origin = Surface::Origin;
using RunOffset = RasterSurface::RunOffset;

// The origins at which a hexagon's runs lie wholly on the surface, so need no clipping.
struct StampArea {
    std::int32_t lastX, lastY; // first origin column and row past the area
    bool holds(const Origin& o) const noexcept { return o.x >= 0 && o.y >= 0 && o.x < lastX && o.y < lastY; }
};

// Stamping for hexagons whose run lengths are known when compiling: each run is then one or
// two stores with no test at all. A loop over runs of lengths known only at run time spends
// about as long choosing the stores as making them. The colour is held in a register (Quad)
// for the same reason.
struct FastShape {
    // Stamps origins[0..] for as long as they lie inside the surface; returns how many.
    using Stamp = std::size_t (*)(Colour* pixels, std::int32_t width, StampArea area, const RunOffset* runs,
                                  const Origin* origins, std::size_t count, Quad q);
    const std::int32_t* lengths;
    std::size_t count;
    Stamp stamp;
};

template <std::int32_t... L> struct FixedLengths {
    static constexpr std::int32_t lengths[] = {L...};
    static constexpr std::size_t kRuns = sizeof...(L);

    template <std::size_t... I>
    static void stampOne(Colour* base, const std::ptrdiff_t (&at)[kRuns], Quad q, std::index_sequence<I...>) {
        (fillShort(base + at[I], lengths[I], q), ...);
    }

    static std::size_t stamp(Colour* pixels, std::int32_t width, StampArea area, const RunOffset* runs,
                             const Origin* origins, std::size_t count, Quad q) {
        // Locals, which the pixel stores cannot alias: nothing is loaded again per hexagon.
        std::ptrdiff_t at[kRuns];
        for (std::size_t r = 0; r < kRuns; ++r) at[r] = runs[r].offset;
        std::size_t k = 0;
        for (; k < count; ++k) {
            const Origin o = origins[k];
            if (!area.holds(o)) break;
            stampOne(pixelAt(pixels, width, o.x, o.y), at, q, std::make_index_sequence<kRuns>{});
        }
        return k;
    }

    static constexpr FastShape shape() { return {lengths, kRuns, &stamp}; }
};

// The stamp for the runs of built-in hexagon K, their lengths taken from the pattern data.
template <std::size_t K, std::size_t... I> constexpr FastShape builtinShape(std::index_sequence<I...>) {
    constexpr auto lengths = detail::runLengths<K>();
    return FixedLengths<lengths[I]...>::shape();
}
template <std::size_t K> constexpr FastShape builtinShape() {
    return builtinShape<K>(std::make_index_sequence<detail::darkRows(K)>{});
}

// The four built-in hexagons, 7 x 8 (the 200 dpi one) first. Any pattern with the same runs
// takes the same path; others take the loop.
constexpr FastShape kFastShapes[] = {builtinShape<3>(), builtinShape<0>(), builtinShape<1>(), builtinShape<2>()};

// The fast shape for runs of these lengths (`length` reads one from a run), or nullptr.
template <class Runs, class Length> const FastShape* fastShapeFor(const Runs& runs, Length length) noexcept {
    const auto same = [&](const FastShape& shape) {
        return shape.count == std::size(runs) &&
               std::equal(shape.lengths, shape.lengths + shape.count, std::begin(runs),
                          [&](std::int32_t expected, const auto& run) { return expected == length(run); });
    };
    const auto* const match = std::find_if(std::begin(kFastShapes), std::end(kFastShapes), same);
    return match == std::end(kFastShapes) ? nullptr : match;
}

} // namespace

RasterSurface::RasterSurface(std::int32_t width, std::int32_t height) : width_(0), height_(0) { resize(width, height); }

void RasterSurface::resize(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_ && !pixels_.empty()) return; // no change of size
    checkPixelCount(width, height, "surface");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), backColor_);
}

void RasterSurface::checkSize(float width, float height) const {
    checkPixelCount(wholePixels(width), wholePixels(height), "surface");
}

void RasterSurface::Cls() { fillPixels(pixels_.data(), pixels_.size(), backColor_); }

Colour RasterSurface::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Error::subscriptOutOfRange("pixel off the surface");
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void RasterSurface::span(std::int32_t y, std::int32_t x0, std::int32_t x1, Colour colour) noexcept {
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    fillRow(pixelAt(pixels_.data(), width_, x0, y), x1 - x0 + 1, colour);
}

void RasterSurface::fillRuns(const RunSet& set, std::int16_t x, std::int16_t y, Colour colour) {
    fillRunsAt(set, std::array<Origin, 1>{Origin{x, y}}.data(), 1, colour);
}

void RasterSurface::fillRunsAt(const RunSet& set, const Origin* origins, std::size_t count, Colour colour) {
    // Each run as an offset from the hexagon's top-left pixel and a length, for this width.
    runOffsets_.clear();
    for (std::size_t r = 0; r < set.count; ++r) {
        const PixelRun& run = set.runs[r];
        runOffsets_.push_back({static_cast<std::ptrdiff_t>(run.dy) * width_ + run.dx0, run.dx1 - run.dx0 + 1});
    }
    const FastShape* const fast = fastShapeFor(runOffsets_, [](const RunOffset& r) { return r.length; });
    const Quad q(colour);
    const StampArea area{width_ - set.reachX, height_ - set.reachY};
    for (std::size_t k = 0; k < count;) {
        if (fast) {
            k += fast->stamp(pixels_.data(), width_, area, runOffsets_.data(), origins + k, count - k, q);
            if (k == count) break;
        }
        const Origin& o = origins[k++];
        if (area.holds(o)) {
            Colour* const base = pixelAt(pixels_.data(), width_, o.x, o.y);
            for (const RunOffset& r : runOffsets_) fillShort(base + r.offset, r.length, q);
        } else {
            for (std::size_t r = 0; r < set.count; ++r) {
                const PixelRun& run = set.runs[r];
                span(o.y + run.dy, o.x + run.dx0, o.x + run.dx1, colour); // clipped
            }
        }
    }
}

void RasterSurface::Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) {
    if (radius < 0) throw Error::invalidArgument("negative circle radius");
    const std::int64_t r = radius;
    const bool filled = fillStyle_ == 0;
    const Colour fill = fillColor_;
    // A disc wholly on the surface, as the finder's are, is drawn without clipping.
    const bool inside = x - r >= 0 && y - r >= 0 && x + r < width_ && y + r < height_;
    // Spans of n pixels from columns xs in rows y - dy and y + dy, which have the same spans,
    // are filled together: one choice of stores and one loop for up to four spans.
    auto put = [&]<std::size_t K>(std::int32_t dy, const std::array<std::int32_t, K>& offsets, std::int32_t n,
                                  Colour c) {
        std::array<std::int32_t, K> xs;
        for (std::size_t k = 0; k < K; ++k) xs[k] = x + offsets[k];
        if (!inside) {
            for (const std::int32_t x0 : xs) {
                span(y - dy, x0, x0 + n - 1, c);
                if (dy != 0) span(y + dy, x0, x0 + n - 1, c);
            }
            return;
        }
        std::array<Colour*, K> upper;
        for (std::size_t k = 0; k < K; ++k) upper[k] = pixelAt(pixels_.data(), width_, xs[k], y - dy);
        if (dy == 0) return fillRows(upper, n, c);
        std::array<Colour*, 2 * K> both;
        for (std::size_t k = 0; k < K; ++k) {
            both[k] = upper[k];
            both[K + k] = pixelAt(pixels_.data(), width_, xs[k], y + dy);
        }
        fillRows(both, n, c);
    };
    circleSpans(radius, filled, fill, colour, put);
}

void RasterSurface::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) {
    linePoints(x1, y1, x2, y2, [&](std::int32_t x, std::int32_t y) { setPixel(x, y, colour); });
}

void RasterSurface::Refresh() {
    if (paintHandler_) paintHandler_();
}

void RasterSurface::setWidth(float width) { resize(wholePixels(width), height_); }

void RasterSurface::setHeight(float height) { resize(width_, wholePixels(height)); }

} // namespace hexolan::host

#include "hexolan/host/raster_surface.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hexolan/error.hpp"

namespace hexolan::host {

namespace {

std::int32_t toPixels(float units) {
    const double r = roundHalfEven(static_cast<double>(units));
    if (!(r >= 0.0)) return 0;
    if (r > 1'000'000.0) throw Error::overflow("surface size of " + std::to_string(r) + " pixels");
    return static_cast<std::int32_t>(r);
}

// Largest d >= 0 with d^2 <= n, for n >= 0.
std::int32_t isqrt(std::int64_t n) {
    auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (d * d > n) --d;
    while ((d + 1) * (d + 1) <= n) ++d;
    return static_cast<std::int32_t>(d);
}

} // namespace

RasterSurface::RasterSurface(std::int32_t width, std::int32_t height) : width_(0), height_(0) { resize(width, height); }

void RasterSurface::resize(std::int32_t width, std::int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), backColor_);
}

void RasterSurface::Cls() { std::fill(pixels_.begin(), pixels_.end(), backColor_); }

Colour RasterSurface::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Error::subscriptOutOfRange("pixel off the surface");
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void RasterSurface::span(std::int32_t y, std::int32_t x0, std::int32_t x1, Colour colour) noexcept {
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    Colour* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::fill(row + x0, row + x1 + 1, colour);
}

void RasterSurface::Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) {
    if (radius < 0) throw Error::invalidArgument("negative circle radius");
    const std::int64_t r = radius;
    const bool filled = fillStyle_ == 0;
    for (std::int64_t dy = -r; dy <= r; ++dy) {
        const std::int32_t outer = isqrt(r * r - dy * dy);
        const std::int64_t innerSq = (r - 1) * (r - 1) - dy * dy;
        const std::int32_t py = y + static_cast<std::int32_t>(dy);
        if (r == 0 || innerSq < 0) {
            span(py, x - outer, x + outer, colour); // the whole row is outline
            continue;
        }
        const std::int32_t inner = isqrt(innerSq);
        span(py, x - outer, x - inner - 1, colour);
        span(py, x + inner + 1, x + outer, colour);
        if (filled) span(py, x - inner, x + inner, fillColor_);
    }
}

void RasterSurface::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) {
    std::int32_t x = x1, y = y1;
    const std::int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const std::int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    std::int32_t err = dx + dy;
    for (;;) {
        setPixel(x, y, colour);
        if (x == x2 && y == y2) break;
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void RasterSurface::Refresh() {
    if (paintHandler_) paintHandler_();
}

void RasterSurface::setWidth(float width) { resize(toPixels(width), height_); }

void RasterSurface::setHeight(float height) { resize(width_, toPixels(height)); }

} // namespace hexolan::host

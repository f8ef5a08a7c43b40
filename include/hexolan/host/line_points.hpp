// SPDX-License-Identifier: MIT
// The line rule of the library's surfaces, so that every surface that draws lines sets the
// same pixels.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace hexolan::host {

// Bresenham from (x1, y1) to (x2, y2), both ends included: calls put(x, y) for each pixel.
template <class Put> void linePoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Put&& put) {
    std::int32_t x = x1, y = y1;
    const std::int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const std::int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    std::int32_t err = dx + dy;
    for (;;) {
        put(x, y);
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

} // namespace hexolan::host

// SPDX-License-Identifier: MIT
// The circle rule of the library's surfaces as horizontal spans, so that every surface that
// draws discs draws exactly the same pixels.
#pragma once

#include <array>
#include <cstdint>

#include "hexolan/basics.hpp"

namespace hexolan::host {

// A pixel (px, py) belongs to the disc of radius r around (x, y) when (px-x)^2 + (py-y)^2 <=
// r^2; it is an outline pixel when that distance^2 is also above (r-1)^2, and interior
// otherwise. Calls put(dy, xs, n, colour) for each span: n pixels from columns x + xs[k], in
// rows y - dy and y + dy (once when dy is 0), in `colour`. Rows that have the same spans come
// in one call, so a surface can fill them together. `filled` interiors take `fill`.
template <class Put> void circleSpans(std::int16_t radius, bool filled, Colour fill, Colour colour, Put&& put) {
    const std::int64_t r = radius;
    // Half-widths of the disc and of its interior shrink as |dy| grows, so each is found by
    // stepping down from the previous row's value.
    std::int64_t outer = r, inner = r - 1;
    for (std::int64_t dy = 0; dy <= r; ++dy) {
        while (outer * outer + dy * dy > r * r) --outer;
        while (inner >= 0 && inner * inner + dy * dy > (r - 1) * (r - 1)) --inner;
        // A row with no interior, or a solid disc whose fill is the outline colour, is one span.
        const bool allOutline = r == 0 || inner < 0 || dy > r - 1 || (filled && fill == colour);
        const auto row = static_cast<std::int32_t>(dy);
        const auto o = static_cast<std::int32_t>(outer), i = static_cast<std::int32_t>(inner);
        if (allOutline) {
            put(row, std::array{-o}, 2 * o + 1, colour);
        } else {
            put(row, std::array{-o, i + 1}, o - i, colour); // the outline either side
            if (filled) put(row, std::array{-i}, 2 * i + 1, fill);
        }
    }
}

} // namespace hexolan::host

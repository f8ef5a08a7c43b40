// SPDX-License-Identifier: MIT
// Inside the library: the built-in hexagon patterns as data, from which the pattern module
// makes drawing::builtinPatterns and the raster surface compiles its stamps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hexolan::detail {

// One built-in hexagon: `height` rows of `width` cells from the top, '1' dark.
struct BuiltinHexagon {
    std::size_t width, height;
    std::array<std::string_view, 20> rows;
};

// In the order hosts index them: 10 x 12, 14 x 16, 17 x 20, 7 x 8 (width x height).
inline constexpr std::array<BuiltinHexagon, 4> kBuiltinHexagons{{
    {10,
     12,
     {"0000000000", "0000111000", "0001111100", "0011111110", "0111111111", "0111111111", "0111111111", "0111111111",
      "0011111110", "0001111100", "0000111000", "0000000000"}},
    {14,
     16,
     {"00000000000000", "00000000000000", "00000001100000", "00000111111000", "00011111111110", "00111111111111",
      "00111111111111", "00111111111111", "00111111111111", "00111111111111", "00111111111111", "00111111111111",
      "00111111111111", "00011111111110", "00000111111000", "00000001100000"}},
    {17, 20, {"00000000000000000", "00000000000000000", "00000000000000000", "00000000011000000", "00000001111110000",
              "00000011111111000", "00001111111111110", "00011111111111111", "00011111111111111", "00011111111111111",
              "00011111111111111", "00011111111111111", "00011111111111111", "00011111111111111", "00011111111111111",
              "00011111111111111", "00001111111111110", "00000011111111000", "00000001111110000", "00000000011000000"}},
    {7, 8, {"0000000", "0001100", "0011110", "0111111", "0111111", "0111111", "0011110", "0001100"}},
}};

// The dark cells of a row: how many, and whether they are one run.
constexpr std::size_t darkCells(std::string_view row) noexcept {
    std::size_t n = 0;
    for (const char c : row) n += c == '1' ? std::size_t{1} : std::size_t{0};
    return n;
}
constexpr bool oneRun(std::string_view row) noexcept {
    const std::size_t first = row.find('1');
    return first == std::string_view::npos || row.substr(first, darkCells(row)).find('0') == std::string_view::npos;
}

// How many rows of hexagon `k` have dark cells.
constexpr std::size_t darkRows(std::size_t k) noexcept {
    std::size_t n = 0;
    for (std::size_t r = 0; r < kBuiltinHexagons[k].height; ++r)
        n += darkCells(kBuiltinHexagons[k].rows[r]) > 0 ? std::size_t{1} : std::size_t{0};
    return n;
}

// The lengths of the dark runs of hexagon `k`, from the top: the stamps' shapes.
template <std::size_t K> constexpr std::array<std::int32_t, darkRows(K)> runLengths() noexcept {
    std::array<std::int32_t, darkRows(K)> out{};
    std::size_t i = 0;
    for (std::size_t r = 0; r < kBuiltinHexagons[K].height; ++r) {
        const std::size_t n = darkCells(kBuiltinHexagons[K].rows[r]);
        if (n > 0) out[i++] = static_cast<std::int32_t>(n);
    }
    return out;
}

constexpr bool wellFormed() noexcept {
    for (const BuiltinHexagon& h : kBuiltinHexagons) {
        for (std::size_t r = 0; r < h.rows.size(); ++r) {
            if ((r < h.height) != (h.rows[r].size() == h.width) || (r < h.height && !oneRun(h.rows[r]))) return false;
        }
    }
    return true;
}
// Each row holds `width` cells and its dark cells in one run, as the stamps take them.
static_assert(wellFormed());

} // namespace hexolan::detail

// SPDX-License-Identifier: MIT
#include "hexolan/drawing/pattern.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "hexolan/error.hpp"
#include "hexolan/host/surface.hpp"
#include "internal/builtin_hexagons.hpp"

namespace hexolan::drawing {

namespace {

// Supplies hexagon patterns as rows of 0 and 1 cells, and draws a single one. Built-in shapes are
// stored as text rows and converted by fromRows on first use; createPattern computes a shape for
// any other size. Painter::patternFor asks builtinPattern first and falls back to createPattern
// when it returns null. paintModule sets one pixel for each cell that is 1.
HexagonPattern fromRows(const detail::BuiltinHexagon& hexagon) {
    HexagonPattern p;
    for (std::size_t r = 0; r < hexagon.height; ++r) {
        std::vector<std::int32_t> cells;
        for (const char c : hexagon.rows[r]) cells.push_back(c == '1' ? 1 : 0);
        p.push_back(std::move(cells));
    }
    return p;
}

// The patterns as cells, each made when it is first asked for: a symbol is drawn with one
// of them, and a one-off call of the tool need not make the other three.
struct Builtins {
    std::array<HexagonPattern, 4> patterns;
    std::array<std::once_flag, 4> made;
};

// A function-local static, so it is constructed once even with several threads, and references
// into it stay valid until the program ends.
Builtins& builtins() {
    static Builtins b;
    return b;
}

const HexagonPattern& builtinAt(std::size_t k) {
    Builtins& b = builtins();
    // Each pattern has its own flag, so threads asking for the same one wait for a single
    // conversion. If fromRows throws, the flag stays unset and the next call tries again.
    std::call_once(b.made[k], [&b, k] { b.patterns[k] = fromRows(detail::kBuiltinHexagons[k]); });
    return b.patterns[k];
}

} // namespace

const std::array<HexagonPattern, 4>& builtinPatterns() {
    // Makes every pattern before the array is handed out; one not asked for yet would still be
    // empty.
    for (std::size_t k = 0; k < detail::kBuiltinHexagons.size(); ++k) builtinAt(k);
    return builtins().patterns;
}

const HexagonPattern* builtinPattern(std::int16_t width, std::int16_t height) {
    for (std::size_t k = 0; k < detail::kBuiltinHexagons.size(); ++k) {
        const detail::BuiltinHexagon& h = detail::kBuiltinHexagons[k];
        // A negative size becomes a huge unsigned number in the cast and matches nothing.
        if (static_cast<std::size_t>(height) == h.height && static_cast<std::size_t>(width) == h.width)
            return &builtinAt(k);
    }
    return nullptr;
}

HexagonPattern createPattern(std::int16_t width, std::int16_t height, std::int16_t gap) {
    // Guarantees that w and h below are at least 1 and that the block fits inside the output.
    if (width <= gap || height <= gap || gap < 0) {
        throw Error::subscriptOutOfRange("hexagon of " + std::to_string(width) + " x " + std::to_string(height) +
                                         " pixels leaves no room inside a gap of " + std::to_string(gap));
    }
    const int w = width - gap;
    const int h = height - gap;
    const int t = w / 3;
    // The width of each cut corner. With w = 6, t is 2 and s is 2; with w = 7, t is 2 and 2.5
    // rounds to the even 2.
    const int s = static_cast<int>(roundHalfEven((w - t) / 2.0));
    std::vector<std::vector<std::int32_t>> block(static_cast<std::size_t>(h),
                                                 std::vector<std::int32_t>(static_cast<std::size_t>(w), 1));
    auto clear = [&](int r, int c) {
        // The bounds matter for low blocks: with h = 1 and s = 2, the lower corners reach row -1.
        if (r >= 0 && r < h && c >= 0 && c < w) block[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 0;
    };
    // Cuts a triangle from all four corners, s cells high in the outermost column and one less in
    // each column inward. For w = 6 and s = 2 the top row becomes 001100 and the next 011110.
    for (int k = 0; k < s; ++k) {
        for (int l = 0; l < s - k; ++l) {
            clear(l, k);
            clear(l, w - 1 - k);
            clear(h - 1 - l, k);
            clear(h - 1 - l, w - 1 - k);
        }
    }
    HexagonPattern out(static_cast<std::size_t>(height), std::vector<std::int32_t>(static_cast<std::size_t>(width), 0));
    // The gap goes above and to the left only; the block runs up to the right and bottom edges.
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            out[static_cast<std::size_t>(gap + r)][static_cast<std::size_t>(gap + c)] =
                block[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }
    }
    return out;
}

void paintModule(host::Surface& surface, std::int16_t x, std::int16_t y, const HexagonPattern& pattern, Colour c) {
    if (pattern.empty()) throw Error::subscriptOutOfRange("hexagon pattern has no rows");
    const std::size_t width = pattern.front().size();
    for (std::size_t i = 0; i < width; ++i) {
        for (std::size_t j = 0; j < pattern.size(); ++j) {
            const std::vector<std::int32_t>& row = pattern[j];
            if (i >= row.size()) {
                throw Error::subscriptOutOfRange("hexagon pattern row " + std::to_string(j) + " is shorter than row 0");
            }
            if (row[i] != 1) continue;
            // Added as long long so that checked16 sees the true sum before it is narrowed.
            const std::int16_t px = checked16(static_cast<long long>(x) + static_cast<long long>(i));
            const std::int16_t py = checked16(static_cast<long long>(y) + static_cast<long long>(j));
            surface.Line(px, py, px, py, c);
        }
    }
}

} // namespace hexolan::drawing

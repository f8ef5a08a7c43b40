// SPDX-License-Identifier: MIT
#include "bit_surface.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "hexolan/error.hpp"
#include "hexolan/host/circle_spans.hpp"

namespace hexolan::output {

namespace {

// Bits most significant first, as the raster's bytes hold them, in a word whose bytes are in
// memory order.
std::uint64_t inMemoryOrder(std::uint64_t bigEndian) noexcept {
    // The swap puts the word's top bit into the top bit of its first byte: 1 << 63 is stored as
    // 0x80 at the lowest address.
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(bigEndian);
    return bigEndian;
}

} // namespace

// The raster is kept by reference and its size is checked only here, so it must outlive the
// surface and its bytes must not shrink while it is drawn on.
BitSurface::BitSurface(BitRaster& raster, std::int32_t dx, std::int32_t dy) : raster_(raster), dx_(dx), dy_(dy) {
    const std::size_t rows = static_cast<std::size_t>(raster.stride) * static_cast<std::size_t>(raster.height);
    if (raster.bits.size() < rows + kSlack) throw Error::subscriptOutOfRange("bit raster without its slack bytes");
}

void BitSurface::span(std::int32_t y, std::int32_t x0, std::int32_t x1, bool dark) noexcept {
    if (y < 0 || y >= raster_.height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, raster_.width - 1);
    // A span that is empty or wholly off the raster ends here, so the divisions below see no
    // negative column.
    if (x0 > x1) return;
    std::uint8_t* row = raster_.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster_.stride);
    const auto apply = [dark](std::uint8_t& byte, unsigned mask) {
        byte = static_cast<std::uint8_t>(dark ? byte | mask : byte & ~mask);
    };
    const std::int32_t first = x0 / 8, last = x1 / 8;
    // Both ends are inclusive. For x0 = 3 and x1 = 12, head is 0x1F (pixels 3 to 7 of byte 0) and
    // tail is 0xF8 (pixels 8 to 12 in byte 1).
    const unsigned head = 0xFFu >> (x0 % 8), tail = (0xFF00u >> (x1 % 8 + 1)) & 0xFFu;
    // Within one byte both limits hold at once: x0 = 2 and x1 = 4 give 0x3F & 0xF8 = 0x38.
    if (first == last) return apply(row[first], head & tail);
    apply(row[first], head);
    std::memset(row + first + 1, dark ? 0xFF : 0x00, static_cast<std::size_t>(last - first - 1));
    apply(row[last], tail);
}

void BitSurface::fillDiscs(const Disc* discs, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const Disc& d = discs[k];
        // Discs earlier in the list are already drawn when this is raised.
        if (d.radius < 0) throw Error::invalidArgument("negative circle radius");
        const std::int32_t cx = d.x + dx_, cy = d.y + dy_;
        host::circleSpans(
            d.radius, true, d.colour, d.colour,
            [&]<std::size_t K>(std::int32_t dy, const std::array<std::int32_t, K>& xs, std::int32_t n, Colour c) {
                for (const std::int32_t offset : xs) {
                    span(cy - dy, cx + offset, cx + offset + n - 1, c != kLight);
                    // Each span is mirrored below the centre; the centre row is its own mirror
                    // image.
                    if (dy != 0) span(cy + dy, cx + offset, cx + offset + n - 1, c != kLight);
                }
            });
    }
}

// Builds the masks of each run once, then stamps them at each origin. Origins whose shape may
// cross an edge go through span, which clips.
void BitSurface::fillRunsAt(const host::RunSet& set, const Origin* origins, std::size_t count, Colour colour) {
    const bool dark = colour != kLight;
    // Runs of up to 57 pixels fit a word at any place in their first byte.
    runs_.clear();
    bool words = true;
    for (std::size_t r = 0; r < set.count; ++r) {
        const host::PixelRun& run = set.runs[r];
        const std::int32_t n = run.dx1 - run.dx0 + 1;
        // A run of 57 starting at bit 7 ends exactly at bit 64. One run outside the range sends
        // the whole set through span, and a length of 0 would shift by 64, which is undefined.
        if (n < 1 || n > 57) {
            words = false;
            break;
        }
        WordRun w{static_cast<std::ptrdiff_t>(run.dy) * raster_.stride, run.dx0, {}};
        const std::uint64_t top = ~std::uint64_t{0} << (64 - n);
        // With n = 3 and place 2 the first byte in memory is 0x38.
        for (unsigned place = 0; place < 8; ++place) w.masks[place] = inMemoryOrder(top >> place);
        runs_.push_back(w);
    }
    std::uint8_t* const bits = raster_.bits.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t x = origins[k].x + dx_, y = origins[k].y + dy_;
        // On the left and top only the origin is tested, so the word path relies on run offsets
        // that are not negative and stay within reachX and reachY.
        const bool inside = x >= 0 && y >= 0 && x + set.reachX < raster_.width && y + set.reachY < raster_.height;
        if (words && inside) {
            std::uint8_t* const row = bits + static_cast<std::ptrdiff_t>(y) * raster_.stride;
            for (const WordRun& w : runs_) {
                const std::int32_t px = x + w.dx0;
                std::uint8_t* const at = row + w.rowOffset + px / 8;
                std::uint64_t word;
                // The address is seldom aligned for a word, hence memcpy. The word may run into
                // the next row or the slack, whose bits are written back as they were.
                std::memcpy(&word, at, sizeof word);
                const std::uint64_t mask = w.masks[static_cast<std::size_t>(px % 8)];
                word = dark ? word | mask : word & ~mask;
                std::memcpy(at, &word, sizeof word);
            }
            continue;
        }
        for (std::size_t r = 0; r < set.count; ++r) {
            const host::PixelRun& run = set.runs[r];
            span(y + run.dy, x + run.dx0, x + run.dx1, dark);
        }
    }
}

} // namespace hexolan::output

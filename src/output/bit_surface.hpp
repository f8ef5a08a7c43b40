// SPDX-License-Identifier: MIT
// Drawing straight into a two-colour raster, so that a file's pixels need no conversion.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hexolan/host/surface.hpp"
#include "hexolan/output/raster.hpp"

namespace hexolan::output {

// A draw target of one bit a pixel over a BitRaster: what is drawn in kLight (its background)
// is light, what is drawn in any other colour dark. Coordinates are moved by (dx, dy) onto
// the raster, so a symbol can be drawn in place in its cropped picture; pixels off the raster
// are clipped. Discs follow the library's circle rule, as RasterSurface draws them.
//
// Hexagons are stamped one 64-bit word a run, so the raster's bytes must go on at least
// kSlack bytes past its last row (the constructor raises error 9 otherwise); the words only
// change the bits of their runs.
class BitSurface final : public host::DrawTarget {
  public:
    static constexpr Colour kLight = 0xFFFFFF;
    static constexpr std::size_t kSlack = 8;

    BitSurface(BitRaster& raster, std::int32_t dx, std::int32_t dy);

    Colour background() const override { return kLight; }
    // Raises error 5 for a negative radius.
    void fillDiscs(const Disc* discs, std::size_t count) override;
    void fillRunsAt(const host::RunSet& set, const Origin* origins, std::size_t count, Colour colour) override;

  private:
    // Pixels x0..x1 of raster row y, clipped, made dark or light.
    void span(std::int32_t y, std::int32_t x0, std::int32_t x1, bool dark) noexcept;

    // A run of a hexagon: its row from the origin in bytes, its first column, and its bits
    // as a word in memory order for each of the eight places of that column in a byte.
    struct WordRun {
        std::ptrdiff_t rowOffset;
        std::int32_t dx0;
        std::array<std::uint64_t, 8> masks;
    };

    BitRaster& raster_;
    std::int32_t dx_, dy_;
    std::vector<WordRun> runs_; // working storage of fillRunsAt
};

} // namespace hexolan::output

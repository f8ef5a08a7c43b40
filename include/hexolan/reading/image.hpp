// SPDX-License-Identifier: MIT
// Grey pictures in memory, as the reading side takes them: 8 bits a pixel, 0 black, 255 white.
#pragma once

#include "hexolan/export.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hexolan/host/surface.hpp"
#include "hexolan/output/raster.hpp"

namespace hexolan::reading {

// A non-owning view: `height` rows of `width` pixels, row y starting at pixels + y * stride.
struct HEXOLAN_API GreyImageView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next, at least width
    const std::uint8_t* pixels = nullptr;

    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
    }
};

// An owning picture, rows packed (stride = width).
struct HEXOLAN_API GreyImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    GreyImage() = default;
    // All pixels `fill`. Raises error 5 for a negative size and error 7 beyond the library's
    // pixel limit (64 M pixels).
    GreyImage(std::int32_t w, std::int32_t h, std::uint8_t fill = 255);

    std::uint8_t& at(std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    GreyImageView view() const noexcept { return {width, height, width, pixels.data()}; }
};

// The grey of a colour: its luma 0.299 R + 0.587 G + 0.114 B, rounded to the nearest.
constexpr std::uint8_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// The raster output's picture: dark pixels 0, light ones 255.
HEXOLAN_API GreyImage greyOf(const output::BitRaster& raster);

// A host picture (colours 0x00BBGGRR) in grey, each colour's luma.
HEXOLAN_API GreyImage greyOf(const host::ImageView& picture);

} // namespace hexolan::reading

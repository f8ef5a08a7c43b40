// SPDX-License-Identifier: MIT
#include "hexolan/output/bmp.hpp"

#include <cmath>
#include <cstring>

#include "internal/bmp_header.hpp"

namespace hexolan::output {

// Lays out header, palette and pixel rows in one buffer sized up front. The raster's bits are
// copied unchanged, since a set bit already selects the dark palette entry.
std::vector<std::uint8_t> encodeBmp(const BitRaster& raster, const Layout& layout) {
    const auto w = static_cast<std::uint32_t>(raster.width);
    const auto h = static_cast<std::uint32_t>(raster.height);
    const detail::BmpHeader header{
        .width = w, .height = h, .bitsPerPixel = 1, .paletteColours = 2, .dotsPerInch = raster.dotsPerInch};
    const std::uint32_t stride = detail::bmpStride(w, header.bitsPerPixel);
    const std::uint32_t offset = detail::bmpPixelOffset(header);
    // The zero fill also supplies the padding that brings a BMP row to a multiple of four bytes.
    std::vector<std::uint8_t> out(offset + static_cast<std::size_t>(stride) * h, 0);
    std::uint8_t* at = detail::writeBmpHeader(out.data(), header);
    // The palette, B G R 0: index 0 light, index 1 dark, as the raster's bits.
    for (const Colour c : {layout.background, layout.bar}) {
        *at++ = static_cast<std::uint8_t>((c >> 16) & 0xFF);
        *at++ = static_cast<std::uint8_t>((c >> 8) & 0xFF);
        *at++ = static_cast<std::uint8_t>(c & 0xFF);
        *at++ = 0;
    }
    const auto rowBytes = static_cast<std::size_t>(raster.stride);
    for (std::uint32_t row = 0; row < h; ++row) {
        // BMP stores the bottom row first, so file row 0 takes raster row h - 1. The raster's
        // stride must not exceed the BMP's, or a row would spill into the next.
        const std::uint8_t* src = raster.bits.data() + static_cast<std::size_t>(h - 1 - row) * rowBytes;
        std::memcpy(out.data() + offset + static_cast<std::size_t>(row) * stride, src, rowBytes);
    }
    return out;
}

} // namespace hexolan::output

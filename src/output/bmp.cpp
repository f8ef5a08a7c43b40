// SPDX-License-Identifier: MIT
#include "hexolan/output/bmp.hpp"

#include <cmath>
#include <cstring>

namespace hexolan::output {

std::vector<std::uint8_t> encodeBmp(const BitRaster& raster, const Layout& layout) {
    const auto w = static_cast<std::uint32_t>(raster.width);
    const auto h = static_cast<std::uint32_t>(raster.height);
    const std::uint32_t stride = ((w + 31) / 32) * 4;
    const std::uint32_t offset = 14 + 40 + 8;
    const std::uint32_t imageSize = stride * h;
    std::vector<std::uint8_t> out(offset + static_cast<std::size_t>(imageSize), 0);
    std::uint8_t* at = out.data();
    auto put16 = [&](std::uint32_t v) {
        *at++ = static_cast<std::uint8_t>(v & 0xFF);
        *at++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const auto perMetre = static_cast<std::uint32_t>(std::lround(raster.dotsPerInch / 0.0254));
    put16('B' | ('M' << 8));
    put32(offset + imageSize);
    put32(0);
    put32(offset);
    put32(40);
    put32(w);
    put32(h); // bottom-up
    put16(1);
    put16(1); // bits per pixel
    put32(0); // BI_RGB
    put32(imageSize);
    put32(perMetre);
    put32(perMetre);
    put32(2); // colours in the palette
    put32(2);
    // The palette, B G R 0: index 0 light, index 1 dark, as the raster's bits.
    for (const Colour c : {layout.background, layout.bar}) {
        *at++ = static_cast<std::uint8_t>((c >> 16) & 0xFF);
        *at++ = static_cast<std::uint8_t>((c >> 8) & 0xFF);
        *at++ = static_cast<std::uint8_t>(c & 0xFF);
        *at++ = 0;
    }
    const auto rowBytes = static_cast<std::size_t>(raster.stride);
    for (std::uint32_t row = 0; row < h; ++row) {
        const std::uint8_t* src = raster.bits.data() + static_cast<std::size_t>(h - 1 - row) * rowBytes;
        std::memcpy(out.data() + offset + static_cast<std::size_t>(row) * stride, src, rowBytes);
    }
    return out;
}

} // namespace hexolan::output

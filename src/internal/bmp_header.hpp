// SPDX-License-Identifier: MIT
// Inside the library: the headers of a Windows bitmap file, for every BMP the library writes
// (the control's 24-bit pictures and the 1-bit files of a symbol).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace hexolan::detail {

// BITMAPFILEHEADER and BITMAPINFOHEADER: what comes before the palette.
inline constexpr std::uint32_t kBmpHeaderBytes = 14 + 40;

struct BmpHeader {
    std::uint32_t width = 0, height = 0; // pixels; rows are stored bottom-up
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t paletteColours = 0; // four bytes each, B G R 0, after the headers
    double dotsPerInch = 0;           // 72 dpi is written for 0 or less
};

// Bytes of one stored row: its pixels, padded to four bytes.
constexpr std::uint32_t bmpStride(std::uint32_t width, std::uint16_t bitsPerPixel) noexcept {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Where the pixels start: after the headers and the palette.
constexpr std::uint32_t bmpPixelOffset(const BmpHeader& h) noexcept { return kBmpHeaderBytes + 4 * h.paletteColours; }

// Writes the two headers of `h` (uncompressed, BI_RGB) at `at` in little-endian order and
// returns the byte after them, where the palette goes.
inline std::uint8_t* writeBmpHeader(std::uint8_t* at, const BmpHeader& h) noexcept {
    const auto put16 = [&](std::uint32_t v) {
        *at++ = static_cast<std::uint8_t>(v & 0xFF);
        *at++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::uint32_t imageSize = bmpStride(h.width, h.bitsPerPixel) * h.height;
    const std::uint32_t offset = bmpPixelOffset(h);
    const auto perMetre =
        h.dotsPerInch > 0 ? static_cast<std::uint32_t>(std::lround(h.dotsPerInch / 0.0254)) : std::uint32_t{2835};
    put16('B' | ('M' << 8));
    put32(offset + imageSize); // file size
    put32(0);                  // reserved
    put32(offset);             // offset of the pixels
    put32(40);                 // BITMAPINFOHEADER
    put32(h.width);
    put32(h.height); // positive: bottom-up
    put16(1);        // planes
    put16(h.bitsPerPixel);
    put32(0); // BI_RGB
    put32(imageSize);
    put32(perMetre);
    put32(perMetre);
    put32(h.paletteColours); // colours used
    put32(h.paletteColours); // colours that matter
    return at;
}

} // namespace hexolan::detail

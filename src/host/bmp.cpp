// SPDX-License-Identifier: MIT
#include "hexolan/host/bmp.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace hexolan::host {

namespace {

// Little-endian fields of a file header, written one after the other.
struct HeaderWriter {
    std::uint8_t* at;
    void put16(std::uint32_t v) {
        *at++ = static_cast<std::uint8_t>(v & 0xFF);
        *at++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    void put32(std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
};

// 0x00BBGGRR lies in memory as R, G, B, 0; a file pixel is B, G, R.
std::uint32_t filePixel(Colour c) { return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16); }

// Four pixels at a time, where the compiler has vector types: one 16-byte load, one byte
// shuffle, one 16-byte store of which the next group overwrites the last four bytes.
// On x86-64 the shuffle gets an SSSE3 clone (one instruction) beside the baseline one.
// A byte at a time, this conversion would be a large share of a single-worker BMP batch.
// ThreadSanitizer cannot load code with function multiversioning (its resolvers run before
// the sanitizer is ready), so its builds take the baseline shuffle alone.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HEXOLAN_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define HEXOLAN_THREAD_SANITIZER 1
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(HEXOLAN_THREAD_SANITIZER)
#define HEXOLAN_BYTE_SHUFFLE_CLONES __attribute__((target_clones("ssse3", "default")))
#else
#define HEXOLAN_BYTE_SHUFFLE_CLONES
#endif

#if defined(__GNUC__)
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

HEXOLAN_BYTE_SHUFFLE_CLONES std::uint32_t packGroups(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 6 <= w; x += 4) { // the store's 16 bytes stay inside the row's 3 * w
            Bytes16 in;
            std::memcpy(&in, line + x, 16);
            const Bytes16 out = __builtin_shufflevector(in, in, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 15, 15, 15, 15);
            std::memcpy(dst + 3 * static_cast<std::size_t>(x), &out, 16);
        }
    }
    return x;
}
#else
std::uint32_t packGroups(const Colour*, std::uint32_t, std::uint8_t*) { return 0; }
#endif

// One row of file pixels: the groups of four, then the rest one by one.
void packRow(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    for (std::uint32_t x = packGroups(line, w, dst); x < w; ++x) {
        const std::uint32_t v = filePixel(line[x]);
        dst[3 * x] = static_cast<std::uint8_t>(v);
        dst[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        dst[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
    }
}

} // namespace

void encodeBmp(const ImageView& picture, std::vector<std::uint8_t>& out) {
    const auto w = static_cast<std::uint32_t>(picture.width);
    const auto h = static_cast<std::uint32_t>(picture.height);
    const std::uint32_t rowBytes = 3 * w;
    const std::uint32_t stride = (rowBytes + 3) & ~3u;
    const std::uint32_t imageSize = stride * h;
    // Every byte is written below, so a buffer of the right size is reused as it is
    // rather than cleared first.
    out.resize(54 + static_cast<std::size_t>(imageSize));
    HeaderWriter header{out.data()};
    header.put16('B' | ('M' << 8));
    header.put32(54 + imageSize); // file size
    header.put32(0);              // reserved
    header.put32(54);             // offset of the pixels
    header.put32(40);             // BITMAPINFOHEADER
    header.put32(w);
    header.put32(h); // positive: bottom-up
    header.put16(1); // planes
    header.put16(24);
    header.put32(0); // BI_RGB
    header.put32(imageSize);
    // Pixels per metre: the picture's own resolution, or 72 dpi when it has none.
    const auto perMetre =
        picture.dotsPerInch > 0 ? static_cast<std::uint32_t>(std::lround(picture.dotsPerInch / 0.0254)) : 2835u;
    header.put32(perMetre);
    header.put32(perMetre);
    header.put32(0);
    header.put32(0);
    std::uint8_t* dst = out.data() + 54;
    for (std::uint32_t row = h; row-- > 0; dst += stride) {
        packRow(picture.pixels + static_cast<std::size_t>(row) * w, w, dst);
        std::memset(dst + rowBytes, 0, stride - rowBytes); // row padding
    }
}

std::vector<std::uint8_t> encodeBmp(const ImageView& picture) {
    std::vector<std::uint8_t> out;
    encodeBmp(picture, out);
    return out;
}

} // namespace hexolan::host

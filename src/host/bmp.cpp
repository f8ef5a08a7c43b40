// SPDX-License-Identifier: MIT
#include "hexolan/host/bmp.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#endif

#include "internal/bmp_header.hpp"

namespace hexolan::host {

namespace {

// 0x00BBGGRR lies in memory as R, G, B, 0; a file pixel is B, G, R.
std::uint32_t filePixel(Colour c) { return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16); }

// Four pixels at a time, where the compiler has vector types: one 16-byte load, one byte
// shuffle, one 16-byte store of which the next group overwrites the last four bytes.
// On x86-64 the shuffle is also compiled for SSSE3 (one instruction), chosen by the
// processor at the first picture. A byte at a time, this conversion would be a large share
// of a single-worker BMP batch. The choice is made here rather than by the compiler's
// function multiversioning, whose resolver and processor probe run at every start of every
// program linked with this library, the tool's included, whether it draws a BMP or not.
#if defined(__GNUC__)
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline std::uint32_t packGroupsWith(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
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

std::uint32_t packGroups(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    return packGroupsWith(line, w, dst);
}
#else
std::uint32_t packGroups(const Colour*, std::uint32_t, std::uint8_t*) { return 0; }
#endif

using PackGroups = std::uint32_t (*)(const Colour*, std::uint32_t, std::uint8_t*);

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("ssse3"))) std::uint32_t packGroupsSsse3(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    return packGroupsWith(line, w, dst);
}

PackGroups groupPacker() {
    static const PackGroups chosen = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSSE3) ? &packGroupsSsse3 : &packGroups;
    }();
    return chosen;
}
#else
PackGroups groupPacker() { return &packGroups; }
#endif

// One row of file pixels: the groups of four, then the rest one by one.
void packRow(const Colour* line, std::uint32_t w, std::uint8_t* dst, PackGroups pack) {
    for (std::uint32_t x = pack(line, w, dst); x < w; ++x) {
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
    // The picture's own resolution, or 72 dpi when it has none.
    const detail::BmpHeader header{.width = w, .height = h, .bitsPerPixel = 24, .dotsPerInch = picture.dotsPerInch};
    const std::uint32_t stride = detail::bmpStride(w, header.bitsPerPixel);
    // Every byte is written below, so a buffer of the right size is reused as it is
    // rather than cleared first.
    out.resize(detail::bmpPixelOffset(header) + static_cast<std::size_t>(stride) * h);
    std::uint8_t* dst = detail::writeBmpHeader(out.data(), header);
    const PackGroups pack = groupPacker();
    for (std::uint32_t row = h; row-- > 0; dst += stride) {
        packRow(picture.pixels + static_cast<std::size_t>(row) * w, w, dst, pack);
        std::memset(dst + rowBytes, 0, stride - rowBytes); // row padding
    }
}

std::vector<std::uint8_t> encodeBmp(const ImageView& picture) {
    std::vector<std::uint8_t> out;
    encodeBmp(picture, out);
    return out;
}

} // namespace hexolan::host

// SPDX-License-Identifier: MIT
#include "hexolan/output/png.hpp"

#include <libdeflate.h>

#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "hexolan/error.hpp"

namespace hexolan::output {

namespace {

// The file is a handful of fixed chunks around one IDAT, so it is written here; the image
// data is deflated by libdeflate in one call over the whole picture, which is quicker than
// zlib through libpng and writes a smaller stream (the README's Speed section has figures).
class ChunkWriter {
  public:
    explicit ChunkWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void begin(std::string_view type) {
        start_ = out_.size();
        be32(0); // the length, set by end()
        out_.insert(out_.end(), type.begin(), type.end());
    }
    void be32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        out_.insert(out_.end(), b, b + 4);
    }
    void byte(std::uint8_t v) { out_.push_back(v); }
    void colour(Colour c) {
        byte(static_cast<std::uint8_t>(c & 0xFF));
        byte(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        byte(static_cast<std::uint8_t>((c >> 16) & 0xFF));
    }
    // Room for `size` bytes of data, to be cut to what is used with `used`.
    std::uint8_t* reserve(std::size_t size) {
        out_.resize(out_.size() + size);
        return out_.data() + out_.size() - size;
    }
    void used(std::size_t unused) { out_.resize(out_.size() - unused); }

    void end() {
        const std::size_t data = start_ + 8;
        const std::size_t length = out_.size() - data;
        for (std::size_t i = 0; i < 4; ++i) out_[start_ + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        // The CRC covers the type and the data.
        be32(libdeflate_crc32(0, out_.data() + start_ + 4, length + 4));
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::size_t start_ = 0;
};

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// Each thread keeps its compressor (about 1 MB of tables at level 1): making one costs about
// as much again as compressing a symbol.
libdeflate_compressor& compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> kept;
    if (!kept) {
        kept.reset(libdeflate_alloc_compressor(1)); // fast: a symbol's few kilobytes gain little from more
        if (!kept) throw Error::outOfMemory("PNG compressor");
    }
    return *kept;
}

} // namespace

std::vector<std::uint8_t> encodePng(const BitRaster& raster, const Layout& layout) {
    const bool blackOnWhite = layout.bar == 0x000000 && layout.background == 0xFFFFFF && !layout.transparent;
    const auto stride = static_cast<std::size_t>(raster.stride);
    const auto height = static_cast<std::size_t>(raster.height);

    // Scanlines: a filter byte (none) before each row. Index 0 is light and 1 dark, as the
    // raster's bits; in greyscale 0 is black, so there the bits are inverted.
    std::vector<std::uint8_t> scanlines((stride + 1) * height);
    const std::uint8_t flip = blackOnWhite ? 0xFF : 0x00;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* to = scanlines.data() + y * (stride + 1);
        const std::uint8_t* from = raster.bits.data() + y * stride;
        to[0] = 0;
        for (std::size_t x = 0; x < stride; ++x) to[1 + x] = from[x] ^ flip;
    }

    libdeflate_compressor& deflater = compressor();
    const std::size_t bound = libdeflate_zlib_compress_bound(&deflater, scanlines.size());
    std::vector<std::uint8_t> out;
    out.reserve(bound + 128);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(std::begin(kSignature), std::end(kSignature));
    ChunkWriter png(out);

    png.begin("IHDR");
    png.be32(static_cast<std::uint32_t>(raster.width));
    png.be32(static_cast<std::uint32_t>(raster.height));
    png.byte(1);                    // bits a pixel
    png.byte(blackOnWhite ? 0 : 3); // greyscale, or palette
    png.byte(0);                    // deflate
    png.byte(0);                    // adaptive filtering, each row's filter byte
    png.byte(0);                    // not interlaced
    png.end();
    if (!blackOnWhite) {
        png.begin("PLTE");
        png.colour(layout.background);
        png.colour(layout.bar);
        png.end();
        if (layout.transparent) {
            png.begin("tRNS");
            png.byte(0); // the light entry clear, the dark one opaque
            png.end();
        }
    }
    png.begin("pHYs");
    const auto perMetre = static_cast<std::uint32_t>(std::lround(raster.dotsPerInch / 0.0254));
    png.be32(perMetre);
    png.be32(perMetre);
    png.byte(1); // per metre
    png.end();

    png.begin("IDAT");
    std::uint8_t* data = png.reserve(bound);
    const std::size_t written = libdeflate_zlib_compress(&deflater, scanlines.data(), scanlines.size(), data, bound);
    if (written == 0) throw Error::internal("the PNG image data did not fit its compression bound");
    png.used(bound - written);
    png.end();

    png.begin("IEND");
    png.end();
    return out;
}

} // namespace hexolan::output

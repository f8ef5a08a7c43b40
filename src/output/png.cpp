#include "hexolan/output/png.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <string>

#include "hexolan/error.hpp"

namespace hexolan::output {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

[[noreturn]] void raiseError(png_structp, png_const_charp message) {
    throw Error::internal(std::string("PNG encoding failed: ") + message);
}

void ignoreWarning(png_structp, png_const_charp) {}

png_color colourOf(Colour c) {
    return {static_cast<png_byte>(c & 0xFF), static_cast<png_byte>((c >> 8) & 0xFF),
            static_cast<png_byte>((c >> 16) & 0xFF)};
}

} // namespace

std::vector<std::uint8_t> encodePng(const BitRaster& raster, const Layout& layout) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(raster.stride) * static_cast<std::size_t>(raster.height) / 4 + 256);
    // libpng reports errors through the callback, which throws: the exception passes through
    // libpng's C frames, which hold nothing to release but the structures freed below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseError, ignoreWarning);
    if (!png) throw Error::outOfMemory("PNG encoder");
    png_infop info = png_create_info_struct(png);
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_write_struct(&png, &info); }
    } release{png, info};
    if (!info) throw Error::outOfMemory("PNG encoder");

    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 1); // fast: a symbol's few kilobytes gain little from more
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    const bool blackOnWhite = layout.bar == 0x000000 && layout.background == 0xFFFFFF && !layout.transparent;
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width), static_cast<png_uint_32>(raster.height), 1,
                 blackOnWhite ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // Index 0 is light and 1 dark, as the raster's bits; in greyscale 0 is black, so the bits
    // are inverted on the way out.
    png_color palette[2] = {colourOf(layout.background), colourOf(layout.bar)};
    png_byte alpha[1] = {0};
    if (!blackOnWhite) {
        png_set_PLTE(png, info, palette, 2);
        if (layout.transparent) png_set_tRNS(png, info, alpha, 1, nullptr);
    } else {
        png_set_invert_mono(png);
    }
    const auto perMetre = static_cast<png_uint_32>(std::lround(raster.dotsPerInch / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < raster.height; ++y) {
        png_write_row(png, raster.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.stride));
    }
    png_write_end(png, nullptr);
    return out;
}

} // namespace hexolan::output

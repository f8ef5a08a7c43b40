// PNG files of the tool.
#include <png.h>

#include "cli.hpp"

namespace hexolan::cli {

// Packs the pixels as three bytes each with no padding between rows, which is what the row stride
// of 0 below tells libpng. The pixels are read as one run of width times height values, row after
// row.
std::vector<std::uint8_t> encodePng(const host::ImageView& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // 0x00BBGGRR lies in memory as R, G, B, X.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                                  3);
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        // 0x00336699 gives the bytes 99, 66 and 33 in hex; the top byte is dropped.
        const Colour c = picture.pixels[i];
        rgb[3 * i] = static_cast<std::uint8_t>(c & 0xFF);
        rgb[3 * i + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
        rgb[3 * i + 2] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
    }
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> out;
    for (int pass = 0; pass < 2; ++pass) {
        if (!png_image_write_to_memory(&image, pass ? out.data() : nullptr, &size, 0, rgb.data(), 0, nullptr)) {
            throw Error::internal(std::string("PNG encoding failed: ") + image.message);
        }
        // After the first pass this makes room for the measured size; after the second it cuts the
        // buffer to the length written.
        out.resize(size);
    }
    return out;
}

} // namespace hexolan::cli

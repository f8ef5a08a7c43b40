// SPDX-License-Identifier: MIT
#include "hexolan/reading/image.hpp"

#include <string>

#include "hexolan/error.hpp"
#include "hexolan/host/pixel_limits.hpp"

namespace hexolan::reading {

// The sides are checked before the fields are set and before the casts, because a negative side
// would turn into a huge unsigned size.
GreyImage::GreyImage(std::int32_t w, std::int32_t h, std::uint8_t fill) {
    if (w < 0 || h < 0) {
        throw Error::invalidArgument("a grey image of " + std::to_string(w) + " x " + std::to_string(h) +
                                     " pixels; both sides must be 0 or more");
    }
    host::checkPixelCount(w, h, "grey image");
    width = w;
    height = h;
    // Widening before multiplying keeps the product out of 32-bit arithmetic.
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
}

// Dark modules become 0 and all others 255, with no greys between.
GreyImage greyOf(const output::BitRaster& raster) {
    GreyImage out(raster.width, raster.height);
    for (std::int32_t y = 0; y < raster.height; ++y) {
        for (std::int32_t x = 0; x < raster.width; ++x) out.at(x, y) = raster.dark(x, y) ? 0 : 255;
    }
    return out;
}

GreyImage greyOf(const host::ImageView& picture) {
    GreyImage out(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const Colour c = picture.at(x, y);
            // The lowest byte goes first and the top byte is ignored: 0x00332211 passes 0x11,
            // 0x22, 0x33.
            out.at(x, y) = luma(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    return out;
}

} // namespace hexolan::reading

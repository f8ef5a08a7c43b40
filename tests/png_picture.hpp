// SPDX-License-Identifier: MIT
// A PNG file's pixels, for the tests that read the files the output module writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hexolan/basics.hpp"

namespace hexolan::testkit {

// A picture in 0x00BBGGRR, rows from the top.
struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<Colour> pixels;
    Colour at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The pixels of a PNG file, transparent ones over white as paper shows them; an empty
// picture when libpng cannot read it.
inline Picture readPng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
    png_color white{255, 255, 255};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<std::int32_t>(image.width);
    p.height = static_cast<std::int32_t>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        p.pixels.push_back(Colour{rgb[i]} | Colour{rgb[i + 1]} << 8 | Colour{rgb[i + 2]} << 16);
    }
    return p;
}

} // namespace hexolan::testkit

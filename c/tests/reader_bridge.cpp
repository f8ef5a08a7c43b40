// SPDX-License-Identifier: MIT
#include "reader_bridge.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hexolan/model/modules.hpp"
#include "reader.hpp"

namespace {

// Gives the C tests plain functions over the C++ reader and the module model. bridge_decode_png()
// loads a PNG with libpng, packs its pixels for the reader and copies the findings into fixed C
// buffers; bridge_modules_match() rebuilds the modules from the codewords and stops at the first
// difference. copyText() cuts a text to capacity - 1 bytes to keep room for the NUL, so `capacity`
// must be at least 1.
void copyText(const std::string& from, char* to, std::size_t capacity) {
    const std::size_t n = std::min(from.size(), capacity - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

extern "C" void bridge_decode_png(const uint8_t* bytes, size_t size, bridge_decoded* out) {
    *out = bridge_decoded{};
    png_image image{};
    // libpng checks this version, so it must be set before the read begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        copyText("not a PNG the reader's loader takes", out->error, sizeof out->error);
        return;
    }
    // Transparent pixels are laid on white, as paper shows them.
    png_color white{255, 255, 255};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
        copyText("the PNG's pixels could not be read", out->error, sizeof out->error);
        return;
    }
    std::vector<hexolan::Colour> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Red goes in the low byte: red 0x30, green 0x20 and blue 0x10 become 0x102030.
        pixels[i] = static_cast<hexolan::Colour>(rgb[3 * i] | rgb[3 * i + 1] << 8 | rgb[3 * i + 2] << 16);
    }
    const hexolan::testkit::Decoded d = hexolan::testkit::decode(
        {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), pixels.data()});
    out->valid = d.valid ? 1 : 0;
    copyText(d.error, out->error, sizeof out->error);
    copyText(d.bytes, out->bytes, sizeof out->bytes);
    // Capped as copyText() caps the bytes, at 1999 for a buffer of 2000. A message may hold NUL
    // bytes, so strlen could not replace it.
    out->length = std::min(d.bytes.size(), sizeof out->bytes - 1);
    copyText(d.text, out->text, sizeof out->text);
    out->has_eci = d.hasEci ? 1 : 0;
    out->mode = d.mode.empty() ? 0 : std::stoi(d.mode);
    out->sequence_index = d.sequenceIndex;
    out->sequence_size = d.sequenceSize;
}

extern "C" int bridge_modules_match(const uint8_t* codewords, const uint8_t* modules, int* row, int* column) {
    hexolan::SymbolCodewords cw{};
    std::copy(codewords, codewords + cw.size(), cw.begin());
    const hexolan::ModuleMatrix expected(cw, hexolan::model::standardGrid());
    for (std::int16_t r = 0; r < hexolan::model::kGridRows; ++r) {
        for (std::int16_t c = 0; c < hexolan::model::kGridColumns; ++c) {
            // Row by row: module (1, 2) is byte 1 * 30 + 2 = 32.
            const bool dark = modules[r * hexolan::model::kGridColumns + c] != 0;
            if (dark != expected.dark(r, c)) {
                *row = r;
                *column = c;
                return 0;
            }
        }
    }
    return 1;
}

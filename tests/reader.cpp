// SPDX-License-Identifier: MIT
#define ZX_USE_UTF8 1
#include "reader.hpp"

#include <ZXing/ReadBarcode.h>

#include <vector>

#include "hexolan/output/raster.hpp"

namespace hexolan::testkit {

namespace {

// Runs zxing-cpp on a picture and copies its result into a Decoded that owns all its strings. The
// public decode overloads only differ in how they reach decodeView: colour and grey pictures are
// wrapped in a view without copying, and a Symbol is first rasterized into colour pixels and then
// takes the colour path. The search is limited to MaxiCode, so no other symbology is reported.
Decoded decodeView(const ZXing::ImageView& view, bool pure) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::MaxiCode);
    hints.setIsPure(pure);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    Decoded out;
    out.valid = result.isValid();
    out.error = result.error().msg();
    const ZXing::ByteArray& bytes = result.bytes();
    out.bytes.assign(bytes.begin(), bytes.end());
    out.text = result.text();
    const ZXing::ByteArray eci = result.bytesECI();
    out.bytesEci.assign(eci.begin(), eci.end());
    out.hasEci = result.hasECI();
    out.mode = result.ecLevel();
    out.sequenceIndex = result.sequenceIndex();
    out.sequenceSize = result.sequenceSize();
    return out;
}

} // namespace

// No row stride is passed, so the rows must follow each other without padding. The pure search is
// fixed here, which suits a picture holding just an upright symbol.
Decoded decode(const host::ImageView& picture) {
    // Colour 0x00BBGGRR lies in memory as R, G, B, X.
    return decodeView(ZXing::ImageView(reinterpret_cast<const std::uint8_t*>(picture.pixels), picture.width,
                                       picture.height, ZXing::ImageFormat::RGBX),
                      true);
}

Decoded decode(const reading::GreyImageView& picture, Search search) {
    // The stride is passed on because rows may lie further apart in memory than the picture is
    // wide.
    return decodeView(ZXing::ImageView(picture.pixels, picture.width, picture.height, ZXing::ImageFormat::Lum,
                                       static_cast<int>(picture.stride)),
                      search == Search::Pure);
}

Decoded decode(const Symbol& symbol, std::int16_t dpi) {
    output::Layout layout;
    layout.dpi = dpi;
    const output::BitRaster r = output::rasterize(symbol, layout);
    const auto width = static_cast<std::size_t>(r.width);
    std::vector<Colour> pixels(width * static_cast<std::size_t>(r.height));
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x)
            pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                r.dark(x, y) ? 0x000000 : 0xFFFFFF;
    // The view only borrows the pixels; the vector outlives the call, and the result holds copies.
    return decode({r.width, r.height, pixels.data()});
}

} // namespace hexolan::testkit

// SPDX-License-Identifier: MIT
#define ZX_USE_UTF8 1
#include "reader.hpp"

#include <ZXing/ReadBarcode.h>

namespace hexolan::testkit {

Decoded decode(const host::ImageView& picture) {
    // Colour 0x00BBGGRR lies in memory as R, G, B, X.
    const ZXing::ImageView view(reinterpret_cast<const std::uint8_t*>(picture.pixels), picture.width, picture.height,
                                ZXing::ImageFormat::RGBX);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::MaxiCode);
    hints.setIsPure(true);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    Decoded out;
    out.valid = result.isValid();
    out.error = result.error().msg();
    const ZXing::ByteArray& bytes = result.bytes();
    out.bytes.assign(bytes.begin(), bytes.end());
    out.text = result.text();
    out.mode = result.ecLevel();
    out.sequenceIndex = result.sequenceIndex();
    out.sequenceSize = result.sequenceSize();
    return out;
}

} // namespace hexolan::testkit

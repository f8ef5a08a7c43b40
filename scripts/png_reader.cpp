// SPDX-License-Identifier: MIT
// The real reader over a PNG file, for scripts/package.sh: zxing-cpp reads the MaxiCode symbol
// in the picture and this prints the mode it saw on the first line, then the message's bytes as
// read, unchanged. Exits 1, saying why, when the file cannot be read or holds no symbol.
// Usage: png_reader FILE.png
#define ZX_USE_UTF8 1 // ecLevel() as UTF-8
#include <ZXing/ReadBarcode.h>
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    const ZXing::ImageView view(pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                                ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::MaxiCode);
    hints.setIsPure(true);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        std::fprintf(stderr, "%s: no MaxiCode symbol read (%s)\n", argv[1], result.error().msg().c_str());
        return 1;
    }
    std::printf("mode %s\n", result.ecLevel().c_str());
    const ZXing::ByteArray& bytes = result.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

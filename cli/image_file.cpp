// SPDX-License-Identifier: MIT
#include "image_file.hpp"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include "cli.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/pixel_limits.hpp"

namespace hexolan::cli {

using reading::GreyImage;

namespace {

// Turns the bytes of a PNG, JPEG, BMP, PGM, PPM or TIFF picture into a GreyImage of 8-bit greys.
// sniffImageFormat picks the format from the leading bytes, not from the file name, and
// decodeImage hands the bytes to the decoder of that format. The decoders share one order: read
// the header, check the size, allocate, then fill the pixels. A failure inside a C library is
// recorded as a message and raised as a C++ error from the decoder's own frame, after the
// library's state is released. pictureCount gives the number of pages, which decodeImage counts
// from 0.
Error damaged(const std::string& name, ImageFormat format, const std::string& why) {
    return Error::invalidArgument(name + ": a damaged " + nameOf(format) + " picture: " + why);
}

// Sizes from a header, checked before anything is allocated for them.
void checkSize(const std::string& name, ImageFormat format, std::int64_t width, std::int64_t height) {
    // The sizes come in as 64 bits so that an unsigned 32-bit header value keeps its meaning:
    // 4294967295 is refused here, where a cast to 32 bits would have made it -1.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        throw damaged(name, format, "a size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    host::checkPixelCount(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), "picture");
}

// ---- PNG, by libpng's simplified interface ----

GreyImage decodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads the header alone; the pixels wait for png_image_finish_read, which leaves room to
    // check the size in between.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        const std::string why = image.message;
        png_image_free(&image);
        throw damaged(name, ImageFormat::Png, why);
    }
    try {
        checkSize(name, ImageFormat::Png, image.width, image.height);
    } catch (...) {
        // The image holds libpng's read state from here on, and it has no destructor, so an error
        // on its way out has to free it first.
        png_image_free(&image);
        throw;
    }
    // One byte a pixel without alpha. As the output has no alpha channel, libpng needs the
    // background colour passed below to blend transparent pixels.
    image.format = PNG_FORMAT_GRAY;
    GreyImage out(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    // Transparent parts over white, as a label shows them.
    const png_color white{255, 255, 255};
    // The row stride is the width, with no padding, to match the packed rows of out.pixels; a
    // positive stride puts the top row first.
    if (png_image_finish_read(&image, &white, out.pixels.data(), static_cast<png_int_32>(image.width), nullptr) == 0) {
        const std::string why = image.message;
        png_image_free(&image);
        throw damaged(name, ImageFormat::Png, why);
    }
    png_image_free(&image);
    return out;
}

// ---- JPEG, by libjpeg ----

struct JpegFailure {
    // Has to stay the first member: libjpeg hands the callbacks a pointer to this manager, and
    // they cast it back to the whole JpegFailure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endedEarly; // libjpeg's warning that the data ran out, the rest of the picture grey
};

// A progressive picture is decoded scan by scan over the whole picture, so its work grows with
// the scans, which cost a few bytes each: a small file of thousands of empty scans would take
// hours. Cameras and editors write about ten.
constexpr int kMaxJpegScans = 100;

// libjpeg calls this repeatedly while it decodes, so a picture is given up as soon as scan 101
// begins, not after all its scans are done. The monitor has no return value to stop the work with,
// hence the jump.
void jpegProgress(j_common_ptr info) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number <= kMaxJpegScans) return;
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    std::snprintf(failure->message, sizeof failure->message, "more than %d progressive scans", kMaxJpegScans);
    std::longjmp(failure->jump, 1);
}

// libjpeg requires that its error_exit does not return. Jumping to decodeJpeg, instead of throwing
// here, keeps a C++ exception from having to unwind through libjpeg's C frames.
[[noreturn]] void jpegFailed(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Replaces libjpeg's printing to standard error. A negative level is a warning, and the one about
// the data running out is remembered; other warnings and trace messages are dropped.
void jpegQuiet(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegFailure*>(info->err)->endedEarly = true;
}

GreyImage decodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name) {
    // Zeroed so that jpeg_destroy_decompress finds nothing to release if jpeg_create_decompress
    // itself fails.
    jpeg_decompress_struct d{};
    JpegFailure failure{};
    d.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegQuiet;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    // Set before the jump point, read after it: kept out of registers.
    GreyImage* volatile result = nullptr;
    // setjmp returns 0 when first called and 1 when a callback jumps back. The jump runs no
    // destructors, which is why the picture is held by a raw pointer and deleted here; it is still
    // null if the failure came before the allocation, and deleting null does nothing.
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&d);
        delete result;
        throw damaged(name, ImageFormat::Jpeg, failure.message);
    }
    jpeg_create_decompress(&d);
    d.progress = &progress; // after jpeg_create_decompress, which clears it
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    // Refused ahead of jpeg_start_decompress, since libjpeg has no conversion from these colour
    // spaces to grey and would fail there with a far less helpful message.
    if (d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&d);
        throw Error::invalidArgument(name + ": a CMYK JPEG picture is not read; save it in RGB or grey");
    }
    try {
        checkSize(name, ImageFormat::Jpeg, d.image_width, d.image_height);
    } catch (...) {
        jpeg_destroy_decompress(&d);
        throw;
    }
    // Has to be set between jpeg_read_header, which fills in the default, and
    // jpeg_start_decompress, which acts on it. Grey output means one byte a pixel, so a row is
    // output_width bytes long.
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    result = new GreyImage(static_cast<std::int32_t>(d.output_width), static_cast<std::int32_t>(d.output_height));
    while (d.output_scanline < d.output_height) {
        // libjpeg advances output_scanline as it delivers rows, so the target row is worked out
        // afresh on each pass.
        JSAMPLE* row = result->pixels.data() + static_cast<std::size_t>(d.output_scanline) * d.output_width;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // An object with a destructor may live here because no libjpeg call follows, and so no jump
    // can skip it.
    GreyImage out = std::move(*result);
    delete result;
    // Running out of data is a warning to libjpeg, which then finishes as if all were well;
    // without this test a picture cut short would be returned with its lower part filled in.
    if (failure.endedEarly) throw damaged(name, ImageFormat::Jpeg, "the data ends before the picture does");
    return out;
}

// ---- BMP: uncompressed, 1, 4, 8, 24 or 32 bits a pixel ----

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened to unsigned before the shift: a byte of 0x80 or more shifted by 24 as
    // an int would reach the sign bit. Neither this nor le16 checks bounds, so callers test the
    // length first.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

GreyImage decodeBmp(std::span<const std::uint8_t> bytes, const std::string& name) {
    constexpr ImageFormat kBmp = ImageFormat::Bmp;
    // 26 bytes are the 14 of the file header and the 12 of the smallest information header, whose
    // last field is read at 24 and 25. The longer header gets its own length test below.
    if (bytes.size() < 26) throw damaged(name, kBmp, "the headers are cut short");
    const std::uint32_t offset = le32(bytes, 10);
    const std::uint32_t info = le32(bytes, 14);
    std::int64_t width = 0, height = 0;
    std::uint16_t bits = 0;
    std::uint32_t compression = 0, colours = 0;
    // The 12-byte header has 16-bit sizes and no compression or colour count, so those two stay 0:
    // uncompressed, with a full palette.
    if (info == 12) {
        width = le16(bytes, 18);
        height = static_cast<std::int16_t>(le16(bytes, 20));
        bits = le16(bytes, 24);
    } else if (info >= 40 && bytes.size() >= 14 + std::size_t{40}) {
        width = static_cast<std::int32_t>(le32(bytes, 18));
        height = static_cast<std::int32_t>(le32(bytes, 22));
        bits = le16(bytes, 28);
        compression = le32(bytes, 30);
        colours = le32(bytes, 46);
    } else {
        throw damaged(name, kBmp, "an information header of " + std::to_string(info) + " bytes");
    }
    const bool topDown = height < 0;
    // A negative height means the rows are stored from the top. The negation is done in 64 bits,
    // where even -2147483648 has a positive counterpart, which checkSize then refuses.
    height = topDown ? -height : height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        throw damaged(name, kBmp, std::to_string(bits) + " bits a pixel; 1, 4, 8, 24 and 32 are read");
    }
    if (compression != 0 && !(compression == 3 && bits == 32)) {
        throw damaged(name, kBmp,
                      "compression " + std::to_string(compression) + "; only uncompressed pictures are read");
    }
    checkSize(name, kBmp, width, height);
    // The palette of 1, 4 and 8 bits a pixel, as greys.
    std::vector<std::uint8_t> palette;
    if (bits <= 8) {
        // A colour count of 0 stands for the full palette, such as 16 entries at 4 bits a pixel.
        const std::size_t entries = colours != 0 ? colours : std::size_t{1} << bits;
        // Palette entries are blue, green, red, with a fourth unused byte except after the 12-byte
        // header.
        const std::size_t entrySize = info == 12 ? 3 : 4;
        const std::size_t start = 14 + info;
        // The limit of 256 also covers a header that claims billions of entries, before the loop
        // below reads them.
        if (entries > 256 || start + entries * entrySize > bytes.size())
            throw damaged(name, kBmp, "the palette is cut short");
        for (std::size_t k = 0; k < entries; ++k) {
            const std::size_t at = start + k * entrySize;
            palette.push_back(reading::luma(bytes[at + 2], bytes[at + 1], bytes[at]));
        }
        // Pads a short palette with black, so that an index taken from the pixels stays inside it.
        // With 16 entries at 8 bits a pixel, index 200 gives 0 and does not read past the end.
        palette.resize(256, 0);
    }
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits: (120 + 31)
    // / 32 is 4 words, so 16 bytes, of which 15 are used.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // The offset is tested first so that the subtraction cannot wrap. Dividing by the stride,
    // which is at least 4 as the width is at least 1, avoids a product of stride and height.
    if (offset > bytes.size() || (bytes.size() - offset) / stride < static_cast<std::size_t>(height)) {
        throw damaged(name, kBmp, "the pixels are cut short");
    }
    GreyImage out(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    for (std::int32_t y = 0; y < out.height; ++y) {
        // Unless topDown is set the last row is stored first: of three rows, y = 0 is read from
        // stored row 2.
        const std::size_t row = offset + stride * static_cast<std::size_t>(topDown ? y : out.height - 1 - y);
        for (std::int32_t x = 0; x < out.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            std::uint8_t v = 0;
            switch (bits) {
            // The leftmost pixel is the highest bit. For x = 10 this takes byte 1 and shifts by 7
            // - 2 = 5.
            case 1: v = palette[(bytes[row + ux / 8] >> (7 - ux % 8)) & 1]; break;
            // Two pixels share a byte, the even one in the upper half: x = 3 is the lower half of
            // byte 1.
            case 4: v = palette[(bytes[row + ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xF]; break;
            case 8: v = palette[bytes[row + ux]]; break;
            default: {
                // Three or four bytes a pixel, stored blue, green, red; a fourth byte is not used.
                const std::size_t at = row + ux * (bits / 8);
                v = reading::luma(bytes[at + 2], bytes[at + 1], bytes[at]);
            }
            }
            out.at(x, y) = v;
        }
    }
    return out;
}

// ---- PGM and PPM: P2, P5 (grey), P3, P6 (colour) ----

GreyImage decodePnm(std::span<const std::uint8_t> bytes, const std::string& name) {
    constexpr ImageFormat kPnm = ImageFormat::Pnm;
    // The second byte can be read without a length test because sniffImageFormat accepts this
    // format from three bytes up.
    const char kind = static_cast<char>(bytes[1]);
    std::size_t at = 2;
    // The next number of the header or of a text picture, past white space and comments.
    auto number = [&](const char* what) -> std::int64_t {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
            } else if (std::isspace(bytes[at]) != 0) {
                ++at;
            } else {
                break;
            }
        }
        // Covers the end of the data as well as a stray character, so a text picture with too few
        // values fails here, at the first one missing.
        if (at >= bytes.size() || std::isdigit(bytes[at]) == 0) throw damaged(name, kPnm, std::string("no ") + what);
        std::int64_t v = 0;
        while (at < bytes.size() && std::isdigit(bytes[at]) != 0) {
            v = v * 10 + (bytes[at++] - '0');
            // Tested after each digit, so v stays far below the 64-bit limit however many digits
            // follow.
            if (v > 0x7FFFFFFF) throw damaged(name, kPnm, std::string("a ") + what + " beyond 2147483647");
        }
        return v;
    };
    // Initialisers in one declaration run from left to right, which matters because each call
    // moves the read position.
    const std::int64_t width = number("width"), height = number("height");
    const std::int64_t maximum = number("maximum value");
    if (maximum < 1 || maximum > 65535) {
        throw damaged(name, kPnm, "a maximum value of " + std::to_string(maximum) + "; it must be 1 to 65535");
    }
    checkSize(name, kPnm, width, height);
    const bool colour = kind == '3' || kind == '6';
    const bool binary = kind == '5' || kind == '6';
    const std::size_t channels = colour ? 3 : 1;
    // A maximum above 255 makes a binary sample two bytes wide, the high byte first.
    const std::size_t sampleBytes = maximum > 255 ? 2 : 1;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels;
    if (binary) {
        // One white space character ends the header.
        if (at >= bytes.size() || std::isspace(bytes[at]) == 0) throw damaged(name, kPnm, "the header is cut short");
        // Exactly one character is skipped: the next byte may already be a pixel that happens to
        // have the value of a space or a line feed.
        ++at;
        // One test up front for the whole picture lets sample read binary bytes without checking
        // the end each time. Text pictures are checked number by number instead.
        if ((bytes.size() - at) / sampleBytes < count) throw damaged(name, kPnm, "the pixels are cut short");
    }
    GreyImage out(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    auto sample = [&]() -> std::uint32_t {
        std::int64_t v = 0;
        if (!binary) {
            v = number("pixel value");
        } else if (sampleBytes == 2) {
            v = (bytes[at] << 8) | bytes[at + 1];
            at += 2;
        } else {
            v = bytes[at++];
        }
        if (v > maximum) throw damaged(name, kPnm, "a pixel value of " + std::to_string(v) + " above the maximum");
        // Scales to 0 to 255, and half the maximum rounds to the nearest. With a maximum of 1023,
        // a value of 512 gives (130560 + 511) / 1023 = 128.
        return static_cast<std::uint32_t>((v * 255 + maximum / 2) / maximum);
    };
    for (std::uint8_t& p : out.pixels) {
        if (colour) {
            // Kept as three variables because the order in which function arguments are evaluated
            // is not fixed; calling sample inside luma's argument list could swap the colours.
            const std::uint32_t r = sample(), g = sample(), b = sample();
            p = reading::luma(r, g, b);
        } else {
            p = static_cast<std::uint8_t>(sample());
        }
    }
    return out;
}

// ---- TIFF, by libtiff from memory ----

struct TiffSource {
    std::span<const std::uint8_t> bytes;
    // The read position, which tiffSeek may leave beyond the end; tiffRead then returns 0 bytes.
    toff_t at = 0;
    std::string error;
};

tmsize_t tiffRead(thandle_t h, void* buffer, tmsize_t size) {
    auto* s = static_cast<TiffSource*>(h);
    // Testing the position first keeps the subtraction below from wrapping. A request that goes
    // past the end is cut to what is left, and libtiff sees a short read.
    if (s->at >= s->bytes.size() || size < 0) return 0;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(size), s->bytes.size() - s->at);
    std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}
// The picture is opened for reading, but libtiff's open call takes a write function too; this one
// reports that nothing was written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
    s->at = base + offset;
    return s->at;
}
// Nothing to release: the bytes belong to the caller.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}
int tiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* s = static_cast<TiffSource*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // Keeps the first message, which is nearest the cause; later ones often only follow from it.
    // Returning 1 tells libtiff that the error is dealt with, so its global handler prints
    // nothing.
    if (s->error.empty()) s->error = text;
    return 1;
}
int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The TIFF in `bytes` opened from memory, errors into `source`; null when it cannot be.
TIFF* openTiff(TiffSource& source, const std::string& name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &source);
    // No single buffer of libtiff's larger than the largest file read: a strip or tile whose
    // header claims gigabytes is refused before it is allocated.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImageFileBytes));
    // The handle keeps the address of source and calls back through it, so source has to outlive
    // the handle. The "m" in the mode turns memory mapping off.
    TIFF* tiff = TIFFClientOpenExt(name.c_str(), "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                   tiffMap, tiffUnmap, options);
    // The options are needed only for the call that opens the file, so they are freed whether or
    // not it succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

// The number of pages (directories) of a TIFF, 0 when it cannot be opened.
std::size_t tiffPages(std::span<const std::uint8_t> bytes) {
    TiffSource source{bytes, 0, {}};
    TIFF* tiff = openTiff(source, "TIFF");
    if (tiff == nullptr) return 0;
    // libtiff stops at a loop of directories, and after 65535 of them.
    const std::size_t pages = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);
    return pages;
}

GreyImage decodeTiff(std::span<const std::uint8_t> bytes, const std::string& name, std::size_t page) {
    TiffSource source{bytes, 0, {}};
    TIFF* tiff = openTiff(source, name);
    if (tiff == nullptr) throw damaged(name, ImageFormat::Tiff, source.error.empty() ? "unreadable" : source.error);
    // Page 0 is already the current directory after opening, so only later pages need selecting.
    if (page > 0 && (page > 65535 || TIFFSetDirectory(tiff, static_cast<tdir_t>(page)) == 0)) {
        TIFFClose(tiff);
        throw damaged(name, ImageFormat::Tiff, source.error.empty() ? "no such page" : source.error);
    }
    // Start at 0 because TIFFGetField leaves them alone when the tag is absent; checkSize then
    // refuses the picture.
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    try {
        checkSize(name, ImageFormat::Tiff, width, height);
    } catch (...) {
        TIFFClose(tiff);
        throw;
    }
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * height);
    const int ok = TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0);
    // Closed ahead of the test so that both outcomes release the handle; the message lives in
    // source and outlasts it.
    TIFFClose(tiff);
    if (ok == 0) throw damaged(name, ImageFormat::Tiff, source.error.empty() ? "unreadable pixels" : source.error);
    GreyImage out(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const std::uint32_t p = rgba[i];
        // Transparent parts over white.
        const std::uint32_t a = TIFFGetA(p);
        const std::uint32_t grey = reading::luma(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
        out.pixels[i] = static_cast<std::uint8_t>((grey * a + 255 * (255 - a) + 127) / 255);
    }
    return out;
}

} // namespace

// The decoders rely on the lengths tested here. The white space asked for after P2, P3, P5 or P6
// keeps ordinary text that starts with those characters from being taken for a picture.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> b) noexcept {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::equal(b.begin(), b.begin() + 8, kPng)) return ImageFormat::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ImageFormat::Bmp;
    if (b.size() >= 3 && b[0] == 'P' && (b[1] == '2' || b[1] == '3' || b[1] == '5' || b[1] == '6') &&
        std::isspace(b[2]) != 0) {
        return ImageFormat::Pnm;
    }
    if (b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                          (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))) {
        return ImageFormat::Tiff;
    }
    return std::nullopt;
}

const char* nameOf(ImageFormat format) noexcept {
    switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Pnm: return "PGM/PPM";
    case ImageFormat::Tiff: return "TIFF";
    }
    // Reached for a value outside the enumeration.
    return "?";
}

std::size_t pictureCount(std::span<const std::uint8_t> bytes) {
    if (sniffImageFormat(bytes) != ImageFormat::Tiff) return 1;
    // A TIFF that cannot be opened still counts as one picture, so a caller that goes through the
    // pages reaches decodeImage and gets the reason as an error.
    return std::max<std::size_t>(tiffPages(bytes), 1);
}

GreyImage decodeImage(std::span<const std::uint8_t> bytes, const std::string& name, std::size_t page) {
    const auto format = sniffImageFormat(bytes);
    if (!format) throw Error::typeMismatch(name + " is not a PNG, JPEG, BMP, PGM, PPM or TIFF picture");
    // The other formats are treated as holding a single picture, so page 0 is the one page they
    // have.
    if (page > 0 && *format != ImageFormat::Tiff) throw damaged(name, *format, "no such page");
    switch (*format) {
    case ImageFormat::Png: return decodePng(bytes, name);
    case ImageFormat::Jpeg: return decodeJpeg(bytes, name);
    case ImageFormat::Bmp: return decodeBmp(bytes, name);
    case ImageFormat::Pnm: return decodePnm(bytes, name);
    case ImageFormat::Tiff: return decodeTiff(bytes, name, page);
    }
    throw Error::typeMismatch(name + " is not a PNG, JPEG, BMP, PGM, PPM or TIFF picture");
}

GreyImage readImageFile(const std::string& path) {
    std::ifstream in = openInput(path);
    // Reads at most kMaxImageFileBytes, the same limit openTiff sets for one buffer. The string
    // owns the bytes that the decoder's span points into, so it has to live until decoding is
    // done.
    const std::string bytes = readBounded(in, kMaxImageFileBytes, path);
    return decodeImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path);
}

} // namespace hexolan::cli

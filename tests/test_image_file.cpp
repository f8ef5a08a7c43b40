// SPDX-License-Identifier: MIT
// Pictures read from files: the format from the bytes, the pixels as they were written, and
// damaged or huge files refused with a numbered error.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "expect_error.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/reading/detect.hpp"
#include "image_file.hpp"
#include "scratch.hpp"

namespace hexolan {
namespace {

using cli::decodeImage;
using cli::ImageFormat;
using reading::GreyImage;

// Tests how pictures are recognised and decoded to grey pixels, using files built in memory by
// small writers for JPEG and BMP, TIFF files written to a scratch directory, and the library's own
// PNG and BMP output. Lossless formats must return the exact pixels and JPEG must come close;
// where the picture shows a symbol, the symbol must be found in it again. Damaged, unsupported and
// oversized files must end in a numbered error that names the file or the size. The picture ramp
// and the one shared symbol serve as known input across the tests.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The symbol is made on the first call and then shared by the tests, which get a const reference
// and so can't disturb one another.
const Symbol& symbol() {
    static const Symbol s = [] {
        SymbolSettings settings;
        settings.message = "Read back from a file: 0123456789";
        return makeSymbol(settings);
    }();
    return s;
}

// A small grey picture with every level of a ramp in it.
GreyImage ramp(std::int32_t width, std::int32_t height) {
    GreyImage g(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        // The level wraps at 256: x = 7, y = 0 gives 259, stored as 3. Neighbouring pixels differ
        // by 37 and neighbouring rows by 11 (modulo 256), so a shifted, mirrored or flipped
        // picture can't pass for the right one.
        for (std::int32_t x = 0; x < width; ++x) g.at(x, y) = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    }
    return g;
}

TEST(ImageFile, FormatFromTheFirstBytes) {
    struct Case {
        const char* note;
        std::string bytes;
        // Empty when the bytes belong to no format that is read.
        std::optional<ImageFormat> format;
    };
    // The TIFF marks contain a zero byte, so their length is given; built from a plain literal,
    // the string would end at that byte. The PNM rows show that white space of several kinds may
    // follow the two-character mark, but that some must: "P5x" is not taken. A PNG needs more than
    // its first four bytes.
    const Case cases[] = {
        {.note = "PNG", .bytes = std::string("\x89PNG\r\n\x1a\n", 8), .format = ImageFormat::Png},
        {.note = "JPEG", .bytes = "\xFF\xD8\xFF\xE0", .format = ImageFormat::Jpeg},
        {.note = "BMP", .bytes = "BM\x36\x00", .format = ImageFormat::Bmp},
        {.note = "PGM in binary", .bytes = "P5\n3 2\n255\n", .format = ImageFormat::Pnm},
        {.note = "PGM in text", .bytes = "P2 3 2 255", .format = ImageFormat::Pnm},
        {.note = "PPM in binary", .bytes = "P6\t1 1 255 ", .format = ImageFormat::Pnm},
        {.note = "PPM in text", .bytes = "P3\r\n", .format = ImageFormat::Pnm},
        {.note = "TIFF, little-endian", .bytes = std::string("II*\0", 4), .format = ImageFormat::Tiff},
        {.note = "TIFF, big-endian", .bytes = std::string("MM\0*", 4), .format = ImageFormat::Tiff},
        {.note = "a PBM, not read", .bytes = "P4\n1 1\n", .format = std::nullopt},
        {.note = "P5 without white space after it", .bytes = "P5x", .format = std::nullopt},
        {.note = "PNG cut short", .bytes = "\x89PNG", .format = std::nullopt},
        {.note = "text", .bytes = "hello", .format = std::nullopt},
        {.note = "nothing", .bytes = "", .format = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::vector<std::uint8_t> b = bytesOf(c.bytes);
        EXPECT_EQ(cli::sniffImageFormat(b), c.format);
    }
}

// The library's own PNG and BMP of a symbol read back pixel for pixel, and its modules found.
TEST(ImageFile, TheLibrarysOwnFilesReadBack) {
    output::Layout layout;
    layout.dpi = 300;
    // The drawn pixels, turned to grey without passing through a file, are the reference for both
    // formats.
    const GreyImage drawn = reading::greyOf(output::rasterize(symbol(), layout));
    for (output::Format format : {output::Format::Png, output::Format::Bmp}) {
        SCOPED_TRACE(output::extensionOf(format));
        const std::vector<std::uint8_t> file = output::encode(symbol(), layout, format);
        // The name says nothing: the bytes decide.
        const GreyImage read = decodeImage(file, "picture.txt");
        // The sizes come first, because the pixels are one flat list and a wrong width alone would
        // not show in it.
        ASSERT_EQ(read.width, drawn.width);
        ASSERT_EQ(read.height, drawn.height);
        EXPECT_EQ(read.pixels, drawn.pixels);
        const auto found = reading::findSymbols(read.view());
        // Must stop the test on failure, since found[0] is used next.
        ASSERT_EQ(found.size(), 1u);
        for (std::int16_t r = 0; r < 33; ++r) {
            for (std::int16_t c = 0; c < 30; ++c) {
                // The grid is a flat list, row by row, 30 modules to a row: row 2, column 5 is
                // entry 65, and the last entry is 989. It is compared with the modules the symbol
                // was made from, not with the drawing.
                ASSERT_EQ(found[0].grid.dark[static_cast<std::size_t>(r * 30 + c)] != 0, symbol().modules.dark(r, c))
                    << r << "," << c;
            }
        }
    }
}

TEST(ImageFile, PgmAndPpmInTextAndBinary) {
    struct Case {
        const char* note;
        std::string file;
        std::vector<std::uint8_t> grey;
    };
    // Samples are scaled so that the stated maximum becomes 255: with a maximum of 15, a 5 becomes
    // 5 * 255 / 15 = 85. Colours are weighted by luma, so full red gives 76, full blue 29 and full
    // green 150. The binary rows with zero bytes state their length, header included: the first is
    // 23 bytes of header and comment plus 3 pixels, 26 in all.
    const Case cases[] = {
        {.note = "P5, 8 bits",
         .file = std::string("P5\n# a comment\n3 1\n255\n\x00\x80\xff", 26),
         .grey = {0, 128, 255}},
        {.note = "P5, 16 bits", .file = std::string("P5 2 1 65535\n\x00\x00\xff\xff", 17), .grey = {0, 255}},
        {.note = "P2, maximum 15", .file = "P2\n3 1\n15\n0 15 5\n", .grey = {0, 255, 85}},
        {.note = "P6, colours by their luma",
         .file = std::string("P6 2 1 255\n\xff\x00\x00\x00\x00\xff", 17),
         .grey = {76, 29}},
        {.note = "P3", .file = "P3 1 1 255 0 255 0", .grey = {150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const GreyImage g = decodeImage(bytesOf(c.file), "p.pnm");
        // Each picture is one row high, so the count of grey values checked next also settles its
        // width.
        EXPECT_EQ(g.height, 1);
        EXPECT_EQ(g.pixels, c.grey);
    }
}

// Compresses a grey picture to JPEG in memory with libjpeg. The standard error manager is used,
// which ends the process on a fatal error, so a failure in this writer stops the whole test
// program.
std::vector<std::uint8_t> jpegOf(const GreyImage& in, int quality, bool progressive = false) {
    // A null buffer and a size of 0 make jpeg_mem_dest allocate the memory itself. It belongs to
    // the caller afterwards.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    // The error manager must be in place before the compressor is created, because creation can
    // already report an error through it.
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(in.width);
    c.image_height = static_cast<JDIMENSION>(in.height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the colour space, so that is set first. They also overwrite the
    // quality and scan settings, so those come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // The library advances next_scanline as it takes rows; the loop only has to hand over the row
    // it asks for.
    while (c.next_scanline < c.image_height) {
        // Rows lie one after another without padding, so row n starts at n * width. The cast is
        // needed because libjpeg declares its input rows non-const, though it only reads them.
        auto* row = const_cast<JSAMPLE*>(in.pixels.data() + c.next_scanline * static_cast<std::size_t>(in.width));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The buffer and its size are final only after jpeg_finish_compress, and the bytes must be
    // copied before the buffer is freed.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A CMYK JPEG of 8 x 8 pixels.
std::vector<std::uint8_t> cmykJpeg() {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 4;
    // With CMYK input libjpeg's defaults keep the file in CMYK too, which gives the reader four
    // components to refuse.
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // One row of 8 pixels with 4 samples each, all at 100, is written for every line, since the
    // content doesn't matter to the refusal.
    std::vector<JSAMPLE> row(8 * 4, 100);
    while (c.next_scanline < c.image_height) {
        JSAMPLE* rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A progressive JPEG whose last scan is repeated `repeats` more times before its end: each
// repeat is a few bytes, and each is decoded over the whole picture again.
std::vector<std::uint8_t> jpegOfManyScans(const GreyImage& in, int repeats) {
    // Progressive is needed here, because it splits the picture into several scans, of which the
    // last can be repeated.
    const std::vector<std::uint8_t> file = jpegOf(in, 75, true);
    // The last start-of-scan marker up to the end-of-image marker is the last scan.
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
        // Inside compressed data a 0xFF byte is followed by a stuffed zero or a restart marker, so
        // this pair does not turn up there by chance. Later matches replace earlier ones, which
        // leaves the last scan.
        if (file[i] == 0xFF && file[i + 1] == 0xDA) lastScan = i;
    }
    // The final two bytes are the end-of-image marker. It is left out of both copies, because a
    // decoder would stop at it and never reach the repeats; it is put back once at the end.
    const std::vector<std::uint8_t> scan(file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.end() - 2);
    std::vector<std::uint8_t> out(file.begin(), file.end() - 2);
    for (int k = 0; k < repeats; ++k) out.insert(out.end(), scan.begin(), scan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

TEST(ImageFile, ProgressiveJpegsOfSomeScansReadAndOfThousandsAreRefused) {
    const GreyImage picture = ramp(64, 64);
    // Within the bound: the picture as it was written (a few repeats of a refinement scan
    // change nothing but the library's warning).
    const GreyImage read = decodeImage(jpegOfManyScans(picture, 20), "f");
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.height, 64);
    // The file is well formed and its picture small; it is refused for the work that decoding 3000
    // more scans would take.
    EXPECT_TRUE(testkit::raises([&] { decodeImage(jpegOfManyScans(picture, 3000), "f"); }, 5,
                                "Invalid procedure call or argument: f: a damaged JPEG picture: more than 100 "
                                "progressive scans"));
}

TEST(ImageFile, JpegReadsBackCloseToWhatWasWritten) {
    output::Layout layout;
    layout.dpi = 300;
    const GreyImage drawn = reading::greyOf(output::rasterize(symbol(), layout));
    const GreyImage read = decodeImage(jpegOf(drawn, 90), "symbol.jpg");
    ASSERT_EQ(read.width, drawn.width);
    ASSERT_EQ(read.height, drawn.height);
    long long off = 0;
    // The pixels are bytes but are subtracted as int, so a negative difference does not wrap
    // before abs. The sizes were asserted above, which keeps the index valid in both pictures.
    for (std::size_t i = 0; i < read.pixels.size(); ++i) off += std::abs(read.pixels[i] - drawn.pixels[i]);
    // JPEG loses detail, so the mean difference a pixel is bounded, not each pixel. What counts in
    // the end is that the symbol is still found.
    EXPECT_LT(static_cast<double>(off) / static_cast<double>(read.pixels.size()), 8.0);
    EXPECT_EQ(reading::findSymbols(read.view()).size(), 1u);
}

// TIFF pictures are written by path through libtiff, so these tests need a real directory, which
// the fixture supplies as dir. This also exercises readImageFile and not only decodeImage.
class ImageFileTiff : public testkit::ScratchDir {};

TEST_F(ImageFileTiff, GreyAndColourStrips) {
    const GreyImage picture = ramp(40, 30);
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        const std::string path = (dir / ("p" + std::to_string(samples) + ".tif")).string();
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 30);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // 30 rows in strips of 8 make strips of 8, 8, 8 and 6 rows, so the reader also meets a
        // short last strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(40 * samples));
        for (std::int32_t y = 0; y < 30; ++y) {
            for (std::int32_t x = 0; x < 40; ++x) {
                // A colour pixel gets the same value in all three samples. Its grey is then that
                // value, and one expected picture serves both files.
                for (int k = 0; k < samples; ++k) row[static_cast<std::size_t>(x * samples + k)] = picture.at(x, y);
            }
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
        }
        // Closing writes out what libtiff still holds, including the directory, so it must come
        // before the file is read.
        TIFFClose(t);
        const GreyImage read = cli::readImageFile(path);
        EXPECT_EQ(read.width, 40);
        EXPECT_EQ(read.height, 30);
        EXPECT_EQ(read.pixels, picture.pixels);
    }
}

// A BMP of 1, 8 or 24 bits a pixel, bottom-up, as other programs write them.
std::vector<std::uint8_t> bmpOf(const GreyImage& g, int bits, bool topDown = false) {
    // BMP rows are padded to a multiple of 4 bytes. For 13 pixels that is 4 bytes at 1 bit, 16 at
    // 8 bits, and 40 at 24 bits, where the pixels themselves take 39.
    const std::size_t stride = (static_cast<std::size_t>(g.width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    // The palette has 4 bytes for each possible value: 8 bytes at 1 bit, 1024 at 8 bits, and none
    // at 24 bits.
    const std::size_t palette = bits <= 8 ? (std::size_t{1} << bits) * 4 : 0;
    const std::size_t offset = 14 + 40 + palette;
    // Starts zeroed, so that the row padding and the header fields not set below, such as the
    // compression, are 0.
    std::vector<std::uint8_t> b(offset + stride * static_cast<std::size_t>(g.height), 0);
    // Writes the low byte first, as BMP headers are little-endian.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, static_cast<std::uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(g.width));
    // A negative height is how BMP says that the top row is stored first.
    put32(22, static_cast<std::uint32_t>(topDown ? -g.height : g.height));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bits);
    for (std::size_t k = 0; k < palette / 4; ++k) {
        // Entry k is the grey level k at 8 bits. With 1 bit the two entries are 0 and 255, black
        // and white.
        const auto v = static_cast<std::uint8_t>(bits == 1 ? k * 255 : k);
        b[54 + 4 * k] = b[55 + 4 * k] = b[56 + 4 * k] = v;
    }
    for (std::int32_t y = 0; y < g.height; ++y) {
        // Bottom-up files store the top row last: in a picture 7 rows high, y = 0 goes to stored
        // row 6.
        const std::size_t row = offset + stride * static_cast<std::size_t>(topDown ? y : g.height - 1 - y);
        for (std::int32_t x = 0; x < g.width; ++x) {
            const std::uint8_t v = g.at(x, y);
            const auto ux = static_cast<std::size_t>(x);
            if (bits == 1) {
                // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in the
                // second byte. Levels from 128 up count as white, the same limit the test uses for
                // twoLevels.
                if (v >= 128) b[row + ux / 8] |= static_cast<std::uint8_t>(0x80 >> (ux % 8));
            } else if (bits == 8) {
                b[row + ux] = v;
            } else {
                b[row + 3 * ux] = b[row + 3 * ux + 1] = b[row + 3 * ux + 2] = v;
            }
        }
    }
    return b;
}

TEST(ImageFile, BmpOfEveryDepthAndBothRowOrders) {
    // A width of 13 leaves a partly used byte at 1 bit and padding at every depth tried, so a
    // reader that ignored the padding would shift the rows.
    const GreyImage picture = ramp(13, 7);
    GreyImage twoLevels = picture;
    for (std::uint8_t& p : twoLevels.pixels) p = p >= 128 ? 255 : 0;
    struct Case {
        const char* note;
        std::vector<std::uint8_t> file;
        // Only a reference, so the pictures must outlive the table; both are declared before it.
        const GreyImage& expected;
    };
    const Case cases[] = {
        {.note = "1 bit", .file = bmpOf(picture, 1), .expected = twoLevels},
        {.note = "8 bits", .file = bmpOf(picture, 8), .expected = picture},
        {.note = "24 bits", .file = bmpOf(picture, 24), .expected = picture},
        {.note = "24 bits, top row first", .file = bmpOf(picture, 24, true), .expected = picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const GreyImage read = decodeImage(c.file, "p.bmp");
        EXPECT_EQ(read.width, 13);
        EXPECT_EQ(read.height, 7);
        EXPECT_EQ(read.pixels, c.expected.pixels);
    }
}

TEST(ImageFile, DamagedAndHugePicturesAreRefused) {
    const std::string bad = "Invalid procedure call or argument: ";
    std::vector<std::uint8_t> bmp16 = bmpOf(ramp(4, 4), 24);
    // Byte 28 holds the bits per pixel. Changing it alone leaves a header that is otherwise whole,
    // so the depth is what gets refused.
    bmp16[28] = 16;
    std::vector<std::uint8_t> bmpShort = bmpOf(ramp(40, 40), 24);
    bmpShort.resize(bmpShort.size() - 10);
    std::vector<std::uint8_t> pngShort = output::encode(symbol(), output::Layout{}, output::Format::Png);
    // Half a file still has its signature, so the format is recognised and the error comes from
    // decoding. The JPEG below is halved for the same reason.
    pngShort.resize(pngShort.size() / 2);
    std::vector<std::uint8_t> jpegShort = jpegOf(ramp(64, 64), 90);
    jpegShort.resize(jpegShort.size() / 2);
    struct Case {
        const char* note;
        std::vector<std::uint8_t> file;
        std::int32_t number;
        std::string description;
    };
    // The numbers tell kinds of failure apart: 13 for a file of no known format, 5 for damaged or
    // unsupported content, 7 for a size over the limit. The PGM of 10000 x 10000 has no pixels at
    // all, yet the error expected is 7 and not the one for missing pixels, so the size must be
    // judged first. That order keeps a tiny file from asking for memory for 100 million pixels.
    const Case cases[] = {
        {.note = "not a picture",
         .file = bytesOf("GIF89a"),
         .number = 13,
         .description = "Type mismatch: f is not a PNG, JPEG, BMP, PGM, PPM or TIFF picture"},
        {.note = "a PGM without pixels",
         .file = bytesOf("P5 3 2 255\n\x01\x02"),
         .number = 5,
         .description = bad + "f: a damaged PGM/PPM picture: the pixels are cut short"},
        {.note = "a PGM of no width",
         .file = bytesOf("P5 0 2 255\n"),
         .number = 5,
         .description = bad + "f: a damaged PGM/PPM picture: a size of 0 x 2 pixels"},
        {.note = "a PGM without a height",
         .file = bytesOf("P2 3"),
         .number = 5,
         .description = bad + "f: a damaged PGM/PPM picture: no height"},
        {.note = "a PGM of maximum 0",
         .file = bytesOf("P2 1 1 0 0"),
         .number = 5,
         .description = bad + "f: a damaged PGM/PPM picture: a maximum value of 0; it must be 1 to 65535"},
        {.note = "a value above the maximum",
         .file = bytesOf("P2 1 1 7 8"),
         .number = 5,
         .description = bad + "f: a damaged PGM/PPM picture: a pixel value of 8 above the maximum"},
        {.note = "a PGM of 10000 x 10000 pixels, refused before its pixels",
         .file = bytesOf("P5 10000 10000 255\n"),
         .number = 7,
         .description = "Out of memory: a picture of 10000 x 10000 pixels is larger than 64 M pixels"},
        {.note = "a BMP of 16 bits a pixel",
         .file = bmp16,
         .number = 5,
         .description = bad + "f: a damaged BMP picture: 16 bits a pixel; 1, 4, 8, 24 and 32 are read"},
        {.note = "a BMP cut short",
         .file = bmpShort,
         .number = 5,
         .description = bad + "f: a damaged BMP picture: the pixels are cut short"},
        {.note = "a JPEG cut short",
         .file = jpegShort,
         .number = 5,
         .description = bad + "f: a damaged JPEG picture: the data ends before the picture does"},
        {.note = "a CMYK JPEG",
         .file = cmykJpeg(),
         .number = 5,
         .description = bad + "f: a CMYK JPEG picture is not read; save it in RGB or grey"},
        {.note = "a BMP of its first bytes",
         .file = bytesOf("BM\x10"),
         .number = 5,
         .description = bad + "f: a damaged BMP picture: the headers are cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_TRUE(testkit::raises([&] { decodeImage(c.file, "f"); }, c.number, c.description));
    }
    // The libraries' own words follow for PNG, JPEG and TIFF.
    struct Prefix {
        const char* note;
        std::vector<std::uint8_t> file;
        // Only the start is compared, because the rest comes from the picture library and may
        // differ between its versions.
        std::string start;
    };
    // The TIFF is just its 8-byte header. That points to a first directory at byte 8, which is
    // where the data ends.
    const Prefix prefixes[] = {
        {.note = "PNG cut short", .file = pngShort, .start = bad + "f: a damaged PNG picture: "},
        {.note = "JPEG of its signature",
         .file = bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF"),
         .start = bad + "f: a damaged JPEG picture: "},
        {.note = "TIFF of its signature",
         .file = {'I', 'I', 42, 0, 8, 0, 0, 0},
         .start = bad + "f: a damaged TIFF picture: "},
    };
    for (const Prefix& p : prefixes) {
        SCOPED_TRACE(p.note);
        try {
            decodeImage(p.file, "f");
            // Reached only when decoding succeeds, which must count as a failure here.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_EQ(e.description().substr(0, p.start.size()), p.start);
            // The text must go on after the prefix, so that the user is told a reason and not just
            // that the picture is damaged.
            EXPECT_GT(e.description().size(), p.start.size()) << "no reason given";
        }
    }
}

TEST(ImageFile, AMissingFile) {
    // A file that can't be found has its own number, 53, and the message leads with the full path
    // as given.
    EXPECT_TRUE(testkit::raises([] { cli::readImageFile("/nonexistent/picture.png"); }, 53,
                                "/nonexistent/picture.png: File not found"));
}

} // namespace
} // namespace hexolan

// SPDX-License-Identifier: MIT
// hexolan read: the symbols of pictures in every format the tool reads, printed plain and as
// JSON Lines; and --verify, which reads a symbol back before its file is written.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_fixture.hpp"
#include "hexolan/model/grid.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/reading/image.hpp"
#include "png_picture.hpp"

namespace hexolan::testkit {
namespace {

using reading::GreyImage;

// Draws the symbol in this process rather than through the tool, as one grey byte per pixel. The
// writers below put that picture into a file, so a test can feed the reader formats, sizes and
// damage of its own choosing. The layout keeps its defaults apart from the resolution.
GreyImage drawn(const SymbolSettings& settings, int dpi) {
    output::Layout layout;
    layout.dpi = dpi;
    return reading::greyOf(output::rasterize(makeSymbol(settings), layout));
}

// Binary PGM: a text header with width, height and the greatest value 255, one newline, then the
// bytes as they lie in memory. This holds as long as the rows are packed without padding, so that
// pixels.size() is width times height.
void writePgm(const fs::path& path, const GreyImage& g) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << g.width << ' ' << g.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
}

// Compresses into memory with libjpeg and writes the file afterwards. The order of the calls
// matters: the input format goes before jpeg_set_defaults, which reads it, and the quality after,
// because the defaults would overwrite it.
void writeJpeg(const fs::path& path, const GreyImage& g) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    // A null buffer of size 0 makes the library allocate the output and enlarge it as needed. The
    // memory comes from malloc, which is why it is released with free below.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(g.width);
    c.image_height = static_cast<JDIMENSION>(g.height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<JSAMPLE*>(g.pixels.data() + c.next_scanline * static_cast<std::size_t>(g.width));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes and sets buffer and size, so it comes before the file is
    // written. Destroying the compressor leaves the memory buffer to the caller.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(size));
    std::free(buffer);
}

void writeTiffPage(TIFF* t, const GreyImage& g) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, g.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, g.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    for (std::int32_t y = 0; y < g.height; ++y) {
        auto* row = const_cast<std::uint8_t*>(g.pixels.data() +
                                              static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width));
        ASSERT_EQ(TIFFWriteScanline(t, row, static_cast<std::uint32_t>(y), 0), 1);
    }
}

// A TIFF of one page a picture.
void writeTiff(const fs::path& path, const std::vector<GreyImage>& pages) {
    TIFF* t = TIFFOpen(path.string().c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (const GreyImage& g : pages) {
        writeTiffPage(t, g);
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}
void writeTiff(const fs::path& path, const GreyImage& g) { writeTiff(path, std::vector<GreyImage>{g}); }

// The lines of a plain block before its place in the picture, which the reader measures.
std::string withoutPlace(const std::string& block) {
    std::string out;
    std::istringstream lines(block);
    for (std::string l; std::getline(lines, l);) {
        // The prefixes are matched at the start of a line with their two blanks, so a message that
        // contains the word "module:" stays in, behind its own "  text: ".
        if (l.starts_with("  centre:") || l.starts_with("  rotation:") || l.starts_with("  module:")) continue;
        out += l + "\n";
    }
    return out;
}

// Each line must be a JSON value by itself: a malformed or empty line throws and fails the test.
// Empty output gives an empty vector, and callers that take .at(0) of it get an exception rather
// than undefined behaviour.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) objects.push_back(nlohmann::json::parse(l));
    return objects;
}

class CliRead : public Cli {};

} // namespace

// One symbol written in each format the tool reads, read back with the same block of text.
TEST_F(CliRead, EveryPictureFormatReads) {
    const SymbolSettings settings{.message = "READ ME 42"};
    // The tool writes two of the files itself and the helpers write the other three at 300, 250
    // and 400 dpi, so one expected block has to hold for several sizes and for lossy JPEG.
    ASSERT_EQ(run({"-d", "READ ME 42", "-o", "tool.png"}).status, 0);
    ASSERT_EQ(run({"-d", "READ ME 42", "-o", "tool.bmp"}).status, 0);
    writeJpeg(dir / "scan.jpg", drawn(settings, 300));
    writePgm(dir / "scan.pgm", drawn(settings, 250));
    writeTiff(dir / "scan.tif", drawn(settings, 400));
    for (const char* file : {"tool.png", "tool.bmp", "scan.jpg", "scan.pgm", "scan.tif"}) {
        SCOPED_TRACE(file);
        const Outcome r = run({"read", file});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The place is taken out because it varies with the resolution. The counts stay in: even
        // the JPEG must read without a corrected codeword.
        EXPECT_EQ(withoutPlace(r.out), std::string(file) + ": symbol 1 of 1\n"
                                                           "  text: READ ME 42\n"
                                                           "  mode: 4\n"
                                                           "  corrected: primary 0/10, even 0/20, odd 0/20\n");
    }
    // The reader of record reads the tool's bitmap as the tool does.
    const Decoded zx = decodeBmp("tool.bmp");
    ASSERT_TRUE(zx.valid) << zx.error;
    EXPECT_EQ(jsonLines(run({"read", "--json", "tool.bmp"}).out).at(0)["text"], zx.text);
}

// Everything a carrier symbol holds, in the plain block and in JSON.
TEST_F(CliRead, ACarrierSymbolInFull) {
    // Cyrillic after the fields: an ECI designator; the second of a set of three; turned.
    ASSERT_EQ(
        run({"--mode", "2",          "--zip",   "152382802", "--country",
             "840",    "--service",  "1",       "-d",        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ~~",
             "--eci",  "7",          "--codes", "3",         "--position",
             "2",      "--rotate",   "90",      "--dpi",     "300",
             "-o",     "carrier.png"})
            .status,
        0);
    const Outcome plain = run({"read", "carrier.png"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(withoutPlace(plain.out), "carrier.png: symbol 1 of 1\n"
                                       "  text: 152382802~d029840~d029001~d029"
                                       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ~~\n"
                                       "  mode: 2\n"
                                       "  postal code: 152382802\n"
                                       "  country: 840\n"
                                       "  class of service: 001\n"
                                       "  structured append: 2 of 3\n"
                                       "  ECI: 7 at byte 18\n"
                                       "  corrected: primary 0/10, even 0/20, odd 0/20\n");
    // Turned 90 degrees clockwise: the rows run down the picture.
    EXPECT_NE(plain.out.find("  rotation: 90.0 degrees\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("  module: 10.4 px\n"), std::string::npos) << plain.out;

    const Outcome json = run({"read", "--json", "carrier.png"});
    EXPECT_EQ(json.status, 0);
    const std::vector<nlohmann::json> objects = jsonLines(json.out);
    ASSERT_EQ(objects.size(), 1u);
    const nlohmann::json& o = objects[0];
    EXPECT_EQ(o["file"], "carrier.png");
    EXPECT_EQ(o["text"], "152382802\x1d"
                         "840\x1d"
                         "001\x1d\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ~");
    // ISO-8859-5: the six letters in a byte each.
    EXPECT_EQ(o["bytes"], "3135323338323830321d3834301d3030311dbfe0d8d2d5e220"
                          "7e");
    EXPECT_EQ(o["mode"], 2);
    EXPECT_EQ(o["postal_code"], "152382802");
    EXPECT_EQ(o["country"], 840);
    EXPECT_EQ(o["service"], 1);
    EXPECT_EQ(o["position"], 2);
    EXPECT_EQ(o["count"], 3);
    EXPECT_EQ(o["ecis"], nlohmann::json::parse(R"([{"eci": 7, "at": 18}])"));
    EXPECT_EQ(o["correction"]["even"], nlohmann::json::parse(R"({"errors": 0, "erasures": 0, "capacity": 20})"));
    EXPECT_EQ(o["rotation"], 90.0);
    EXPECT_EQ(o["mirrored"], false);
    EXPECT_EQ(o["inverted"], false);
    std::set<std::string> keys;
    for (const auto& [key, value] : o.items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"file", "page", "text", "bytes", "mode", "postal_code", "country", "service",
                                           "position", "count", "ecis", "correction", "doubtful", "centre", "rotation",
                                           "module_px", "mirrored", "inverted", "warnings"}));
}

// A label of two symbols, from standard input; a mode-4 symbol has null carrier fields.
TEST_F(CliRead, SeveralSymbolsInOnePictureFromStandardInput) {
    // A white sheet with room for both symbols: the left one begins at x 80, the right one at 820,
    // either side of the middle at 750. Their tops differ by 30 rows, so they do not line up.
    GreyImage label(1500, 700, 255);
    const GreyImage left = drawn({.message = "LEFT ONE"}, 300), right = drawn({.message = "RIGHT ONE"}, 300);
    // One pair of bounds serves both copies, which relies on the two symbols being drawn at the
    // same size: they differ in their message alone.
    for (std::int32_t y = 0; y < left.height; ++y)
        for (std::int32_t x = 0; x < left.width; ++x) {
            label.at(x + 80, y + 120) = left.at(x, y);
            label.at(x + 820, y + 150) = right.at(x, y);
        }
    writePgm(dir / "label.pgm", label);
    const Outcome r = run({"read", "--json", "-"}, slurp(dir / "label.pgm"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<nlohmann::json> objects = jsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u);
    std::set<std::string> texts;
    for (const nlohmann::json& o : objects) {
        texts.insert(o["text"].get<std::string>());
        EXPECT_EQ(o["file"], "standard input");
        EXPECT_TRUE(o["postal_code"].is_null());
        EXPECT_TRUE(o["position"].is_null());
        const double x = o["centre"][0];
        // Both sides are true for the left symbol and both false for the right one, so a single
        // line checks that each text belongs to its own place.
        EXPECT_EQ(o["text"] == "LEFT ONE", x < 750) << x;
    }
    EXPECT_EQ(texts, (std::set<std::string>{"LEFT ONE", "RIGHT ONE"}));
    // Plain, the blocks are parted by a blank line and numbered within their picture.
    const Outcome plain = run({"read", "label.pgm"});
    EXPECT_NE(plain.out.find("label.pgm: symbol 1 of 2\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\n\nlabel.pgm: symbol 2 of 2\n"), std::string::npos) << plain.out;
}

// A symbol seen from the back, light on dark: said in the block and in JSON.
TEST_F(CliRead, MirroredAndInvertedAreSaid) {
    const GreyImage upright = drawn({.message = "FROM THE BACK"}, 300);
    // A margin of 30 pixels on each side, filled with black because the paper turns black when the
    // picture is inverted.
    GreyImage turned(upright.width + 60, upright.height + 60, 0);
    // Column x goes to 30 + width - 1 - x: in a picture 300 wide, column 0 lands on 329 and column
    // 299 on 30. Rows keep their order, and 255 - value swaps ink and paper.
    for (std::int32_t y = 0; y < upright.height; ++y)
        for (std::int32_t x = 0; x < upright.width; ++x)
            turned.at(30 + upright.width - 1 - x, 30 + y) = static_cast<std::uint8_t>(255 - upright.at(x, y));
    writePgm(dir / "back.pgm", turned);
    const Outcome plain = run({"read", "back.pgm"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.out.starts_with("back.pgm: symbol 1 of 1\n  text: FROM THE BACK\n")) << plain.out;
    // The two flags follow the module line, the last of the place lines. An upright dark symbol
    // has neither line, as the exact blocks in the other tests show.
    EXPECT_TRUE(plain.out.ends_with(" px\n  mirrored\n  inverted\n")) << plain.out;
    const nlohmann::json o = jsonLines(run({"read", "--json", "back.pgm"}).out).at(0);
    EXPECT_EQ(o["mirrored"], true);
    EXPECT_EQ(o["inverted"], true);
    // The finder's centre is where mirroring and the margin put the upright one's, to a pixel.
    writePgm(dir / "upright.pgm", upright);
    const nlohmann::json u = jsonLines(run({"read", "--json", "upright.pgm"}).out).at(0);
    EXPECT_EQ(u["mirrored"], false);
    EXPECT_EQ(u["inverted"], false);
    EXPECT_NEAR(o["centre"][0].get<double>(), 30 + upright.width - 1 - u["centre"][0].get<double>(), 1.0);
    EXPECT_NEAR(o["centre"][1].get<double>(), 30 + u["centre"][1].get<double>(), 1.0);
}

// Pictures that give nothing: each said on standard error, the others still read.
TEST_F(CliRead, WhatCannotBeReadIsSaidAndTheRestGoesOn) {
    ASSERT_EQ(run({"-d", "GOOD", "-o", "good.png"}).status, 0);
    writePgm(dir / "blank.pgm", GreyImage(300, 200, 255));
    std::ofstream(dir / "notes.txt") << "not a picture\n";
    // Whitening the top quarter leaves the finder in the middle, so the symbol is still located,
    // but destroys more codewords than the error correction can restore.
    GreyImage worn = drawn({.message = "WORN AWAY"}, 300);
    for (std::int32_t y = 0; y < worn.height / 4; ++y)
        for (std::int32_t x = 0; x < worn.width; ++x) worn.at(x, y) = 255;
    writePgm(dir / "worn.pgm", worn);

    const Outcome mixed = run({"read", "missing.png", "good.png", "notes.txt", "blank.pgm"});
    // One picture that reads is enough for status 0, whatever happened to the others; the next
    // run, where none reads, ends with 1.
    EXPECT_EQ(mixed.status, 0);
    EXPECT_EQ(withoutPlace(mixed.out), "good.png: symbol 1 of 1\n  text: GOOD\n  mode: 4\n"
                                       "  corrected: primary 0/10, even 0/20, odd 0/20\n");
    EXPECT_EQ(mixed.err, "hexolan: error 53: missing.png: File not found\n"
                         "hexolan: error 13: notes.txt is not a PNG, JPEG, BMP, PGM, PPM or TIFF picture\n"
                         "hexolan: blank.pgm: no symbol found\n");

    const Outcome nothing = run({"read", "blank.pgm", "missing.png"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.err, "hexolan: blank.pgm: no symbol found\nhexolan: error 53: missing.png: File not found\n");

    const Outcome undecoded = run({"read", "worn.pgm"});
    EXPECT_EQ(undecoded.status, 1);
    EXPECT_EQ(undecoded.out, "");
    EXPECT_TRUE(undecoded.err.starts_with("hexolan: worn.pgm: a symbol at (")) << undecoded.err;
    EXPECT_TRUE(undecoded.err.ends_with(") could not be decoded: secondary block (even): the errata locator has 0 "
                                        "roots in the block, not 10\n"))
        << undecoded.err;
}

// Mistakes on the command line give status 2, apart from the 1 for pictures that do not read.
// Messages from the option parser have no "hexolan: " in front; the tool's own do. The files named
// need not exist, as the refusal comes first.
TEST_F(CliRead, UsageErrors) {
    const std::vector<Refusal> cases = {
        {.note = "no file",
         .args = {"read"},
         .status = 2,
         .err = "files is required\nRun with --help for more information.\n"},
        {.note = "standard input twice",
         .args = {"read", "-", "-"},
         .status = 2,
         .err = "hexolan: standard input can be read once; give '-' once\nRun with --help for more information.\n"},
        {.note = "an option of the drawing side",
         .args = {"read", "--dpi", "300", "x.png"},
         .status = 2,
         .err = "The following argument was not expected: --dpi\nRun with --help for more information.\n"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    const Outcome help = run({"read", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
}

// --verify reads the symbol back before the file is written; one that does not read back is
// refused and leaves no file. Every raster the tool draws reads, so the refusal is reached with
// a blank picture checked in place of the one drawn.
TEST_F(CliRead, VerifyWritesOnlyWhatReadsBack) {
    verifyWrites = false;
    const std::string refusal =
        "hexolan: error 51: the symbol drawn does not read back as made: no symbol was found in the picture\n";
    {
        // The blank pictures last as long as this object: runs with --verify inside the braces are
        // refused, and the same commands after them succeed.
        const BlankVerifiedPictures blank;
        for (const char* name : {"small.png", "small.bmp", "small.svg", "small.pdf"}) {
            SCOPED_TRACE(name);
            // 164 dpi and 0.85 mm give about 5.5 pixels a module (0.85 / 25.4 x 164), a small
            // symbol for the reader.
            const Outcome refused = run({"-d", "HELLO", "--dpi", "164", "--module-mm", "0.85", "-o", name, "--verify"});
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err, refusal);
            // This has to be looked at before the unchecked run below, which writes a file of the
            // same name.
            EXPECT_FALSE(fs::exists(dir / name));
            // Without the check the file is written.
            EXPECT_EQ(run({"-d", "HELLO", "--dpi", "164", "--module-mm", "0.85", "-o", name}).status, 0);
            EXPECT_TRUE(fs::exists(dir / name));
        }
        const Outcome toStdout = run({"-d", "HELLO", "-o", "-", "--verify"});
        EXPECT_EQ(toStdout.status, 1);
        EXPECT_EQ(toStdout.out, "");
        EXPECT_EQ(toStdout.err, refusal);

        // In a batch each record is checked: one that fails is a failed record, without a file.
        std::ofstream(dir / "labels.csv") << "data,name\nONE,a\nTWO,b\n";
        const Outcome batch = run({"--batch", "labels.csv", "-o", "out", "--jobs", "1", "--verify"});
        EXPECT_EQ(batch.status, 1);
        EXPECT_EQ(
            batch.err,
            "hexolan: labels.csv:2: error 51: the symbol drawn does not read back as made: no symbol was "
            "found in the picture\nhexolan: labels.csv:3: error 51: the symbol drawn does not read back as made: no "
            "symbol was found in the picture\nhexolan: 0 symbols written, 2 failed\n");
        EXPECT_FALSE(fs::exists(dir / "out/a.bmp"));
        EXPECT_FALSE(fs::exists(dir / "out/b.bmp"));
    }
    // What is drawn reads back: small modules at a low resolution, turned, and a vector.
    for (const char* name : {"small.png", "small.bmp", "small.svg"}) {
        SCOPED_TRACE(name);
        // The unchecked runs above left files with these names; without removing them the test for
        // existence would pass whatever this run did.
        fs::remove(dir / name);
        const Outcome checked = run({"-d", "HELLO", "--dpi", "164", "--module-mm", "0.85", "-o", name, "--verify"});
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_TRUE(fs::exists(dir / name));
    }
    const Outcome good = run({"-d", "HELLO", "--rotate", "180", "-o", "good.pdf", "--verify"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    const Outcome fine = run({"--batch", "labels.csv", "-o", "out", "--format", "png", "--verify"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(run({"read", "out/a.png", "out/b.png"}).status, 0);

    expectRefused({.note = "nothing written to check",
                   .args = {"-d", "X", "--dump", "grid", "--verify"},
                   .status = 2,
                   .err = "hexolan: --verify checks a file written: give -o NAME\nRun with --help for more "
                          "information.\n"});
}

// --verify reads the picture the file shows: light bars under a transparent background show on
// the white of the label, where no scanner sees them, so they are refused with error 51 and no
// file, as are colours a scanner cannot separate; the colours that show are written.
TEST_F(CliRead, VerifyReadsTheColoursTheFileShows) {
    verifyWrites = false;
    const std::string whiteWarning = "hexolan: warning: the bars (#FFFFFF) differ from white by 0.0 % in luminance: on "
                                     "a transparent background the symbol shows only where it is laid on a dark "
                                     "colour\n";
    const std::string yellowWarning = "hexolan: warning: the bars (#FFFF99) differ from white by 4.9 % in luminance: "
                                      "on a transparent background the symbol shows only where it is laid on a dark "
                                      "colour\n";
    const auto unread = [](const std::string& bar, const std::string& contrast) {
        return "error 51: the symbol drawn does not read back as made: the bars (" + bar +
               ") and the white a transparent background shows differ in luminance by " + contrast +
               " %; a scanner needs 40 % or more between them\n";
    };
    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> refused = {
        {"white bars, PNG",
         {"-d", "HELLO", "-o", "w.png", "--fg", "#FFFFFF", "--bg", "none", "--verify"},
         whiteWarning + "hexolan: " + unread("#FFFFFF", "0.0")},
        {"white bars, SVG",
         {"-d", "HELLO", "-o", "w.svg", "--fg", "#FFFFFF", "--bg", "none", "--verify"},
         whiteWarning + "hexolan: " + unread("#FFFFFF", "0.0")},
        {"pale yellow bars, PDF",
         {"-d", "HELLO", "-o", "y.pdf", "--fg", "#FFFF99", "--bg", "none", "--verify"},
         yellowWarning + "hexolan: " + unread("#FFFF99", "4.9")},
        {"pale yellow bars, EPS",
         {"-d", "HELLO", "-o", "y.eps", "--fg", "#FFFF99", "--bg", "none", "--verify"},
         yellowWarning + "hexolan: " + unread("#FFFF99", "4.9")},
        {"light grey bars, which our reader alone would still read",
         {"-d", "HELLO", "-o", "g.png", "--fg", "#E0E0E0", "--bg", "none", "--verify"},
         "hexolan: warning: the bars (#E0E0E0) differ from white by 25.4 % in luminance: on a transparent "
         "background the symbol shows only where it is laid on a dark colour\nhexolan: " +
             unread("#E0E0E0", "25.4")},
        {"strict: the warning refuses first",
         {"-d", "HELLO", "-o", "s.png", "--fg", "#FFFFFF", "--bg", "none", "--verify", "--strict"},
         "hexolan: error 5: the bars (#FFFFFF) differ from white by 0.0 % in luminance: on a transparent background "
         "the symbol shows only where it is laid on a dark colour\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / c.args[3]));
    }
    const Outcome toStdout =
        run({"-d", "HELLO", "-o", "-", "--format", "png", "--fg", "#FFFF99", "--bg", "none", "--verify"});
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.out, "");
    EXPECT_EQ(toStdout.err, yellowWarning + "hexolan: " + unread("#FFFF99", "4.9"));

    // Without the check the file is written, and reads as nothing.
    const Outcome unchecked = run({"-d", "HELLO", "-o", "w.png", "--fg", "#FFFFFF", "--bg", "none"});
    EXPECT_EQ(unchecked.status, 0);
    EXPECT_EQ(unchecked.err, whiteWarning);
    EXPECT_EQ(run({"read", "w.png"}).err, "hexolan: w.png: no symbol found\n");

    // In a batch every record is checked in the colours of the run.
    std::ofstream(dir / "labels.csv") << "data,name\nONE,a\nTWO,b\n";
    const Outcome batch = run({"--batch", "labels.csv", "-o", "out", "--format", "png", "--jobs", "1", "--fg",
                               "#FFFFFF", "--bg", "none", "--verify"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, whiteWarning + "hexolan: labels.csv:2: " + unread("#FFFFFF", "0.0") +
                             "hexolan: labels.csv:3: " + unread("#FFFFFF", "0.0") +
                             "hexolan: 0 symbols written, 2 failed\n");
    EXPECT_FALSE(fs::exists(dir / "out/a.png"));
    EXPECT_FALSE(fs::exists(dir / "out/b.png"));

    // Colours that show are written, and read as made by the reader of record.
    const std::vector<std::vector<std::string>> shown = {
        {"-d", "HELLO", "-o", "navy.png", "--fg", "#000080", "--bg", "#FFFFCC", "--verify"},
        {"-d", "HELLO", "-o", "clear.png", "--fg", "#000000", "--bg", "none", "--verify"},
        {"-d", "HELLO", "-o", "silver.png", "--fg", "#C0C0C0", "--bg", "none", "--verify"},
    };
    for (const std::vector<std::string>& args : shown) {
        SCOPED_TRACE(args[3]);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto picture = readPng(slurp(dir / args[3]));
        const Decoded zx = decode(host::ImageView{picture.width, picture.height, picture.pixels.data()});
        ASSERT_TRUE(zx.valid) << zx.error;
        EXPECT_EQ(zx.text, "HELLO");
    }
    // Light on dark reads: our reader takes it, as it says.
    const Outcome inverse = run({"-d", "HELLO", "-o", "inverse.bmp", "--fg", "#FFFFFF", "--bg", "#000000", "--verify"});
    EXPECT_EQ(inverse.status, 0) << inverse.err;
    const Outcome read = run({"read", "inverse.bmp"});
    EXPECT_EQ(read.status, 0);
    EXPECT_NE(read.out.find("  text: HELLO\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("  inverted\n"), std::string::npos) << read.out;
}

// The text of a plain block gives the symbol back when typed with -d.
TEST_F(CliRead, ThePlainTextTypesTheSameSymbol) {
    // The postal code B1050 is typed with five characters and comes back with a blank as the
    // sixth. Typing it in that form must give the same symbol, which the last comparison checks on
    // the message bytes.
    ASSERT_EQ(run({"--mode", "3", "-d", "[)>~d03001~d02996B1050~d029056~d029999~d029REST~~", "-o", "a.png"}).status, 0);
    const Outcome first = run({"read", "--json", "a.png"});
    std::string typed = run({"read", "a.png"}).out;
    // The label "  text: " is 8 characters long. The value ends at the next newline, and control
    // characters in it are spelt as escapes such as ~d030.
    typed = typed.substr(typed.find("  text: ") + 8);
    typed = typed.substr(0, typed.find('\n'));
    EXPECT_EQ(typed, "[)>~d03001~d02996B1050 ~d029056~d029999~d029REST~~");
    ASSERT_EQ(run({"--mode", "3", "-d", typed, "-o", "b.png"}).status, 0);
    const Outcome second = run({"read", "--json", "b.png"});
    EXPECT_EQ(jsonLines(second.out).at(0)["bytes"], jsonLines(first.out).at(0)["bytes"]);
}

// Every page of a TIFF is a picture: its symbols are reported with the page they are on.
TEST_F(CliRead, EveryPageOfATiffIsRead) {
    const GreyImage first = drawn({.message = "PAGE ONE"}, 300), third = drawn({.message = "PAGE THREE"}, 250);
    writeTiff(dir / "pages.tif", {first, GreyImage(200, 200, 255), third});
    const Outcome r = run({"read", "pages.tif"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "hexolan: pages.tif, page 2: no symbol found\n");
    EXPECT_EQ(withoutPlace(r.out), "pages.tif, page 1: symbol 1 of 1\n"
                                   "  text: PAGE ONE\n"
                                   "  mode: 4\n"
                                   "  corrected: primary 0/10, even 0/20, odd 0/20\n"
                                   "\n"
                                   "pages.tif, page 3: symbol 1 of 1\n"
                                   "  text: PAGE THREE\n"
                                   "  mode: 4\n"
                                   "  corrected: primary 0/10, even 0/20, odd 0/20\n");
    const std::vector<nlohmann::json> objects = jsonLines(run({"read", "--json", "pages.tif"}).out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["file"], "pages.tif");
    EXPECT_EQ(objects[0]["page"], 1);
    EXPECT_EQ(objects[0]["text"], "PAGE ONE");
    EXPECT_EQ(objects[1]["page"], 3);
    EXPECT_EQ(objects[1]["text"], "PAGE THREE");
    // A picture of one page keeps its plain name, and is page 1.
    writeTiff(dir / "one.tif", first);
    const Outcome one = run({"read", "one.tif"});
    EXPECT_EQ(one.out.substr(0, one.out.find('\n')), "one.tif: symbol 1 of 1");
    EXPECT_EQ(jsonLines(run({"read", "--json", "one.tif"}).out).at(0)["page"], 1);
}

// A picture with more places like a finder than the reader tries is read as far as it goes,
// and says so: on standard error and with each symbol in JSON. A plain picture says nothing.
TEST_F(CliRead, ThePlacesNotTriedAreSaid) {
    const GreyImage symbol = drawn({.message = "MANY"}, 120);
    constexpr int kAcross = 24; // 576 symbols
    GreyImage sheet(symbol.width * kAcross, symbol.height * kAcross, 255);
    for (int k = 0; k < kAcross * kAcross; ++k)
        for (std::int32_t y = 0; y < symbol.height; ++y)
            for (std::int32_t x = 0; x < symbol.width; ++x)
                sheet.at(x + k % kAcross * symbol.width, y + k / kAcross * symbol.height) = symbol.at(x, y);
    writePgm(dir / "sheet.pgm", sheet);
    const Outcome r = run({"read", "--json", "sheet.pgm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("hexolan: warning: sheet.pgm: more places looked like finders than the 512 tried ("),
              std::string::npos)
        << r.err;
    const std::vector<nlohmann::json> objects = jsonLines(r.out);
    ASSERT_FALSE(objects.empty());
    EXPECT_LT(objects.size(), 576u);
    for (const nlohmann::json& o : objects) {
        ASSERT_EQ(o["warnings"].size(), 1u);
        EXPECT_TRUE(o["warnings"][0].get<std::string>().starts_with("more places looked like finders"));
    }
    writePgm(dir / "single.pgm", symbol);
    const Outcome single = run({"read", "--json", "single.pgm"});
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(jsonLines(single.out).at(0)["warnings"], nlohmann::json::array());
}

// Characters that would move or hide text on a terminal are printed as escapes that -d takes
// back: C1 controls as ~dNNN; a text with a bidirectional control, which has no tilde escape,
// in zint's escapes, said on the line. In JSON both are \u escapes.
TEST_F(CliRead, ControlsThatMoveTextArePrintedAsEscapes) {
    struct Case {
        const char* message; // as typed with --no-tilde
        const char* shown;   // the text line
        const char* escapes; // the style that takes it back
    };
    const Case cases[] = {
        {"A\u0085B~\\", "  text: A~d133B~~\\", "tilde"},
        {"\u009B31mRED",
         "  text: ~d155"
         "31mRED",
         "tilde"},
        {"ABC\u202EFED~\\", "  text (zint escapes): ABC\\u202EFED~\\\\", "zint"},
        {"x\u2066y\u2069\u061C\u200F\u0090\t", "  text (zint escapes): x\\u2066y\\u2069\\u061C\\u200F\\u0090\\d009",
         "zint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(run({"--no-tilde", "-d", c.message, "-o", "a.png"}).status, 0);
        const Outcome plain = run({"read", "a.png"});
        const std::size_t at = plain.out.find("  text");
        ASSERT_NE(at, std::string::npos) << plain.out;
        const std::string line = plain.out.substr(at, plain.out.find('\n', at) - at);
        EXPECT_EQ(line, c.shown);
        const Outcome json = run({"read", "--json", "a.png"});
        for (const char* raw : {"\u0085", "\u009B", "\u202E", "\u2066", "\u061C", "\u200F", "\u0090"}) {
            EXPECT_EQ(plain.out.find(raw), std::string::npos);
            EXPECT_EQ(json.out.find(raw), std::string::npos) << json.out;
        }
        EXPECT_EQ(jsonLines(json.out).at(0)["text"], c.message);
        // Typed back, the text makes the same symbol.
        const std::string typed = line.substr(line.find(": ") + 2);
        ASSERT_EQ(run({"--escapes", c.escapes, "-d", typed, "-o", "b.png"}).status, 0);
        EXPECT_EQ(jsonLines(run({"read", "--json", "b.png"}).out).at(0)["bytes"], jsonLines(json.out).at(0)["bytes"]);
    }
}

// --grade adds each symbol's print-quality report: a clean picture of the tool's own grades A,
// and the same picture printed with grey ink on grey paper falls on symbol contrast alone.
TEST_F(CliRead, GradeReportsThePrintQuality) {
    ASSERT_EQ(run({"-d", "GRADE ME", "--dpi", "300", "-o", "clean.png"}).status, 0);
    const Outcome plain = run({"read", "--grade", "clean.png"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("\n  overall grade: A (4)\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\n  unused error correction: A (4) 1.00\n"), std::string::npos) << plain.out;
    const nlohmann::json clean = jsonLines(run({"read", "--json", "--grade", "clean.png"}).out).at(0);
    EXPECT_EQ(clean["text"], "GRADE ME");
    EXPECT_EQ(clean["grade"]["overall"], 4);
    EXPECT_EQ(clean["grade"]["calibrated"], false);

    GreyImage faint = drawn({.message = "GRADE ME"}, 300);
    for (std::uint8_t& p : faint.pixels) p = p < 128 ? 130 : 190; // 23 % contrast: grade D
    writePgm(dir / "faint.pgm", faint);
    const nlohmann::json grey = jsonLines(run({"read", "--json", "--grade", "faint.pgm"}).out).at(0);
    EXPECT_EQ(grey["text"], "GRADE ME");
    EXPECT_EQ(grey["grade"]["symbolContrast"]["grade"], 1);
    // The overall grade is that of the weakest measurement: contrast has 1, which is D on the
    // scale where 4 is A, and decoding has 4.
    EXPECT_EQ(grey["grade"]["overall"], 1);
    EXPECT_EQ(grey["grade"]["decode"]["grade"], 4);
}

} // namespace hexolan::testkit

namespace hexolan::testkit {
namespace {

// A carrier label with its primary block replaced, drawn at 300 dpi. The damaged blocks lie
// within 5 and 4 errors of other blocks of the code (found by bench/misreads.cpp).
GreyImage labelWithPrimary(const std::array<Codeword, 20>& primary) {
    Symbol s = makeSymbol({.message = "[)>\x1e"
                                      "01\x1d"
                                      "961Z00004951\x1dUPSN\x1d"
                                      "06X610\x1d"
                                      "159\x1d"
                                      "1234567\x1d"
                                      "1/1\x1d\x1dY\x1d"
                                      "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04",
                           .mode = 2,
                           .postalCode = "152382802",
                           .country = "840",
                           .serviceClass = "001"});
    std::copy(primary.begin(), primary.end(), s.codewords.begin());
    s.modules = ModuleMatrix(s.codewords, model::standardGrid());
    output::Layout layout;
    layout.dpi = 300;
    return reading::greyOf(output::rasterize(s, layout));
}

} // namespace

// A read whose correction may have reached another symbol is printed marked doubtful and fails
// the run, so that no script routes a parcel by it; --accept-doubtful takes it.
TEST_F(CliRead, ADoubtfulSymbolFailsTheRunUnlessAccepted) {
    struct Case {
        const char* note;
        std::array<Codeword, 20> primary;
        std::string reads; // a line of the plain block
        std::string doubt; // empty: not doubtful
    };
    const std::string spent = "the primary block's correction leaves ";
    const Case cases[] = {
        {"5 errors from another carrier message",
         {34, 16, 45, 5, 17, 18, 2, 18, 27, 0, 33, 4, 11, 1, 4, 55, 55, 37, 19, 0},
         "  postal code: 152137178\n",
         spent + "0 of its 10 check symbols to confirm it"},
        {"4 errors from a block of mode 6",
         {54, 20, 45, 60, 17, 10, 33, 32, 7, 50, 61, 53, 12, 15, 38, 55, 55, 26, 48, 7},
         "  mode: 6\n",
         spent + "2 of its 10 check symbols to confirm it"},
        // The label's own primary block, 34 20 45 20 17 18 2 18 7 0 61 53 12 1 38 55 55 6 31 40,
        // with 3 codewords wrong.
        {"3 errors from the label's own block",
         {34, 21, 45, 20, 17, 19, 2, 18, 7, 0, 61, 53, 12, 1, 38, 55, 55, 6, 31, 41},
         "  postal code: 152382802\n",
         ""},
    };
    writePgm(dir / "clean.pgm", drawn({.message = "CLEAN"}, 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        writePgm(dir / "label.pgm", labelWithPrimary(c.primary));
        const bool doubtful = !c.doubt.empty();
        const Outcome plain = run({"read", "label.pgm"});
        EXPECT_EQ(plain.status, doubtful ? 3 : 0);
        EXPECT_NE(plain.out.find(c.reads), std::string::npos) << plain.out;
        EXPECT_EQ(plain.out.find("  doubtful: " + c.doubt + "\n") != std::string::npos, doubtful) << plain.out;
        const std::string said = doubtful ? "is doubtful: " + c.doubt + ", and it may read as another symbol" : "";
        EXPECT_EQ(plain.err.find(said + " (--accept-doubtful takes it)\n") != std::string::npos, doubtful) << plain.err;
        EXPECT_EQ(jsonLines(run({"read", "--json", "label.pgm"}).out).at(0)["doubtful"], doubtful);
        // A clean picture beside it does not make the run succeed.
        EXPECT_EQ(run({"read", "clean.pgm", "label.pgm"}).status, doubtful ? 3 : 0);
        const Outcome accepted = run({"read", "--accept-doubtful", "label.pgm"});
        EXPECT_EQ(accepted.status, 0);
        EXPECT_EQ(accepted.out, plain.out);
        EXPECT_EQ(accepted.err, doubtful ? plain.err.substr(0, plain.err.find(" (--accept")) + "\n" : "");
    }
}

// The direction of a symbol barely turned either way is given in [0, 360): never as 360.0.
TEST_F(CliRead, RotationIsUnder360Degrees) {
    const GreyImage upright = drawn({.message = "NEARLY UPRIGHT"}, 300);
    for (const double degrees : {-0.06, -0.04, -0.03, -0.02, -0.01, 0.01, 0.02}) {
        SCOPED_TRACE(degrees);
        // Turned about the centre, bilinear, on a light margin.
        const double a = degrees * 3.14159265358979 / 180, ca = std::cos(a), sa = std::sin(a);
        GreyImage turned(upright.width + 40, upright.height + 40, 255);
        const double cx = (turned.width - 1) / 2.0, cy = (turned.height - 1) / 2.0;
        for (std::int32_t y = 0; y < turned.height; ++y) {
            for (std::int32_t x = 0; x < turned.width; ++x) {
                const double sx = ca * (x - cx) + sa * (y - cy) + (upright.width - 1) / 2.0;
                const double sy = -sa * (x - cx) + ca * (y - cy) + (upright.height - 1) / 2.0;
                const auto x0 = static_cast<std::int32_t>(std::floor(sx)),
                           y0 = static_cast<std::int32_t>(std::floor(sy));
                if (x0 < 0 || y0 < 0 || x0 + 1 >= upright.width || y0 + 1 >= upright.height) continue;
                const double fx = sx - x0, fy = sy - y0;
                const double v = (1 - fy) * ((1 - fx) * upright.at(x0, y0) + fx * upright.at(x0 + 1, y0)) +
                                 fy * ((1 - fx) * upright.at(x0, y0 + 1) + fx * upright.at(x0 + 1, y0 + 1));
                turned.at(x, y) = static_cast<std::uint8_t>(std::lround(v));
            }
        }
        writePgm(dir / "turned.pgm", turned);
        const Outcome plain = run({"read", "turned.pgm"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out.find("rotation: 360"), std::string::npos) << plain.out;
        const double r = jsonLines(run({"read", "--json", "turned.pgm"}).out).at(0)["rotation"].get<double>();
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 360.0);
        EXPECT_LE(std::min(r, 360 - r), 0.5);
    }
}

} // namespace hexolan::testkit

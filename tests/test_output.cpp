// SPDX-License-Identifier: MIT
// Files of every format: read back as a reader would, at the size they declare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "expect_error.hpp"
#include "fakes.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/host/raster_surface.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/output/raster.hpp"
#include "internal/geometry.hpp"
#include "internal/painter.hpp"
#include "png_picture.hpp"
#include "reader.hpp"
#include "scratch.hpp"

using namespace hexolan;
using hexolan::output::Format;
using hexolan::output::Layout;
using hexolan::testkit::raises;
namespace fs = std::filesystem;

namespace {

using testkit::Picture;
using testkit::readPng;

// Decodes a one-bit BMP straight from its bytes: the pixel data offset stands at byte 10, the
// width at 18, the height at 22, and the two palette entries at 54, right behind the headers. It
// expects a complete file with a positive height, which in a BMP means that the rows are stored
// bottom up. Another bit depth or a longer header would need other offsets here.
Picture readBmp(const std::string& b) {
    // BMP numbers are little-endian. Without the casts to unsigned char, a byte of 0x80 or more
    // would be sign-extended where char is signed and would set all the higher bits of the result.
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
            static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 3]) << 24);
    };
    Picture p;
    p.width = static_cast<std::int32_t>(le32(18));
    p.height = static_cast<std::int32_t>(le32(22));
    // A row takes one bit a pixel, padded to a whole number of 32-bit words: 222 pixels give (222
    // + 31) / 32 = 7 words, so 28 bytes. Leaving out the padding would shear the picture from the
    // second row on.
    const std::size_t stride = ((static_cast<std::size_t>(p.width) + 31) / 32) * 4;
    Colour palette[2];
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t at = 54 + 4 * k;
        // The file stores an entry as blue, green, red, while a Colour holds red in its lowest
        // byte, so the third byte goes in unshifted and the first is shifted by 16.
        palette[k] = Colour{static_cast<unsigned char>(b[at + 2])} |
                     Colour{static_cast<unsigned char>(b[at + 1])} << 8 |
                     Colour{static_cast<unsigned char>(b[at])} << 16;
    }
    for (std::int32_t y = 0; y < p.height; ++y) {
        // The bottom row comes first in the file, so y = 0 is found height - 1 strides past the
        // start of the pixel data.
        const std::size_t row = le32(10) + static_cast<std::size_t>(p.height - 1 - y) * stride;
        for (std::int32_t x = 0; x < p.width; ++x) {
            // The highest bit of a byte is its leftmost pixel: x = 10 is in byte 1, shifted right
            // by 7 - 2 = 5. The bit then picks the palette entry, so the result holds colours and
            // not bits.
            const int bit = (static_cast<unsigned char>(b[row + static_cast<std::size_t>(x / 8)]) >> (7 - x % 8)) & 1;
            p.pixels.push_back(palette[bit]);
        }
    }
    return p;
}

// The picture turned counter-clockwise by `degrees`: what was written turned back.
Picture turnedBack(const Picture& in, int degrees) {
    // Works in quarter turns, each on the result of the one before: 270 makes three, and 0 returns
    // the copy as it is. The angle has to be a multiple of 90, since the division drops the rest.
    Picture out = in;
    for (int turn = 0; turn < degrees / 90; ++turn) {
        Picture t;
        // A quarter turn swaps the sides. The pixel count stays the same, so the new buffer can
        // take the size of the old one.
        t.width = out.height;
        t.height = out.width;
        t.pixels.resize(out.pixels.size());
        for (std::int32_t y = 0; y < out.height; ++y) {
            // In a picture 3 wide and 2 high, the top right pixel (2, 0) lands in row 3 - 1 - 2 =
            // 0, column 0, the top left corner, as a counter-clockwise turn has it.
            for (std::int32_t x = 0; x < out.width; ++x) {
                // Counter-clockwise: (x, y) goes to (y, width - 1 - x).
                t.pixels[static_cast<std::size_t>(out.width - 1 - x) * static_cast<std::size_t>(t.width) +
                         static_cast<std::size_t>(y)] = out.at(x, y);
            }
        }
        out = t;
    }
    return out;
}

// Gives the tests one way to look at a file of any format: picture() turns the encoded bytes into
// pixels, so the same checks can run on rasters and vectors. The files it needs on the way go into
// the scratch directory, under the same names at each call, so a later call overwrites what an
// earlier one left.
class Output : public testkit::ScratchDir {
  protected:
    // The file as a picture: rasters read, vectors drawn at `dpi` by rsvg-convert or Ghostscript.
    Picture picture(const std::vector<std::uint8_t>& bytes, Format format, int dpi) {
        const std::string text(bytes.begin(), bytes.end());
        // The two raster formats are decoded in the process and ignore `dpi`: their pixels are
        // already fixed. The vector formats go through a file and an outside program.
        if (format == Format::Png) return readPng(text);
        if (format == Format::Bmp) return readBmp(text);
        const fs::path in = dir / (std::string("in.") + output::extensionOf(format)), out = dir / "out.png";
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the command opens the file. A named stream would still be open, perhaps with
        // unwritten data, when the tool starts.
        std::ofstream(in, std::ios::binary) << text;
        const std::string d = std::to_string(dpi);
        // rsvg-convert takes the resolution of each axis apart, hence -d and -p with the same
        // value. Ghostscript draws an EPS on a default page unless -dEPSCrop cuts it to the
        // bounding box; a PDF brings its own page size.
        const std::string command =
            format == Format::Svg
                ? "rsvg-convert -d " + d + " -p " + d + " -o '" + out.string() + "' '" + in.string() + "'"
                : "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + d +
                      (format == Format::Eps ? " -dEPSCrop" : "") + " -sOutputFile='" + out.string() + "' '" +
                      in.string() + "'";
        // A tool that is not installed or that fails yields an empty picture instead of an
        // exception; the caller has to check the width before it uses the pixels.
        if (std::system(command.c_str()) != 0) return {};
        return readPng(slurp(out));
    }
};

// A message whose symbol has dark modules in every edge row and column.
SymbolSettings edgeToEdge() {
    // Tests below take the outermost dark pixels for the edges of the symbol. That holds only
    // while each edge has a dark module, so a new message or mode here must keep that property or
    // the margins they measure will be wrong.
    SymbolSettings s;
    s.mode = 4;
    s.message = "EDGE TO EDGE 0123456789 edge to edge";
    return s;
}

} // namespace

// Runs the whole path from message to file and back: encode, turn into pixels, undo the rotation,
// add paper where needed, decode. Five formats at four resolutions, four rotations and two quiet
// zones make 160 files, and the trace below tells which of them failed.
TEST_F(Output, EveryFormatReadsBackAtEveryResolutionRotationAndQuietZone) {
    const Symbol symbol = makeSymbol(edgeToEdge());
    for (const Format format : {Format::Png, Format::Bmp, Format::Svg, Format::Eps, Format::Pdf}) {
        for (const std::int16_t dpi : std::initializer_list<std::int16_t>{200, 203, 300, 600}) {
            for (const int rotation : {0, 90, 180, 270}) {
                for (const double quiet : {0.0, 1.0}) {
                    SCOPED_TRACE(std::string(output::extensionOf(format)) + " " + std::to_string(dpi) + " dpi, " +
                                 std::to_string(rotation) + " degrees, quiet zone " + std::to_string(quiet));
                    Layout layout;
                    layout.dpi = dpi;
                    layout.rotation = rotation;
                    layout.quietZone = quiet;
                    // The vectors are drawn at the resolution of the layout, so that a module has
                    // about the same size in pixels whichever format it came from.
                    const Picture p =
                        turnedBack(picture(output::encode(symbol, layout, format), format, dpi), rotation);
                    // Catches the empty picture that a failed converter leaves, before the code
                    // below works with its size.
                    ASSERT_GT(p.width, 0);
                    // The reader needs a light margin; a file without one is read on paper with one.
                    Picture framed;
                    // With a quiet zone of 1 the margin is 0 and the frame is a plain copy; with
                    // none, 20 white pixels go round each side, so a picture 200 wide becomes 240
                    // wide.
                    const std::int32_t margin = quiet == 0 ? 20 : 0;
                    framed.width = p.width + 2 * margin;
                    framed.height = p.height + 2 * margin;
                    // The whole frame starts white, and the picture is then copied over its
                    // middle; what the copy does not touch is the margin.
                    framed.pixels.assign(
                        static_cast<std::size_t>(framed.width) * static_cast<std::size_t>(framed.height), 0xFFFFFF);
                    for (std::int32_t y = 0; y < p.height; ++y) {
                        for (std::int32_t x = 0; x < p.width; ++x) {
                            framed
                                .pixels[static_cast<std::size_t>(y + margin) * static_cast<std::size_t>(framed.width) +
                                        static_cast<std::size_t>(x + margin)] = p.at(x, y);
                        }
                    }
                    // The decoder gets a bare pointer to the pixels, so `framed` has to stay alive
                    // and unchanged during the call.
                    const testkit::Decoded d = testkit::decode({framed.width, framed.height, framed.pixels.data()});
                    ASSERT_TRUE(d.valid) << d.error;
                    EXPECT_EQ(d.bytes, edgeToEdge().message);
                    EXPECT_EQ(d.mode, "4");
                }
            }
        }
    }
}

// Checks three things of a raster at each resolution: its margins, measured from the dark pixels;
// that a rotated raster holds the same pixels as the upright one; and the resolution written into
// the PNG and BMP headers.
TEST_F(Output, RastersHaveAnEqualQuietZoneAndTheirTrueResolution) {
    const Symbol symbol = makeSymbol(edgeToEdge());
    for (const std::int16_t dpi : std::initializer_list<std::int16_t>{200, 203, 300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        Layout layout;
        layout.dpi = dpi;
        const output::BitRaster r = output::rasterize(symbol, layout);
        // The bounds start inverted, each beyond the opposite edge, so that the first dark pixel
        // sets all four of them.
        std::int32_t left = r.width, right = -1, top = r.height, bottom = -1;
        for (std::int32_t y = 0; y < r.height; ++y) {
            for (std::int32_t x = 0; x < r.width; ++x) {
                if (!r.dark(x, y)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // `right` and `bottom` are the indices of the last dark pixels, hence the extra 1: in a
        // raster 222 wide with its last dark pixel at 214, 222 - 1 - 214 = 7 light columns remain.
        const std::int32_t margins[] = {left, r.width - 1 - right, top, r.height - 1 - bottom};
        const auto [low, high] = std::minmax_element(std::begin(margins), std::end(margins));
        // One pixel of difference is allowed, because an odd number of spare pixels cannot be
        // shared equally between two sides.
        EXPECT_LE(*high - *low, 1) << left << " " << r.width - 1 - right << " " << top << " " << r.height - 1 - bottom;
        drawing::Geometry g;
        drawing::setL(g, dpi, 25.52);
        // The smallest of the four margins is held against the module width in pixels that setL
        // works out for this resolution, with one pixel granted for rounding.
        EXPECT_GE(*low, g.moduleWidth - 1) << "at least one module width by default";

        // Turned and turned back, a raster is the same pixels.
        for (const int rotation : {90, 180, 270}) {
            Layout turned = layout;
            turned.rotation = rotation;
            const output::BitRaster t = output::rasterize(symbol, turned);
            const std::string bytes(reinterpret_cast<const char*>(t.bits.data()), t.bits.size());
            Picture p;
            p.width = t.width;
            p.height = t.height;
            for (std::int32_t y = 0; y < t.height; ++y) {
                // Dark becomes 0 and light white, so that the comparison below can ask for a pixel
                // equal to 0 and get the dark flag back.
                for (std::int32_t x = 0; x < t.width; ++x) p.pixels.push_back(t.dark(x, y) ? 0 : 0xFFFFFF);
            }
            const Picture back = turnedBack(p, rotation);
            // The sizes must agree before the pixels are compared: the loop runs over the bounds
            // of `r` and would read outside `back` if that were smaller. ASSERT ends the test
            // here, where EXPECT would go on.
            ASSERT_EQ(back.width, r.width) << rotation;
            ASSERT_EQ(back.height, r.height) << rotation;
            for (std::int32_t y = 0; y < r.height; ++y) {
                for (std::int32_t x = 0; x < r.width; ++x) ASSERT_EQ(back.at(x, y) == 0, r.dark(x, y)) << rotation;
            }
        }

        // The declared resolution: pHYs in the PNG, pixels per metre in the BMP.
        const auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
        const std::vector<std::uint8_t> png = output::encode(symbol, layout, Format::Png);
        const std::string pngText(png.begin(), png.end());
        // The chunk is found by its type letters and not at a fixed offset, so other chunks may
        // come before it. Its data begin right after the four letters.
        const std::size_t phys = pngText.find("pHYs");
        ASSERT_NE(phys, std::string::npos);
        // PNG stores its numbers with the highest byte first, the opposite of the BMP fields read
        // further down.
        auto be32 = [&](std::size_t at) {
            return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
                   png[at + 3];
        };
        // The horizontal density comes first in the chunk, the vertical one 4 bytes later and the
        // unit byte 8 bytes later, at phys + 12. For 300 dpi the expected value is 300 / 0.0254 =
        // 11811.02, rounded to 11811 pixels per metre.
        EXPECT_EQ(be32(phys + 4), perMetre);
        EXPECT_EQ(png[phys + 12], 1) << "unit: the metre";
        // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 4 each of
        // width and height, and 1 of bit depth come before it.
        EXPECT_EQ(png[25], 0) << "1-bit greyscale for black on white";
        const std::vector<std::uint8_t> bmp = output::encode(symbol, layout, Format::Bmp);
        // The horizontal pixels per metre lie at bytes 38 to 41 of a BMP, lowest byte first.
        EXPECT_EQ(bmp[38] | bmp[39] << 8 | bmp[40] << 16 | bmp[41] << 24, static_cast<int>(perMetre));
        EXPECT_EQ(bmp[28], 1) << "1 bit a pixel";
    }
}

// Reads the size out of the text of the SVG and PDF and holds it against the size computed from
// the module width and the quiet zone. No drawing program is involved, so this also covers what a
// renderer might silently scale.
TEST_F(Output, VectorsDeclareTheirTrueSize) {
    const Symbol symbol = makeSymbol(edgeToEdge());
    for (const double quiet : {0.0, 1.0, 2.0}) {
        for (const double module : {0.88, 1.0}) {
            SCOPED_TRACE(std::to_string(quiet) + " modules of quiet zone, " + std::to_string(module) + " mm modules");
            Layout layout;
            layout.quietZone = quiet;
            layout.moduleMm = module;
            // The symbol spans 30 modules, and the quiet zone adds its width on both sides: with
            // 0.88 mm modules and a quiet zone of 1 that is 26.4 + 1.76 = 28.16 mm.
            const double width = 30 * module + 2 * module * quiet; // mm
            const std::vector<std::uint8_t> svg = output::encode(symbol, layout, Format::Svg);
            std::smatch m;
            // The match keeps iterators into the text it searched, so the text has to be a named
            // string that is still alive when m[1] is read.
            const std::string svgText(svg.begin(), svg.end());
            ASSERT_TRUE(std::regex_search(svgText, m, std::regex("width=\"([0-9.]+)mm\"")));
            EXPECT_NEAR(std::stod(m[1]), width, width * 0.005);
            // The viewBox must carry the same number as the width in millimetres, which makes one
            // unit of the drawing one millimetre.
            ASSERT_TRUE(std::regex_search(svgText, m, std::regex("viewBox=\"0 0 ([0-9.]+) ")));
            EXPECT_NEAR(std::stod(m[1]), width, width * 0.005);
            const std::vector<std::uint8_t> pdf = output::encode(symbol, layout, Format::Pdf);
            const std::string pdfText(pdf.begin(), pdf.end());
            ASSERT_TRUE(std::regex_search(pdfText, m, std::regex("MediaBox \\[0 0 ([0-9.]+) ")));
            // A PDF measures in points, 72 to the inch: 28.16 mm is 28.16 / 25.4 * 72 = 79.82
            // points. The half per cent of tolerance leaves about 0.4 points for rounded figures.
            EXPECT_NEAR(std::stod(m[1]), width / 25.4 * 72, width / 25.4 * 72 * 0.005);
        }
    }
}

// Pins down the error number and the full text for layouts that have to be refused: 5 for an
// argument out of range, 6 for a resolution beyond 16 bits, 7 for a raster too large. A change in
// the wording of a message has to be made here as well.
TEST_F(Output, LayoutsThatCannotBeDrawnAreRefused) {
    const Symbol symbol = makeSymbol(edgeToEdge());
    struct Case {
        Layout layout;
        const char* description;
    };
    // Each layout departs from the defaults in one field, so the message it draws can only be
    // about that field.
    Layout turned, negative, tiny, low;
    turned.rotation = 45;
    negative.quietZone = -1;
    tiny.moduleMm = 0.01;
    // At 100 dpi the default module of 0.88 mm is too narrow. The two ways out in the message
    // agree with each other: 1.02 mm at 100 dpi and 0.88 mm at 116 dpi both come to about 4.02
    // pixels a module.
    low.dpi = 100;
    const Case cases[] = {
        {turned, "Invalid procedure call or argument: rotation 45; it must be 0, 90, 180 or 270"},
        {negative, "Invalid procedure call or argument: quiet zone of -1.000000 module widths; it must be 0 to 100"},
        {tiny, "Invalid procedure call or argument: module width of 0.010000 mm; it must be 0.1 to 100"},
        {low, "Invalid procedure call or argument: a module width of 0.88 mm at 100 dpi draws modules 3.4 pixels "
              "wide, too narrow to read; at 100 dpi the smallest module width that reads is 1.02 mm, and 0.88 mm "
              "modules need 116 dpi"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(raises([&] { output::encode(symbol, c.layout, Format::Png); }, 5, c.description));

    // The resolution is an int; every format refuses one that no geometry holds.
    struct Resolution {
        const char* note;
        int dpi;
        int number;
        const char* description;
    };
    // 32768 is one more than a signed 16-bit integer holds. The low 16 bits of 1 << 20 are all
    // zero, so a value cut down before the check would be reported as 0 dpi with error 5 instead
    // of as an overflow.
    const Resolution resolutions[] = {
        {"none", 0, 5, "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {"negative", -300, 5, "Invalid procedure call or argument: Resolution -300 dpi; it must be above 0"},
        {"past 16 bits", 32768, 6, "Overflow: 32768 does not fit 16 bits"},
        {"far past 16 bits", 1 << 20, 6, "Overflow: 1048576 does not fit 16 bits"},
    };
    for (const Resolution& r : resolutions) {
        SCOPED_TRACE(r.note);
        Layout layout;
        layout.dpi = r.dpi;
        // The vector formats are included although they have no pixels: a resolution that is out
        // of range is refused there too.
        for (const Format format : {Format::Png, Format::Bmp, Format::Svg, Format::Eps, Format::Pdf}) {
            EXPECT_TRUE(raises([&] { output::encode(symbol, layout, format); }, r.number, r.description));
        }
    }

    // A raster too large to hold is refused before it is allocated; the shapes of a vector
    // file do not grow with the resolution.
    Layout huge;
    // 20000 fits 16 bits and so gets past the resolution check; it is the size that fails, as
    // 22173 x 21389 is about 474 million pixels.
    huge.dpi = 20000;
    EXPECT_TRUE(raises([&] { output::encode(symbol, huge, Format::Bmp); }, 7,
                       "Out of memory: a raster of 22173 x 21389 pixels is larger than 64 M pixels; at 0.88 mm "
                       "modules the largest resolution that draws it is 7523 dpi"));
    EXPECT_FALSE(output::encode(symbol, huge, Format::Svg).empty());
}

// A raster is the painter's drawing cropped: with no quiet zone, its pixels are those the
// painter draws on a host surface at the print geometry, within the symbol's dark extent,
// and the surface is light outside it. At resolutions with built-in and computed hexagons.
TEST_F(Output, RastersAreThePaintersPixelsCropped) {
    // Draws the same symbol twice, once with the painter on a host surface and once through
    // rasterize(), finds the dark extent of each and compares the two pixel by pixel from the
    // corners of those extents.
    const Symbol symbol = makeSymbol(edgeToEdge());
    Layout layout;
    layout.quietZone = 0;
    for (const std::int16_t dpi : std::initializer_list<std::int16_t>{117, 150, 200, 203, 300, 400, 600, 1200}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // Both drawings must use the same resolution and module width; a geometry made from other
        // values would differ in size before any pixel is compared.
        const drawing::PrintGeometry p = drawing::printGeometry(dpi, layout.moduleMm);
        host::RasterSurface surface;
        // The surface is two modules larger than the print geometry in each direction, which
        // leaves light room around the drawing to find its extent in.
        surface.setWidth(static_cast<float>(p.width + 2 * p.module));
        surface.setHeight(static_cast<float>(p.height + 2 * p.module));
        surface.setBackColor(0xFFFFFF);
        surface.Cls();
        drawing::Painter painter;
        // The finder and the modules are drawn by separate calls, and the raster holds both, so
        // leaving out either would show up as differing pixels.
        drawing::drawFinder(surface, p.pixels, 0x000000);
        painter.paintModules(surface, p.pitch, drawing::standardGrid(), symbol.codewords, painter.patternFor(p.pixels),
                             0x000000);
        const host::ImageView paint = surface.Image();
        std::int32_t minX = paint.width, minY = paint.height, maxX = -1, maxY = -1;
        for (std::int32_t y = 0; y < paint.height; ++y) {
            for (std::int32_t x = 0; x < paint.width; ++x) {
                // Only pure black counts as dark, the colour given to both drawing calls above.
                if (paint.at(x, y) != 0x000000) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        // The layout is shared by all the rounds; the resolution is the one field that changes.
        layout.dpi = dpi;
        const output::BitRaster raster = output::rasterize(symbol, layout);
        // The raster is the page: the dark extent lies within it, half a gap from each side as
        // the vector formats draw it, give or take a pixel of rounding.
        std::int32_t left = raster.width, top = raster.height, right = -1, bottom = -1;
        for (std::int32_t y = 0; y < raster.height; ++y) {
            for (std::int32_t x = 0; x < raster.width; ++x) {
                if (!raster.dark(x, y)) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        // Equal extents are asserted first, as the comparison below walks one rectangle over both
        // pictures and would leave one of them if their sizes differed.
        ASSERT_EQ(right - left, maxX - minX);
        ASSERT_EQ(bottom - top, maxY - minY);
        // Half the gap between hexagons, rounded up, plus the pixel of rounding: a gap of 3 pixels
        // allows (3 + 1) / 2 + 1 = 3 light pixels on a side.
        const std::int32_t margin = (p.pixels.hexagonGap + 1) / 2 + 1;
        EXPECT_LE(left, margin);
        EXPECT_LE(top, margin);
        EXPECT_LE(raster.width - 1 - right, margin);
        EXPECT_LE(raster.height - 1 - bottom, margin);
        // Counted and checked once at the end, so a fault gives one number for each resolution and
        // not a message for each pixel.
        std::size_t differing = 0;
        // The offsets `left`, `top`, `minX` and `minY` line the two pictures up, so their
        // different margins do not matter.
        for (std::int32_t y = 0; y <= maxY - minY; ++y)
            for (std::int32_t x = 0; x <= maxX - minX; ++x)
                differing += raster.dark(left + x, top + y) != (paint.at(minX + x, minY + y) == 0x000000);
        EXPECT_EQ(differing, 0u);
    }
}

// Every resolution from 1 to 1200 dpi gives a PNG that reads back as written, or is refused
// with error 5 and no bytes.
TEST_F(Output, EveryResolutionWritesAReadablePngOrIsRefused) {
    // The message mixes upper and lower case, digits, brackets and two bytes above 0x7F, and is
    // compared as raw bytes after decoding, so a change of encoding on the way would show.
    SymbolSettings settings;
    settings.mode = 5;
    settings.message = "Sweep: mixed Case 0123456789 abc XYZ \xe9\xfc [brackets] {braces} 42";
    const Symbol symbol = makeSymbol(settings);
    int refused = 0;
    for (int dpi = 1; dpi <= 1200; ++dpi) {
        Layout layout;
        layout.dpi = dpi;
        // Declared outside the try block so that it outlives it; a refusal goes on to the next
        // resolution and leaves no picture to read.
        std::vector<std::uint8_t> bytes;
        try {
            bytes = output::encode(symbol, layout, Format::Png);
        } catch (const Error& e) {
            // Too low a resolution is an argument error. An error with another number ends the
            // sweep, as it would mean that something else went wrong than the refusal expected
            // here.
            ASSERT_EQ(e.number(), 5) << dpi << " dpi: " << e.description();
            ++refused;
            continue;
        }
        const Picture p = readPng(std::string(bytes.begin(), bytes.end()));
        // The default quiet zone is in the file, so the picture goes to the decoder without an
        // extra frame.
        const testkit::Decoded d = testkit::decode({p.width, p.height, p.pixels.data()});
        ASSERT_TRUE(d.valid) << dpi << " dpi: " << d.error;
        ASSERT_EQ(d.bytes, settings.message) << dpi << " dpi";
        ASSERT_EQ(d.mode, "5") << dpi << " dpi";
    }
    // Shows that the refusing branch has run. The default module width is too narrow at 100 dpi,
    // so a count of 0 would mean that the check for narrow modules is gone.
    EXPECT_GT(refused, 0);
}

// Colours a scanner cannot tell apart are refused in every format, naming both and the
// contrast measured; a transparent background is not checked where the format keeps it.
TEST_F(Output, ColoursTooCloseForAScannerAreRefused) {
    const Symbol symbol = makeSymbol(edgeToEdge());
    struct Case {
        const char* note;
        // A Colour holds blue in its highest byte and red in its lowest, while the messages print
        // red first: 0x00FFFF is yellow, shown as #FFFF00, and 0x800000 is a dark blue.
        Colour bar, background;
        bool transparent = false;
        const char* description = nullptr; // nullptr: written
    };
    // The figures are differences of sRGB luminance on linear light, not of the raw values. Yellow
    // has 0.2126 + 0.7152 = 0.9278, which leaves 7.2 % to white. The limit of 40 % lies between
    // #CCCCCC, at 39.6 %, and silver, at about 47 %.
    const Case cases[] = {
        {.note = "white on white",
         .bar = 0xFFFFFF,
         .background = 0xFFFFFF,
         .description = "Invalid procedure call or argument: the bars (#FFFFFF) and the background (#FFFFFF) differ in "
                        "luminance by 0.0 %; a scanner needs 40 % or more between them"},
        {.note = "two greys a step apart",
         .bar = 0x808080,
         .background = 0x818181,
         .description = "Invalid procedure call or argument: the bars (#808080) and the background (#818181) differ in "
                        "luminance by 0.3 %; a scanner needs 40 % or more between them"},
        {.note = "yellow on white",
         .bar = 0x00FFFF,
         .background = 0xFFFFFF,
         .description = "Invalid procedure call or argument: the bars (#FFFF00) and the background (#FFFFFF) differ in "
                        "luminance by 7.2 %; a scanner needs 40 % or more between them"},
        {.note = "light grey just short", // #CCCCCC: 39.6 %
         .bar = 0xCCCCCC,
         .background = 0xFFFFFF,
         .description = "Invalid procedure call or argument: the bars (#CCCCCC) and the background (#FFFFFF) differ in "
                        "luminance by 39.6 %; a scanner needs 40 % or more between them"},
        {.note = "silver passes", .bar = 0xC0C0C0, .background = 0xFFFFFF},
        {.note = "dark blue on white", .bar = 0x800000, .background = 0xFFFFFF},
        {.note = "black on white", .bar = 0x000000, .background = 0xFFFFFF},
        {.note = "white bars on a transparent background",
         .bar = 0xFFFFFF,
         .background = 0xFFFFFF,
         .transparent = true},
    };
    for (const Case& c : cases) {
        for (const Format format : {Format::Png, Format::Bmp, Format::Svg, Format::Eps, Format::Pdf}) {
            SCOPED_TRACE(std::string(c.note) + ", " + output::extensionOf(format));
            Layout layout;
            layout.bar = c.bar;
            layout.background = c.background;
            layout.transparent = c.transparent;
            // BMP paints a transparent background: the colours are checked there.
            const char* expected = c.transparent && format == Format::Bmp
                                       ? "Invalid procedure call or argument: the bars (#FFFFFF) and the background "
                                         "(#FFFFFF) differ in luminance by 0.0 %; a scanner needs 40 % or more "
                                         "between them"
                                       : c.description;
            // A null text means that the file has to be written. The same white on white with
            // transparency is thus accepted in four formats and refused in BMP.
            if (expected) {
                EXPECT_TRUE(raises([&] { output::encode(symbol, layout, format); }, 5, expected));
                const fs::path path = dir / (std::string("x.") + output::extensionOf(format));
                EXPECT_TRUE(raises([&] { output::save(symbol, layout, format, path.string()); }, 5, expected));
                // The refusal has to come before the file is opened, or an empty file would stay
                // behind. save() is called only where a refusal is expected, so a file found here
                // cannot be left from a case that was allowed to write.
                EXPECT_FALSE(fs::exists(path));
            } else {
                EXPECT_FALSE(output::encode(symbol, layout, format).empty());
            }
        }
    }
    // The contrast is a percentage from 0 to 100, not a fraction. Both ends are compared exactly,
    // without a tolerance.
    EXPECT_EQ(output::luminanceContrast(0x000000, 0xFFFFFF), 100);
    EXPECT_EQ(output::luminanceContrast(0x123456, 0x123456), 0);
}

// The printed size of the default raster (0.88 mm modules, quiet zone 1) at the common
// resolutions: within a pixel of the vector page, 28.16 x 27.16 mm.
TEST_F(Output, PrintedSizeOfTheRasterAtCommonResolutions) {
    struct Case {
        std::int16_t dpi;
        std::int32_t width, height; // pixels
    };
    // The page of 28.16 x 27.16 mm rounded to whole pixels: at 200 dpi, 28.16 / 25.4 * 200 =
    // 221.73 gives 222 and 27.16 / 25.4 * 200 = 213.86 gives 214.
    const Case cases[] = {{200, 222, 214}, {203, 225, 217}, {300, 333, 321}, {600, 665, 642}};
    const Symbol symbol = makeSymbol(edgeToEdge());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi");
        Layout layout;
        layout.dpi = c.dpi;
        const output::BitRaster r = output::rasterize(symbol, layout);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // The size follows from the layout alone, without the symbol, so a host can show it before
        // there is a message to encode.
        const output::SizeMm size = output::printedSizeMm(layout);
        // The printed size is that of the whole pixels and not of the ideal page: 222 pixels at
        // 200 dpi are 28.194 mm, a little more than 28.16.
        EXPECT_DOUBLE_EQ(size.width, c.width * 25.4 / c.dpi);
        EXPECT_DOUBLE_EQ(size.height, c.height * 25.4 / c.dpi);
        // A quarter turn swaps the two sides exactly, with no second rounding.
        layout.rotation = 90;
        const output::SizeMm turned = output::printedSizeMm(layout);
        EXPECT_DOUBLE_EQ(turned.width, size.height);
        EXPECT_DOUBLE_EQ(turned.height, size.width);
    }
}

// Where a file goes and what a host says about it, in the words of the host's own options.
TEST(OutputFiles, TheNameChoosesTheFormatAndTheRefusalNamesTheCallersOption) {
    struct Case {
        const char* note;
        std::string name;
        // Left empty, the extension of the name decides; set, it wins over the name.
        std::optional<Format> format{};
        std::string path{};
        Format written = Format::Bmp;
        const char* description = nullptr; // set: refused
    };
    // An extension is looked for in the last part of the path only, and a dot that begins the name
    // starts none, so "v1.2/label" and "out/.label" both get .bmp. A given format adds its
    // extension unless the name already ends in it: "label.v2" becomes "label.v2.pdf", but "a.svg"
    // stays. Capitals are recognised and kept as typed.
    const Case cases[] = {
        {.note = "no extension", .name = "label", .path = "label.bmp"},
        {.note = "capitals", .name = "label.PNG", .path = "label.PNG", .written = Format::Png},
        {.note = "a dot in a folder", .name = "v1.2/label", .path = "v1.2/label.bmp"},
        {.note = "a leading dot", .name = "out/.label", .path = "out/.label.bmp"},
        {.note = "the format given",
         .name = "label.v2",
         .format = Format::Pdf,
         .path = "label.v2.pdf",
         .written = Format::Pdf},
        {.note = "the format the name has",
         .name = "a.svg",
         .format = Format::Svg,
         .path = "a.svg",
         .written = Format::Svg},
        {.note = "an unknown extension",
         .name = "label.gif",
         .description = "Invalid procedure call or argument: the extension \".gif\" is none of .png, .bmp, .svg, "
                        ".eps, .pdf: end the name in one of them, give no extension for .bmp, or choose the format "
                        "with format="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        if (c.description) {
            // The last argument is the caller's own word for its format option; it comes back at
            // the end of the message, so that each host can name what its user typed.
            EXPECT_TRUE(raises([&] { output::outputFileOf(c.name, c.format, "format="); }, 5, c.description));
            continue;
        }
        const output::OutputFile file = output::outputFileOf(c.name, c.format, "format=");
        EXPECT_EQ(file.path, c.path);
        EXPECT_EQ(file.format, c.written);
    }
    Layout transparent;
    transparent.transparent = true;
    // Transparency is only warned about and the file is still written, since BMP can paint the
    // background instead. The formats that keep it give no warning.
    EXPECT_EQ(output::outputWarnings(transparent, Format::Bmp, "bg=None"),
              std::vector<std::string>{"BMP has no transparency: the background is painted #FFFFFF (bg=None is for "
                                       "PNG, SVG, EPS and PDF)"});
    EXPECT_TRUE(output::outputWarnings(transparent, Format::Png, "bg=None").empty());
    Layout large;
    // 1.2 mm lies within the 0.1 to 100 mm that encode accepts, so this layout is drawn; it merely
    // leaves the size range of the symbology.
    large.moduleMm = 1.2;
    EXPECT_EQ(output::outputWarnings(large, Format::Svg, "bg=None"),
              std::vector<std::string>{"drawn at this module width the symbol is 34.8 x 33.3 mm, outside the 24-27 x "
                                       "22.9-25.8 mm of the symbology"});
}

// The files of a batch: the record's name or its number, checked, with the extension added as
// for any file; and the key two names collide on.
TEST(OutputFiles, ABatchNamesItsFilesByTheRecordsNameOrNumber) {
    struct Case {
        const char* note;
        // No name is not the same as an empty one: without a name the number is used, while "" is
        // refused.
        std::optional<std::string> name{};
        std::size_t number = 1;
        std::optional<Format> format{};
        std::string path{};
        // A std::string and not a pointer to char, because a comparison by pointer would stop at
        // the NUL that one of the descriptions contains.
        std::string description{}; // set: refused
    };
    using namespace std::string_literals; // a description with a NUL in it
    // Numbers are padded to six digits and longer ones are kept whole. Control characters are
    // reported by their byte, counted from 1: in the C1 case the accented letter takes bytes 1 and
    // 2, so U+0080 is at byte 3. The limit of 255 counts the added extension: 251 + 4 passes, 252
    // + 4 does not. Some literals are split because a hexadecimal escape would otherwise take the
    // digits or letters after it as its own.
    const Case cases[] = {
        {.note = "numbered", .number = 42, .path = "000042.bmp"},
        {.note = "numbered, in a format", .number = 7, .format = Format::Png, .path = "000007.png"},
        {.note = "a number of seven digits", .number = 1234567, .path = "1234567.bmp"},
        {.note = "named", .name = "label", .number = 3, .path = "label.bmp"},
        {.note = "named with its extension", .name = "Label.SVG", .path = "Label.SVG"},
        {.note = "named, in another format", .name = "label.v2", .format = Format::Pdf, .path = "label.v2.pdf"},
        {.note = "a folder",
         .name = "../evil",
         .description = "Invalid procedure call or argument: name \"../evil\" must be a plain file name"},
        {.note = "a backslash",
         .name = "a\\b",
         .description = "Invalid procedure call or argument: name \"a\\b\" must be a plain file name"},
        {.note = "empty",
         .name = "",
         .description = "Invalid procedure call or argument: name \"\" must be a plain file name"},
        {.note = "dot dot",
         .name = "..",
         .description = "Invalid procedure call or argument: name \"..\" must be a plain file name"},
        {.note = "a NUL",
         .name = std::string("a\0b", 3),
         .description = "Invalid procedure call or argument: name \"a\0b\" must be a plain file name"s},
        {.note = "a tab (C0)",
         .name = "a\tb",
         .description = "Invalid procedure call or argument: the name has the control character U+0009 at byte 2: a "
                        "plain file name has none"},
        {.note = "an escape (C0), first",
         .name = "\x1B[31mred",
         .description = "Invalid procedure call or argument: the name has the control character U+001B at byte 1: a "
                        "plain file name has none"},
        {.note = "U+001F, the last of C0",
         .name = "x\x1F",
         .description = "Invalid procedure call or argument: the name has the control character U+001F at byte 2: a "
                        "plain file name has none"},
        {.note = "DEL",
         .name = "a\x7F",
         .description = "Invalid procedure call or argument: the name has the control character U+007F at byte 2: a "
                        "plain file name has none"},
        {.note = "U+0080, the first of C1",
         .name = "\xC3\xA9\xC2\x80.png",
         .description = "Invalid procedure call or argument: the name has the control character U+0080 at byte 3: a "
                        "plain file name has none"},
        {.note = "U+009B, the C1 escape",
         .name = "a\xC2\x9B"
                 "31m",
         .description = "Invalid procedure call or argument: the name has the control character U+009B at byte 2: a "
                        "plain file name has none"},
        {.note = "U+00A0 follows C1 and is no control",
         .name = "a\xC2\xA0"
                 "b",
         .path = "a\xC2\xA0"
                 "b.bmp"},
        {.note = "a space and U+0020 are no control", .name = "a b ~", .path = "a b ~.bmp"},
        {.note = "255 bytes with its extension", .name = std::string(251, 'n'), .path = std::string(251, 'n') + ".bmp"},
        {.note = "256 bytes with its extension",
         .name = std::string(252, 'n'),
         .description = "Invalid procedure call or argument: name \"" + std::string(32, 'n') +
                        "...\" makes a file name of 256 bytes; file systems take at most 255"},
        {.note = "65,536 bytes, too long for an archive's entry",
         .name = std::string(65536, 'n') + ".png",
         .description = "Invalid procedure call or argument: name \"" + std::string(32, 'n') +
                        "...\" makes a file name of 65540 bytes; file systems take at most 255"},
        {.note = "an unknown extension",
         .name = "label.gif",
         .description = "Invalid procedure call or argument: name \"label.gif\": the extension \".gif\" is none of "
                        ".png, .bmp, .svg, .eps, .pdf: end the name in one of them, give no extension for .bmp, or "
                        "choose the format with format="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Both steps run inside the lambda, as either may refuse: the first makes a name from the
        // record, the second adds the extension. Called outside raises(), an exception from the
        // first step would end the test.
        auto file = [&] { return output::batchFileOf(output::batchFileName(c.name, c.number), c.format, "format="); };
        if (!c.description.empty()) {
            EXPECT_TRUE(raises(file, 5, c.description));
            continue;
        }
        EXPECT_EQ(file().path, c.path);
    }
}

// Names that a file system ignoring letter case, or normalising names, takes for one file
// have one key; names it keeps apart do not.
TEST(OutputFiles, BatchFileKeysFoldCaseInCanonicalComposition) {
    struct Pair {
        const char* note;
        std::string a, b;
        // False rows matter as much as true ones: a key that folds too much would report two
        // separate files as a collision.
        bool one; // one key
    };
    // The true rows need case folding one character to one, together with canonical normalisation:
    // "CAFE" plus a combining acute and "caf\xC3\xA9" share a key. Folding that lengthens a name
    // (sharp s to ss) and compatibility forms (the fi ligature, full-width letters) must stay
    // apart. Alpha with U+0345 has to match alpha with iota, so the mark must be folded before the
    // pair is composed into one letter.
    const Pair pairs[] = {
        {"ASCII letters", "Out/LABEL.Png", "out/label.png", true},
        {"A and a umlaut", "\xC3\x84.png", "\xC3\xA4.png", true},
        {"e acute, NFC and NFD", "caf\xC3\xA9.png", "cafe\xCC\x81.png", true},
        {"E acute in NFD and e acute in NFC", "CAFE\xCC\x81", "caf\xC3\xA9", true},
        {"Angstrom sign and A ring", "\xE2\x84\xAB", "\xC3\xA5", true},
        {"Kelvin sign and k", "\xE2\x84\xAA.svg", "k.svg", true},
        {"Greek final and plain sigma", "\xCF\x82", "\xCE\xA3", true},
        {"long s and s", "\xC5\xBF", "S", true},
        {"capital sharp s and sharp s", "\xE1\xBA\x9E", "\xC3\x9F", true},
        {"Cyrillic", "\xD0\x96", "\xD0\xB6", true},
        {"Cherokee folds to its capitals", "\xEA\xAD\xB0", "\xE1\x8E\xA0", true},
        {"a letter past U+FFFF (Deseret)", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
        {"marks in either order", "a\xCC\xA3\xCC\x87", "a\xCC\x87\xCC\xA3", true},
        {"Hangul syllable and its jamo", "\xEA\xB0\x81", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", true},
        {"Greek with the iota subscript", "\xE1\xBE\x88", "\xE1\xBE\x80", true},
        {"a mark that folds to a letter", "\xCE\xB1\xCD\x85", "\xCE\xB1\xCE\xB9", true},
        {"sharp s and ss: full folding only", "\xC3\x9F", "ss", false},
        {"dotted capital I and i", "\xC4\xB0", "i", false},
        {"e acute and e", "\xC3\xA9", "e", false},
        {"a compatibility ligature", "\xEF\xAC\x81", "fi", false},
        {"a full-width letter", "\xEF\xBC\xA1", "a", false},
        {"two bytes that are no UTF-8", "\xC4", "\xE4", false},
        {"extensions", "label.png", "label.bmp", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.note);
        // Two names collide when their keys are equal; both keys are printed on a failure, as the
        // names alone do not show which step went wrong.
        EXPECT_EQ(output::batchFileKey(p.a) == output::batchFileKey(p.b), p.one)
            << output::batchFileKey(p.a) << " / " << output::batchFileKey(p.b);
    }
    // The key is a name in NFC itself, and bytes that are no UTF-8 stay as they are.
    EXPECT_EQ(output::batchFileKey("CAFE\xCC\x81.PNG"), "caf\xC3\xA9.png");
    // The bytes C3 84 in the middle are a valid capital and become C3 A4. The FF before them and
    // the cut-off C3 at the end are no UTF-8 and pass through unchanged, without spoiling the
    // letter between them.
    EXPECT_EQ(output::batchFileKey("\xFF\xC3\x84\xC3"), "\xFF\xC3\xA4\xC3");
}

// Writes each colour as text and reads it back, then checks fixed texts. The round trip alone
// would also pass if both directions swapped red and blue; the fixed texts settle the order.
TEST(OutputFiles, ColoursAreReadAsTheyAreWritten) {
    for (const Colour c : {0x000000u, 0xFFFFFFu, 0x800000u, 0x00FFFFu, 0x123456u}) {
        SCOPED_TRACE(output::hexColour(c));
        EXPECT_EQ(output::parseColour(output::hexColour(c)), c);
    }
    // The # may be left out. The last pair of digits is blue and goes into the highest byte, so 80
    // there gives 0x800000.
    EXPECT_EQ(output::parseColour("000080"), 0x800000u);
    // Lower-case digits are read like capitals.
    EXPECT_EQ(output::parseColour("#00008a"), 0x8A0000u);
    // Just six hexadecimal digits with at most one # before them are accepted: short and long
    // texts, other letters, a 0x prefix and a leading space each give an empty result and not an
    // exception.
    for (const char* bad : {"", "#", "#1234", "#1234567", "#GG0000", "0x0000FF", " #000000"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(output::parseColour(bad).has_value());
    }
}

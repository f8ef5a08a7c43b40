// SPDX-License-Identifier: MIT
// Finding symbols in pictures and reading their modules: what the sampler reads must be the
// modules the encoder laid out.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "degrade.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/reading/detect.hpp"
#include "hexolan/reading/image.hpp"

namespace hexolan {
namespace {

using reading::Candidate;
using reading::GreyImage;
using reading::SampledGrid;

Symbol symbolOf(const std::string& message, std::int16_t mode = 4) {
    SymbolSettings s;
    s.message = message;
    s.mode = mode;
    return makeSymbol(s);
}

const Symbol& first() {
    static const Symbol s = symbolOf("Hexolan reads what it draws: 0123456789 ABCDEFGHIJ abcdefghij");
    return s;
}
const Symbol& second() {
    static const Symbol s = symbolOf("A second symbol, another message entirely, ~d001 and digits 98765", 5);
    return s;
}

// Modules read otherwise than the encoder laid them out.
int wrongModules(const SampledGrid& grid, const ModuleMatrix& modules) {
    int wrong = 0;
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t c = 0; c < 30; ++c) {
            const bool read = grid.dark[static_cast<std::size_t>(r * 30 + c)] != 0;
            wrong += read != modules.dark(r, c) ? 1 : 0;
        }
    }
    return wrong;
}

// The one candidate of a picture that shows one symbol; a failure (and nothing) otherwise.
std::optional<Candidate> onlyCandidate(const std::vector<Candidate>& found) {
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) return std::nullopt;
    return found.front();
}

// The turn between two directions in degrees, 0 to 180.
double turnBetween(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(GreyImage, FromTheRasterOutputDarkIsBlack) {
    output::Layout layout;
    layout.dpi = 200;
    const output::BitRaster raster = output::rasterize(first(), layout);
    const GreyImage grey = reading::greyOf(raster);
    ASSERT_EQ(grey.width, raster.width);
    ASSERT_EQ(grey.height, raster.height);
    int dark = 0;
    for (std::int32_t y = 0; y < grey.height; ++y) {
        for (std::int32_t x = 0; x < grey.width; ++x) {
            ASSERT_EQ(grey.at(x, y), raster.dark(x, y) ? 0 : 255) << x << "," << y;
            dark += raster.dark(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 1000);
    const reading::GreyImageView v = grey.view();
    EXPECT_EQ(v.stride, grey.width);
    EXPECT_EQ(v.at(0, 0), 255);
}

TEST(GreyImage, FromAHostPictureTheLuma) {
    struct Case {
        const char* note;
        Colour colour; // 0x00BBGGRR
        std::uint8_t grey;
    };
    const Case cases[] = {
        {.note = "white", .colour = 0xFFFFFF, .grey = 255}, {.note = "black", .colour = 0x000000, .grey = 0},
        {.note = "red", .colour = 0x0000FF, .grey = 76},    {.note = "green", .colour = 0x00FF00, .grey = 150},
        {.note = "blue", .colour = 0xFF0000, .grey = 29},
    };
    std::vector<Colour> pixels;
    for (const Case& c : cases) pixels.push_back(c.colour);
    const host::ImageView picture{static_cast<std::int32_t>(pixels.size()), 1, pixels.data(), 0};
    const GreyImage grey = reading::greyOf(picture);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].note);
        EXPECT_EQ(grey.at(static_cast<std::int32_t>(i), 0), cases[i].grey);
    }
}

TEST(GreyImage, RefusesANegativeSize) {
    try {
        GreyImage(-1, 4);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.detail(), "a grey image of -1 x 4 pixels; both sides must be 0 or more");
    }
}

TEST(FindSymbols, PureImagesAtPrintResolutions) {
    for (int dpi : {200, 300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const GreyImage picture = testkit::render(first(), dpi);
        const auto found = reading::findSymbols(picture.view());
        const std::optional<Candidate> c = onlyCandidate(found);
        if (!c) continue;
        EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
        // The finder's centre is the middle of module row 16, column 14, one module of quiet
        // zone in from the corner.
        const double x = 0.88 * dpi / 25.4;
        EXPECT_NEAR(c->centreX, (1 + 14.5) * x, 1.0);
        EXPECT_NEAR(c->centreY, (1 + 16 * std::sqrt(3.0) / 2 + 1 / std::sqrt(3.0)) * x, 1.0);
        EXPECT_NEAR(c->moduleSize, x, 0.02 * x);
        EXPECT_LT(turnBetween(c->rotation, 0), 0.5);
        EXPECT_FALSE(c->mirrored);
        EXPECT_FALSE(c->inverted);
        EXPECT_GT(c->score, 0.9);
    }
}

TEST(FindSymbols, EveryFifteenDegreesOfAFullTurn) {
    const GreyImage upright = testkit::render(first(), 200, 0.88, 3);
    for (int degrees = 0; degrees < 360; degrees += 15) {
        SCOPED_TRACE(degrees);
        const GreyImage picture = testkit::rotateScale(upright, degrees, 1.0);
        const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(picture.view()));
        if (!c) continue;
        EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
        EXPECT_LT(turnBetween(c->rotation, degrees), 1.0) << c->rotation;
        EXPECT_FALSE(c->mirrored);
    }
}

TEST(FindSymbols, ModulesFromThreeToTwelvePixels) {
    const GreyImage large = testkit::render(first(), 600, 0.88, 2);
    const double drawn = 0.88 * 600 / 25.4;
    for (double pixels : {3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0}) {
        for (double degrees : {7.0, 33.0}) {
            SCOPED_TRACE(::testing::Message() << pixels << " pixels a module, turned " << degrees);
            const GreyImage picture = testkit::rotateScale(large, degrees, pixels / drawn);
            const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(picture.view()));
            if (!c) continue;
            EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
            EXPECT_NEAR(c->moduleSize, pixels, 0.03 * pixels);
            EXPECT_LT(turnBetween(c->rotation, degrees), 1.0) << c->rotation;
        }
    }
}

// A picture at 300 dpi turned 20 degrees, three modules of quiet zone, then degraded.
TEST(FindSymbols, DegradedPictures) {
    const GreyImage drawn = testkit::render(first(), 300, 0.88, 3);
    const GreyImage turned = testkit::rotateScale(drawn, 20, 1.0);
    const double module = 0.88 * 300 / 25.4;
    struct Case {
        const char* note;
        GreyImage picture;
        int mostWrong;   // modules read wrong at most: small, well within what error correction mends
        double rotation; // the direction of the rows, clockwise
        bool mirrored, inverted;
    };
    const Case cases[] = {
        {.note = "blurred, sigma 0.3 module",
         .picture = testkit::blur(turned, 0.3 * module),
         .mostWrong = 3,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "noise of sigma 40 grey levels",
         .picture = testkit::noise(turned, 40, 11),
         .mostWrong = 0,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "blurred and noisy",
         .picture = testkit::noise(testkit::blur(turned, 0.2 * module), 25, 12),
         .mostWrong = 3,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "JPEG at quality 20",
         .picture = testkit::jpeg(turned, 20),
         .mostWrong = 3,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "light falling to 40 percent across",
         .picture = testkit::gradient(turned, 0.4),
         .mostWrong = 0,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "tilted 15 degrees",
         .picture = testkit::tilt(turned, 15, 1.5),
         .mostWrong = 0,
         .rotation = 20.7,
         .mirrored = false,
         .inverted = false},
        {.note = "blurred, sigma 0.4 module",
         .picture = testkit::blur(turned, 0.4 * module),
         .mostWrong = 3,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "tilted 10 degrees",
         .picture = testkit::tilt(turned, 10, 1.5),
         .mostWrong = 0,
         .rotation = 20,
         .mirrored = false,
         .inverted = false},
        {.note = "ink spread by 0.2 module",
         .picture = testkit::spread(drawn, 0.2 * module),
         .mostWrong = 0,
         .rotation = 0,
         .mirrored = false,
         .inverted = false},
        {.note = "inverted",
         .picture = testkit::invert(turned),
         .mostWrong = 0,
         .rotation = 20,
         .mirrored = false,
         .inverted = true},
        {.note = "mirrored",
         .picture = testkit::mirror(turned),
         .mostWrong = 0,
         .rotation = 160,
         .mirrored = true,
         .inverted = false},
        {.note = "mirrored and inverted",
         .picture = testkit::invert(testkit::mirror(turned)),
         .mostWrong = 0,
         .rotation = 160,
         .mirrored = true,
         .inverted = true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.note);
        const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(row.picture.view()));
        if (!c) continue;
        EXPECT_LE(wrongModules(c->grid, first().modules), row.mostWrong);
        EXPECT_LT(turnBetween(c->rotation, row.rotation), 1.5) << c->rotation;
        EXPECT_EQ(c->mirrored, row.mirrored);
        EXPECT_EQ(c->inverted, row.inverted);
    }
}

// Ink spread at fine resolutions: the dark rings grow and the light ones shrink by twice the
// spread, to a fifth of a dark ring's width, and in a sharp picture the fixed modules look
// alike over a span of turns and scales. Read exactly and at the right turn.
TEST(FindSymbols, InkSpreadAtFineResolutions) {
    struct Case {
        const char* note;
        int dpi;
        double pixels; // the spread
        double degrees;
    };
    const Case cases[] = {
        {.note = "600 dpi, 1 pixel, turned 15", .dpi = 600, .pixels = 1, .degrees = 15},
        {.note = "600 dpi, 2 pixels, turned 45", .dpi = 600, .pixels = 2, .degrees = 45},
        {.note = "600 dpi, 4 pixels (a fifth of a module), upright", .dpi = 600, .pixels = 4, .degrees = 0},
        {.note = "600 dpi, 4 pixels, turned 45", .dpi = 600, .pixels = 4, .degrees = 45},
        {.note = "600 dpi, 4 pixels, turned 90", .dpi = 600, .pixels = 4, .degrees = 90},
        {.note = "400 dpi, 3 pixels (a fifth of a module), turned 60", .dpi = 400, .pixels = 3, .degrees = 60},
        {.note = "400 dpi, 3 pixels, turned 135", .dpi = 400, .pixels = 3, .degrees = 135},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.note);
        const GreyImage drawn = testkit::render(first(), row.dpi, 0.88, 2);
        const GreyImage picture = testkit::rotateScale(testkit::spread(drawn, row.pixels), row.degrees, 1.0);
        const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(picture.view()));
        if (!c) continue;
        EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
        EXPECT_LT(turnBetween(c->rotation, row.degrees), 1.0) << c->rotation;
        EXPECT_NEAR(c->moduleSize, 0.88 * row.dpi / 25.4, 0.02 * 0.88 * row.dpi / 25.4);
    }
}

// A patch of the symbol faded almost to the grey between its light and dark (a smudge, a
// worn ribbon): the modules there are read at random, and those read wrong are mostly the
// ones marked in doubt; the sharp picture has none in doubt.
TEST(FindSymbols, DoubtMarksModulesNearTheThreshold) {
    const GreyImage drawn = testkit::render(first(), 300, 0.88, 3);
    const double module = 0.88 * 300 / 25.4;
    GreyImage faded = drawn;
    // Six modules square, below and right of the finder.
    const auto x0 = static_cast<std::int32_t>((3 + 20) * module), y0 = static_cast<std::int32_t>((3 + 20) * module);
    const auto side = static_cast<std::int32_t>(6 * module);
    for (std::int32_t y = y0; y < y0 + side; ++y) {
        for (std::int32_t x = x0; x < x0 + side; ++x) {
            faded.at(x, y) = static_cast<std::uint8_t>(128 + (faded.at(x, y) - 128) / 16);
        }
    }
    faded = testkit::noise(faded, 4, 5);
    const std::optional<Candidate> sharp = onlyCandidate(reading::findSymbols(drawn.view()));
    const std::optional<Candidate> worn = onlyCandidate(reading::findSymbols(faded.view()));
    ASSERT_TRUE(sharp);
    ASSERT_TRUE(worn);
    int sharpDoubts = 0, wornDoubts = 0;
    for (std::size_t i = 0; i < sharp->grid.doubt.size(); ++i) {
        sharpDoubts += sharp->grid.doubt[i];
        wornDoubts += worn->grid.doubt[i];
    }
    EXPECT_EQ(sharpDoubts, 0);
    EXPECT_GT(wornDoubts, 10);
    int wrong = 0, wrongInDoubt = 0;
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t col = 0; col < 30; ++col) {
            const auto i = static_cast<std::size_t>(r * 30 + col);
            if ((worn->grid.dark[i] != 0) == first().modules.dark(r, col)) continue;
            ++wrong;
            wrongInDoubt += worn->grid.doubt[i];
        }
    }
    EXPECT_GT(wrong, 0);
    EXPECT_GE(2 * wrongInDoubt, wrong) << wrong << " wrong";
    EXPECT_GT(sharp->score, worn->score);
}

TEST(FindSymbols, TwoSymbolsOnALabelAmongOtherMarks) {
    // A 4 x 6 inch label at 300 dpi: text, rules, a Code 128 and a QR Code beside ours.
    GreyImage label = testkit::canvas(1200, 1800);
    testkit::text(label, 60, 60, 1080, 300, 24, 3);
    testkit::text(label, 60, 1300, 700, 400, 14, 4);
    testkit::line(label, 40, 400, 1160, 400, 4);
    testkit::line(label, 40, 1250, 1160, 1250, 3);
    testkit::line(label, 600, 420, 600, 1230, 3);
    testkit::place(label, testkit::render(first(), 300), 80, 500);
    testkit::place(label, testkit::rotateScale(testkit::render(second(), 300), 30, 1.0), 680, 480);
    ASSERT_TRUE(testkit::haveZint());
    testkit::place(label, testkit::qrCode("https://example.com/a/path?and=a&query=string", 6), 820, 1320);
    testkit::place(label, testkit::code128("CODE128 1234567890", 3), 100, 900);
    const auto found = reading::findSymbols(label.view());
    ASSERT_EQ(found.size(), 2u);
    // Left to right: the upright one, then the turned one.
    const Candidate& left = found[0].centreX < found[1].centreX ? found[0] : found[1];
    const Candidate& right = found[0].centreX < found[1].centreX ? found[1] : found[0];
    EXPECT_EQ(wrongModules(left.grid, first().modules), 0);
    EXPECT_EQ(wrongModules(right.grid, second().modules), 0);
    EXPECT_LT(turnBetween(left.rotation, 0), 1.0);
    EXPECT_LT(turnBetween(right.rotation, 30), 1.0);
    // Each is read as itself, not as the other.
    EXPECT_GT(wrongModules(left.grid, second().modules), 100);
}

TEST(FindSymbols, NothingWhereThereIsNoSymbol) {
    struct Case {
        const char* note;
        GreyImage picture;
    };
    std::vector<Case> cases;
    cases.push_back({"blank", testkit::canvas(400, 300)});
    cases.push_back({"noise", testkit::noise(testkit::canvas(500, 500), 60, 9)});
    cases.push_back({"blurred heavy noise", testkit::blur(testkit::noise(testkit::canvas(500, 500), 90, 10), 1.5)});
    GreyImage text = testkit::canvas(1200, 900);
    testkit::text(text, 40, 40, 1100, 800, 24, 5);
    testkit::line(text, 20, 860, 1180, 860, 3);
    cases.push_back({"text and a rule", std::move(text)});
    GreyImage small = testkit::canvas(300, 300);
    testkit::text(small, 10, 10, 280, 280, 6, 6);
    cases.push_back({"small text", std::move(small)});
    cases.push_back({"a tiny picture", testkit::canvas(8, 8)});
    ASSERT_TRUE(testkit::haveZint());
    cases.push_back({"QR Code", testkit::qrCode("https://example.com/a/path?and=a&query=string", 6)});
    cases.push_back({"QR Code, small modules", testkit::qrCode("0123456789 QR", 3)});
    cases.push_back({"Code 128", testkit::code128("CODE128 1234567890", 3)});
    for (const Case& c : cases) {
        // Every picture has pixels to look at, zint's among them.
        EXPECT_GT(c.picture.width * c.picture.height, 0) << c.note;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_TRUE(reading::findSymbols(c.picture.view()).empty());
    }
    EXPECT_TRUE(reading::findSymbols(reading::GreyImageView{}).empty());
}

// Grey noise around a symbol: its runs make tens of thousands of seeds that are no finder,
// and the finder is still among those looked at.
TEST(FindSymbols, ASymbolAmidGreyNoise) {
    GreyImage page(700, 700, 128);
    page = testkit::noise(page, 60, 3);
    const GreyImage symbol =
        testkit::noise(testkit::rotateScale(testkit::render(first(), 300, 0.88, 2), 25, 1.0), 20, 4);
    testkit::place(page, symbol, (page.width - symbol.width) / 2, (page.height - symbol.height) / 2);
    const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(page.view()));
    ASSERT_TRUE(c);
    EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
    EXPECT_LT(turnBetween(c->rotation, 25), 1.0) << c->rotation;
}

// A symbol with one module of quiet zone at 300 dpi under light noise of one seed: the
// rings and the fixed modules give a turn and scale off by a little, which the grid's
// refinement must not carry further.
TEST(FindSymbols, LightNoiseOfOneSeed) {
    const Symbol symbol = symbolOf("GRADE ME 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const GreyImage drawn = testkit::render(symbol, 300);
    for (double sigma : {10.0, 20.0, 30.0, 40.0}) {
        SCOPED_TRACE(::testing::Message() << "noise of sigma " << sigma);
        const GreyImage picture = testkit::noise(drawn, sigma, 7);
        const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(picture.view()));
        if (!c) continue;
        EXPECT_EQ(wrongModules(c->grid, symbol.modules), 0);
        EXPECT_LT(turnBetween(c->rotation, 0), 1.0) << c->rotation;
    }
}

TEST(SampleGrid, RereadsACandidateFromItsFrame) {
    const GreyImage picture = testkit::gradient(testkit::rotateScale(testkit::render(first(), 300), 50, 0.8), 0.5);
    const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(picture.view()));
    ASSERT_TRUE(c);
    const SampledGrid again = reading::sampleGrid(picture.view(), c->frame, false);
    EXPECT_EQ(again.dark, c->grid.dark);
    EXPECT_EQ(again.doubt, c->grid.doubt);
    EXPECT_EQ(wrongModules(again, first().modules), 0);
    // Read as light on dark, the same frame gives the other modules: every one but the empty.
    const SampledGrid inverse = reading::sampleGrid(picture.view(), c->frame, true);
    EXPECT_GT(wrongModules(inverse, first().modules), 800);
    // The frame puts the finder where the candidate says.
    const reading::SymbolFrame::Point centre = c->frame.toPixel(0, 0);
    EXPECT_DOUBLE_EQ(centre.x, c->centreX);
    EXPECT_DOUBLE_EQ(centre.y, c->centreY);
}

// A view of rows longer than the picture (a window of a larger buffer) is read by its stride.
TEST(FindSymbols, AViewWithAStrideOfItsOwn) {
    const GreyImage picture = testkit::rotateScale(testkit::render(first(), 200), 10, 1.0);
    const std::int32_t stride = picture.width + 13;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height), 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            buffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)] =
                picture.at(x, y);
        }
    }
    const reading::GreyImageView view{picture.width, picture.height, stride, buffer.data()};
    const std::optional<Candidate> c = onlyCandidate(reading::findSymbols(view));
    ASSERT_TRUE(c);
    EXPECT_EQ(wrongModules(c->grid, first().modules), 0);
}

TEST(SampleGrid, AnEmptyPictureShowsNothing) {
    const SampledGrid g = reading::sampleGrid(reading::GreyImageView{}, reading::SymbolFrame{}, false);
    int doubts = 0, darks = 0;
    for (std::size_t i = 0; i < g.doubt.size(); ++i) {
        doubts += g.doubt[i];
        darks += g.dark[i];
    }
    // The 884 modules of the grid in doubt; the 106 empty positions not.
    EXPECT_EQ(doubts, 884);
    EXPECT_EQ(darks, 0);
}

TEST(SampleGrid, ModuleCentresOfTheGrid) {
    struct Case {
        const char* note;
        int row, column;
        double u, v;
    };
    const double h = std::sqrt(3.0) / 2;
    const Case cases[] = {
        {.note = "the finder's centre", .row = 16, .column = 14, .u = 0, .v = 0},
        {.note = "top left", .row = 0, .column = 0, .u = -14, .v = -16 * h},
        {.note = "an odd row, half a module right", .row = 1, .column = 0, .u = -13.5, .v = -15 * h},
        {.note = "bottom right", .row = 32, .column = 29, .u = 15, .v = 16 * h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const reading::SymbolFrame::Point p = reading::moduleCentre(c.row, c.column);
        EXPECT_DOUBLE_EQ(p.x, c.u);
        EXPECT_NEAR(p.y, c.v, 1e-12);
    }
}

} // namespace
} // namespace hexolan

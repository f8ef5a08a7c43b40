// SPDX-License-Identifier: MIT
// Reading whole pictures: every symbol found in a picture comes back with its message, where
// it is, and the correction its blocks needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "degrade.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/read.hpp"
#include "rates.hpp"

using namespace hexolan;

namespace {

const std::string GS = "\x1d";

// Codewords the correction changed or filled in, over the three blocks.
int repaired(const ecc::SymbolCorrection& c) {
    int n = 0;
    for (const ecc::BlockCorrection* b : {&c.primary, &c.even, &c.odd}) n += b->errors + b->erasures;
    return n;
}

} // namespace

TEST(ReadingPicture, EachSymbolOfALabelComesBackWithItsMessageAndPlace) {
    const std::string latin1Note = "Handle with care: 12 Rue de la Paix, K\xf6ln";
    const Symbol parcel = makeSymbol(
        {.message = "BOX 7 OF 9", .mode = 2, .postalCode = "152382802", .country = "840", .serviceClass = "001"});
    const Symbol note = makeSymbol({.message = latin1Note});
    reading::GreyImage label = testkit::canvas(1800, 1200);
    testkit::place(label, testkit::render(parcel, 300), 100, 150);
    testkit::place(label, testkit::rotateScale(testkit::render(note, 300), 30, 1.0), 1000, 400);
    testkit::text(label, 100, 700, 700, 300, 24, 7);

    const reading::PictureRead read = reading::readPicture(label.view());
    ASSERT_EQ(read.symbols.size(), 2u);
    EXPECT_TRUE(read.unread.empty());
    std::vector<std::string> messages;
    for (const reading::ReadSymbol& s : read.symbols) {
        ASSERT_TRUE(s.decoded.ok()) << s.decoded.failure;
        messages.push_back(s.decoded.message->bytes);
        EXPECT_EQ(repaired(s.decoded.correction), 0) << s.decoded.message->bytes;
        EXPECT_NEAR(s.found.moduleSize, 0.88 / 25.4 * 300, 0.3);
        if (s.decoded.message->mode == 2) {
            EXPECT_EQ(s.decoded.message->postalCode, "152382802");
            EXPECT_EQ(s.decoded.message->country, 840);
            EXPECT_EQ(s.decoded.message->service, 1);
            EXPECT_LT(s.found.centreX, 900); // the one placed on the left
        } else {
            // Turned 30 degrees clockwise: its rows run 30 degrees below the picture's x axis.
            EXPECT_NEAR(s.found.rotation, 30, 1.5);
            EXPECT_GT(s.found.centreX, 1000);
        }
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages,
              (std::vector<std::string>{"152382802" + GS + "840" + GS + "001" + GS + "BOX 7 OF 9", latin1Note}));
}

TEST(ReadingPicture, DamageWithinTheCorrectionIsReportedAndRepaired) {
    const Symbol symbol = makeSymbol({.message = "DAMAGED BUT READABLE 0123456789"});
    reading::GreyImage picture = testkit::render(symbol, 300);
    // A light patch over a few modules away from the finder.
    for (std::int32_t y = 20; y < 45; ++y)
        for (std::int32_t x = 20; x < 45; ++x) picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = 255;
    const reading::PictureRead read = reading::readPicture(picture.view());
    ASSERT_EQ(read.symbols.size(), 1u);
    EXPECT_EQ(read.symbols[0].decoded.message->bytes, "DAMAGED BUT READABLE 0123456789");
    EXPECT_GT(repaired(read.symbols[0].decoded.correction), 0);
}

TEST(ReadingPicture, NothingOnAPictureWithoutASymbol) {
    reading::GreyImage page = testkit::canvas(900, 600);
    testkit::text(page, 20, 20, 860, 560, 18, 3);
    const reading::PictureRead read = reading::readPicture(page.view());
    EXPECT_TRUE(read.symbols.empty());
    EXPECT_TRUE(read.unread.empty());
}

// zint's symbols at scales between whole module sizes: its rings are of equal widths (the
// centre's radius a ring's width), its hexagons placed on its own pitch, and the finder's
// middles and the module pitch part from the standard's proportions by up to a tenth. Read
// exactly, turned or not.
TEST(ReadingPicture, ZintSymbolsAtFractionalScales) {
    ASSERT_TRUE(testkit::haveZint());
    const std::string message = "LOT 4711-0815 BATCH 2026-12";
    struct Case {
        const char* note;
        double scale;
        double degrees;
    };
    const Case cases[] = {
        {.note = "scale 1.039 (300 dpi), upright", .scale = 1.039, .degrees = 0},
        {.note = "scale 1.039, turned 35", .scale = 1.039, .degrees = 35},
        {.note = "scale 1.1, upright", .scale = 1.1, .degrees = 0},
        {.note = "scale 1.1, turned 200", .scale = 1.1, .degrees = 200},
        {.note = "scale 1.5, turned 70", .scale = 1.5, .degrees = 70},
        {.note = "scale 1.5, turned 315", .scale = 1.5, .degrees = 315},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const reading::GreyImage drawn = testkit::zintMaxiCode(message, 5, "", c.scale);
        ASSERT_GT(drawn.width, 0);
        const auto margin = static_cast<std::int32_t>(std::lround(20 * c.scale));
        reading::GreyImage framed = testkit::canvas(drawn.width + 2 * margin, drawn.height + 2 * margin);
        testkit::place(framed, drawn, margin, margin);
        const reading::PictureRead read = reading::readPicture(testkit::rotateScale(framed, c.degrees, 1.0).view());
        EXPECT_EQ(read.symbols.size(), 1u) << (read.unread.empty() ? "" : read.unread.front().decoded.failure);
        if (read.symbols.size() != 1) continue;
        EXPECT_EQ(read.symbols[0].decoded.message->bytes, message);
        EXPECT_EQ(read.symbols[0].decoded.message->mode, 5);
        // The turn between the rows' direction and the picture's, 0 to 180 degrees.
        const double off = std::fmod(std::abs(read.symbols[0].found.rotation - c.degrees), 360.0);
        EXPECT_LT(std::min(off, 360 - off), 1.5) << read.symbols[0].found.rotation;
    }
}

// The degradation table's zint symbols at 300 dpi (scale 1.039, two modules of quiet zone),
// upright and turned: read exactly. Upright, the US parcel's finder gives a scale some 6 per
// cent off, whose frame passes the fixed modules but does not decode.
TEST(ReadingPicture, ZintSymbolsAt300DpiTurned) {
    ASSERT_TRUE(testkit::haveZint());
    struct Case {
        const char* note;
        std::size_t message; // of the table's
        double degrees;
    };
    const Case cases[] = {
        {.note = "a US parcel, upright", .message = 0, .degrees = 0},
        {.note = "a US parcel, turned 25", .message = 0, .degrees = 25},
        {.note = "a US parcel, turned 125", .message = 0, .degrees = 125},
        {.note = "a shipping note, turned 35", .message = 2, .degrees = 35},
        {.note = "a shipping note, turned 85", .message = 2, .degrees = 85},
        {.note = "a shipping note, turned 185", .message = 2, .degrees = 185},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const testkit::RateMessage& expected = testkit::rateMessages()[c.message];
        const reading::GreyImage drawn = testkit::drawSymbol(testkit::Encoder::Zint, expected, 300);
        ASSERT_GT(drawn.width, 0);
        // Upright, the picture as zint drew it.
        const reading::PictureRead read =
            reading::readPicture(c.degrees == 0 ? drawn.view() : testkit::rotateScale(drawn, c.degrees, 1.0).view());
        EXPECT_EQ(testkit::judge(read, expected), testkit::Outcome::Exact)
            << (read.unread.empty() ? "" : read.unread.front().decoded.failure);
    }
}

// The tool's own bilevel rasters at low resolutions, from the smallest the output module draws
// (116 dpi, 4.0 pixels a module) up: rings whole pixels wide and hexagons a few pixels across.
// Each is found and read exactly, with nothing left unread.
TEST(ReadingPicture, OwnRastersAtLowResolutions) {
    const std::string message = "HELLO WORLD 123";
    const Symbol symbol = makeSymbol({.message = message});
    for (int dpi = 116; dpi <= 200; ++dpi) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        const reading::PictureRead read = reading::readPicture(testkit::render(symbol, dpi).view());
        ASSERT_EQ(read.symbols.size(), 1u);
        EXPECT_TRUE(read.unread.empty());
        ASSERT_TRUE(read.symbols[0].decoded.ok()) << read.symbols[0].decoded.failure;
        EXPECT_EQ(read.symbols[0].decoded.message->bytes, message);
        EXPECT_NEAR(read.symbols[0].found.moduleSize, 0.88 / 25.4 * dpi, 0.3);
    }
}

// The tool's own bilevel rasters at module widths about the default, where the hexagons are
// crosses of a few pixels amid light: the frames first fitted miss some rows (one, at 140 dpi and
// 0.91 mm, took every check symbol of a block for erasures and came out as another message).
// Each is read exactly.
TEST(ReadingPicture, OwnRastersOfOtherModuleWidths) {
    const std::string message = "HELLO WORLD 123";
    const Symbol symbol = makeSymbol({.message = message});
    struct Case {
        const char* note;
        int dpi;
        double moduleMm;
    };
    const Case cases[] = {
        {"168 dpi, 0.83 mm", 168, 0.83}, {"166 dpi, 0.84 mm", 166, 0.84}, {"154 dpi, 0.85 mm", 154, 0.85},
        {"164 dpi, 0.85 mm", 164, 0.85}, {"162 dpi, 0.86 mm", 162, 0.86}, {"160 dpi, 0.87 mm", 160, 0.87},
        {"147 dpi, 0.89 mm", 147, 0.89}, {"155 dpi, 0.90 mm", 155, 0.90}, {"140 dpi, 0.91 mm", 140, 0.91},
        {"153 dpi, 0.91 mm", 153, 0.91}, {"137 dpi, 0.93 mm", 137, 0.93}, {"150 dpi, 0.93 mm", 150, 0.93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const reading::PictureRead read = reading::readPicture(testkit::render(symbol, c.dpi, c.moduleMm).view());
        ASSERT_EQ(read.symbols.size(), 1u) << (read.unread.empty() ? "" : read.unread.front().decoded.failure);
        EXPECT_TRUE(read.unread.empty());
        EXPECT_EQ(read.symbols[0].decoded.message->bytes, message);
    }
}

// Pictures whose finder is seen by several seeds, the first of which gives a frame that reads
// the fixed modules but not the codewords: the other seeds are tried, and the frame that
// decodes is the one reported.
TEST(ReadingPicture, AFinderThatDoesNotDecodeIsTriedFromItsOtherSeeds) {
    struct Case {
        const char* note;
        testkit::Degradation degradation;
    };
    const Case cases[] = {
        {"JPEG quality 30, turned 200", testkit::Degradation::Jpeg},
        {"10 degree perspective, turned 200", testkit::Degradation::Tilted},
    };
    const testkit::RateMessage& expected = testkit::rateMessages()[0];
    const reading::GreyImage drawn = testkit::drawSymbol(testkit::Encoder::Hexolan, expected, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const reading::GreyImage picture = testkit::degrade(c.degradation, drawn, testkit::modulePixels(200), 200, 240);
        const reading::PictureRead read = reading::readPicture(picture.view());
        EXPECT_EQ(testkit::judge(read, expected), testkit::Outcome::Exact)
            << (read.unread.empty() ? "" : read.unread.front().decoded.failure);
        EXPECT_TRUE(read.unread.empty());
    }
}

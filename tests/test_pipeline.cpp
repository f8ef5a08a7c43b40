// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <initializer_list>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/modules.hpp"

using namespace hexolan;
using hexolan::testkit::Host;
using hexolan::testkit::pixelsOf;
using hexolan::testkit::raises;

namespace {

// Copies count codewords starting at from into a vector, so that a part of the symbol can be
// compared with a plain list of ints. Nothing checks the range: from + count must stay within the
// symbol.
std::vector<int> slice(const SymbolCodewords& s, std::size_t from, std::size_t count) {
    return {s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Runs the encoder alone on the text and returns part of its output. Tests that use it as the
// expected value check where the pipeline places codewords, not how characters are encoded.
std::vector<int> encoded(const std::string& text, std::size_t from, std::size_t count) {
    const auto m = encoding::encode(text);
    return {m.codewords.begin() + static_cast<std::ptrdiff_t>(from),
            m.codewords.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

} // namespace

// Assembles the symbol of an untouched control without painting it. Codewords 0 to 9 are the
// primary message and equal the first case of PacksTheCarrierFields, 10 to 19 are its error
// correction, and the message starts at 20.
TEST(Pipeline, DefaultSymbol) {
    Host h;
    const SymbolCodewords s = h.control.symbolCodewords();
    EXPECT_EQ(slice(s, 0, 10), (std::vector<int>{3, 8, 28, 13, 28, 44, 0, 14, 28, 62}));
    EXPECT_EQ(slice(s, 10, 10), (std::vector<int>{7, 44, 61, 33, 7, 61, 39, 49, 40, 54}));
    EXPECT_EQ(slice(s, 20, 5), (std::vector<int>{1, 1, 1, 63, 33}));
    EXPECT_EQ(h.control.ZipCode(), "B1050 ") << "the stored postal code is padded by createPrimary";
}

// Without carrier fields, codeword 0 holds the mode and 1 to 9 hold message text. Places 10 to 19
// belong to error correction, so message codeword 9 continues at place 20.
TEST(Pipeline, ModesFourToSixCarryTheFirstNineCodewordsInThePrimary) {
    const std::string text = "THE QUICK BROWN FOX 1234";
    for (std::int16_t mode : std::initializer_list<std::int16_t>{4, 5, 6}) {
        Host h;
        h.standAloneIn(mode);
        h.control.setData(text);
        const SymbolCodewords s = h.control.symbolCodewords();
        EXPECT_EQ(s[0], mode);
        EXPECT_EQ(slice(s, 1, 9), encoded(text, 0, 9));
        EXPECT_EQ(slice(s, 20, 10), encoded(text, 9, 10));
    }
    Host h;
    h.standAloneIn(4);
    h.control.setData(text);
    // A set of two or more symbols puts two codewords in front of the message: 33, then position
    // and count packed as (2 - 1) * 8 + (3 - 1) = 10. That leaves seven places in the primary, so
    // message codeword 7 is the one that moves to place 20.
    h.control.setNumberOfCodes(3);
    h.control.setPositionOfCode(2);
    const SymbolCodewords s = h.control.symbolCodewords();
    EXPECT_EQ(slice(s, 0, 3), (std::vector<int>{4, 33, 10}));
    EXPECT_EQ(slice(s, 3, 7), encoded(text, 0, 7));
    EXPECT_EQ(slice(s, 20, 3), encoded(text, 7, 3));

    // With 0 or 1 symbols in the set nothing is inserted.
    for (std::int16_t count : std::initializer_list<std::int16_t>{0, 1, -5}) {
        // The position is still 2 from above. With a count of 0, 1 or -5 it is not held against
        // the count, so no error is raised and the text starts at place 1 again.
        h.control.setNumberOfCodes(count);
        EXPECT_EQ(slice(h.control.symbolCodewords(), 1, 9), encoded(text, 0, 9)) << count;
    }
}

// Tests each capacity at its exact edge: a message that just fits must pass, and one character
// more must raise an error instead of being cut off.
TEST(Pipeline, CapacityPerModeWithoutSilentTruncation) {
    struct Case {
        std::int16_t mode;
        int codes;
        int holds;
    };
    // Modes 4 and 6 hold 9 codewords in the primary and 84 after it, 93 in all. Mode 5 spends more
    // on error correction and holds 9 + 68 = 77. In modes 2 and 3 the primary is taken by the
    // carrier fields, which leaves 84. A set of symbols costs two more, so mode 4 drops to 91.
    const Case cases[] = {{2, 0, 84}, {3, 0, 84}, {4, 0, 93}, {5, 0, 77},
                          {6, 0, 93}, {4, 2, 91}, {5, 8, 75}, {3, 3, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " codes " + std::to_string(c.codes));
        Host h;
        h.standAloneIn(c.mode);
        // Modes 2 and 3 need a postal code, or they would look for the carrier fields in the
        // message. Six digits suit both: mode 2 takes up to nine digits and mode 3 six characters.
        h.control.setZipCode("123456");
        h.control.setNumberOfCodes(static_cast<std::int16_t>(c.codes));
        // Each A takes one codeword, so the length of the string is the number of codewords.
        h.control.setData(std::string(static_cast<std::size_t>(c.holds), 'A'));
        EXPECT_NO_THROW(h.control.symbolCodewords());
        h.control.setData(std::string(static_cast<std::size_t>(c.holds + 1), 'A'));
        // The error text counts the two set codewords on both sides. Mode 4 with 2 codes and 92
        // letters needs 91 + 1 + 2 = 94 and holds 91 + 2 = 93.
        const int needed = c.holds + 1 + (c.codes >= 2 ? 2 : 0);
        const int modeHolds = c.holds + (c.codes >= 2 ? 2 : 0);
        EXPECT_TRUE(raises([&] { h.control.symbolCodewords(); }, 9,
                           "Subscript out of range: message needs " + std::to_string(needed) + " codewords; mode " +
                               std::to_string(c.mode) + " holds " + std::to_string(modeHolds)));
    }
}

// The setters are called outside raises, so they must accept these values without an error; the
// refusal has to come from painting.
TEST(Pipeline, RefusesSymbolsNoReaderAccepts) {
    struct Case {
        const char* note;
        std::int16_t mode, codes, position;
        int number; // 0: drawn
        const char* description;
    };
    // Out-of-range modes are reported with the full value that was set. The position is checked
    // against the count only when there is a set, but the subtraction of 1 is checked even with a
    // count of 0, which is why -32768 ends in an overflow. Eight of eight is the largest set that
    // is drawn, and a negative count means no set.
    const Case cases[] = {
        {"obsolete mode 0", 0, 0, 1, 5, "Invalid procedure call or argument: Mode 0; Mode must be 2 to 6"},
        {"obsolete mode 1", 1, 0, 1, 5, "Invalid procedure call or argument: Mode 1; Mode must be 2 to 6"},
        {"reserved mode 7", 7, 0, 1, 5, "Invalid procedure call or argument: Mode 7; Mode must be 2 to 6"},
        {"mode 64", 64, 0, 1, 5, "Invalid procedure call or argument: Mode 64; Mode must be 2 to 6"},
        {"mode 300", 300, 0, 1, 5, "Invalid procedure call or argument: Mode 300; Mode must be 2 to 6"},
        {"negative mode", -1, 0, 1, 5, "Invalid procedure call or argument: Mode -1; Mode must be 2 to 6"},
        {"nine symbols", 4, 9, 1, 5,
         "Invalid procedure call or argument: NumberOfCodes 9; a set holds at most 8 symbols"},
        {"position 0", 4, 3, 0, 5, "Invalid procedure call or argument: PositionOfCode 0; it must be 1 to 3"},
        {"position past the count", 4, 3, 4, 5,
         "Invalid procedure call or argument: PositionOfCode 4; it must be 1 to 3"},
        {"negative position", 4, 2, -1, 5, "Invalid procedure call or argument: PositionOfCode -1; it must be 1 to 2"},
        {"position - 1 leaves 16 bits", 4, 0, -32768, 6, "Overflow: -32769 does not fit 16 bits"},
        {"eight symbols, last", 4, 8, 8, 0, ""},
        {"negative count is no set", 4, -2, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        h.standAloneIn(c.mode);
        h.control.setNumberOfCodes(c.codes);
        h.control.setPositionOfCode(c.position);
        if (c.number == 0) {
            EXPECT_NO_THROW(h.paintSized());
            continue;
        }
        EXPECT_TRUE(raises([&] { h.paintSized(); }, c.number, c.description));
        // The finder is painted before the bad setting is found, so a failed paint leaves a partly
        // drawn surface. Moving the checks ahead of the drawing would change this count.
        EXPECT_EQ(h.surface.circles.size(), 6u) << "the finder stays drawn";
    }
}

// The finder is made of filled circles, painted from the largest to the smallest in alternating
// colours. Each one covers the middle of the one before, and what stays visible is a ring. In
// another order the large circles would hide the small ones.
TEST(Pipeline, FinderCirclesInOrderAndColour) {
    Host h;
    h.control.setStandAlone(true);
    h.control.setBcBarColor(0x0000FF);
    h.control.setBcBackColor(0x00FF00); // also the surface background
    h.paintSized();
    const auto& c = h.surface.circles;
    ASSERT_EQ(c.size(), 6u);
    const std::int16_t radii[] = {31, 26, 20, 15, 9, 4};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(c[k].x, 102);
        EXPECT_EQ(c[k].y, 100);
        EXPECT_EQ(c[k].radius, radii[k]);
        EXPECT_EQ(c[k].outline, k % 2 == 0 ? 0x0000FFu : 0x00FF00u);
        EXPECT_EQ(c[k].fill, k % 2 == 0 ? 0x0000FFu : 0x00FF00u);
    }
    EXPECT_EQ(h.surface.pixel(102, 100), 0x00FF00u) << "light centre";
    // Seven pixels from the centre lies outside the light circle of radius 4 and inside the dark
    // one of radius 9.
    EXPECT_EQ(h.surface.pixel(102 + 7, 100), 0x0000FFu) << "inner dark ring";

    // bcBackColor restored without its setter: the light rings are filled and outlined in the
    // surface colour, so that they keep their width.
    Host r;
    // The value 255 is 0x0000FF, which differs from the white surface. If the light rings used the
    // restored property instead of the surface colour, the checks on circle 1 would show it.
    host::MemoryPropertyBag bag;
    bag.WriteProperty("bcBackColor", std::int32_t{255});
    r.control.ReadProperties(bag);
    r.paintSized();
    EXPECT_EQ(r.surface.circles[1].outline, 0xFFFFFFu);
    EXPECT_EQ(r.surface.circles[1].fill, 0xFFFFFFu);
    EXPECT_EQ(r.surface.pixel(0, 0), 0xFFFFFFu);
}

// Compares the painted pixels with the module matrix at several module sizes. The matrix is built
// from the control's own codewords, so this test covers the placing of modules and not the content
// of the symbol.
TEST(Pipeline, EveryDarkModuleAtItsPosition) {
    for (std::int16_t dpi : std::initializer_list<std::int16_t>{200, 250, 300}) {
        SCOPED_TRACE(dpi);
        Host h;
        h.standAloneIn(4);
        h.control.setData("POSITIONS 0123456789 abc");
        h.control.setResolution(dpi);
        h.control.setHexagonPattern({{1}}); // one pixel at each module's top-left corner
        h.control.setUserProvidedPattern(true);
        h.control.setBcBarColor(0x0000FF);
        h.paintSized();
        const ModuleMatrix modules(h.control.symbolCodewords(), h.control.moduleGrid());
        const auto& g = h.control.geometry();
        // Odd rows are shifted by half a module, rounded down: 10 / 2 = 5 at 300 dpi and 9 / 2 = 4
        // at 250 dpi. The numbers are written out so that a wrong shift in the drawing code cannot
        // also slip into the expected value.
        const int offset = dpi == 300 ? 5 : 4;
        int dark = 0;
        for (std::int16_t r = 0; r < 33; ++r) {
            for (std::int16_t c = 0; c < 30; ++c) {
                const bool isDark = modules.dark(r, c);
                const int x = c * g.moduleWidth + (r % 2 ? offset : 0);
                const int y = r * g.rowPitch;
                // Inside the finder the rings are red too; only the module positions outside it are compared.
                const int dx = x - g.centreX, dy = y - g.centreY;
                // Works on squared distances, which needs no root. Positions exactly on the radius
                // are skipped as well.
                if (dx * dx + dy * dy <= g.ringRadius[5] * g.ringRadius[5]) continue;
                EXPECT_EQ(h.surface.pixel(x, y) == 0x0000FF, isDark) << "row " << r << " column " << c;
                dark += isDark;
            }
        }
        // Guards against an empty pass: if matrix and surface were both blank, every comparison
        // above would still succeed.
        EXPECT_GT(dark, 200);
    }
}

// One control goes through several settings, which shows that the pattern is chosen anew at each
// paint. activePattern is therefore read only after paintSized.
TEST(Pipeline, PatternChoice) {
    Host h;
    h.control.setStandAlone(true);
    h.paintSized();
    EXPECT_EQ(h.control.activePattern(), drawing::builtinPatterns()[3]);
    h.control.setResolution(250); // 9 x 10: computed
    h.paintSized();
    EXPECT_EQ(h.control.activePattern(), drawing::createPattern(9, 10, 1));
    h.control.setResolution(300); // 10 x 12: the built-in one, not the computed one
    h.paintSized();
    EXPECT_EQ(h.control.activePattern(), drawing::builtinPatterns()[0]);
    // The resolution is still 300, where a built-in pattern exists, so this shows that the
    // caller's pattern takes precedence over it.
    h.control.setHexagonPattern({{1, 1}, {1, 1}});
    h.control.setUserProvidedPattern(true);
    h.paintSized();
    EXPECT_EQ(h.control.activePattern(), (drawing::HexagonPattern{{1, 1}, {1, 1}}));

    // Needs a fresh control, because the first one already has a pattern. The error comes after
    // the finder is drawn, hence the six circles below.
    Host none;
    none.control.setStandAlone(true);
    none.control.setUserProvidedPattern(true);
    EXPECT_TRUE(
        raises([&] { none.paintSized(); }, 13,
               "Type mismatch: no hexagon pattern: userProvidedPattern is on but setHexagonPattern was never called"));
    EXPECT_EQ(none.surface.circles.size(), 6u);
}

// Painting may write to the control, as it does when it pads a mode 3 postal code. This test makes
// sure that such writes never change what the next paint draws.
TEST(Pipeline, RepaintsOfTheSameSettingsAreIdentical) {
    // The literals are split after a hex escape because the escape takes in every hex digit that
    // follows: \x1d840 would be read as one oversized character code. \x1dUPSN needs no split,
    // since U is not a hex digit.
    const std::string carrier = "[)>\x1e"
                                "01\x1d"
                                "96"
                                "152382802\x1d"
                                "840\x1d"
                                "001\x1d"
                                "1Z00004951\x1dUPSN";
    struct Case {
        std::int16_t mode;
        std::string zip, data;
    };
    // An empty postal code in modes 2 and 3 makes the control take the carrier fields from the
    // message. The cases with a code set use the stored country and class of service instead.
    const Case cases[] = {{2, "", carrier},
                          {3, "",
                           "B1050A\x1d"
                           "056\x1d"
                           "999\x1dREST"},
                          {2, "12345", "X"},
                          {3, "B1050", "AAA"},
                          {4, "", "mode four"},
                          {5, "", "mode five"},
                          {6, "", "mode six"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Host h;
        h.standAloneIn(c.mode);
        h.control.setZipCode(c.zip);
        h.control.setData(c.data);
        h.paintSized();
        // Read after the first paint and not before it, since that paint turns B1050 into "B1050 "
        // with a trailing blank. Only later changes count as a failure.
        const std::string zip = h.control.ZipCode(), country = h.control.Country(), service = h.control.ServiceClass();
        const auto first = pixelsOf(h.surface.Image());
        for (int again = 0; again < 3; ++again) {
            // Paints onto the surface that already holds the symbol, so the result must also be
            // the same over an earlier drawing.
            h.control.Paint();
            EXPECT_EQ(pixelsOf(h.surface.Image()), first);
        }
        EXPECT_EQ(h.control.ZipCode(), zip);
        EXPECT_EQ(h.control.Country(), country);
        EXPECT_EQ(h.control.ServiceClass(), service);
        // createPrimary can answer a mode 2 request with mode 3 when the postal code has letters.
        // None of these cases calls for that, so the mode must stay as set.
        EXPECT_EQ(h.control.Mode(), c.mode);
        if (c.zip.empty()) {
            EXPECT_EQ(h.control.ZipCode(), "") << "carrier fields taken from the message are not stored";
            // The carrier message names country 840, so reading 056 here proves that the extracted
            // value was used for the symbol but not stored.
            EXPECT_EQ(h.control.Country(), "056");
        }
    }
}

// Errors raised while the tilde escapes, the carrier fields or the message are processed must
// reach the caller of the paint with their number and full text. The setters themselves must take
// every value here.
TEST(Pipeline, PaintErrorsGoToTheCaller) {
    // Expected when the message holds no carrier field at all. A message that starts with some of
    // the fields gets a different text, which names the last field found and what follows it.
    const char* const kNoFields2 =
        "Invalid procedure call or argument: mode 2 needs a postal code, a country and a class of service: give them, "
        "or start the message with the three fields, each ended by GS (character 29)";
    const char* const kNoFields3 =
        "Invalid procedure call or argument: mode 3 needs a postal code, a country and a class of service: give them, "
        "or start the message with the three fields, each ended by GS (character 29)";
    struct Case {
        const char* note;
        std::int16_t mode;
        std::string zip, country, data;
        bool tilde;
        int number; // 0: drawn
        const char* description;
    };
    // With all three fields empty, the class of service is the one reported. A header with nothing
    // behind it counts as having no fields. In the length cases, 200 letters need 200 codewords,
    // while digits are packed nine to six codewords, so 270 of them need 270 / 9 * 6 = 180. The
    // encoder must count to the end of the text for these totals to be right.
    const Case cases[] = {
        {"negative tilde code", 4, "", "056", "~d-01", true, 5,
         "Invalid procedure call or argument: tilde escape ~d-01 gives a negative character code"},
        {"tilde off keeps it literal", 4, "", "056", "~d-01", false, 0, ""},
        {"postal code outside set A", 3, "B{050", "056", "X", true, 5,
         "Invalid procedure call or argument: postal code \"B{050\": character 2 (code 123) has no value in code set "
         "A"},
        {"a lower-case postal code", 3, "b1050", "056", "X", true, 5,
         "Invalid procedure call or argument: mode 3 postal codes are upper case: B1050"},
        {"country too large", 3, "B1050", "2000", "X", true, 5,
         "Invalid procedure call or argument: country \"2000\" is outside the 10-bit field (0 to 1023)"},
        {"extracted postal code too long", 2, "", "056",
         "1234567890\x1d"
         "840\x1d"
         "001\x1d",
         true, 5, "Invalid procedure call or argument: mode 2 postal code \"1234567890\" has 10 digits; at most 9"},
        {"mode 3 without carrier fields", 3, "", "056", "HELLO WORLD", true, 5, kNoFields3},
        {"mode 2 with two fields only", 2, "", "056",
         "12345\x1d"
         "840\x1d"
         "REST",
         true, 5,
         "Invalid procedure call or argument: mode 2 needs a postal code, a country and a class of service at the "
         "front of the message, each ended by GS (character 29): after the country \"840\" it ends with \"REST\", not "
         "ended by GS"},
        {"a bare header", 2, "", "056",
         "[)>\x1e"
         "01\x1d"
         "96",
         true, 5, kNoFields2},
        {"three empty fields", 2, "", "056",
         "\x1d\x1d\x1d"
         "REST",
         true, 5, "Invalid procedure call or argument: class of service \"\" is not a whole number in decimal digits"},
        {"message too long for the encoder", 4, "", "056", std::string(200, 'A'), true, 9,
         "Subscript out of range: message needs 200 codewords; mode 4 holds 93"},
        {"nine digits a group, counted past the symbol's end", 5, "", "056", std::string(270, '7'), true, 9,
         "Subscript out of range: message needs 180 codewords; mode 5 holds 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        h.standAloneIn(c.mode);
        h.control.setZipCode(c.zip);
        h.control.setCountry(c.country);
        h.control.setData(c.data);
        h.control.setProcessTilde(c.tilde);
        if (c.number == 0) {
            EXPECT_NO_THROW(h.paintSized());
        } else {
            EXPECT_TRUE(raises([&] { h.paintSized(); }, c.number, c.description));
        }
    }
}

TEST(Pipeline, StampingDrawsWhatLineByLineDraws) {
    // A host that draws only through Line gets the same pixels as the raster's fast path.
    struct LineOnly : testkit::RecordingSurface {
        // The qualified call skips virtual dispatch and runs the base class version, so the
        // recording surface's own way of filling runs is bypassed. The two overrides below do the
        // same; leaving one out would let the fast path back in and weaken the comparison.
        void fillRun(std::int16_t y, std::int16_t x0, std::int16_t x1, Colour c) override {
            Surface::fillRun(y, x0, x1, c);
        }
        void fillRuns(const host::RunSet& set, std::int16_t x, std::int16_t y, Colour c) override {
            Surface::fillRuns(set, x, y, c);
        }
        void fillRunsAt(const host::RunSet& set, const Origin* o, std::size_t n, Colour c) override {
            Surface::fillRunsAt(set, o, n, c);
        }
    };
    for (std::int16_t dpi : std::initializer_list<std::int16_t>{200, 250, 600}) {
        SCOPED_TRACE(dpi);
        Host fast;
        // The second control is put together by hand because Host brings its own surface. The
        // surface, ambient and runtime are declared before the control, so they are destroyed
        // after it.
        LineOnly slowSurface;
        testkit::FixedAmbient app;
        testkit::RecordingRuntime runtime;
        Hexolan slow({slowSurface, app, runtime});
        for (Hexolan* c : {&fast.control, &slow}) {
            c->setStandAlone(true);
            c->setMode(4);
            c->setResolution(dpi);
            c->setData("SAME PIXELS 1234567890");
            c->setBcBarColor(0x123456);
            // The control is 40 pixels narrower than it asks to be, so both ways of drawing must
            // cut off runs at the same column. The width is read after the resolution and the data
            // are set.
            c->setSize(static_cast<std::int16_t>(c->PreferredWidth() - 40),
                       c->PreferredHeight()); // clipped on the right
            c->paintBarcode();
        }
        EXPECT_EQ(pixelsOf(fast.surface.Image()), pixelsOf(slowSurface.Image()));
    }
}

// Six circles give a light centre and five rings. The five runs measured here are the centre and
// the four rings around it; the outermost dark ring is not measured.
TEST(Pipeline, FinderRingsHaveTheirWidthAlongTheCentreRow) {
    // The nominal finder for a 0.88 mm module: radii 0.508, 1.176, 1.853, 2.521 and 3.188 mm.
    // Along the centre row, the light centre and the next four rings must each be within one
    // pixel of their width at the module size drawn (a light ring outlined in black is two
    // pixels too thin).
    const double radiiMm[] = {0.508, 1.176, 1.853, 2.521, 3.188};
    for (const std::int16_t dpi : std::initializer_list<std::int16_t>{200, 203, 300, 400, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        Host h;
        h.standAloneIn(4);
        h.control.setResolution(dpi);
        h.paintSized();
        const auto& g = h.control.geometry();
        // The scale comes from the module width actually drawn, which is a whole number of pixels,
        // and not from the resolution. At 300 dpi a module is 10 pixels wide, giving 10 / 0.88 =
        // 11.36 pixels per mm, where the resolution alone would give 11.81.
        const double pixelsPerMm = g.moduleWidth / 0.88;
        // Runs of one colour from the centre to the right, the centre's counted from its left edge.
        std::vector<int> runs;
        int x = g.centreX;
        while (h.surface.pixel(x - 1, g.centreY) == h.surface.pixel(g.centreX, g.centreY)) --x;
        // Each pass counts the pixels of one colour and then moves x to the first pixel of the
        // next ring. This relies on x standing at the left edge of the centre at the start, or the
        // first run would be too short.
        for (int k = 0; k < 5; ++k) {
            const Colour colour = h.surface.pixel(x, g.centreY);
            int n = 0;
            while (h.surface.pixel(x + n, g.centreY) == colour) ++n;
            runs.push_back(n);
            x += n;
        }
        const double nominal[] = {2 * radiiMm[0], radiiMm[1] - radiiMm[0], radiiMm[2] - radiiMm[1],
                                  radiiMm[3] - radiiMm[2], radiiMm[4] - radiiMm[3]};
        // Widths between pixel centres: a ring of n pixels is n wide, the centre of 2r + 1
        // pixels is 2r across.
        runs[0] -= 1;
        // A centre of radius 4 is a run of 9 pixels and counts as 8 after the correction above.
        // The tolerance of one pixel leaves room for radii rounded to whole pixels.
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(runs[k], nominal[k] * pixelsPerMm, 1.0) << (k == 0 ? "the light centre" : "ring ") << k;
        }
    }
}

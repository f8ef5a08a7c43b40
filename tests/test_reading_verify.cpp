// SPDX-License-Identifier: MIT
// Checking a drawn symbol by reading it back: what the encoder put in is what the picture
// reads as, and a picture that shows anything else is refused saying what differs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "degrade.hpp"
#include "expect_error.hpp"
#include "hexolan/model/grid.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/reading/verify.hpp"
#include "reader.hpp"

using namespace hexolan;

namespace {

// Each test makes a symbol from settings, has a picture of it drawn or alters one itself, and
// compares what the check returns: empty when the picture agrees, otherwise a sentence naming the
// difference. verifySymbol is given the picture, so a test can hand it another symbol's or a
// damaged one. verifyDrawn is given a layout and a format instead, and checkDrawn turns the same
// finding into a raised error. Where a picture should pass, some tests also decode the symbol with
// the test kit's reader, so that the check is not measured by itself alone.
const std::string GS = "\x1d";

// One symbol and what must be read from it. The settings go through makeSymbol and
// expectedMessage; format and rotation only affect how verifyDrawn draws it. An empty bytes field
// is itself an expectation: in the last case the character set is left to the encoder, so only the
// text is known beforehand.
struct Case {
    const char* note;
    SymbolSettings settings;
    output::Format format = output::Format::Png;
    int rotation = 0;
    // What a reader reports, as bytes (one a character, the carrier fields in front).
    std::string bytes;
    std::string text; // UTF-8
    // Each pair is an offset into bytes and the ECI number that takes effect there. Fields in
    // front shift the offset: 12345, GS, 276, GS, 010, GS are 5+1+3+1+3+1 = 14 bytes, hence {14,
    // 7}. The carrier header adds [)>, \x1e, 01, GS and 96, which is 9 more, hence {23, 7}.
    std::vector<std::pair<std::size_t, std::int32_t>> ecis{};
};

} // namespace

TEST(Verify, WhatWentInIsWhatThePictureReadsAs) {
    // In the settings, ~d takes exactly three decimal digits as a character code: ~d065 is A, and
    // ~d02996 is GS followed by 96. The literals are split after \x1e because a hex escape would
    // swallow the digits 01 behind it. The UTF-16BE bytes are given with their length of 4, since
    // a string built from the bare literal would end at its leading zero byte.
    const std::vector<Case> cases = {
        {.note = "mode 4, ISO-8859-1 text",
         .settings = {.message = "Caf\xe9 ~d065 OK"},
         .bytes = "Caf\xe9 A OK",
         .text = "Caf\xc3\xa9 A OK"},
        {.note = "mode 2: the fields in front, country and class in three digits",
         .settings = {.message = "PARCEL", .mode = 2, .postalCode = "152382802", .country = "840", .serviceClass = "1"},
         .bytes = "152382802" + GS + "840" + GS + "001" + GS + "PARCEL",
         .text = "152382802" + GS + "840" + GS + "001" + GS + "PARCEL"},
        {.note = "mode 3 from the message after the header: the fields go back after its year, the postal code "
                 "padded to six",
         .settings = {.message = "[)>~d03001~d02996B1050~d029056~d029999~d029REST", .mode = 3},
         .bytes = "[)>\x1e"
                  "01" +
                  GS + "96" + "B1050 " + GS + "056" + GS + "999" + GS + "REST",
         .text = "[)>\x1e"
                 "01" +
                 GS + "96" + "B1050 " + GS + "056" + GS + "999" + GS + "REST"},
        {.note = "the carrier header of the settings, a five-digit ZIP filled",
         .settings = {.message = "X",
                      .mode = 2,
                      .postalCode = "15238",
                      .country = "840",
                      .serviceClass = "3",
                      .zipFill = true,
                      .carrierHeader = 7},
         .bytes = "[)>\x1e"
                  "01" +
                  GS + "07" + "152380000" + GS + "840" + GS + "003" + GS + "X",
         .text = "[)>\x1e"
                 "01" +
                 GS + "07" + "152380000" + GS + "840" + GS + "003" + GS + "X"},
        {.note = "structured append, drawn turned and as SVG",
         .settings = {.message = "PART TWO", .numberOfCodes = 3, .positionOfCode = 2},
         .format = output::Format::Svg,
         .rotation = 90,
         .bytes = "PART TWO",
         .text = "PART TWO"},
        {.note = "an ECI for the whole message: its designator and its set's bytes",
         .settings = {.message = "\xd0\x9f\xd1\x80\xd0\xb8", .unicode = true, .eci = 7},
         .format = output::Format::Pdf,
         .bytes = "\xbf\xe0\xd8",
         .text = "\xd0\x9f\xd1\x80\xd0\xb8",
         .ecis = {{0, 7}}},
        {.note = "an ECI in mode 2: the fields in front of the designator, which readers count after them",
         .settings = {.message = "\xd0\x9f",
                      .mode = 2,
                      .postalCode = "12345",
                      .country = "276",
                      .serviceClass = "10",
                      .unicode = true,
                      .eci = 7},
         .bytes = "12345" + GS + "276" + GS + "010" + GS + "\xbf",
         .text = "12345" + GS + "276" + GS + "010" + GS + "\xd0\x9f",
         .ecis = {{14, 7}}},
        {.note = "UTF-16BE: the text converted, two bytes a letter",
         .settings = {.message = "AB", .unicode = true, .eci = 25},
         .bytes = std::string("\0A\0B", 4),
         .text = "AB",
         .ecis = {{0, 25}}},
        {.note = "an ECI after the carrier header: the header in front, the fields and the designator after its year",
         .settings = {.message = "\xd0\x9f",
                      .mode = 2,
                      .postalCode = "12345",
                      .country = "276",
                      .serviceClass = "10",
                      .unicode = true,
                      .eci = 7,
                      .carrierHeader = 96},
         .bytes = "[)>\x1e"
                  "01" +
                  GS + "96" + "12345" + GS + "276" + GS + "010" + GS + "\xbf",
         .text = "[)>\x1e"
                 "01" +
                 GS + "96" + "12345" + GS + "276" + GS + "010" + GS + "\xd0\x9f",
         .ecis = {{23, 7}}},
        {.note = "Unicode text after fields taken from the message: the set is the encoder's, the text alone known",
         .settings = {.message = "12345~d029276~d02910~d029\xd0\x9f\xd1\x80\xd0\xb8", .mode = 2, .unicode = true},
         .bytes = "",
         .text = "12345" + GS + "276" + GS + "010" + GS + "\xd0\x9f\xd1\x80\xd0\xb8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(c.settings);
        // The expectation is worked out from the settings and the symbol, without a picture.
        // Testing its three parts against the table first shows whether a later failure lies in
        // the expectation or in the reading.
        const reading::Message want = reading::expectedMessage(c.settings, symbol);
        EXPECT_EQ(want.bytes, c.bytes);
        EXPECT_EQ(want.text, c.text);
        EXPECT_EQ(want.ecis, c.ecis);
        // Only the rotation is set, so the module width and the colours stay at the layout's
        // defaults.
        output::Layout layout;
        layout.rotation = c.rotation;
        EXPECT_EQ(reading::verifyDrawn(c.settings, symbol, layout, c.format), std::nullopt);
        // The reader of record agrees with what the check expects.
        const testkit::Decoded zx = testkit::decode(symbol, 300);
        // A failed ASSERT leaves the whole test, so the cases after it do not run. The text of an
        // invalid decoding would tell nothing.
        ASSERT_TRUE(zx.valid) << zx.error;
        EXPECT_EQ(zx.text, c.text);
    }
}

TEST(Verify, UnicodeTextInSetsTheEncoderChoseIsComparedAsText) {
    // Cyrillic and Greek: the shortest path takes a set for each.
    const SymbolSettings settings{.message = "\xd0\x9f\xd1\x80\xd0\xb8 \xce\xb1\xce\xb2", .unicode = true};
    const Symbol symbol = makeSymbol(settings);
    const reading::Message want = reading::expectedMessage(settings, symbol);
    // Only the text is asserted, because the bytes depend on which sets the encoder picked for the
    // Cyrillic and the Greek part.
    EXPECT_EQ(want.text, settings.message);
    EXPECT_EQ(reading::verifyDrawn(settings, symbol, {}, output::Format::Bmp), std::nullopt);
}

TEST(Verify, APictureOfAnythingElseIsRefusedSayingWhatDiffers) {
    const SymbolSettings made{.message = "HELLO WORLD"};
    const Symbol symbol = makeSymbol(made);
    // Draws at 300 dpi whatever symbol the settings make, so a case can show the check a picture
    // that does not belong to the symbol under test.
    const auto pictureOf = [](const SymbolSettings& s) { return testkit::render(makeSymbol(s), 300); };

    // The same correct symbol twice, side by side. Either one alone would pass, so it is the count
    // that is refused.
    reading::GreyImage two = testkit::canvas(1400, 700);
    testkit::place(two, testkit::render(symbol, 300), 50, 100);
    testkit::place(two, testkit::render(symbol, 300), 750, 100);

    reading::GreyImage worn = testkit::render(symbol, 300);
    // The top rows painted over, far beyond what correction repairs; the finder left.
    for (std::int32_t y = 0; y < worn.height / 4; ++y)
        for (std::int32_t x = 0; x < worn.width; ++x) worn.at(x, y) = 255;

    // The difference is a plain string, not an optional, as each case here must be refused. It is
    // compared whole, so a change in the wording of a message has to be made here too.
    struct Refusal {
        const char* note;
        reading::GreyImage picture;
        std::string difference;
    };
    // The first three pictures also differ from the symbol in their codewords, yet the sentence
    // expected names the message, the mode or the position. A bare codeword difference must
    // therefore not be reported ahead of these.
    const std::vector<Refusal> cases = {
        {"another symbol's picture", pictureOf({.message = "HELLO"}),
         "the message reads as \"HELLO\"; the symbol carries \"HELLO WORLD\""},
        {"the same message in another mode", pictureOf({.message = "HELLO WORLD", .mode = 5}),
         "the symbol reads as mode 5; it was made in mode 4"},
        {"another place in a set", pictureOf({.message = "HELLO WORLD", .numberOfCodes = 2, .positionOfCode = 2}),
         "the symbol reads as position 2 of 2; it was made as no structured append"},
        {"two symbols", two, "the picture holds 2 symbols; one was expected"},
        {"nothing", testkit::canvas(600, 600), "no symbol was found in the picture"},
        {"damage beyond correction", worn,
         "the symbol found could not be decoded: secondary block (even): the errata locator has 0 roots in the "
         "block, not 10"},
    };
    for (const Refusal& c : cases) {
        // The settings and the symbol stay the same through the loop; only the picture changes.
        SCOPED_TRACE(c.note);
        EXPECT_EQ(reading::verifySymbol(made, symbol, c.picture.view()), c.difference);
    }
}

TEST(Verify, TheSameTextInOtherCodewordsIsADifference) {
    // The rule order and the shortest path carry these digits in different codewords.
    const SymbolSettings rules{.message = "A1234567890123456789B", .encoder = Encoder::Rules};
    SymbolSettings shortest = rules;
    shortest.encoder = Encoder::Shortest;
    const Symbol made = makeSymbol(rules), other = makeSymbol(shortest);
    // The premise of the test: if both encoders came to give the same codewords for this message,
    // the comparison below would prove nothing. In that case choose another message.
    ASSERT_NE(made.codewords, other.codewords);
    const std::optional<std::string> difference =
        reading::verifySymbol(rules, made, testkit::render(other, 300).view());
    // Stops here when no difference is reported, since the next line dereferences the optional.
    ASSERT_TRUE(difference);
    // Only the start of the sentence is fixed, so the test does not depend on which codeword is
    // named or on its values.
    EXPECT_TRUE(difference->starts_with("codeword ")) << *difference;
}

TEST(Verify, CheckDrawnRaisesError51WithTheDifference) {
    const SymbolSettings settings{.message = "ON THE LABEL"};
    const Symbol symbol = makeSymbol(settings);
    EXPECT_NO_THROW(reading::checkDrawn(settings, symbol, {}, output::Format::Eps));
    // The settings of one symbol against the drawing of another.
    const SymbolSettings claimed{.message = "NOT ON THE LABEL"};
    // The text after "carries" comes from the claimed settings and the text after "reads as" from
    // the drawing, although the symbol passed in is the one that was drawn. Settings and symbol
    // are thus not taken to agree.
    EXPECT_TRUE(testkit::raises([&] { reading::checkDrawn(claimed, symbol, {}, output::Format::Png); }, 51,
                                "Internal error: the symbol drawn does not read back as made: the message reads "
                                "as \"ON THE "
                                "LABEL\"; the symbol carries \"NOT ON THE LABEL\""));
}

TEST(Verify, VectorsAreCheckedAtSixPixelsAModule) {
    // Six pixels a module is 6 * 25.4 / 0.88 = 173.2 dpi, taken up to 174 so that a module does
    // not fall below six pixels. At 0.1 mm the quotient is 1524 with nothing to round.
    EXPECT_EQ(reading::verificationDpi(0.88), 174);
    EXPECT_EQ(reading::verificationDpi(0.1), 1524);
    // A module width at which a 200 dpi raster would be under 3 pixels still checks as a vector.
    SymbolSettings settings{.message = "SMALL"};
    output::Layout layout;
    // At 200 dpi this width gives 0.3 / 25.4 * 200 = 2.4 pixels a module; at six pixels a module
    // it takes 508 dpi.
    layout.moduleMm = 0.3;
    EXPECT_EQ(reading::verifyDrawn(settings, makeSymbol(settings), layout, output::Format::Svg), std::nullopt);
}

// The check reads the picture the file shows, in its colours: a transparent background is the
// white of the label it is laid on (BMP paints it), and colours a scanner cannot tell apart are
// refused even where the reader itself would still separate them.
TEST(Verify, ThePictureIsCheckedInTheColoursTheFileShows) {
    const SymbolSettings settings{.message = "AS IT SHOWS"};
    const Symbol symbol = makeSymbol(settings);
    // Builds the refusal expected for a transparent background. It names white and not the
    // layout's background colour, which these formats do not show. The contrast is passed as text
    // because the sentence is compared character by character.
    const auto overWhite = [](const char* bar, const char* contrast) {
        return std::string("the bars (") + bar + ") and the white a transparent background shows differ in " +
               "luminance by " + contrast + " %; a scanner needs 40 % or more between them";
    };
    // Colour values hold blue in the high byte and red in the low one: 0x800000 is the dark blue,
    // and 0x99FFFF is written #FFFF99 in the messages. Each case runs once for each of its formats
    // and expects the same result from all of them; nullopt means the picture passes.
    struct Colours {
        const char* note;
        Colour bar, background;
        bool transparent;
        std::vector<output::Format> formats;
        std::optional<std::string> difference;
    };
    const std::vector<output::Format> all = {output::Format::Png, output::Format::Bmp, output::Format::Svg,
                                             output::Format::Eps, output::Format::Pdf};
    // BMP is left out because it paints the background colour even when the layout is transparent,
    // so the same colours can give another result there.
    const std::vector<output::Format> transparentFormats = {output::Format::Png, output::Format::Svg,
                                                            output::Format::Eps, output::Format::Pdf};
    const std::vector<Colours> cases = {
        {"black on white", 0x000000, 0xFFFFFF, false, all, std::nullopt},
        {"dark blue on pale yellow", 0x800000, 0x99FFFF, false, all, std::nullopt},
        {"white on black: light on dark reads", 0xFFFFFF, 0x000000, false, all, std::nullopt},
        {"black on a transparent background", 0x000000, 0xFFFFFF, true, all, std::nullopt},
        {"silver on a transparent background, 47 % from white", 0xC0C0C0, 0x000000, true, transparentFormats,
         std::nullopt},
        {"white on a transparent background: white on white", 0xFFFFFF, 0x000000, true, transparentFormats,
         overWhite("#FFFFFF", "0.0")},
        {"pale yellow on a transparent background", 0x99FFFF, 0x000000, true, transparentFormats,
         overWhite("#FFFF99", "4.9")},
        {"light grey on a transparent background",
         0xE0E0E0,
         0x000000,
         true,
         {output::Format::Png},
         overWhite("#E0E0E0", "25.4")},
        {"BMP paints the background: white on its black",
         0xFFFFFF,
         0x000000,
         true,
         {output::Format::Bmp},
         std::nullopt},
        {"pale yellow on white",
         0x99FFFF,
         0xFFFFFF,
         false,
         {output::Format::Png, output::Format::Svg},
         "the bars (#FFFF99) and the background (#FFFFFF) differ in luminance by 4.9 %; a scanner needs 40 % or "
         "more between them"},
    };
    for (const Colours& c : cases) {
        for (const output::Format format : c.formats) {
            SCOPED_TRACE(std::string(c.note) + ", " + output::extensionOf(format));
            output::Layout layout;
            layout.bar = c.bar;
            layout.background = c.background;
            layout.transparent = c.transparent;
            EXPECT_EQ(reading::verifyDrawn(settings, symbol, layout, format), c.difference);
        }
    }
    // Light grey over white is refused by its contrast, not because the reader misses it.
    output::Layout grey;
    grey.bar = 0xE0E0E0;
    grey.transparent = true;
    // These colours were refused above with 25.4 %. Passing the shown picture straight to
    // verifySymbol leaves out the contrast rule and puts the reader alone to the test.
    const reading::GreyImage faint = reading::shownPicture(output::rasterize(symbol, grey), grey, output::Format::Png);
    EXPECT_EQ(reading::verifySymbol(settings, symbol, faint.view()), std::nullopt);
}

// Each pixel is its colour's reflectance, the transparent background the white under it; the
// pictures that pass the check read with the reader of record too.
TEST(Verify, TheShownPictureIsEachColoursReflectance) {
    const SymbolSettings settings{.message = "REFLECTANCE"};
    const Symbol symbol = makeSymbol(settings);
    // dark and light are the grey values expected for the raster's dark and other pixels, not the
    // darker and the lighter of the two: white on black has dark 255 and light 0.
    struct Shade {
        const char* note;
        Colour bar, background;
        bool transparent;
        output::Format format;
        std::uint8_t dark, light;
        bool reads; // by the reader of record: colours the check passes
    };
    // The greys fit linear sRGB luminance scaled to 255: green weighs 0.7152, giving 182, blue
    // 0.0722, giving 18, and grey 0x80 comes to 55. Against the 40 % rule, 55 on 255 differs by 78
    // % and passes, while 55 on 0 differs by 22 % and 255 on 182 by 29 %, so those two are
    // refused.
    const std::vector<Shade> cases = {
        {"black on white", 0x000000, 0xFFFFFF, false, output::Format::Png, 0, 255, true},
        {"mid grey on a transparent background", 0x808080, 0x000000, true, output::Format::Png, 55, 255, true},
        {"the same as BMP, which paints the black", 0x808080, 0x000000, true, output::Format::Bmp, 55, 0, false},
        {"white on black", 0xFFFFFF, 0x000000, false, output::Format::Eps, 255, 0, true},
        {"white on pure green", 0xFFFFFF, 0x00FF00, false, output::Format::Svg, 255, 182, false},
        {"pure blue on white", 0xFF0000, 0xFFFFFF, false, output::Format::Pdf, 18, 255, true},
    };
    for (const Shade& c : cases) {
        SCOPED_TRACE(c.note);
        output::Layout layout;
        layout.bar = c.bar;
        layout.background = c.background;
        layout.transparent = c.transparent;
        const output::BitRaster raster = output::rasterize(symbol, layout);
        const reading::GreyImage shown = reading::shownPicture(raster, layout, c.format);
        // The sizes must agree before the loop below, which reads both pictures at the same
        // coordinates.
        ASSERT_EQ(shown.width, raster.width);
        ASSERT_EQ(shown.height, raster.height);
        // Wrong pixels are counted and asserted once, so a wrong shade gives one failure and not
        // one for each pixel.
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < raster.height; ++y)
            for (std::int32_t x = 0; x < raster.width; ++x)
                wrong += shown.at(x, y) != (raster.dark(x, y) ? c.dark : c.light);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(reading::verifyDrawn(settings, symbol, layout, c.format) == std::nullopt, c.reads);
        if (c.reads) {
            // The reader of record takes dark on light only: light on dark is read as readers
            // that take it do, reversed.
            reading::GreyImage seen = shown;
            // Reversing is v to 255 - v, so 255 on 0 becomes 0 on 255. It is done on a copy, and
            // only when the bars are the lighter.
            if (c.dark > c.light)
                for (std::uint8_t& v : seen.pixels) v = static_cast<std::uint8_t>(255 - v);
            const testkit::Decoded zx = testkit::decode(seen.view(), testkit::Search::Normal);
            ASSERT_TRUE(zx.valid) << zx.error;
            EXPECT_EQ(zx.text, settings.message);
        }
    }
}

// A picture that reads as made only by spending a block's margin is not verified: another
// reader, or the same one on a slightly worse print, may take it for another symbol.
TEST(Verify, AReadWithoutMarginIsNotVerified) {
    // A wrong codeword at an unknown place uses up two check symbols. In the primary block 3
    // errors leave 10 - 6 = 4 and pass, while 4 leave 2 and are refused. In the even block 8
    // errors leave 20 - 16 = 4 and 9 leave 2. Every case can still be corrected, so a refusal here
    // is for the margin alone.
    struct Case {
        const char* note;
        std::size_t primaryErrors, evenErrors;
        std::optional<std::string> difference;
    };
    const std::string doubtful = "the symbol reads back doubtfully: the ";
    const Case cases[] = {
        {"3 wrong codewords in the primary block", 3, 0, std::nullopt},
        {"4 wrong codewords in the primary block", 4, 0,
         doubtful + "primary block's correction leaves 2 of its 10 check symbols to confirm it"},
        {"8 wrong codewords in the even block", 0, 8, std::nullopt},
        {"9 wrong codewords in the even block", 0, 9,
         doubtful + "even block's correction leaves 2 of its 20 check symbols to confirm it"},
    };
    const SymbolSettings made{.message = "HELLO WORLD"};
    const Symbol symbol = makeSymbol(made);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Symbol worn = symbol;
        // The primary errors fall on codewords 0, 2, 4 and 6. Exclusive or with a value that is
        // not zero is certain to change the codeword, and 9, like 17 below, keeps it within six
        // bits.
        for (std::size_t k = 0; k < c.primaryErrors; ++k) worn.codewords[2 * k] ^= 9;
        // Steps of four from 20 keep every index even, up to 20 + 4 * 8 = 52, so all the errors
        // land in the even block and the odd one stays whole.
        for (std::size_t k = 0; k < c.evenErrors; ++k) worn.codewords[20 + 4 * k] ^= 17;
        // The modules are held beside the codewords and do not follow a change to them. Without
        // this rebuild the picture would still show the undamaged symbol.
        worn.modules = ModuleMatrix(worn.codewords, model::standardGrid());
        // The picture is of the worn symbol, but it is checked against the unchanged one, so only
        // what the correction restores can match.
        EXPECT_EQ(reading::verifySymbol(made, symbol, testkit::render(worn, 300).view()), c.difference);
    }
}

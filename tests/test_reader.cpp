// SPDX-License-Identifier: MIT
// Symbols drawn by the control, read back by a real reader.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "expect_error.hpp"
#include "fakes.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/output/raster.hpp"
#include "reader.hpp"

using namespace hexolan;
using hexolan::testkit::Host;

namespace {

// GS is a std::string and not a plain literal, so the + signs in `kHeader` and in the expected
// values join strings instead of adding pointers.
const std::string GS = "\x1d";
// The literal is cut after \x1e because a hex escape takes every hex digit that follows, so
// "\x1e01" would be one oversized character. GS must be defined above this line: globals of one
// source file are initialized in the order they are written.
const std::string kHeader = "[)>\x1e"
                            "01" +
                            GS + "96";

// One message and what must come back for it. `data` and `expected` differ only where tilde
// escapes are processed; `note` only names the entry in failure traces.
struct Message {
    const char* note;
    std::string data;     // as set on the control
    std::string expected; // what the reader must return (the data after tilde processing)
};

// The list is shared by the tests for modes 4 to 6 and for the carrier modes. It is a
// function-local static, built on the first call, by which time GS and `kHeader` exist.
const std::vector<Message>& messages() {
    // "Stra\xdf" is cut before the "e", a hex digit that would otherwise join the escape. In the
    // tilde entry ~d065 is character 65, "A", ~d029 is GS and ~~ is one tilde, so "A~d065~d029B~~"
    // comes back as "AA", GS, "B~".
    static const std::vector<Message> list = {
        {"plain text", "HELLO WORLD", "HELLO WORLD"},
        {"mixed case and punctuation", "Parcel #42 (fragile): handle with care!",
         "Parcel #42 (fragile): handle with care!"},
        {"digits in numeric compaction", "1234567890123456789", "1234567890123456789"},
        {"ISO-8859-1 letters",
         "M\xfcller Stra\xdf"
         "e 5, K\xf6ln \xc9\xe8\xff",
         "M\xfcller Stra\xdf"
         "e 5, K\xf6ln \xc9\xe8\xff"},
        {"control characters", "A\x01\x02\x03\tB\x7f" + GS, "A\x01\x02\x03\tB\x7f" + GS},
        {"carrier-style text", kHeader + "1Z12345675" + GS + "UPSN" + GS + "12345E",
         kHeader + "1Z12345675" + GS + "UPSN" + GS + "12345E"},
        {"tilde escapes", "A~d065~d029B~~", "AA" + GS + "B~"},
    };
    return list;
}

// Resolutions with built-in patterns (200, 300, 400, 600: 7x8, 10x12, 14x16, 21x24 computed)
// and with computed ones (250: 9x10, 500: 18x21).
const std::int16_t kResolutions[] = {200, 250, 300, 400, 500, 600};

// Paints through the control onto the fake surface and hands that surface's pixels to the reader,
// so the tests cover drawing as well as encoding. The caller sets the control up first.
testkit::Decoded paintAndRead(Host& h) {
    h.paintSized();
    return testkit::decode(h.surface.Image());
}

} // namespace

// Each of 3 modes is crossed with 6 resolutions and 7 messages, 126 symbols in all. Every one must
// read back byte for byte and report the mode asked for.
TEST(Reader, ModesFourToSixEveryResolution) {
    for (std::int16_t mode : std::initializer_list<std::int16_t>{4, 5, 6}) {
        for (std::int16_t dpi : kResolutions) {
            for (const Message& m : messages()) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(dpi) + " dpi, " + m.note);
                // A new host for each symbol, so no property set for one combination reaches the
                // next.
                Host h;
                h.standAloneIn(mode);
                h.control.setResolution(dpi);
                h.control.setData(m.data);
                const auto d = paintAndRead(h);
                // ASSERT and not EXPECT: when nothing was read, the fields compared below have no
                // meaning.
                ASSERT_TRUE(d.valid) << d.error;
                EXPECT_EQ(d.bytes, m.expected);
                EXPECT_EQ(d.mode, std::to_string(mode));
                // -1 is how the reader reports a symbol that belongs to no structured append set.
                EXPECT_EQ(d.sequenceSize, -1);
            }
        }
    }
}

// In modes 2 and 3 the reader puts postal code, country and service, each followed by GS, before
// the message. The test builds that string itself and compares the whole of it, whether the fields
// were set as properties or written at the start of the data.
TEST(Reader, ModesTwoAndThreeCarryTheCarrierFields) {
    struct Carrier {
        std::int16_t mode;
        std::string zip, country, service;
        std::string readZip;      // mode 3 postal codes are six characters, blank-padded
        bool fromMessage = false; // ZipCode empty: the fields lead the message
    };
    // "01234" checks that a leading zero survives, "AB1" that a short mode 3 code is filled to six
    // characters, and "W1T 1J" that a blank inside a code stays where it is. "AB12CD" asks for
    // mode 2 but has letters.
    const Carrier carriers[] = {
        {2, "152382802", "840", "001", "152382802"}, {2, "01234", "276", "999", "01234"},
        {2, "98765", "001", "000", "98765", true},   {3, "AB1", "250", "000", "AB1   ", true},
        {3, "B1050", "056", "999", "B1050 "},        {3, "W1T 1J", "826", "023", "W1T 1J"},
        {2, "AB12CD", "124", "100", "AB12CD"}, // not all digits: drawn as mode 3
    };
    for (const Carrier& c : carriers) {
        for (std::int16_t dpi : kResolutions) {
            for (const Message& m : messages()) {
                SCOPED_TRACE(c.zip + ", " + std::to_string(dpi) + " dpi, " + m.note);
                Host h;
                h.standAloneIn(c.mode);
                // An empty postal code makes the control take the fields from the data. In that
                // case country and service are set here with the same values the data carries.
                h.control.setZipCode(c.fromMessage ? std::string() : c.zip);
                h.control.setCountry(c.country);
                h.control.setServiceClass(c.service);
                h.control.setResolution(dpi);
                h.control.setData(m.data);
                if (c.fromMessage) {
                    // Replaces the data set just above. When `m.data` starts with `kHeader`, the
                    // fields stand before the header here, yet they are expected after it in what
                    // is read.
                    h.control.setData(c.zip + GS + c.country + GS + c.service + GS + m.data);
                }
                const auto d = paintAndRead(h);
                ASSERT_TRUE(d.valid) << d.error;
                const std::string fields = c.readZip + GS + c.country + GS + c.service + GS;
                // rfind with position 0 can match only at the start, so this asks whether the
                // message begins with `kHeader`. If it does, the fields belong between the header
                // and the rest; otherwise they come first.
                const std::string expected = m.expected.rfind(kHeader, 0) == 0
                                                 ? kHeader + fields + m.expected.substr(kHeader.size())
                                                 : fields + m.expected;
                EXPECT_EQ(d.bytes, expected);
                const bool numeric = c.zip.find_first_not_of("0123456789") == std::string::npos;
                // && binds tighter than ?:, so "2" needs both mode 2 and an all-digit code.
                // "AB12CD" fails the digit test and must be reported as "3".
                EXPECT_EQ(d.mode, c.mode == 2 && numeric ? "2" : "3");
            }
        }
    }
}

// Here the carrier fields can come only from the data, with the header, without it, or with header
// and separators written as tilde escapes. The reader must return the same fields in the same
// places.
TEST(Reader, CarrierFieldsTakenFromAStructuredMessage) {
    struct Case {
        std::int16_t mode;
        std::string data, expected;
    };
    const std::string rest = "1Z00004951" + GS + "UPSN" + GS + "06X610" + GS + "159" + GS + "1234567" + GS + "1/1";
    // In the last entry ~d takes exactly three digits: "~d03001" is character 30 followed by "01",
    // and "~d02996" is GS followed by "96". Its separators exist only after the escapes are
    // processed, so the fields have to be looked for after that step.
    const Case cases[] = {
        {2, kHeader + "152382802" + GS + "840" + GS + "001" + GS + rest,
         kHeader + "152382802" + GS + "840" + GS + "001" + GS + rest},
        {3, kHeader + "B1050A" + GS + "056" + GS + "999" + GS + rest,
         kHeader + "B1050A" + GS + "056" + GS + "999" + GS + rest},
        {2, "12345" + GS + "840" + GS + "001" + GS + "plain rest",
         "12345" + GS + "840" + GS + "001" + GS + "plain rest"},
        {2,
         "[)>~d03001~d02996"
         "152382802~d029840~d029001~d029" +
             rest,
         kHeader + "152382802" + GS + "840" + GS + "001" + GS + rest},
    };
    for (const Case& c : cases) {
        // PrintToString writes control characters as escapes, which keeps the separators visible
        // in a failure trace.
        SCOPED_TRACE(::testing::PrintToString(c.data));
        Host h;
        h.standAloneIn(c.mode);
        // All three properties are emptied so that no value left in them can stand in for one that
        // was not found in the data.
        h.control.setZipCode("");
        h.control.setCountry("");
        h.control.setServiceClass("");
        h.control.setData(c.data);
        const auto d = paintAndRead(h);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, c.expected);
        EXPECT_EQ(d.mode, std::to_string(c.mode));
    }
}

// "Q" takes one codeword, so the letter counts are the codewords left for text. Modes 4 and 6 have
// 10 + 84 data codewords less one for the mode, 93; mode 5 has 10 + 68 less one, 77. In modes 2
// and 3 the carrier fields fill the primary block and leave the 84 of the secondary.
TEST(Reader, FullSymbolsAtTheCapacityBoundary) {
    struct Case {
        std::int16_t mode;
        std::size_t letters;
    };
    // Only the first element names its type; the loop deduces the element type from it and the
    // braced pairs convert to that.
    for (const Case c : {Case{2, 84}, {3, 84}, {4, 93}, {5, 77}, {6, 93}}) {
        SCOPED_TRACE(c.mode);
        Host h;
        h.standAloneIn(c.mode);
        h.control.setZipCode("123456");
        h.control.setData(std::string(c.letters, 'Q'));
        const auto d = paintAndRead(h);
        ASSERT_TRUE(d.valid) << d.error;
        // Country 056 and service 999 are not set in this test; they are the values the host or
        // control starts with. In modes 4 to 6 the postal code set above must not show up in the
        // message.
        const std::string fields = c.mode <= 3 ? "123456" + GS + "056" + GS + "999" + GS : "";
        EXPECT_EQ(d.bytes, fields + std::string(c.letters, 'Q'));
    }
}

// Every position of each set is drawn as a symbol of its own, 24 in all, with a different text. A
// position stored wrongly would therefore show both in the index and against the text.
TEST(Reader, StructuredAppendSets) {
    struct Set {
        std::int16_t mode;
        std::int16_t count;
    };
    for (const Set s : {Set{4, 2}, {4, 3}, {2, 8}, {3, 4}, {5, 5}, {6, 2}}) {
        for (std::int16_t position = 1; position <= s.count; ++position) {
            SCOPED_TRACE("mode " + std::to_string(s.mode) + ", " + std::to_string(position) + " of " +
                         std::to_string(s.count));
            Host h;
            h.standAloneIn(s.mode);
            h.control.setZipCode("123456");
            h.control.setNumberOfCodes(s.count);
            h.control.setPositionOfCode(position);
            const std::string part = "PART " + std::to_string(position) + " of the message";
            h.control.setData(part);
            const auto d = paintAndRead(h);
            ASSERT_TRUE(d.valid) << d.error;
            // The control counts positions from 1 and the reader from 0: position 1 of 4 is index
            // 0.
            EXPECT_EQ(d.sequenceIndex, position - 1);
            EXPECT_EQ(d.sequenceSize, s.count);
            const std::string fields = s.mode <= 3 ? "123456" + GS + "056" + GS + "999" + GS : "";
            EXPECT_EQ(d.bytes, fields + part);
        }
    }
}

// Sweeps 1 to 1200 dpi. Each resolution has two permitted outcomes: a symbol that reads back
// exactly, or error 5 because the modules would be narrower than the minimum. A symbol that is
// drawn but does not read fails the test.
TEST(Reader, EveryResolutionDrawsAReadableSymbolOrIsRefused) {
    const std::string message = "Sweep: mixed Case 0123456789 abc XYZ \xe9\xfc [brackets] {braces} 42";
    int refused = 0;
    for (int dpi = 1; dpi <= 1200; ++dpi) {
        Host h;
        h.standAloneIn(5);
        h.control.setData(message);
        h.control.setResolution(static_cast<std::int16_t>(dpi));
        // The preferred size is asked for after message and resolution are set, so it belongs to
        // the symbol about to be painted.
        h.control.setSize(h.control.PreferredWidth(), h.control.PreferredHeight());
        try {
            h.control.paintBarcode();
        } catch (const Error& e) {
            // ASSERT on the number and on the hexagon width ties the refusal to narrow modules.
            // Any other error ends the sweep instead of being counted as a refusal.
            ASSERT_EQ(e.number(), 5) << dpi << " dpi: " << e.description();
            ASSERT_LT(h.control.WHexagon(), drawing::kMinReadableModule) << dpi << " dpi";
            EXPECT_EQ(h.surface.circles.size(), 0u) << dpi << " dpi: refused before anything is drawn";
            ++refused;
            continue;
        }
        const testkit::Decoded d = testkit::decode(h.surface.Image());
        ASSERT_TRUE(d.valid) << dpi << " dpi: " << d.error;
        ASSERT_EQ(d.bytes, message) << dpi << " dpi";
    }
    // Without at least one refusal the catch branch above would have checked nothing.
    EXPECT_GT(refused, 0);
    Host low;
    low.control.setResolution(100);
    // Pins the whole text, including its advice: 100 dpi gives 3 pixels a module, and 114 dpi is
    // the first resolution to give 4.
    EXPECT_TRUE(testkit::raises([&] { low.control.paintBarcode(); }, 5,
                                "Invalid procedure call or argument: Resolution 100 dpi draws modules 3 pixels wide, "
                                "too narrow to read; the next resolution that draws them 4 pixels wide is 114 dpi"));
}

// File rasters at every module width from 0.4 to 3 mm in steps of 0.1 mm, at 200, 300 and
// 600 dpi: each reads back as written and prints within a pixel of the SVG's width and
// height, or, below the smallest width that reads at that resolution, is refused naming it.
TEST(Reader, RastersAtEveryModuleWidthReadOrAreRefused) {
    // One symbol serves for all the rasters, since resolution and module width belong to the
    // layout and not to the symbol.
    SymbolSettings settings;
    settings.mode = 4;
    settings.message = "EDGE TO EDGE 0123456789 edge to edge";
    const Symbol symbol = makeSymbol(settings);
    struct Refused {
        std::int16_t dpi;
        int tenths; // of a millimetre
        const char* description;
    };
    // Pixels per module are mm * dpi / 25.4. At 200 dpi 0.40 mm gives 3.15 and 0.50 mm gives 3.94,
    // both under 4. Four pixels need 4 * 25.4 / 200 = 0.508 mm, rounded up to 0.51; 0.40 mm needs
    // 101.6 / 0.40 = 254 dpi and 0.50 mm needs 203.2, rounded up to 204.
    const Refused refused[] = {
        {.dpi = 200,
         .tenths = 4,
         .description = "Invalid procedure call or argument: a module width of 0.40 mm at 200 dpi draws modules 3.1 "
                        "pixels wide, too narrow to read; at 200 dpi the smallest module width that reads is 0.51 mm, "
                        "and 0.40 mm modules need 254 dpi"},
        {.dpi = 200,
         .tenths = 5,
         .description = "Invalid procedure call or argument: a module width of 0.50 mm at 200 dpi draws modules 3.9 "
                        "pixels wide, too narrow to read; at 200 dpi the smallest module width that reads is 0.51 mm, "
                        "and 0.50 mm modules need 204 dpi"},
    };
    // 101.6 / 300 = 0.339 and 101.6 / 600 = 0.169 are rounded up to 0.34 and 0.17. Both lie below
    // 0.4 mm, where the loop starts, so only 200 dpi has entries in `refused`.
    const std::pair<std::int16_t, double> smallest[] = {{200, 0.51}, {300, 0.34}, {600, 0.17}};
    for (const auto& [dpi, mm] : smallest) EXPECT_EQ(drawing::smallestReadableModuleMm(dpi), mm) << dpi;
    for (const std::int16_t dpi : std::initializer_list<std::int16_t>{200, 300, 600}) {
        // Whole tenths keep the steps exact, so they can be compared with `Refused::tenths`;
        // adding 0.1 again and again would drift.
        for (int tenths = 4; tenths <= 30; ++tenths) {
            output::Layout layout;
            layout.dpi = dpi;
            layout.moduleMm = tenths / 10.0;
            SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(layout.moduleMm) + " mm");
            const Refused* refusal = nullptr;
            // Looks at every entry and keeps an earlier match when a later one does not fit.
            for (const Refused& r : refused) refusal = r.dpi == dpi && r.tenths == tenths ? &r : refusal;
            if (refusal) {
                EXPECT_TRUE(testkit::raises([&] { output::encode(symbol, layout, output::Format::Png); }, 5,
                                            refusal->description));
                continue;
            }
            const output::BitRaster r = output::rasterize(symbol, layout);
            // One colour for each pixel, row after row. The image passed to the reader only points
            // at this vector, so it has to live until the decode is done.
            std::vector<Colour> pixels(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
            for (std::int32_t y = 0; y < r.height; ++y) {
                for (std::int32_t x = 0; x < r.width; ++x) {
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) +
                           static_cast<std::size_t>(x)] = r.dark(x, y) ? 0x000000 : 0xFFFFFF;
                }
            }
            const testkit::Decoded d = testkit::decode({r.width, r.height, pixels.data()});
            ASSERT_TRUE(d.valid) << d.error;
            EXPECT_EQ(d.bytes, settings.message);
            // The SVG's width and height in millimetres, in pixels at this resolution.
            const std::vector<std::uint8_t> svg = output::encode(symbol, layout, output::Format::Svg);
            // `m` holds iterators into `text`, so the string needs a name and must outlive the
            // matches read below.
            const std::string text(svg.begin(), svg.end());
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m, std::regex("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")));
            EXPECT_NEAR(r.width, std::stod(m[1]) * dpi / 25.4, 1.0);
            EXPECT_NEAR(r.height, std::stod(m[2]) * dpi / 25.4, 1.0);
            const output::SizeMm printed = output::printedSizeMm(layout);
            // 25.4 / dpi is one pixel in millimetres, 0.127 at 200 dpi, so this is the same
            // one-pixel tolerance in the other unit.
            EXPECT_NEAR(printed.width, std::stod(m[1]), 25.4 / dpi);
            EXPECT_NEAR(printed.height, std::stod(m[2]), 25.4 / dpi);
        }
    }
}

// Bytes with any ECI number: carried as they are after its designator (one to four
// codewords), read back as those bytes, and reported with that number. zxing-cpp 1.4 reports
// it in bytesECI() as "\\" and six digits (a backslash of the message doubled), with the
// symbology identifier "]U2"; its text() is empty for ECIs it knows no character set of.
TEST(Reader, AnyEciNumberCarriesBytesAndIsReportedByTheReader) {
    struct Case {
        const char* note;
        std::int32_t eci;
        std::string eciRead; // the reader's report of it
    };
    // The entries sit on both sides of each change of length. One codeword holds 5 bits of the
    // number, up to 31; two hold 10, up to 1023; three hold 15, up to 32767; larger numbers take
    // four.
    const Case cases[] = {
        {"ECI 0, Code page 437 of old", 0, "\\000000"},
        {"ECI 1, ISO-8859-1 of old", 1, "\\000001"},
        {"ECI 2, Code page 437", 2, "\\000002"},
        {"ECI 19, unassigned", 19, "\\000019"},
        {"ECI 27, ASCII", 27, "\\000027"},
        {"ECI 31, the last of one codeword", 31, "\\000031"},
        {"ECI 36, two codewords (32 to 35 are character sets)", 36, "\\000036"},
        {"ECI 170, ASCII invariant", 170, "\\000170"},
        {"ECI 899, binary", 899, "\\000899"},
        {"ECI 1023, the last of two", 1023, "\\001023"},
        {"ECI 1024, the first of three", 1024, "\\001024"},
        {"ECI 32767, the last of three", 32767, "\\032767"},
        {"ECI 32768, the first of four", 32768, "\\032768"},
        {"ECI 123456", 123456, "\\123456"},
        {"ECI 999999, the last", 999999, "\\999999"},
    };
    // Holds a backslash, a control character, a byte of the upper half and an escape. ~d200
    // becomes the byte 0xC8, so escapes are still processed when an ECI is set.
    const std::string bytes = "A\\\x01\xff~d200";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        h.standAloneIn(4);
        h.control.setEci(c.eci);
        h.control.setData(bytes);
        const auto d = paintAndRead(h);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, "A\\\x01\xff\xc8");
        EXPECT_TRUE(d.hasEci);
        // The backslash after the "A" is doubled here and single in `d.bytes`, because this form
        // uses a backslash to start an ECI number.
        EXPECT_EQ(d.bytesEci, "]U2" + c.eciRead + "A\\\\\x01\xff\xc8");
    }
}

// Text with an ECI that names no character set this encoder converts to: ASCII and escapes go
// as their bytes, other characters are refused; numbers beyond six digits are refused.
TEST(Reader, TextWithAnEciThatIsNotACharacterSet) {
    // One host serves the whole test: the refusals below are checked on a control that has already
    // painted a good symbol.
    Host h;
    h.standAloneIn(4);
    h.control.setUnicode(true);
    h.control.setEci(899);
    h.control.setData("ABC~d200");
    const auto d = paintAndRead(h);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, "ABC\xc8");
    EXPECT_EQ(d.bytesEci, "]U2\\000899ABC\xc8");

    // \xc3\xa9 is the UTF-8 of one character, the fourth, and the expected position counts
    // characters from 1. Setting the data must succeed; the refusal comes only at painting.
    h.control.setData("caf\xc3\xa9");
    EXPECT_TRUE(testkit::raises([&] { h.control.paintBarcode(); }, 5,
                                "Invalid procedure call or argument: character U+00E9 '\xc3\xa9' at position 4 needs "
                                "converting to a character set, and ECI 899 is not one this encoder converts to: "
                                "give the message as bytes (--latin1 in the tool)"));
    // An ECI number out of range is refused by the setter itself, before any painting, and the
    // previous number stays in force.
    EXPECT_TRUE(testkit::raises([&] { h.control.setEci(1000000); }, 5,
                                "Invalid procedure call or argument: ECI 1000000; an ECI number is 0 to 999999"));
    EXPECT_EQ(h.control.Eci(), 899) << "kept after a refused ECI";
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "expect_error.hpp"

#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;
using hexolan::testkit::raises;

// Checks the text conversions between a caller's bytes and the segments chosen for them:
// ISO-8859-1 to UTF-8, messages made printable, the need for Unicode, the single-byte segment, and
// the year in a carrier header. Each test walks its own table of cases and shares no state with
// the others. SCOPED_TRACE adds the row's note, or the typed year, to a failure, since the
// assertions sit in a loop and their line alone would not tell which row broke.
TEST(Utf8, Latin1BytesAsUtf8) {
    struct Case {
        const char* note;
        std::string bytes, utf8;
    };
    // The row with NUL gives its length, 3, because a std::string built from the bare literal
    // would stop at the first byte and merely repeat the empty row.
    const Case cases[] = {
        {.note = "ASCII stays", .bytes = "ABC 123", .utf8 = "ABC 123"},
        {.note = "two bytes from 0x80", .bytes = "\x80\xA9\xC4\xFF", .utf8 = "\u0080\u00A9\u00C4\u00FF"},
        {.note = "control characters and NUL",
         .bytes = std::string("\x00\x1d\x7f", 3),
         .utf8 = std::string("\x00\x1d\x7f", 3)},
        {.note = "empty", .bytes = "", .utf8 = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(encoding::latin1ToUtf8(c.bytes), c.utf8);
        EXPECT_TRUE(encoding::holdsLatin1(c.utf8)) << "what ISO-8859-1 gives, ISO-8859-1 holds";
    }
}

TEST(Utf8, MessagesMadePrintable) {
    struct Case {
        const char* note;
        std::string text, printable;
    };
    // Valid UTF-8 passes unchanged, even beyond ISO-8859-1. Otherwise bytes are read as
    // ISO-8859-1: E9 would open a three-byte sequence, but a quote follows it, so it becomes
    // U+00E9.
    const Case cases[] = {
        {.note = "UTF-8 stays",
         .text = "Country \"\u00C9\u20AC\" is wrong",
         .printable = "Country \"\u00C9\u20AC\" is wrong"},
        {.note = "an ISO-8859-1 field quoted", .text = "Country \"8\xE9\"", .printable = "Country \"8\u00E9\""},
        {.note = "a lone continuation byte", .text = "A\x80", .printable = "A\u0080"},
        {.note = "empty", .text = "", .printable = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(encoding::printable(c.text), c.printable);
    }
}

TEST(Utf8, WhetherTextsNeedUnicode) {
    struct Case {
        const char* note;
        std::string message, postalCode;
        bool eciForText;
        bool unicode;
    };
    const Case cases[] = {
        {.note = "ASCII", .message = "HELLO", .postalCode = "", .eciForText = false, .unicode = false},
        {.note = "ISO-8859-1 letters", .message = "Grüße", .postalCode = "", .eciForText = false, .unicode = false},
        {.note = "U+00FF is the last of ISO-8859-1",
         .message = "\u00FF",
         .postalCode = "",
         .eciForText = false,
         .unicode = false},
        {.note = "U+0100 is beyond it", .message = "\u0100", .postalCode = "", .eciForText = false, .unicode = true},
        {.note = "beyond in a field only", .message = "A", .postalCode = "Ж1", .eciForText = false, .unicode = true},
        {.note = "an ECI converts text", .message = "A", .postalCode = "", .eciForText = true, .unicode = true},
        {.note = "outside the BMP", .message = "📦", .postalCode = "", .eciForText = false, .unicode = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(encoding::needsUnicode({c.message, c.postalCode}, c.eciForText), c.unicode);
    }
    // C3 opens a two-byte sequence that never gets its second byte, so the call raises error 5
    // instead of returning an answer.
    EXPECT_TRUE(raises(
        [] {
            encoding::needsUnicode({"A", "\xC3"});
        },
        5, "Invalid procedure call or argument: text: invalid UTF-8 at character 1"));
}

TEST(Utf8, Latin1SegmentIsTheChoiceForTextThatSetHolds) {
    struct Case {
        const char* note;
        std::u32string text;
        std::optional<std::string> bytes; // none: ISO-8859-1 does not hold it
    };
    const Case cases[] = {
        {.note = "ISO-8859-1 characters", .text = U"Aé\u00FF", .bytes = "A\xE9\xFF"},
        {.note = "a tilde escape's byte is the character of its code",
         .text = {U'A', encoding::kRawByte + 0xC4},
         .bytes = "A\xC4"},
        {.note = "beyond ISO-8859-1", .text = U"AЖ", .bytes = std::nullopt},
        {.note = "empty", .text = U"", .bytes = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Starts non-empty so that a result appended to old content, or not written for empty
        // text, fails the comparison below.
        std::string bytes = "left over";
        ASSERT_EQ(encoding::latin1Segment(c.text, bytes), c.bytes.has_value());
        if (!c.bytes) {
            // A missing ECI counts as 3, so the check fails for a first segment that names none as
            // well as for one that names 3 or lower.
            EXPECT_GT(encoding::chooseSegments(c.text).front().eci.value_or(3), 3) << "another set carries it";
            continue;
        }
        EXPECT_EQ(bytes, *c.bytes);
        const std::vector<encoding::Segment> chosen = encoding::chooseSegments(c.text);
        // Must stop the test here, as chosen[0] below is undefined on an empty vector. Empty text
        // also has to yield one segment.
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0], (encoding::Segment{std::nullopt, *c.bytes}));
    }
}

TEST(CarrierHeader, YearAsTypedAndWritten) {
    struct Case {
        const char* typed;
        std::optional<std::int16_t> year;
    };
    // Length alone does not decide: " 9" and "-1" have two characters but are not two digits.
    const Case cases[] = {{"96", 96},
                          {"00", 0},
                          {"07", 7},
                          {"99", 99},
                          {"7", std::nullopt},
                          {"100", std::nullopt},
                          {"9a", std::nullopt},
                          {" 9", std::nullopt},
                          {"", std::nullopt},
                          {"-1", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        EXPECT_EQ(encoding::parseCarrierYear(c.typed), c.year);
        if (c.year) {
            // The literal is split because a hex escape takes in every hex digit after it, so
            // "\x1e01" would be read as one escape. Ending with the typed text checks the padding:
            // 7 must be written as "07".
            EXPECT_EQ(encoding::carrierHeaderWithYear(*c.year), std::string("[)>\x1e"
                                                                            "01\x1d") +
                                                                    c.typed);
        }
    }
    // The nearest values outside the range on either side, 0 and 99 being accepted above.
    for (const std::int16_t year : {std::int16_t{-1}, std::int16_t{100}}) {
        EXPECT_TRUE(raises([&] { encoding::carrierHeaderWithYear(year); }, 5,
                           "Invalid procedure call or argument: carrier header " + std::to_string(year) +
                               " is not a year of two digits, 0 to 99"));
    }
}

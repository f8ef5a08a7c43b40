// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expect_error.hpp"

#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"
#include "reader.hpp"

using namespace hexolan;
using hexolan::encoding::applyTilde;
using hexolan::testkit::raises;

namespace {
// Widens each byte to one code point without decoding UTF-8, so it stands for the same text only
// when the input is ASCII, as the escape tables passed to it are.
std::u32string codePointsOf(const std::string& bytes) {
    std::u32string out;
    // Without the cast, a byte of 128 or more would be sign-extended where char is signed: 0xFF
    // would become 0xFFFFFFFF instead of 255.
    for (const char b : bytes) out += static_cast<unsigned char>(b);
    return out;
}
} // namespace

TEST(Tilde, Escapes) {
    struct Case {
        std::string in, out;
    };
    // An escape takes exactly three characters after the d, so "~d12" loses its tilde and stays
    // text. Blanks in front are skipped, "1.5" rounds to 2, a number above 255 becomes 255, and no
    // leading digit gives 0. The result is not scanned again: "~d126d065" yields "~d065", not "A".
    // The NUL is built with a length because a literal "\0" would convert to an empty string.
    const Case cases[] = {
        {"A~d065B", "AAB"},
        {"~D065", "A"},
        {"~d029", "\x1d"},
        {"[)>~d030", "[)>\x1e"},
        {"~~d065", "~d065"},
        {"100~~", "100~"},
        {"abc~", "abc"},
        {"~x", "x"},
        {"~", ""},
        {"~d12", "d12"},
        {"X~d065", "XA"},
        {"~d999", "\xff"},
        {"~d256", "\xff"},
        {"~dab1", std::string(1, '\0')},
        {"~d 65", "A"},
        {"~d126", "~"},
        {"~d126d065", "~d065"},
        {"~d1.5", "\x02"},
        {"no escapes", "no escapes"},
    };
    // Declared outside the loop, so each case also finds the preceding result in the buffer; the
    // input "~", whose result is empty, would expose leftovers.
    std::string reused = "left from an earlier message";
    for (const Case& c : cases) {
        EXPECT_EQ(applyTilde(c.in), c.out) << c.in;
        applyTilde(c.in, reused); // replaces what the buffer held
        EXPECT_EQ(reused, c.out) << c.in;
        // Over code points the same rule, an escape's byte standing as kRawByte + the byte.
        std::string fromCodePoints;
        for (const char32_t p : applyTilde(codePointsOf(c.in))) {
            // "A~d065B" comes back as 'A', kRawByte + 65, 'B'; subtracting kRawByte from the
            // middle one gives 65, so all three fit a char again.
            fromCodePoints += static_cast<char>(p >= encoding::kRawByte ? p - encoding::kRawByte : p);
        }
        EXPECT_EQ(fromCodePoints, c.out) << c.in << " over code points";
    }
    // The offset keeps an escaped byte 65 distinct from a typed 'A', which the choice of character
    // set later depends on.
    EXPECT_EQ(applyTilde(std::u32string(U"Ж~d065")), (std::u32string{U'Ж', encoding::kRawByte + 65}));
    EXPECT_EQ(applyTilde(std::u32string(U"~d٠65")), (std::u32string{encoding::kRawByte}))
        << "a digit beyond ASCII is no digit: as at a letter (\"~dab1\"), the number ends before it";
}

// Codes above 255 are clamped, but negative ones raise error 5. The message quotes the escape as
// typed, with its blank and capital D, and leaves out the text before it.
TEST(Tilde, NegativeCodesAreRefused) {
    struct Case {
        const char* in;
        const char* description;
    };
    for (const Case& c :
         {Case{"~d-12", "Invalid procedure call or argument: tilde escape ~d-12 gives a negative character code"},
          Case{"ok~D -1", "Invalid procedure call or argument: tilde escape ~D -1 gives a negative character code"}}) {
        EXPECT_TRUE(raises([&] { applyTilde(c.in); }, 5, c.description)) << c.in;
        EXPECT_TRUE(raises([&] { applyTilde(codePointsOf(c.in)); }, 5, c.description)) << c.in << " over code points";
    }
}

// What "~dNNN" means in a symbol: without an ECI the character U+00NN, in whichever set then
// carries the text; with one, byte NNN of its set, which must make text of it with the rest.
TEST(Tilde, AnEscapeIsALatin1CharacterOrAByteOfTheEciAskedFor) {
    // A case fills either read or error; an empty error means that the symbol must be made and
    // read back.
    struct Case {
        const char* note;
        std::string message;
        bool unicode = true;                            // UTF-8 text, or bytes
        std::optional<std::int32_t> eci = std::nullopt; // asked for
        std::string read = {};                          // what the reader reads, UTF-8
        std::string error = {};                         // or the error 5 raised
    };
    const std::string invalid = "Invalid procedure call or argument: ";
    // The same "~d200" gives U+00C8 without an ECI, but U+0428 under ECI 7, where byte 200 is that
    // Cyrillic letter. Positions in the errors start at 1 and count characters, with an escape as
    // one: in "\xd0\x96~d200" the first two bytes are one letter, so byte 200 is at position 2.
    // "B" is a separate literal because it would otherwise be read as part of the hex escape
    // before it.
    const Case cases[] = {
        {.note = "ISO-8859-1 text as always", .message = "Abc~d200", .read = "Abc\xc3\x88"},
        {.note = "beside Cyrillic the character U+00C8, not byte 200 of ISO-8859-5",
         .message = "\xd0\x96~d200",
         .read = "\xd0\x96\xc3\x88"},
        {.note = "after kanji the control U+0081, not a lead byte",
         .message = "\xe6\x9d\xb1\xe4\xba\xac~d129X",
         .read = "\xe6\x9d\xb1\xe4\xba\xac\xc2\x81X"},
        {.note = "separators beside Greek", .message = "\xce\xbb~d029~d030", .read = "\xce\xbb\x1d\x1e"},
        {.note = "ECI 7: byte 200 of ISO-8859-5", .message = "\xd0\x96~d200", .eci = 7, .read = "\xd0\x96\xd0\xa8"},
        {.note = "ECI 26: two bytes that make one character", .message = "~d208~d150", .eci = 26, .read = "\xd0\x96"},
        {.note = "ECI 20: a lead and a trail byte", .message = "A~d130~d160", .eci = 20, .read = "A\xe3\x81\x82"},
        {.note = "bytes of ECI 7", .message = "\xb6\xc8", .unicode = false, .eci = 7, .read = "\xd0\x96\xd0\xa8"},
        {.note = "ECI 26: half a character",
         .message = "\xd0\x96~d200",
         .eci = 26,
         .error = invalid + "byte 200 at position 2 is not valid text in UTF-8 (ECI 26)"},
        {.note = "bytes that are not UTF-8",
         .message = "A\xff\xfe"
                    "B",
         .unicode = false,
         .eci = 26,
         .error = invalid + "byte 255 at position 2 is not valid text in UTF-8 (ECI 26)"},
        {.note = "ECI 20: a lead byte that would join the letter after it",
         .message = "~d129A",
         .eci = 20,
         .error = invalid + "byte 129 at position 1 is not valid text in SHIFT_JIS (ECI 20): with character U+0041 "
                            "'A' at position 2 it makes U+3001 '\xe3\x80\x81'"},
        {.note = "ECI 20: a lead byte at the end",
         .message = "A~d130",
         .eci = 20,
         .error = invalid + "byte 130 at position 2 is not valid text in SHIFT_JIS (ECI 20)"},
        {.note = "bytes of ECI 20: a byte the C library and readers read as different characters",
         .message = "A\\",
         .unicode = false,
         .eci = 20,
         .error = invalid + "byte 92 at position 2 is not valid text in SHIFT_JIS (ECI 20): it is U+00A5 "
                            "'\xc2\xa5' to the C library and another character to readers"},
        {.note = "ECI 30: a C1 control byte that readers take for a lead byte",
         .message = "~d150",
         .eci = 30,
         .error = invalid + "byte 150 at position 1 is not valid text in EUC-KR (ECI 30): it is U+0096 "
                            "'\xc2\x96' to the C library and another character to readers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // processTilde keeps its default, and the cases with escapes rely on that being on.
        SymbolSettings s;
        s.message = c.message;
        s.unicode = c.unicode;
        s.eci = c.eci;
        if (!c.error.empty()) {
            EXPECT_TRUE(raises([&] { makeSymbol(s); }, 5, c.error));
            // There is no symbol to decode here, and calling makeSymbol again outside raises would
            // let its error end the test.
            continue;
        }
        const testkit::Decoded d = testkit::decode(makeSymbol(s));
        ASSERT_TRUE(d.valid) << d.error;
        // Compares text rather than bytes, since the reader's text is UTF-8 whichever set the
        // symbol carries.
        EXPECT_EQ(d.text, c.read);
    }
}

TEST(Tilde, TextReadBackIsShownWithEscapesThatTypeIt) {
    struct Case {
        const char* note;
        std::string text, shown;
    };
    // Escapes are padded to three digits, so the digits of the text can follow directly: "~d03001"
    // is byte 30 and then "01". The explicit length 6 keeps the characters after the NUL, where a
    // plain literal would stop.
    const std::vector<Case> cases = {
        {.note = "plain text as it is", .text = "HELLO 123", .shown = "HELLO 123"},
        {.note = "the separators of a carrier message",
         .text = "[)>\x1e"
                 "01\x1d"
                 "96\x04",
         .shown = "[)>~d03001~d02996~d004"},
        {.note = "a tilde doubled", .text = "A~B", .shown = "A~~B"},
        {.note = "NUL, CR and DEL", .text = std::string("a\0b\rc\x7f", 6), .shown = "a~d000b~d013c~d127"},
        {.note = "UTF-8 beyond ASCII untouched", .text = "K\xc3\xb6ln \xd0\x9f", .shown = "K\xc3\xb6ln \xd0\x9f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(encoding::withTildeEscapes(c.text), c.shown);
        // Starts from the expected string, not from the output above, so a mistake in one
        // direction cannot hide one in the other. Doubling the tilde is what makes the way back
        // exact.
        EXPECT_EQ(encoding::applyTilde(c.shown), c.text);
    }
}

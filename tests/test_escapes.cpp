// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "expect_error.hpp"

#include "hexolan/encoding/escapes.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/model/symbol.hpp"
#include "reader.hpp"

using namespace hexolan;
using encoding::canonicalEscapes;
using encoding::EscapeStyle;
using testkit::raises;

namespace {
// Checks that escape sequences typed in three styles (tilde, zint and caret) are translated by
// canonicalEscapes into one tilde form, or refused with error 5 and an explanation. Tables of
// typed text and expected result cover the good and the malformed cases. A random test then feeds
// accepted results back through the tilde rule and applyTilde, to show that the form is stable and
// loses nothing. The last test follows one carrier message from typed text through makeSymbol and
// back out of the decoder, so the styles are compared by the codewords they lead to. The string
// here is the opening that the expected refusals share.
const std::string kInvalid = "Invalid procedure call or argument: ";
} // namespace

// Names are matched exactly, so "Tilde" with a capital finds nothing, and neither does an empty
// name. The lookup then gives an empty result instead of falling back to some style.
TEST(Escapes, StyleNames) {
    EXPECT_EQ(encoding::escapeStyleNamed("tilde"), EscapeStyle::Tilde);
    EXPECT_EQ(encoding::escapeStyleNamed("zint"), EscapeStyle::Zint);
    EXPECT_EQ(encoding::escapeStyleNamed("caret"), EscapeStyle::Caret);
    for (const char* name : {"", "Tilde", "bwipp", "esc"}) EXPECT_FALSE(encoding::escapeStyleNamed(name)) << name;
}

// Each style's escapes as the tilde form that the control reads.
TEST(Escapes, EachStyleInTheTildeForm) {
    struct Case {
        const char* note;
        EscapeStyle style;
        std::string typed, tilde;
        // UTF-8 is the default here, so a row sets this only when its text is ISO-8859-1. The flag
        // changes the result: \xE9 becomes ~d233 in ISO-8859-1 text, while in UTF-8 text the bytes
        // of a character go out raw.
        bool utf8 = true;
    };
    // Numbers take a fixed count of digits, so ^03001 is code 30 followed by the text "01". In the
    // zint rows a printable code comes out as its character: \d065, \o101 and \x41 are each "A",
    // \x7e is doubled to ~~, and the control code \x7F stays a number, ~d127. The caret rows keep
    // the number instead: ^126 gives ~d126, not ~~. Octal 226 is 150, or 0x96, which completes the
    // character begun by \d208 (0xD0).
    const Case cases[] = {
        {"tilde escapes stand", EscapeStyle::Tilde, "A~~B~d029~D065~d255", "A~~B~d029~D065~d255"},
        {"text without escapes", EscapeStyle::Tilde, "K\xc3\xb6ln 123", "K\xc3\xb6ln 123"},
        {"zint's letters", EscapeStyle::Zint, "\\G\\R\\E\\0\\a\\b\\t\\n\\v\\f\\r\\e",
         "~d029~d030~d004~d000~d007~d008~d009~d010~d011~d012~d013~d027"},
        {"a backslash doubled, a tilde as it is", EscapeStyle::Zint, "a\\\\b~c", "a\\b~~c"},
        {"zint's numbers in each base", EscapeStyle::Zint, "\\d065\\o101\\x41\\u0041\\U000041\\x7e\\x7F",
         "AAAAA~~~d127"},
        {"the bytes of a UTF-8 character", EscapeStyle::Zint, "\\xC3\\xA9\\d208\\o226", "\xc3\xa9\xd0\x96"},
        {"a character by its code point", EscapeStyle::Zint, "\\u00e9\\U01F600\\u0416",
         "\xc3\xa9\xf0\x9f\x98\x80\xd0\x96"},
        {"ISO-8859-1 text: codes are bytes", EscapeStyle::Zint, "\\xE9\\u00FF\\d200", "~d233~d255~d200", false},
        {"caret numbers", EscapeStyle::Caret, "[)>^03001^029^255", "[)>~d03001~d029~d255"},
        {"control names, three letters before two", EscapeStyle::Caret, "^GS^RS^EOT^NUL^US^FS^DC1^ESC",
         "~d029~d030~d004~d000~d031~d028~d017~d027"},
        {"a tilde as it is", EscapeStyle::Caret, "~^126", "~~~d126"},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the note is what tells which of them failed.
        SCOPED_TRACE(c.note);
        EXPECT_EQ(canonicalEscapes(c.typed, c.style, c.utf8), c.tilde);
    }
}

// An escape character that begins no whole escape is refused where it stands, never dropped
// or taken as a code nobody meant.
TEST(Escapes, MalformedEscapesAreRefusedWithWhatWasMeant) {
    struct Case {
        EscapeStyle style;
        // The expected error is only the part after kInvalid, which the loop puts in front.
        std::string typed, error;
        bool utf8 = true;
    };
    // Refusals end by telling how to write the escape character itself, so these endings are kept
    // apart and appended to the rows.
    const std::string tilde = "; ~~ is a tilde", backslash = "; \\\\ is a backslash", caret = "; ^094 is a caret";
    // This text already ends with the backslash hint, so rows that use it must not append the hint
    // again. The same holds for caretEscapes and the caret hint.
    const std::string zintEscapes = "zint's escapes are \\G (the group separator), \\R (the record separator), \\E "
                                    "(end of transmission), \\0 \\a \\b \\t \\n \\v \\f \\r \\e, and \\dNNN \\oNNN "
                                    "\\xNN \\uNNNN \\UNNNNNN for codes" +
                                    backslash;
    const std::string caretEscapes = "^NNN is the character of code NNN (000 to 255), ^GS the group separator, ^RS the "
                                     "record separator, ^EOT end of transmission" +
                                     caret;
    // Positions count characters from 1, not bytes: in "K\xc3\xb6ln~" the tilde is the sixth byte
    // but character 5, and in the ISO-8859-1 row with \xf6 it is character 5 as well. Only the
    // first bad escape is reported, though the first row holds three. The quoted part stops where
    // the attempted escape does, so ^ECI000026A is quoted without its "A". In "~~~" the first two
    // pair up, which leaves the lone tilde at character 3.
    const Case cases[] = {
        {EscapeStyle::Tilde, "1Z00004951~029UPSN~030~004",
         "\"~029\" at character 11 is not an escape: the group separator is ~d029" + tilde},
        {EscapeStyle::Tilde, "[)>~030",
         "\"~030\" at character 4 is not an escape: the record separator is ~d030" + tilde},
        {EscapeStyle::Tilde, "A~004", "\"~004\" at character 2 is not an escape: end of transmission is ~d004" + tilde},
        {EscapeStyle::Tilde, "~065", "\"~065\" at character 1 is not an escape: code 065 is ~d065" + tilde},
        {EscapeStyle::Tilde, "~12",
         "\"~12\" at character 1 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {EscapeStyle::Tilde, "~299",
         "\"~299\" at character 1 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {EscapeStyle::Tilde, "A~xB",
         "\"~x\" at character 2 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {EscapeStyle::Tilde, "~d256",
         "\"~d256\" at character 1 is not an escape: ~dNNN takes a code 000 to 255" + tilde},
        {EscapeStyle::Tilde, "~dabc",
         "\"~dabc\" at character 1 is not an escape: ~d takes three digits, a code 000 to 255" + tilde},
        {EscapeStyle::Tilde, "A~d12",
         "\"~d12\" at character 2 is not an escape: ~d takes three digits, a code 000 to 255" + tilde},
        {EscapeStyle::Tilde, "~d1.5",
         "\"~d1.5\" at character 1 is not an escape: ~d takes three digits, a code 000 to 255" + tilde},
        {EscapeStyle::Tilde, "AB~", "\"~\" at character 3 is not an escape: the text ends in a lone ~" + tilde},
        {EscapeStyle::Tilde, "~~~", "\"~\" at character 3 is not an escape: the text ends in a lone ~" + tilde},
        {EscapeStyle::Tilde, "K\xc3\xb6ln~\xd0\x96",
         "\"~\xd0\x96\" at character 5 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {EscapeStyle::Tilde, "K\xf6ln~030",
         "\"~030\" at character 5 is not an escape: the record separator is ~d030" + tilde, false},
        {EscapeStyle::Zint, "A\\FB", "\"\\F\" at character 2 is not an escape: " + zintEscapes},
        {EscapeStyle::Zint, "A\\~", "\"\\~\" at character 2 is not an escape: " + zintEscapes},
        {EscapeStyle::Zint, "A\\", "\"\\\" at character 2 is not an escape: the text ends in a lone \\" + backslash},
        {EscapeStyle::Zint, "\\d256",
         "\"\\d256\" at character 1 is not an escape: \\dNNN takes three decimal digits, a code 000 to 255" +
             backslash},
        {EscapeStyle::Zint, "\\d02",
         "\"\\d02\" at character 1 is not an escape: \\dNNN takes three decimal digits, a code 000 to 255" + backslash},
        {EscapeStyle::Zint, "\\o400",
         "\"\\o400\" at character 1 is not an escape: \\oNNN takes three octal digits, a code 000 to 377" + backslash},
        {EscapeStyle::Zint, "\\o08A",
         "\"\\o08A\" at character 1 is not an escape: \\oNNN takes three octal digits, a code 000 to 377" + backslash},
        {EscapeStyle::Zint, "\\x1",
         "\"\\x1\" at character 1 is not an escape: \\xNN takes two hexadecimal digits, 00 to FF" + backslash},
        {EscapeStyle::Zint, "\\xGG",
         "\"\\xGG\" at character 1 is not an escape: \\xNN takes two hexadecimal digits, 00 to FF" + backslash},
        {EscapeStyle::Zint, "\\u12",
         "\"\\u12\" at character 1 is not an escape: \\uNNNN takes four hexadecimal digits, a character that is no "
         "surrogate" +
             backslash},
        {EscapeStyle::Zint, "\\uD800",
         "\"\\uD800\" at character 1 is not an escape: \\uNNNN takes four hexadecimal digits, a character that is no "
         "surrogate" +
             backslash},
        {EscapeStyle::Zint, "\\U110000",
         "\"\\U110000\" at character 1 is not an escape: \\UNNNNNN takes six hexadecimal digits, a character to "
         "10FFFF that is no surrogate" +
             backslash},
        {EscapeStyle::Zint, "A\\xE9B",
         "\"\\xE9\" at character 2 is not an escape: in UTF-8 text a code above 127 is a byte of a UTF-8 character "
         "(\\xC3\\xA9 is U+00E9); for U+00E9 write \\u00E9" +
             backslash},
        {EscapeStyle::Zint, "\\xC3",
         "\"\\xC3\" at character 1 is not an escape: in UTF-8 text a code above 127 is a byte of a UTF-8 character "
         "(\\xC3\\xA9 is U+00E9); for U+00C3 write \\u00C3" +
             backslash},
        {EscapeStyle::Zint, "\xc3\xa9\\xA9",
         "\"\\xA9\" at character 2 is not an escape: in UTF-8 text a code above 127 is a byte of a UTF-8 character "
         "(\\xC3\\xA9 is U+00E9); for U+00A9 write \\u00A9" +
             backslash},
        {EscapeStyle::Zint, "\\u0416",
         "\"\\u0416\" at character 1 is not an escape: ISO-8859-1 text holds characters to U+00FF; a character "
         "beyond it needs UTF-8 text" +
             backslash,
         false},
        {EscapeStyle::Caret, "A^256", "\"^256\" at character 2 is not an escape: ^NNN takes a code 000 to 255" + caret},
        {EscapeStyle::Caret, "A^xB", "\"^x\" at character 2 is not an escape: " + caretEscapes},
        {EscapeStyle::Caret, "^25",
         "\"^25\" at character 1 is not an escape: ^NNN takes three digits, a code 000 to 255" + caret},
        {EscapeStyle::Caret, "AB^", "\"^\" at character 3 is not an escape: " + caretEscapes},
        {EscapeStyle::Caret, "^FNC1",
         "\"^FNC1\" at character 1 is not an escape: function characters and ECIs are not taken in the text (the "
         "ECI setting carries the whole message in a character set)" +
             caret},
        {EscapeStyle::Caret, "^ECI000026A",
         "\"^ECI000026\" at character 1 is not an escape: function characters and ECIs are not taken in the text (the "
         "ECI setting carries the whole message in a character set)" +
             caret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The number and the description are both checked, so a change of wording in a refusal has
        // to be made in this table too.
        EXPECT_TRUE(raises([&] { canonicalEscapes(c.typed, c.style, c.utf8); }, 5, kInvalid + c.error));
    }
    // A host that takes "~" literally says how.
    EXPECT_TRUE(raises([] { canonicalEscapes("A~x", EscapeStyle::Tilde, true, "--no-tilde"); }, 5,
                       kInvalid + "\"~x\" at character 2 is not an escape: ~dNNN is the character of code NNN (000 to "
                                  "255); ~~ is a tilde; --no-tilde takes ~ literally"));
}

// Whatever is typed, a style either refuses it with error 5 or gives text that the tilde rule
// takes as it stands, and applyTilde reads without dropping anything.
TEST(Escapes, WhatAStyleGivesIsTildeTextThatStands) {
    // A fixed seed makes a failing text come up again on the next run with the same standard
    // library.
    std::mt19937 random(20270104);
    // The pieces are escape characters, the letters and digits that may follow them, and whole
    // names, so that chance often builds nearly valid escapes. \xc3 and \xa9 are separate pieces:
    // side by side they make one UTF-8 character, apart they make broken UTF-8.
    const std::string pieces[] = {"~",  "\\", "^",   "d",    "D",    "o",    "x",        "u", "U", "G",
                                  "R",  "E",  "F",   "0",    "1",    "2",    "5",        "9", "A", "f",
                                  "GS", "RS", "EOT", "FNC1", "\xc3", "\xa9", "\xd0\x96", " "};
    // Both ends of these ranges are included, hence the size less one. A length of 0 is possible,
    // so the empty text is tried too.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), length(0, 12);
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string typed;
        for (std::size_t k = length(random); k > 0; --k) typed += pieces[pick(random)];
        // Each text is read in three styles and two character sets, which makes six tries a text
        // and 120000 in the whole run.
        for (const EscapeStyle style : {EscapeStyle::Tilde, EscapeStyle::Zint, EscapeStyle::Caret}) {
            for (const bool utf8 : {true, false}) {
                std::string tilde;
                // A refusal is a proper outcome, but only as error 5. The try is then left
                // uncounted and the loop goes on, since there is no tilde form to examine.
                try {
                    tilde = canonicalEscapes(typed, style, utf8);
                } catch (const Error& e) {
                    ASSERT_EQ(e.number(), 5) << typed;
                    continue;
                }
                ++accepted;
                // Translating a tilde form once more as tilde text must change nothing. Otherwise
                // text that went through the function twice would alter its meaning.
                ASSERT_EQ(canonicalEscapes(tilde, EscapeStyle::Tilde, utf8), tilde) << typed;
                // Every "~" of the tilde form begins a whole escape that applyTilde reads as one
                // character: "~~" or "~dNNN".
                std::size_t characters = 0;
                // Steps over 1 byte for plain text, 2 for ~~ and 5 for ~dNNN, counting one for
                // each step. "A~~~d029" goes from 0 to 1, 3 and 8, which is 3 characters. A raw
                // UTF-8 character counts once per byte, which suits the comparison with size().
                // Looking at i + 1 stays valid even for a tilde in last place, because a
                // std::string can be read at its size and gives a zero there.
                for (std::size_t i = 0; i < tilde.size(); ++characters) {
                    i += tilde[i] != '~' ? 1u : tilde[i + 1] == '~' ? 2u : 5u;
                }
                ASSERT_EQ(encoding::applyTilde(tilde).size(), characters) << typed;
            }
        }
    }
    // Without this the test would also pass if nearly everything were refused, since the checks
    // above run only on accepted text.
    EXPECT_GT(accepted, 1000) << "the pieces make enough well-formed text to test";
}

// A carrier's message typed in each style is one symbol: the same codewords, read back as
// exactly the message.
TEST(Escapes, OneMessageInEveryStyleIsOneSymbol) {
    // The literal is broken after \x1d and \x1e wherever a digit follows, because a C++ hex escape
    // swallows as many hex digits as it finds. Before letters such as U or P no break is needed.
    // The message holds an empty field (two separators after "1/1") and a real tilde after "PA",
    // so both must survive every style.
    const std::string message = "[)>\x1e"
                                "01\x1d"
                                "96152382802\x1d"
                                "840\x1d"
                                "001\x1d"
                                "1Z00004951\x1dUPSN\x1d"
                                "06X610\x1d"
                                "159\x1d"
                                "1234567\x1d"
                                "1/1\x1d\x1dY\x1d"
                                "634 ALPHA DR\x1dPITTSBURGH\x1dPA~\x1e\x04";
    struct Case {
        const char* note;
        EscapeStyle style;
        std::string typed;
    };
    const Case cases[] = {
        {"tilde", EscapeStyle::Tilde,
         "[)>~d03001~d02996152382802~d029840~d029001~d0291Z00004951~d029UPSN~d02906X610~d029159~d0291234567~d0291/"
         "1~d029~d029Y~d029634 ALPHA DR~d029PITTSBURGH~d029PA~~~d030~d004"},
        {"zint's letters", EscapeStyle::Zint,
         "[)>\\R01\\G96152382802\\G840\\G001\\G1Z00004951\\GUPSN\\G06X610\\G159\\G1234567\\G1/1\\G\\GY\\G634 ALPHA "
         "DR\\GPITTSBURGH\\GPA~\\R\\E"},
        {"zint's numbers", EscapeStyle::Zint,
         "[)>\\d03001\\x1D96152382802\\o035840\\x1d001\\d0291Z00004951\\u001DUPSN\\U00001D06X610\\x1D159\\x1D1234567"
         "\\x1D1/1\\x1D\\x1DY\\x1D634 ALPHA DR\\x1DPITTSBURGH\\x1DPA\\x7E\\x1E\\x04"},
        {"caret numbers", EscapeStyle::Caret,
         "[)>^03001^02996152382802^029840^029001^0291Z00004951^029UPSN^02906X610^029159^0291234567^0291/"
         "1^029^029Y^029634 ALPHA DR^029PITTSBURGH^029PA~^030^004"},
        {"caret names", EscapeStyle::Caret,
         "[)>^RS01^GS96152382802^GS840^GS001^GS1Z00004951^GSUPSN^GS06X610^GS159^GS1234567^GS1/1^GS^GSY^GS634 ALPHA "
         "DR^GSPITTSBURGH^GSPA^126^RS^EOT"},
    };
    // Holds the codewords of the first row, which the later rows must equal. It is empty until
    // that row has made its symbol.
    std::optional<SymbolCodewords> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings s;
        s.mode = 2; // the postal code, country and class of service from the message
        s.message = canonicalEscapes(c.typed, c.style);
        // Checked before the symbol is made, so that a fault in translating the escapes shows
        // apart from one in encoding or decoding.
        EXPECT_EQ(encoding::applyTilde(s.message), message);
        const Symbol symbol = makeSymbol(s);
        if (!first) first = symbol.codewords;
        EXPECT_EQ(symbol.codewords, *first);
        const testkit::Decoded d = testkit::decode(symbol);
        // Stops here when decoding failed, so that the decoder's own error is reported and not a
        // mismatch of text or mode.
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, message);
        EXPECT_EQ(d.mode, "2");
    }
}

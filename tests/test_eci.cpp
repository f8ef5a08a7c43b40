// SPDX-License-Identifier: MIT
// Text beyond ISO-8859-1: ECI designators, the choice of character sets, and what a real
// reader makes of the symbols.
#include <gtest/gtest.h>

#include <ZXing/Content.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "expect_error.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/codewords.hpp"
#include "hexolan/reading/decode.hpp"
#include "reader.hpp"

using namespace hexolan;
using encoding::Segment;
using testkit::raises;

namespace {

testkit::Decoded read(const Symbol& symbol, std::int16_t dpi = 200) { return testkit::decode(symbol, dpi); }

struct Script {
    const char* name;
    const char* text;
};

const Script kScripts[] = {
    {"Polish", "Zażółć gęślą jaźń, ul. Długa 5, Łódź"},
    {"Czech", "Příliš žluťoučký kůň, Brno 602 00"},
    {"Greek", "Καλημέρα κόσμε, Αθήνα 105 58"},
    {"Cyrillic", "Привет, мир! Москва, ул. Ленина 12"},
    {"Turkish", "Şişli, İstanbul: ığüşöç"},
    {"Hebrew", "שלום עולם, תל אביב 61000"},
    {"Arabic", "مرحبا بالعالم، دبي 12345"},
    {"Thai", "สวัสดีชาวโลก กรุงเทพ"},
    {"Chinese", "你好世界，北京市朝阳区"},
    {"Japanese", "こんにちは、東京都渋谷区"},
    {"Korean", "안녕하세요, 서울특별시"},
    {"emoji", "Parcel 📦 fragile 🍷"},
    {"euro in Latin text", "Price 12,50 € paid in Köln"},
    {"mixed scripts", "Łódź → Москва → Αθήνα"},
};

} // namespace

TEST(Eci, DesignatorsTakeOneToFourCodewords) {
    struct Case {
        std::int32_t eci;
        std::vector<Codeword> codewords;
    };
    const Case cases[] = {
        {0, {27, 0}},
        {26, {27, 26}},
        {31, {27, 31}},
        {32, {27, 0b100000, 32}},
        {1023, {27, 0b101111, 63}},
        {1024, {27, 0b110000, 16, 0}},
        {32767, {27, 0b110111, 63, 63}},
        {32768, {27, 0b111000, 8, 0, 0}},
        {999999, {27, 0b111011, 52, 8, 63}},
    };
    for (const Case& c : cases) EXPECT_EQ(encoding::eciDesignator(c.eci), c.codewords) << c.eci;
    EXPECT_TRUE(raises([] { encoding::eciDesignator(1000000); }, 5,
                       "Invalid procedure call or argument: ECI 1000000; an ECI number is 0 to 999999"));
}

TEST(Eci, SegmentsEncodeByTheSameRulesWithTheirDesignators) {
    // One segment without an ECI is the message as it always was.
    const std::string text = "Ab 123456789 \xe9t\xe9";
    const Segment whole{std::nullopt, text};
    EXPECT_EQ(encoding::encode(std::span<const Segment>(&whole, 1)).codewords, encoding::encode(text).codewords);
    // No run of digits is compacted across a designator: the nine digits are split.
    const std::vector<Segment> split{{std::nullopt, "12345"}, {7, "6789"}};
    const encoding::SecondaryMessage m = encoding::encode(std::span<const Segment>(split));
    const std::vector<Codeword> used(m.codewords.begin(), m.codewords.begin() + m.length);
    const std::vector<Codeword> expected{49, 50, 51, 52, 53, 27, 7, 54, 55, 56, 57};
    EXPECT_EQ(used, expected);
}

TEST(Eci, ChoosesTheSetThatCarriesTheTextInTheFewestCodewords) {
    // ISO-8859-1 text needs no designator.
    EXPECT_EQ(encoding::chooseSegments(U"Köln"), (std::vector<Segment>{{std::nullopt, "K\xf6ln"}}));
    // Cyrillic in a set of one byte a letter, and the one of those whose letters lie in the
    // fewest code sets: Windows-1251, where capitals are all in set C and small letters in D.
    const std::u32string privet = encoding::decodeUtf8("Привет", "t");
    const std::vector<Segment> cyrillic = encoding::chooseSegments(privet);
    ASSERT_EQ(cyrillic.size(), 1u);
    EXPECT_EQ(cyrillic[0].eci, 22);
    const auto length = [](const std::vector<Segment>& s) {
        return encoding::encode(std::span<const Segment>(s)).length;
    };
    for (const std::int32_t other : {7, 26})
        EXPECT_LT(length(cyrillic), length(encoding::chooseSegments(privet, other)));
    // A tilde escape is a byte in the set in force.
    const std::u32string escaped = encoding::applyTilde(encoding::decodeUtf8("Ж~d033", "t"));
    EXPECT_EQ(escaped, (std::u32string{U'Ж', encoding::kRawByte + 33}));
    // An explicit ECI that holds the text is used; one that does not is refused.
    EXPECT_EQ(encoding::chooseSegments(U"Abc", 26), (std::vector<Segment>{{26, "Abc"}}));
    EXPECT_TRUE(raises([] { encoding::chooseSegments(encoding::decodeUtf8("Aß Ж", "t"), 4); }, 5,
                       "Invalid procedure call or argument: character U+0416 'Ж' at position 4 has no code in "
                       "ISO-8859-2 (ECI 4)"));
}

TEST(Eci, TextInEveryScriptReadsBackInEveryMode) {
    for (const Script& script : kScripts) {
        for (const std::int16_t mode : std::initializer_list<std::int16_t>{2, 3, 4, 5, 6}) {
            SCOPED_TRACE(std::string(script.name) + ", mode " + std::to_string(mode));
            SymbolSettings s;
            s.unicode = true;
            s.mode = mode;
            s.message = script.text;
            std::string fields;
            if (mode == 2 || mode == 3) {
                s.postalCode = mode == 2 ? "152382802" : "B1050";
                s.country = "840";
                s.serviceClass = "001";
                fields = (mode == 2 ? "152382802" : "B1050 ") + std::string("\x1d"
                                                                            "840\x1d"
                                                                            "001\x1d");
            }
            const testkit::Decoded d = read(makeSymbol(s));
            ASSERT_TRUE(d.valid) << d.error;
            EXPECT_EQ(d.text, fields + script.text);
            EXPECT_EQ(d.mode, std::to_string(mode));
        }
    }
}

TEST(Eci, StructuredAppendAndCarrierFieldsFromTheMessage) {
    for (const std::int16_t position : std::initializer_list<std::int16_t>{1, 2}) {
        SymbolSettings s;
        s.unicode = true;
        s.mode = 4;
        s.numberOfCodes = 2;
        s.positionOfCode = position;
        s.message = position == 1 ? "Część pierwsza" : "Часть вторая";
        const testkit::Decoded d = read(makeSymbol(s));
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, s.message);
        EXPECT_EQ(d.sequenceIndex, position - 1);
        EXPECT_EQ(d.sequenceSize, 2);
    }
    SymbolSettings carrier;
    carrier.unicode = true;
    carrier.mode = 2;
    carrier.message = "152382802~d029840~d029001~d029Доставка";
    const testkit::Decoded d = read(makeSymbol(carrier));
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.text, "152382802\x1d"
                      "840\x1d"
                      "001\x1d"
                      "Доставка");
}

TEST(Eci, CapacityCountsTheDesignators) {
    // 89 capitals take their designator (2), a latch to set C (2) and one codeword each.
    SymbolSettings s;
    s.unicode = true;
    s.mode = 4;
    const auto letters = [](int n) {
        std::string text;
        for (int k = 0; k < n; ++k) text += "Ж";
        return text;
    };
    s.message = letters(89);
    EXPECT_NO_THROW(makeSymbol(s));
    s.message = letters(90);
    EXPECT_TRUE(
        raises([&] { makeSymbol(s); }, 9, "Subscript out of range: message needs 94 codewords; mode 4 holds 93"));
    s.message = letters(200);
    EXPECT_TRUE(
        raises([&] { makeSymbol(s); }, 9, "Subscript out of range: message needs 204 codewords; mode 4 holds 93"));
    // The rule order's choice of sets counts only as far as 143.
    s.encoder = encoding::Encoder::Rules;
    EXPECT_TRUE(raises([&] { makeSymbol(s); }, 9,
                       "Subscript out of range: message needs more than 143 codewords in every character set that "
                       "holds it"));
}

namespace {

std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) out += encoding::utf8Of(c);
    return out;
}

std::string codePoint(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// The reader's own decoding of `bytes` in the set of ECI `eci`: zxing-cpp's text decoder.
std::string readerText(std::int32_t eci, std::string_view bytes) {
    ZXing::Content content;
    content.switchEncoding(static_cast<ZXing::ECI>(eci));
    for (const char b : bytes) content.push_back(static_cast<std::uint8_t>(b));
    return content.utf8();
}

// The C library's bytes of `c` in the set `name`, or nothing when it has none: what the
// encoder would carry without the table of characters readers read otherwise.
std::optional<std::string> iconvBytes(const char* name, char32_t c) {
    const iconv_t cd = ::iconv_open(name, "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c >> 16), 0};
    char out[16];
    char* inPtr = reinterpret_cast<char*>(in);
    char* outPtr = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    const bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    return ok ? std::optional<std::string>(std::string(out, outPtr)) : std::nullopt;
}

} // namespace

// Every character each set of the automatic choice holds, read back by the reader's own text
// decoding of its bytes in that set: the whole Basic Multilingual Plane, and every 61st code
// point beyond it (which only UTF-8 holds).
TEST(Eci, EveryCharacterASetHoldsIsReadBackByTheReader) {
    struct Case {
        const char* note;
        std::int32_t eci;
        std::size_t held;            // characters of the Basic Multilingual Plane the set holds
        std::u32string misread = {}; // converted by iconv, read otherwise by the reader: left out
    };
    const Case cases[] = {
        {.note = "ISO-8859-1", .eci = 3, .held = 256},
        {.note = "ISO-8859-2", .eci = 4, .held = 256},
        {.note = "ISO-8859-3", .eci = 5, .held = 249},
        {.note = "ISO-8859-4", .eci = 6, .held = 256},
        {.note = "ISO-8859-5", .eci = 7, .held = 256},
        {.note = "ISO-8859-6", .eci = 8, .held = 211},
        {.note = "ISO-8859-7 without its 2003 additions", .eci = 9, .held = 250, .misread = U"\u037A\u20AC\u20AF"},
        {.note = "ISO-8859-8 without macron, LRM and RLM", .eci = 10, .held = 217, .misread = U"\u00AF\u200E\u200F"},
        {.note = "ISO-8859-9", .eci = 11, .held = 256},
        {.note = "ISO-8859-10", .eci = 12, .held = 256},
        {.note = "ISO-8859-11 without C1 controls and NBSP",
         .eci = 13,
         .held = 215,
         .misread = U"\u0080\u0085\u0096\u009F\u00A0"},
        {.note = "ISO-8859-13", .eci = 15, .held = 256},
        {.note = "ISO-8859-14", .eci = 16, .held = 256},
        {.note = "ISO-8859-15", .eci = 17, .held = 256},
        {.note = "ISO-8859-16", .eci = 18, .held = 256},
        {.note = "Shift JIS without yen, overline, minus and the fullwidth signs",
         .eci = 20,
         .held = 7069,
         .misread = U"\u00A5\u203E\u2212\uFFE0\uFFE1\uFFE2"},
        {.note = "Windows-1250", .eci = 21, .held = 251},
        {.note = "Windows-1251", .eci = 22, .held = 255},
        {.note = "Windows-1252", .eci = 23, .held = 251},
        {.note = "Windows-1256", .eci = 24, .held = 256},
        {.note = "UTF-8", .eci = 26, .held = 63488},
        // Big5 also leaves out 453 characters that Python's codecs read otherwise (box drawing,
        // private use); the reader reads those as iconv does.
        {.note = "Big5 without C1 controls", .eci = 28, .held = 13576, .misread = U"\u0080"},
        {.note = "GB 2312 without katakana middle dot and horizontal bar",
         .eci = 29,
         .held = 7571,
         .misread = U"\u2015\u30FB"},
        {.note = "EUC-KR without C1 controls, registered, won, euro and the KS mark",
         .eci = 30,
         .held = 8351,
         .misread = U"\u0080\u0096\u009F\u00AE\u20A9\u20AC\u327E"},
    };
    // A row for every set of the automatic choice, in the order of the register.
    std::vector<std::int32_t> rows, sets;
    for (const Case& c : cases) rows.push_back(c.eci);
    for (const encoding::EciCharset& set : encoding::eciCharsets()) sets.push_back(set.eci);
    EXPECT_EQ(rows, sets);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const char* name = encoding::eciCharset(c.eci).name;
        // Characters are read back in batches; a batch read otherwise is read again one by one.
        std::string bytes, expected;
        std::vector<std::pair<char32_t, std::string>> batch;
        int failures = 0;
        const auto check = [&] {
            if (readerText(c.eci, bytes) != expected) {
                for (const auto& [character, code] : batch) {
                    const std::string read = readerText(c.eci, code);
                    if (read != utf8(std::u32string(1, character)) && ++failures <= 20) {
                        ADD_FAILURE() << codePoint(character) << " is carried in " << name << " but the reader reads "
                                      << ::testing::PrintToString(read);
                    }
                }
            }
            bytes.clear();
            expected.clear();
            batch.clear();
        };
        std::size_t held = 0, heldBeyond = 0;
        for (char32_t ch = 0; ch <= 0x10FFFF; ch += ch < 0x10000 ? 1 : 61) {
            if (ch >= 0xD800 && ch <= 0xDFFF) continue;
            const std::optional<std::string> code = encoding::convertText(std::u32string(1, ch), c.eci);
            if (!code) continue;
            ++(ch < 0x10000 ? held : heldBeyond);
            bytes += *code;
            expected += utf8(std::u32string(1, ch));
            batch.emplace_back(ch, *code);
            if (batch.size() == 256) check();
        }
        check();
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(heldBeyond > 0, c.eci == 26) << heldBeyond << " characters beyond U+FFFF";
        for (const char32_t m : c.misread) {
            SCOPED_TRACE(codePoint(m));
            const std::optional<std::string> code = iconvBytes(name, m);
            ASSERT_TRUE(code.has_value()) << "iconv converts it";
            EXPECT_NE(readerText(c.eci, *code), utf8(std::u32string(1, m))) << "the reader reads it otherwise";
            EXPECT_FALSE(encoding::convertText(std::u32string(1, m), c.eci).has_value()) << "left out";
        }
    }
}

// The characters that readers read otherwise in a set: an ECI asked for refuses them, and the
// automatic choice carries them in another set, beside a letter of the set's script.
TEST(Eci, CharactersReadersReadOtherwiseAreNotCarriedInThatSet) {
    struct Case {
        const char* note;
        std::string text;    // UTF-8
        std::int32_t eci;    // the set that readers read the character otherwise from
        std::string refusal; // what asking for that ECI raises
    };
    const std::string has = "Invalid procedure call or argument: character ";
    const std::string readBack = " that readers read back as that character";
    const Case cases[] = {
        {"C1 control in EUC-KR, read as a lead byte", "\xc2\x96\xe7\x82\xb9", 30,
         has + "U+0096 '\xc2\x96' at position 1 has no code in EUC-KR (ECI 30)" + readBack},
        {"yen in Shift JIS, read as backslash", "\xc2\xa5\xe3\x82\xa2", 20,
         has + "U+00A5 '\xc2\xa5' at position 1 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"overline in Shift JIS, read as tilde", "\xe3\x82\xa2\xe2\x80\xbe", 20,
         has + "U+203E '\xe2\x80\xbe' at position 2 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"minus sign in Shift JIS, read as fullwidth hyphen-minus", "\xe3\x82\xa2\xe2\x88\x92", 20,
         has + "U+2212 '\xe2\x88\x92' at position 2 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"fullwidth cent in Shift JIS, read as cent", "\xe3\x82\xa2\xef\xbf\xa0", 20,
         has + "U+FFE0 '\xef\xbf\xa0' at position 2 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"fullwidth pound in Shift JIS, read as pound", "\xe3\x82\xa2\xef\xbf\xa1", 20,
         has + "U+FFE1 '\xef\xbf\xa1' at position 2 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"fullwidth not in Shift JIS, read as not", "\xe3\x82\xa2\xef\xbf\xa2", 20,
         has + "U+FFE2 '\xef\xbf\xa2' at position 2 has no code in SHIFT_JIS (ECI 20)" + readBack},
        {"won sign in EUC-KR, read as fullwidth won", "\xed\x95\x9c\xe2\x82\xa9", 30,
         has + "U+20A9 '\xe2\x82\xa9' at position 2 has no code in EUC-KR (ECI 30)" + readBack},
        {"registered sign in EUC-KR, read as unknown", "\xed\x95\x9c\xc2\xae", 30,
         has + "U+00AE '\xc2\xae' at position 2 has no code in EUC-KR (ECI 30)" + readBack},
        {"euro sign in EUC-KR, read as unknown", "\xed\x95\x9c\xe2\x82\xac", 30,
         has + "U+20AC '\xe2\x82\xac' at position 2 has no code in EUC-KR (ECI 30)" + readBack},
        {"KS mark in EUC-KR, read as unknown", "\xed\x95\x9c\xe3\x89\xbe", 30,
         has + "U+327E '\xe3\x89\xbe' at position 2 has no code in EUC-KR (ECI 30)" + readBack},
        {"katakana middle dot in GB 2312, read as middle dot", "\xe6\xb1\x89\xe3\x83\xbb", 29,
         has + "U+30FB '\xe3\x83\xbb' at position 2 has no code in GB2312 (ECI 29)" + readBack},
        {"horizontal bar in GB 2312, read as em dash", "\xe6\xb1\x89\xe2\x80\x95", 29,
         has + "U+2015 '\xe2\x80\x95' at position 2 has no code in GB2312 (ECI 29)" + readBack},
        {"LRM in ISO-8859-8, read as unknown", "\xd7\xa9\xe2\x80\x8e", 10,
         has + "U+200E '\xe2\x80\x8e' at position 2 has no code in ISO-8859-8 (ECI 10)" + readBack},
        {"RLM in ISO-8859-8, read as unknown", "\xd7\xa9\xe2\x80\x8f", 10,
         has + "U+200F '\xe2\x80\x8f' at position 2 has no code in ISO-8859-8 (ECI 10)" + readBack},
        {"macron beside Hebrew, read as overline", "\xd7\xa9\xc2\xaf", 10,
         has + "U+00AF '\xc2\xaf' at position 2 has no code in ISO-8859-8 (ECI 10)" + readBack},
        {"NBSP beside Thai, read as unknown", "\xe0\xb8\x81\xc2\xa0", 13,
         has + "U+00A0 '\xc2\xa0' at position 2 has no code in ISO-8859-11 (ECI 13)" + readBack},
        {"euro sign beside Greek, unknown to readers of the 1987 table", "\xce\xbb\xe2\x82\xac", 9,
         has + "U+20AC '\xe2\x82\xac' at position 2 has no code in ISO-8859-7 (ECI 9)" + readBack},
        {"a tag character, which iconv drops instead of converting", "\xd0\x96\xf3\xa0\x81\x81", 22,
         has + "U+E0041 '\xf3\xa0\x81\x81' at position 2 has no code in CP1251 (ECI 22)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::u32string text = encoding::decodeUtf8(c.text, "t");
        for (const Segment& s : encoding::chooseSegments(text)) EXPECT_NE(s.eci, c.eci);
        SymbolSettings s;
        s.unicode = true;
        s.message = c.text;
        const testkit::Decoded d = read(makeSymbol(s));
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, c.text);
        s.eci = c.eci;
        EXPECT_TRUE(raises([&] { makeSymbol(s); }, 5, c.refusal));
    }
}

namespace {

// A letter of a script, and the character whose pairs with it are read back.
struct Pair {
    std::u32string text;
    std::vector<Segment> segments;
};

} // namespace

class EciBesideALetter : public ::testing::TestWithParam<const char*> {};

// Every character of the Basic Multilingual Plane after a letter of each script, in the sets
// the automatic choice takes for that pair, read back from symbols by the reader. The pairs
// that take the same sets share symbols, as many as fit mode 4.
TEST_P(EciBesideALetter, EveryCharacterOfThePlaneReadsBack) {
    const std::u32string letter = encoding::decodeUtf8(GetParam(), "letter");
    // Pairs by the ECIs of their segments.
    std::map<std::vector<std::int32_t>, std::vector<Pair>> bySets;
    for (char32_t c = 0; c < 0x10000; ++c) {
        // zxing-cpp 1.4 reads CR, value 0 of code set A, as LF: not a matter of character sets.
        if ((c >= 0xD800 && c <= 0xDFFF) || c == U'\r') continue;
        Pair pair{letter + c, {}};
        pair.segments = encoding::chooseSegments(pair.text);
        std::vector<std::int32_t> sets;
        for (const Segment& s : pair.segments) sets.push_back(s.eci.value_or(-1));
        bySets[sets].push_back(std::move(pair));
    }
    const auto lengthOf = [](const std::vector<Segment>& segments) {
        return encoding::encode(std::span<const Segment>(segments)).length;
    };
    int symbols = 0, failures = 0;
    for (const auto& [sets, pairs] : bySets) {
        for (std::size_t next = 0; next < pairs.size();) {
            std::vector<Segment> segments;
            std::u32string text;
            // As many pairs as fit 93 codewords, each segment joining the one before it when
            // both are in one set.
            for (; next < pairs.size(); ++next) {
                std::vector<Segment> more = segments;
                for (const Segment& s : pairs[next].segments) {
                    if (!more.empty() && more.back().eci.value_or(3) == s.eci.value_or(3)) {
                        more.back().bytes += s.bytes;
                    } else {
                        more.push_back(s);
                    }
                }
                try {
                    if (lengthOf(more) > messageCapacity(4)) break;
                } catch (const Error&) {
                    break;
                }
                segments = std::move(more);
                text += pairs[next].text;
            }
            ASSERT_FALSE(segments.empty());
            EncodedSymbol encoded;
            encoded.mode = 4;
            encoded.codewords =
                composeSymbol(4, {}, encoding::encode(std::span<const Segment>(segments)), std::nullopt);
            const Symbol symbol{encoded, ModuleMatrix(encoded.codewords, drawing::standardGrid())};
            const testkit::Decoded d = read(symbol, 120);
            ++symbols;
            if ((!d.valid || d.text != utf8(text)) && ++failures <= 10) {
                ADD_FAILURE() << "in ECI " << ::testing::PrintToString(sets) << ": "
                              << ::testing::PrintToString(utf8(text)) << " read as " << ::testing::PrintToString(d.text)
                              << " " << d.error;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << symbols << " symbols";
}

namespace {

struct Letter {
    const char* name;
    const char* utf8;
};

const Letter kLetters[] = {
    {"Latin", "a"},           {"Polish", "\xc5\x82"},    {"Greek", "\xce\xbb"},           {"Cyrillic", "\xd0\xb6"},
    {"Hebrew", "\xd7\xa9"},   {"Arabic", "\xd8\xb9"},    {"Thai", "\xe0\xb8\x81"},        {"Turkish", "\xc5\x9f"},
    {"Kana", "\xe3\x82\xa2"}, {"Hanzi", "\xe6\xb1\x89"}, {"Traditional", "\xe5\x80\x91"}, {"Hangul", "\xed\x95\x9c"},
};

std::string letterName(const ::testing::TestParamInfo<const char*>& info) { return kLetters[info.index].name; }

} // namespace

INSTANTIATE_TEST_SUITE_P(Eci, EciBesideALetter,
                         ::testing::Values(kLetters[0].utf8, kLetters[1].utf8, kLetters[2].utf8, kLetters[3].utf8,
                                           kLetters[4].utf8, kLetters[5].utf8, kLetters[6].utf8, kLetters[7].utf8,
                                           kLetters[8].utf8, kLetters[9].utf8, kLetters[10].utf8, kLetters[11].utf8),
                         letterName);

// ---- Sets an ECI asked for converts to, beyond the automatic choice's ----

namespace {

// `symbol` read by our own reader from its modules.
reading::Message ourReading(const Symbol& symbol) {
    const reading::DecodedSymbol d = reading::decode(reading::sampledFrom(symbol.modules));
    EXPECT_TRUE(d.ok()) << d.failure;
    return d.message.value_or(reading::Message{});
}

} // namespace

// UTF-16, UTF-32 and GB 18030 carry the text typed, converted: the real reader reads the
// designator and exactly those bytes, and text where it knows the set (zxing-cpp 1.4 knows
// UTF-16BE alone; it takes the bytes of ECIs 32 to 35 as ISO-8859-1), our reader the text.
TEST(Eci, AskedForSetsBeyondTheAutomaticChoiceCarryTheTextConverted) {
    struct Case {
        const char* note;
        std::int32_t eci;
        std::string text;  // UTF-8, as typed
        std::string bytes; // what the set makes of it
        bool realReaderConverts;
    };
    const Case cases[] = {
        {"UTF-16BE, two letters", 25, "AB", std::string("\0A\0B", 4), true},
        {"UTF-16BE, a surrogate pair", 25, "Ж中𝄞", "\x04\x16\x4e\x2d\xd8\x34\xdd\x1e", true},
        {"GB 18030, one to four bytes a character", 32, "A中€𝄞", "A\xd6\xd0\xa2\xe3\x94\x32\xbe\x34", false},
        {"UTF-16LE", 33, "AB中𝄞", std::string("A\0B\0\x2d\x4e\x34\xd8\x1e\xdd", 10), false},
        {"UTF-32BE", 34, "A𝄞", std::string("\0\0\0A\0\x01\xd1\x1e", 8), false},
        {"UTF-32LE", 35, "A𝄞", std::string("A\0\0\0\x1e\xd1\x01\0", 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings s;
        s.unicode = true;
        s.message = c.text;
        s.eci = c.eci;
        const Symbol symbol = makeSymbol(s);
        const testkit::Decoded d = read(symbol);
        ASSERT_TRUE(d.valid) << d.error;
        char designator[8];
        std::snprintf(designator, sizeof designator, "\\%06d", c.eci);
        EXPECT_EQ(d.bytesEci, "]U2" + std::string(designator) + c.bytes);
        if (c.realReaderConverts) {
            EXPECT_EQ(d.text, c.text);
        }
        const reading::Message ours = ourReading(symbol);
        EXPECT_EQ(ours.bytes, c.bytes);
        EXPECT_EQ(ours.text, c.text);
        EXPECT_EQ(ours.unconvertedEci, std::nullopt);
    }
}

// What these sets cannot carry, or carry where readers would read something else.
TEST(Eci, AskedForSetsBeyondTheAutomaticChoiceRefuse) {
    struct Case {
        const char* note;
        SymbolSettings settings;
        std::string description;
    };
    const std::string carrierAscii = "readers read a carrier symbol's fields and header in the character set of "
                                     "its ECI, where they must be ASCII: ";
    const std::string useUtf8 = " is not ASCII-compatible; carry the message in one that is, such as UTF-8 (ECI 26)";
    const Case cases[] = {
        {"mode 2 with the header option, UTF-16BE",
         {.message = "AB",
          .mode = 2,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .unicode = true,
          .eci = 25,
          .carrierHeader = 96},
         carrierAscii + "UTF-16BE (ECI 25)" + useUtf8},
        {"mode 3 with the header typed, UTF-16LE",
         {.message = "[)>~d03001~d02996B1050~d029056~d029999~d029AB", .mode = 3, .unicode = true, .eci = 33},
         carrierAscii + "UTF-16LE (ECI 33)" + useUtf8},
        {"mode 2 without a header, UTF-32BE: readers put the fields in the set too",
         {.message = "AB",
          .mode = 2,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .unicode = true,
          .eci = 34},
         carrierAscii + "UTF-32BE (ECI 34)" + useUtf8},
        {"mode 3 from the message as bytes, UTF-32LE",
         {.message = "B1050~d029056~d029999~d029AB", .mode = 3, .eci = 35},
         carrierAscii + "UTF-32LE (ECI 35)" + useUtf8},
        {"GB 18030: a character its editions map differently",
         {.message = "\xe1\xb8\xbf", .unicode = true, .eci = 32},
         "character U+1E3F '\xe1\xb8\xbf' at position 1 has no code in GB18030 (ECI 32) that readers read back as "
         "that character"},
        {"GB 18030: a vertical form, the same",
         {.message = "A\xef\xb8\x90", .unicode = true, .eci = 32},
         "character U+FE10 '\xef\xb8\x90' at position 2 has no code in GB18030 (ECI 32) that readers read back as "
         "that character"},
        {"UTF-16BE: escaped bytes that make half a surrogate pair",
         {.message = "~d216~d000", .unicode = true, .eci = 25},
         "byte 216 at position 1 is not valid text in UTF-16BE (ECI 25)"},
        {"UTF-32LE: bytes past U+10FFFF",
         {.message = "~d000~d000~d017~d000", .eci = 35},
         "byte 0 at position 1 is not valid text in UTF-32LE (ECI 35)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_TRUE(raises([&] { makeSymbol(c.settings); }, 5, "Invalid procedure call or argument: " + c.description));
    }
    // A character of the same block that the editions agree on is carried.
    EXPECT_NO_THROW(makeSymbol({.message = "\xe1\xb8\xbe", .unicode = true, .eci = 32}));
}

// In a carrier symbol the transportation header stays in front, where carriers' readers look
// for it, and the designator follows its year; readers put the fields after the year, so the
// text reads header, fields, then the message, and the fields count before the designator.
TEST(Eci, ACarrierSymbolKeepsItsHeaderInFrontOfTheDesignator) {
    struct Case {
        const char* note;
        SymbolSettings settings;
        std::vector<Codeword> front;      // the secondary message's first codewords
        std::vector<Codeword> designator; // the ECI codeword and its number, after them
        std::string text;                 // UTF-8, as the readers read it
        std::string bytes;                // our reader's bytes
        std::size_t eciAt;                // where our reader counts the designator
        std::int32_t eci = 0;             // the set the automatic choice takes, without an ECI asked for
    };
    const std::string gs = "\x1d";
    const std::string header = "[)>\x1e"
                               "01" +
                               gs;
    const Case cases[] = {
        {"mode 2, the header option, ISO-8859-5",
         {.message = "Жук",
          .mode = 2,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .unicode = true,
          .eci = 7,
          .carrierHeader = 96},
         {59, 42, 41, 59, 40, 30, 48, 49, 29, 57, 54},
         {27, 7},
         header + "96152382802" + gs + "840" + gs + "001" + gs + "Жук",
         header + "96152382802" + gs + "840" + gs + "001" + gs + "\xb6\xe3\xda",
         27},
        {"mode 3, the header and fields typed, UTF-8",
         {.message = "[)>~d03001~d02907B1050~d029056~d029999~d029Łódź", .mode = 3, .unicode = true, .eci = 26},
         {59, 42, 41, 59, 40, 30, 48, 49, 29, 48, 55},
         {27, 26},
         header + "07B1050 " + gs + "056" + gs + "999" + gs + "Łódź",
         header + "07B1050 " + gs + "056" + gs + "999" + gs + "\xc5\x81\xc3\xb3\x64\xc5\xba",
         24},
        {"mode 2, the header typed as bytes, GB 18030",
         {.message = "[)>~d03001~d02996152382802~d029840~d029001~d029\xd6\xd0", .mode = 2, .eci = 32},
         {59, 42, 41, 59, 40, 30, 48, 49, 29, 57, 54},
         {27, 32, 32},
         header + "96152382802" + gs + "840" + gs + "001" + gs + "中",
         header + "96152382802" + gs + "840" + gs + "001" + gs + "\xd6\xd0",
         27},
        {"mode 2 without a header: the designator leads, the fields in front of it",
         {.message = "Жук",
          .mode = 2,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .unicode = true,
          .eci = 7},
         {},
         {27, 7},
         "152382802" + gs + "840" + gs + "001" + gs + "Жук",
         "152382802" + gs + "840" + gs + "001" + gs + "\xb6\xe3\xda",
         18},
        {"mode 2, the header option, the set of the automatic choice",
         {.message = "Доставка",
          .mode = 2,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .unicode = true,
          .carrierHeader = 96},
         {59, 42, 41, 59, 40, 30, 48, 49, 29, 57, 54},
         {27, 22},
         header + "96152382802" + gs + "840" + gs + "001" + gs + "Доставка",
         header + "96152382802" + gs + "840" + gs + "001" + gs + "\xc4\xee\xf1\xf2\xe0\xe2\xea\xe0",
         27,
         22},
        {"mode 3, the header typed, the automatic choice by the rule order: Big5",
         {.message = "[)>~d03001~d02996B1050~d029056~d029999~d029你好",
          .mode = 3,
          .unicode = true,
          .encoder = encoding::Encoder::Rules},
         {59, 42, 41, 59, 40, 30, 48, 49, 29, 57, 54},
         {27, 28},
         header + "96B1050 " + gs + "056" + gs + "999" + gs + "你好",
         header + "96B1050 " + gs + "056" + gs + "999" + gs +
             "\xa7"
             "A\xa6n",
         24,
         28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(c.settings);
        const std::vector<Codeword> front(symbol.codewords.begin() + 20,
                                          symbol.codewords.begin() + 20 + static_cast<std::ptrdiff_t>(c.front.size()));
        EXPECT_EQ(front, c.front);
        // The designator follows them, after at most a latch the encoder chose there.
        const auto secondary = symbol.codewords.begin() + 20;
        const std::ptrdiff_t at =
            std::search(secondary, secondary + 84, c.designator.begin(), c.designator.end()) - secondary;
        const auto after = static_cast<std::ptrdiff_t>(c.front.size());
        EXPECT_TRUE(at >= after && at <= after + 2) << "designator at codeword " << at;
        const testkit::Decoded d = read(symbol);
        ASSERT_TRUE(d.valid) << d.error;
        if (c.settings.eci == 32) {
            EXPECT_EQ(d.bytes, c.bytes) << "zxing-cpp 1.4 does not know GB 18030's ECI";
        } else {
            EXPECT_EQ(d.text, c.text);
        }
        const reading::Message ours = ourReading(symbol);
        EXPECT_EQ(ours.text, c.text);
        EXPECT_EQ(ours.bytes, c.bytes);
        EXPECT_EQ(ours.ecis,
                  (std::vector<std::pair<std::size_t, std::int32_t>>{{c.eciAt, c.settings.eci.value_or(c.eci)}}));
    }
}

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

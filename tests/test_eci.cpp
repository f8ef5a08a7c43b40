// SPDX-License-Identifier: MIT
// Text beyond ISO-8859-1: ECI designators, the choice of character sets, and what a real
// reader makes of the symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/raster.hpp"
#include "reader.hpp"

using namespace hexolan;
using encoding::Segment;
using testkit::raises;

namespace {

testkit::Decoded read(const Symbol& symbol) {
    output::Layout layout;
    const output::BitRaster r = output::rasterize(symbol, layout);
    std::vector<Colour> pixels(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)] =
                r.dark(x, y) ? 0x000000 : 0xFFFFFF;
    return testkit::decode({r.width, r.height, pixels.data()});
}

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
        for (const std::int16_t mode : {2, 3, 4, 5, 6}) {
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
    for (const std::int16_t position : {1, 2}) {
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
    EXPECT_TRUE(raises([&] { makeSymbol(s); }, 9,
                       "Subscript out of range: message needs more than 143 codewords in every character set that "
                       "holds it"));
}

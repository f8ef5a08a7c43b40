// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <array>
#include <set>

#include "hexolan/encoding/bits.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/error.hpp"
#include "internal/bits.hpp"
#include "internal/charset.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::encoding;

// The table has one row for each pair of code and set, so a code found in several sets has several
// rows. The two sets of pairs below show that a code has one value in a set and that a value
// stands for one code there, which makes lookup unambiguous in both directions.
TEST(CharacterTable, MeetsItsInvariants) {
    const auto& table = characterTable();
    std::set<int> codes;
    std::set<std::pair<int, char>> codeInSet;
    std::set<std::pair<char, int>> valueInSet;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const CharRow& row = table[r];
        if (r > 0) {
            // Equal neighbours are allowed because the rows of one code stand together.
            EXPECT_LE(table[r - 1].code, row.code) << "row " << r;
        }
        EXPECT_GE(row.value, 0);
        // A value has to fit a codeword of six bits.
        EXPECT_LE(row.value, 63);
        EXPECT_TRUE(row.set >= 'A' && row.set <= 'E');
        // insert reports true only for a code not met before, so the two checks inside look at the
        // first row of each code alone.
        if (codes.insert(row.code).second) {
            EXPECT_GE(static_cast<int>(r), row.code) << "first row of a code is never before its code";
            // Together the bounds say where a search may begin: the first row of code 65, for
            // instance, lies between rows 65 and 86.
            EXPECT_LE(static_cast<int>(r) - row.code, 21);
        }
        EXPECT_TRUE(codeInSet.insert({row.code, row.set}).second) << "code " << row.code << " twice in " << row.set;
        EXPECT_TRUE(valueInSet.insert({row.set, row.value}).second) << "value " << row.value << " twice in " << row.set;
    }
    // 256 different whole numbers with 0 as the smallest and 255 as the largest leave no gap, so
    // every byte has a row.
    EXPECT_EQ(codes.size(), 256u);
    EXPECT_EQ(*codes.begin(), 0);
    EXPECT_EQ(*codes.rbegin(), 255);
}

// Only the first character of the text counts, so "AB" gives the value of A. The set must be a
// single capital letter: "b" and "BB" give -1, as do an empty text and a character that the set
// lacks.
TEST(CharSet, LooksUpValuesBySet) {
    struct Case {
        std::string ca;
        const char* cs;
        int value;
    };
    // Built with a length because the literal "\0" would turn into an empty string and test
    // another case.
    const std::string cr(1, '\r'), nul(1, '\0');
    // The same character can have another value in another set: a blank is 32 in A, 47 in B and 59
    // in C, D and E.
    const Case cases[] = {
        {"A", "A", 1},     {"a", "B", 1},     {"a", "A", -1},    {"Z", "A", 26},    {"AB", "A", 1},
        {"", "A", -1},     {" ", "A", 32},    {" ", "B", 47},    {" ", "C", 59},    {" ", "D", 59},
        {" ", "E", 59},    {cr, "A", 0},      {cr, "E", 13},     {cr, "B", -1},     {cr, "C", -1},
        {cr, "D", -1},     {"\x1d", "A", 29}, {"\x1d", "D", 29}, {"\x1d", "E", 33}, {"\x1c", "B", 28},
        {"\x1c", "E", 32}, {"\x1e", "C", 30}, {"\x1e", "E", 34}, {nul, "E", 0},     {"5", "A", 53},
        {"5", "B", -1},    {"\xa6", "E", 42}, {"\xa6", "D", -1}, {"\xb4", "D", 42}, {"\xfc", "D", 33},
        {"\xfc", "C", -1}, {"\xdc", "C", 33}, {"x", "b", -1},    {"x", "BB", -1},
    };
    for (const Case& c : cases) {
        // The cast prints codes above 127 as positive numbers even where char is signed.
        EXPECT_EQ(charSet(c.ca, c.cs), c.value)
            << "code " << (c.ca.empty() ? -1 : static_cast<unsigned char>(c.ca[0])) << " in " << c.cs;
    }
}

// A code in several sets gets one fixed answer, which need not be the first letter: a blank is in
// all five sets and gives D, and a carriage return is in A and E and gives E. Codes outside the
// table give a blank.
TEST(CharSet, FirstSetAndDigits) {
    struct Case {
        int code;
        char set;
    };
    for (const Case c : {Case{65, 'A'},
                         {97, 'B'},
                         {32, 'D'},
                         {13, 'E'},
                         {47, 'B'},
                         {58, 'A'},
                         {0, 'E'},
                         {255, 'D'},
                         {300, ' '},
                         {-5, ' '}}) {
        EXPECT_EQ(getCharSet(c.code), c.set) << c.code;
    }
    for (const char* yes : {"0", "9", "5"}) EXPECT_TRUE(isDigit(yes)) << yes;
    // "/" and ":" stand directly before 0 and after 9 in the character table, so they catch a
    // bound that is off by one.
    for (const char* no : {"a", "/", ":", ""}) EXPECT_FALSE(isDigit(no)) << no;
}

// Negative numbers keep a sign on each digit that is not zero, as C++ division yields them: -3 / 2
// is -1 with remainder -1, which is spelt "-1-1". getBits pads in front with zeros or keeps the
// last characters, so 9, which is 1001, becomes 001 in three places.
TEST(Bits, IntToBinAndFixedWidthFields) {
    EXPECT_EQ(intToBin(0), "0");
    EXPECT_EQ(intToBin(1), "1");
    EXPECT_EQ(intToBin(5), "101");
    EXPECT_EQ(intToBin(63), "111111");
    EXPECT_EQ(intToBin(-1), "-1");
    EXPECT_EQ(intToBin(-2), "-10");
    EXPECT_EQ(intToBin(-3), "-1-1");
    EXPECT_EQ(getBits(5, 6), "000101");
    EXPECT_EQ(getBits(0, 3), "000");
    EXPECT_EQ(getBits(9, 3), "001");
    EXPECT_EQ(getBits(5, 0), "");
    // The text "-1" already takes two of the three places, so one zero is added. The width counts
    // characters, not binary digits.
    EXPECT_EQ(getBits(-1, 3), "0-1");
    EXPECT_EQ(getBits(999999999, 30), "111011100110101100100111111111");
    EXPECT_TRUE(raises([] { getBits(1, -1); }, 5, "Invalid procedure call or argument: negative bit field width -1"));
}

// The six places weigh 32, 16, 8, 4, 2 and 1, and anything but a 1 counts as nothing. A short text
// reads as if zeros followed, so "1" is 32; in "0-1000" the 1 is in the third place and gives 8.
TEST(Bits, ParseBitsCountsOnlyOnesAmongTheFirstSix) {
    EXPECT_EQ(parseBits("000101"), 5);
    EXPECT_EQ(parseBits("111111"), 63);
    EXPECT_EQ(parseBits("1"), 32);
    EXPECT_EQ(parseBits(""), 0);
    EXPECT_EQ(parseBits("0000011111"), 1);
    EXPECT_EQ(parseBits("0-1000"), 8);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(parseBits(getBits(x, 6)), x);
}

// A start at the end of the text gives an empty string and a count beyond the end is cut, while a
// negative start or count is an error.
TEST(Bits, MyMidIsZeroBased) {
    EXPECT_EQ(myMid("abc", 1, 1), "b");
    EXPECT_EQ(myMid("abc", 2, 5), "c");
    EXPECT_EQ(myMid("abc", 3, 1), "");
    EXPECT_EQ(myMid("abc", 0, 0), "");
    EXPECT_THROW(myMid("abc", -1, 1), Error);
    EXPECT_THROW(myMid("abc", 0, -1), Error);
}

TEST(Bits, PackedFieldsReadAsTheirBitStrings) {
    // The pipeline packs fields as integers; each must give the codewords that joining the
    // getBits texts and reading them six at a time with parseBits gives, negative values too.
    struct Field {
        std::int32_t value;
        std::int16_t width;
    };
    // The first case has 10 + 10 + 6 + 30 + 4 = 60 bits, ten codewords. In the last, 5000 is cut
    // to ten bits and becomes 904, 70 is cut to six and becomes 6, and a width of 0 adds nothing.
    const std::vector<std::vector<Field>> cases = {
        {{999, 10}, {840, 10}, {9, 6}, {152382802, 30}, {2, 4}}, // a mode-2 primary message
        {{2, 3}, {7, 3}},                                        // a structured-append codeword
        {{123456789, 30}},                                       // nine digits
        {{-1, 3}, {-5, 30}, {1023, 10}},                         // spelt with "-1" digits
        {{5000, 10}, {70, 6}, {0, 0}, {1, 1}},                   // cut to the width
    };
    for (const auto& fields : cases) {
        BitPacker packed;
        BitString text;
        for (const Field& f : fields) {
            packed.appendBits(f.value, f.width);
            text += getBits(f.value, f.width);
        }
        ASSERT_EQ(packed.size(), text.size());
        // The condition also takes in a last codeword that is not full: 17 bits give three
        // codewords, the third with five bits of its own and a zero after them.
        for (std::size_t k = 0; 6 * k < text.size(); ++k) {
            // The rest of the text may follow, since parseBits looks only at its first six
            // characters.
            EXPECT_EQ(packed.codeword(k), parseBits(std::string_view(text).substr(6 * k))) << "codeword " << k;
        }
    }
    BitPacker full;
    // Sixty bits leave room for four, so five more would make 65.
    full.appendBits(0, 60);
    EXPECT_TRUE(raises([&] { full.appendBits(1, 5); }, 9, "Subscript out of range: bit field of 65 bits; at most 64"));
    EXPECT_TRUE(
        raises([&] { full.appendBits(1, -1); }, 5, "Invalid procedure call or argument: negative bit field width -1"));
}

// Only nine decimal digits have a 30-bit value: anything else is refused, never read as 0 or
// wrapped.
TEST(Bits, Encode9DigitsTakesNineDigitsAndNothingElse) {
    using Five = std::array<Codeword, 5>;
    struct Case {
        const char* note;
        std::string text;
        Five codewords{};          // when accepted
        std::string description{}; // when refused
    };
    const std::string refused = "Invalid procedure call or argument: encode9Digits takes nine decimal digits, not ";
    // 123456789 in 30 bits is 000111 010110 111100 110100 010101, read as 7, 22, 60, 52, 21. The
    // blank, sign and letter cases have nine characters, so a check of length alone would let them
    // through. The refusal quotes at most twenty characters, followed by three dots.
    const Case cases[] = {
        {.note = "nine digits", .text = "123456789", .codewords = {7, 22, 60, 52, 21}},
        {.note = "the largest", .text = "999999999", .codewords = {59, 38, 44, 39, 63}},
        {.note = "letters", .text = "abcdefghi", .description = refused + "\"abcdefghi\""},
        {.note = "eight digits", .text = "12345678", .description = refused + "\"12345678\""},
        {.note = "ten digits", .text = "1234567890", .description = refused + "\"1234567890\""},
        {.note = "a blank in front", .text = " 12345678", .description = refused + "\" 12345678\""},
        {.note = "a sign", .text = "-12345678", .description = refused + "\"-12345678\""},
        {.note = "a digit then letters", .text = "1abcdefgh", .description = refused + "\"1abcdefgh\""},
        {.note = "empty", .text = "", .description = refused + "\"\""},
        {.note = "a long text is cut in the message",
         .text = std::string(30, '7'),
         .description = refused + "\"" + std::string(20, '7') + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // An empty description marks a text that is accepted.
        if (c.description.empty()) {
            EXPECT_EQ(encode9Digits(c.text), c.codewords);
        } else {
            EXPECT_TRUE(raises([&] { encode9Digits(c.text); }, 5, c.description));
        }
    }
}

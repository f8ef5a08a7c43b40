// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <optional>
#include <string>
#include <vector>

#include "hexolan/encoding/secondary.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::encoding;

namespace {

// Appending one char at a time keeps a code of 0 as a real byte, where a string made from a C
// literal would end at it.
std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}

// The codewords up to and including the closing 63; every later one must be a pad.
std::vector<int> upToClosing(const SecondaryMessage& m) {
    // length leaves out the closing 63, hence the + 1. At the full 143 this range is the whole
    // array and no pads remain to check.
    std::vector<int> out(m.codewords.begin(), m.codewords.begin() + m.length + 1);
    for (std::size_t k = static_cast<std::size_t>(m.length) + 1; k < 144; ++k)
        EXPECT_EQ(m.codewords[k], 33) << "pad at " << k;
    return out;
}

} // namespace

TEST(Encode, RuleOrderExamples) {
    struct Case {
        std::string text;
        std::vector<int> codewords;
        // The set still latched after the last character. Shifts do not count: "a" is reached by a
        // shift and ends in A, while "abc" latches and ends in B.
        char endSet;
    };
    // From set A, 59 shifts to B for one character and 63 latches; from B, 59, 56 and 57 borrow
    // one, two or three characters of A, and four digits are worth a latch back. A doubled 60 or
    // 61 locks in C or D, which 58 or 63 leaves for A or B. Nine digits become 31 and five base-64
    // digits: 7, 22, 60, 52, 21 stand for 123456789, and a tenth digit follows as a plain
    // character.
    const Case cases[] = {
        {"", {63}, 'A'},
        {"A", {1, 63}, 'A'},
        {"ABC", {1, 2, 3, 63}, 'A'},
        {"a", {59, 1, 63}, 'A'},
        {"aB", {59, 1, 2, 63}, 'A'},
        {"abc", {63, 1, 2, 3, 63}, 'B'},
        {"ab1", {63, 1, 2, 59, 49, 63}, 'B'},
        {"ab12", {63, 1, 2, 56, 49, 50, 63}, 'B'},
        {"ab123", {63, 1, 2, 57, 49, 50, 51, 63}, 'B'},
        {"abcd1234", {63, 1, 2, 3, 4, 63, 49, 50, 51, 52, 63}, 'A'},
        {"123456789", {31, 7, 22, 60, 52, 21, 63}, 'A'},
        {"A123456789", {1, 31, 7, 22, 60, 52, 21, 63}, 'A'},
        {"1234567890", {31, 7, 22, 60, 52, 21, 48, 63}, 'A'},
        {"12345678", {49, 50, 51, 52, 53, 54, 55, 56, 63}, 'A'},
        {bytes({192, 193, 194, 195}), {60, 60, 0, 1, 2, 3, 63}, 'C'},
        {bytes({192}), {60, 0, 63}, 'A'},
        {bytes({192, 193}), {60, 0, 60, 1, 63}, 'A'},
        {bytes({192, 193, 194, 195, 32}), {60, 60, 0, 1, 2, 3, 58, 32, 63}, 'A'},
        {bytes({224, 225, 226, 227, 'x'}), {61, 61, 0, 1, 2, 3, 63, 24, 63}, 'B'},
        {bytes({192, 224, 225, 'X'}), {60, 0, 61, 0, 61, 1, 24, 63}, 'A'},
        {bytes({0}), {62, 0, 63}, 'A'},
        {bytes({166}), {62, 42, 63}, 'A'},
        {bytes({252}), {61, 33, 63}, 'A'},
        {bytes({192, 193, 194, 195, 224, 225}), {60, 60, 0, 1, 2, 3, 61, 61, 0, 1, 63}, 'D'},
        {bytes({224, 225, 226, 227, 192}), {61, 61, 0, 1, 2, 3, 60, 0, 63}, 'D'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const SecondaryMessage m = encode(c.text);
        EXPECT_EQ(upToClosing(m), c.codewords);
        EXPECT_EQ(m.codeSet, c.endSet);
    }
}

TEST(Encode, CapacityIs143Codewords) {
    // Each A takes one codeword, so 143 of them fill indexes 0 to 142 and leave the last place to
    // the closing 63.
    const SecondaryMessage full = encode(std::string(143, 'A'));
    EXPECT_EQ(full.length, 143);
    for (int k = 0; k < 143; ++k) EXPECT_EQ(full.codewords[static_cast<std::size_t>(k)], 1);
    EXPECT_EQ(full.codewords[143], 63);
    for (std::size_t n : {std::size_t{144}, std::size_t{200}}) {
        EXPECT_TRUE(raises([&] { encode(std::string(n, 'A')); }, 9,
                           "Subscript out of range: message needs more than 143 codewords"))
            << n << " letters";
    }
    // This many digits would overrun the capacity as well; error 6 instead of 9 shows that the
    // character limit is tested first.
    EXPECT_TRUE(
        raises([] { encode(std::string(32768, '1')); }, 6, "Overflow: message of 32768 characters; at most 32767"));
}

TEST(Encode, MessageLengthAnswersTheCapacityQuestion) {
    // The same boundary as encode, answered as a value: N codewords fit, N + 1 do not.
    struct Case {
        const char* note;
        std::vector<Segment> segments;
        std::optional<std::int16_t> length;
    };
    // The designator for ECI 26 takes two codewords, so 140 + 2 + 1 = 143 just fits and 141 + 2 +
    // 1 = 144 does not.
    const Case cases[] = {
        {.note = "143 letters fill it", .segments = {{std::nullopt, std::string(143, 'A')}}, .length = 143},
        {.note = "144 letters do not fit", .segments = {{std::nullopt, std::string(144, 'A')}}, .length = std::nullopt},
        {.note = "far beyond", .segments = {{std::nullopt, std::string(5000, 'A')}}, .length = std::nullopt},
        {.note = "a designator counts: ECI 27 and 26, then B",
         .segments = {{std::nullopt, std::string(140, 'A')}, {26, "B"}},
         .length = 143},
        {.note = "a designator that tips it over",
         .segments = {{std::nullopt, std::string(141, 'A')}, {26, "B"}},
         .length = std::nullopt},
        {.note = "nine digits in five codewords", .segments = {{std::nullopt, "123456789"}}, .length = 6},
        {.note = "empty", .segments = {{std::nullopt, ""}}, .length = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(messageLength(c.segments), c.length);
        // The three functions must agree: a length equals the one encode reports, and an empty
        // answer goes with a throw from encode and a count above 143 from codewordsNeeded, which
        // is not capped.
        if (c.length) {
            EXPECT_EQ(encode(std::span<const Segment>(c.segments)).length, *c.length);
        } else {
            EXPECT_THROW(encode(std::span<const Segment>(c.segments)), Error);
            EXPECT_GT(codewordsNeeded(c.segments), 143u);
        }
    }
    EXPECT_TRUE(raises(
        [] {
            // An ECI number out of range throws. An empty answer is kept for messages that are
            // merely too long.
            messageLength(std::vector<Segment>{{1000000, "A"}});
        },
        5, "Invalid procedure call or argument: ECI 1000000; an ECI number is 0 to 999999"));
}

TEST(Encode, NineDigitsAndLookAhead) {
    using Five = std::array<Codeword, 5>;
    // The result leaves out the leading 31 and has five entries even for small numbers. The
    // largest, 999999999, is below 64^5 = 1073741824, so five always suffice.
    EXPECT_EQ(encode9Digits("000000000"), (Five{0, 0, 0, 0, 0}));
    EXPECT_EQ(encode9Digits("999999999"), (Five{59, 38, 44, 39, 63}));
    EXPECT_EQ(encode9Digits("000000001"), (Five{0, 0, 0, 0, 1}));
    // The arguments after the text are a start and a count. Two characters from index 2 of "abc"
    // run past its end and give false; a count of zero or less asks for nothing and gives true,
    // even from a start beyond the text. A negative start throws.
    EXPECT_TRUE(nextIn("abc", 0, 3, "B"));
    EXPECT_FALSE(nextIn("aBc", 0, 3, "B"));
    EXPECT_FALSE(nextIn("abc", 2, 2, "B"));
    EXPECT_TRUE(nextIn("xyz", 0, 0, "A"));
    EXPECT_TRUE(nextIn("", 5, -1, "A"));
    EXPECT_THROW(nextIn("abc", -1, 1, "B"), Error);
}

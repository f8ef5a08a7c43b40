// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;
using hexolan::testkit::raises;

// Pins down the number handling and the error texts that the rest of the library builds on:
// rounding, range checks, reading numbers from text, and the number and wording of each error. The
// tests are independent of each other and mostly run through tables of input and expected result.
// Where a failure is expected, raises compares the error's number and its full description.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    };
    for (const Case c : {Case{3.5, 4},
                         {4.5, 4},
                         {304.5, 304},
                         {101.5, 102},
                         {-2.5, -2},
                         {-3.5, -4},
                         {2.4999, 2},
                         {2.5001, 3},
                         {0.5, 0},
                         {-0.5, 0}}) {
        // Exact comparison works because the results are small whole numbers. For -0.5 a negative
        // zero would pass as well, since it compares equal to 0.
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(Checked16, RaisesOverflowInsteadOfWrapping) {
    EXPECT_EQ(checked16(32767), 32767);
    EXPECT_EQ(checked16(-32768), -32768);
    // The first two are the nearest values outside the range on either side. The message must
    // quote the value as it was given, not a wrapped one.
    for (long long v : {32768LL, -32769LL, 100000LL}) {
        EXPECT_TRUE(raises([&] { checked16(v); }, 6, "Overflow: " + std::to_string(v) + " does not fit 16 bits"));
    }
    EXPECT_EQ(roundTo16(32767.4), 32767);
    // 32767.5 lies halfway, and its even neighbour is 32768, one past the limit. 32767.4 above
    // rounds down and still fits, so the range is checked after rounding.
    EXPECT_THROW(roundTo16(32767.5), Error); // rounds to 32768
    // 3000000000 is above the 32-bit limit of 2147483647.
    EXPECT_THROW(roundTo32(3e9), Error);
}

TEST(NumericValue, ReadsAsTheHostConversionDoes) {
    struct Case {
        const char* text;
        double value;
        const char* note;
    };
    // The conversion reads as far as it can and never fails in these cases: "12abc" gives 12 and
    // "abc" gives 0. A caller that must tell a real 0 from unusable text needs parseNumber, tested
    // below.
    const Case cases[] = {
        {"056", 56, "leading zero"},
        {"  12 3", 123, "blanks anywhere are skipped"},
        {"-12", -12, "sign"},
        {"+7", 7, "plus sign"},
        {"1.5", 1.5, "fraction"},
        {"12abc", 12, "stops at the first character that cannot continue"},
        {"abc", 0, "no number is 0"},
        {"", 0, "empty text is 0"},
        {"1.2.3", 1.2, "a second point stops the number"},
        {"-", 0, "a sign alone is 0"},
        {"\t9\n", 9, "tabs and line feeds are blanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value);
    }
}

TEST(ParseNumber, AcceptsOnlyWholeNumericText) {
    double v = 0;
    EXPECT_TRUE(parseNumber(" 300 ", v));
    EXPECT_EQ(v, 300);
    EXPECT_TRUE(parseNumber("-1.5", v));
    EXPECT_EQ(v, -1.5);
    // "12abc" is refused here although numericValue reads it as 12. Only the return value is
    // checked for these texts, not what v holds afterwards.
    for (const char* bad : {"", "abc", "12abc", "-", "."}) EXPECT_FALSE(parseNumber(bad, v)) << bad;
}

TEST(Error, NamedConstructorsCarryStableNumbers) {
    struct Case {
        Error error;
        std::int32_t number;
        const char* description;
    };
    const Case cases[] = {
        {Error::invalidArgument(), 5, "Invalid procedure call or argument"},
        {Error::overflow(), 6, "Overflow"},
        {Error::outOfMemory(), 7, "Out of memory"},
        {Error::subscriptOutOfRange(), 9, "Subscript out of range"},
        {Error::typeMismatch(), 13, "Type mismatch"},
        {Error::internal("x"), 51, "Internal error: x"},
        {Error::fileNotFound("a.csv"), 53, "File not found: a.csv"},
        {Error::file(52), 52, "Bad file name or number"},
        {Error::file(61), 61, "Disk full"},
        {Error::file(70), 70, "Permission denied"},
    };
    // Each error is really thrown and caught, so the number and text are checked as a caller would
    // receive them.
    for (const Case& c : cases) EXPECT_TRUE(raises([&] { throw c.error; }, c.number, c.description));
    // The detail drops the standard text in front: "Internal error: x" leaves "x". An error with
    // nothing after the standard text, such as file(70), gives that whole text as its detail.
    EXPECT_EQ(Error::internal("x").detail(), "x") << "the detail is what follows the standard text";
    EXPECT_EQ(Error::file(70).detail(), "Permission denied");
    EXPECT_EQ(Error(5, "plain words").detail(), "plain words");
    EXPECT_EQ(Error::file(76).description(), "Path not found");
    EXPECT_EQ(Error::file(75).description(), "Path/File access error");
    EXPECT_EQ(Error::overflow("x").description(), "Overflow: x");
}

#include <gtest/gtest.h>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double in, out;
    };
    for (const Case c : {Case{3.5, 4}, {4.5, 4}, {304.5, 304}, {101.5, 102}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2},
                         {2.5001, 3}, {0.5, 0}, {-0.5, 0}}) {
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(Checked16, RaisesOverflowInsteadOfWrapping) {
    EXPECT_EQ(checked16(32767), 32767);
    EXPECT_EQ(checked16(-32768), -32768);
    for (long long v : {32768LL, -32769LL, 100000LL}) {
        try {
            checked16(v);
            ADD_FAILURE() << v << " did not raise";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 6);
            EXPECT_EQ(e.source(), "Hexolan");
        }
    }
    EXPECT_EQ(roundTo16(32767.4), 32767);
    EXPECT_THROW(roundTo16(32767.5), Error); // rounds to 32768
    EXPECT_THROW(roundTo32(3e9), Error);
}

TEST(NumericValue, ReadsAsTheHostConversionDoes) {
    struct Case {
        const char* text;
        double value;
        const char* note;
    };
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
    for (const char* bad : {"", "abc", "12abc", "-", "."}) EXPECT_FALSE(parseNumber(bad, v)) << bad;
}

TEST(Error, NamedConstructorsCarryStableNumbers) {
    EXPECT_EQ(Error::invalidArgument().number(), 5);
    EXPECT_EQ(Error::overflow().number(), 6);
    EXPECT_EQ(Error::subscriptOutOfRange().number(), 9);
    EXPECT_EQ(Error::typeMismatch().number(), 13);
    EXPECT_EQ(Error::file(76).description(), "Path not found");
    EXPECT_EQ(Error::file(75).description(), "Path/File access error");
    EXPECT_EQ(Error::overflow("x").description(), "Overflow: x");
}

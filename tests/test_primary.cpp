// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <vector>

#include "hexolan/encoding/primary.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::encoding;

namespace {
// Returns the ten data codewords and checks that the next ten are still 0, since createPrimary
// does not fill in the error correction. EXPECT_EQ does not stop the test, so the list is returned
// even when that check fails.
std::vector<int> ten(const PrimaryMessage& p) {
    for (std::size_t k = 10; k < 20; ++k) EXPECT_EQ(p.codewords[k], 0);
    return {p.codewords.begin(), p.codewords.begin() + 10};
}
// The header that may stand in front of the carrier fields. Extraction leaves it in the message
// and cuts the fields out from behind it.
const std::string kHeader = "[)>\x1e"
                            "01\x1d";
} // namespace

// Checks how the three fields are packed into 6-bit codewords, and the mode and postal code that
// createPrimary hands back, which can differ from those passed in.
TEST(CreatePrimary, PacksTheCarrierFields) {
    struct Case {
        std::int16_t mode;
        std::string zip, country, service;
        std::vector<int> codewords;
        std::int16_t modeAfter;
        std::string zipAfter;
    };
    // The values are split over neighbouring codewords, low bits first. For country 840 and class
    // 1, codeword 7 is (840 & 0xFC) >> 2 = 18 and codeword 8 is (840 >> 8) + (1 << 2) = 7. Mode 2
    // also packs the number of digits, so 01234 keeps its leading zero as length 5. Letters turn
    // mode 2 into mode 3, where the code is padded to six characters.
    const Case cases[] = {
        {3, "B1050", "056", "999", {3, 8, 28, 13, 28, 44, 0, 14, 28, 62}, 3, "B1050 "},
        {2, "123456789", "840", "001", {18, 5, 13, 47, 53, 17, 2, 18, 7, 0}, 2, "123456789"},
        {2, "01234", "840", "001", {34, 52, 4, 0, 0, 16, 1, 18, 7, 0}, 2, "01234"},
        {2, "AB12", "0", "0", {}, 3, "AB12  "},
        {3, "K1A0B1", "124", "1", {}, 3, "K1A0B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        const PrimaryMessage p = createPrimary(c.mode, c.zip, c.country, c.service);
        // An empty list means that only the returned mode and postal code are checked.
        if (!c.codewords.empty()) {
            EXPECT_EQ(ten(p), c.codewords);
        }
        EXPECT_EQ(p.mode, c.modeAfter);
        EXPECT_EQ(p.postalCode, c.zipAfter);
        if (c.modeAfter == 3) {
            // Only the low four bits hold the mode. The upper two carry the lowest bits of the
            // postal code, as in the mode 2 case above, where 18 is 16 + 2.
            EXPECT_EQ(p.codewords[0] & 0xF, 3) << "mode field 0011";
        }
    }
}

TEST(CreatePrimary, RefusesWhatWouldRouteAParcelWrongly) {
    struct Case {
        std::int16_t mode;
        std::string zip, country, service;
        int number;
        std::string description;
    };
    // A mode 2 code with letters is judged by the mode 3 rules, so k1a0b1 gets the same text in
    // both modes. The upper-case advice is given only if it would help: k1{ would still fail as
    // K1{, so its first bad character is named. A minus sign is not a digit, so -1 is reported as
    // no number rather than as out of range, while 99999999999 is still reported as out of range.
    const Case cases[] = {
        {3, "B{1", "056", "999", 5,
         "Invalid procedure call or argument: postal code \"B{1\": character 2 (code 123) has no value in code set "
         "A"}, // no value in code set A
        // Lower case is set B's: named, never changed behind the caller's back.
        {3, "b1", "056", "999", 5, "Invalid procedure call or argument: mode 3 postal codes are upper case: B1"},
        {3, "k1a0b1", "124", "001", 5,
         "Invalid procedure call or argument: mode 3 postal codes are upper case: K1A0B1"},
        {2, "k1a0b1", "124", "001", 5,
         "Invalid procedure call or argument: mode 3 postal codes are upper case: K1A0B1"},
        {3, "k1{", "124", "001", 5,
         "Invalid procedure call or argument: postal code \"k1{\": character 1 (code 107) has no value in code set A"},
        // An empty mode-2 field carries length 0 and value 0, which readers print as "0".
        {2, "", "840", "001", 5,
         "Invalid procedure call or argument: mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 "
         "digits"},
        {2, "1234567890", "840", "001", 5,
         "Invalid procedure call or argument: mode 2 postal code \"1234567890\" has 10 digits; at most 9"},
        {2, "12345", "-1", "001", 5,
         "Invalid procedure call or argument: country \"-1\" is not a whole number in decimal digits"},
        {3, "B1050", "1024", "001", 5,
         "Invalid procedure call or argument: country \"1024\" is outside the 10-bit field (0 to 1023)"},
        {3, "B1050", "056", "1024", 5,
         "Invalid procedure call or argument: class of service \"1024\" is outside the 10-bit field (0 to 1023)"},
        {3, "B1050", "056", "-5", 5,
         "Invalid procedure call or argument: class of service \"-5\" is not a whole number in decimal digits"},
        {3, "B1050", "40000", "1", 5,
         "Invalid procedure call or argument: country \"40000\" is outside the 10-bit field (0 to 1023)"},
        // Numbers that are not whole decimal numbers are refused, not read for what they start with.
        {3, "B1050", "USA", "1", 5,
         "Invalid procedure call or argument: country \"USA\" is not a whole number in decimal digits"},
        {3, "B1050", "84O", "1", 5,
         "Invalid procedure call or argument: country \"84O\" is not a whole number in decimal digits"},
        {3, "B1050", "1e2", "1", 5,
         "Invalid procedure call or argument: country \"1e2\" is not a whole number in decimal digits"},
        {3, "B1050", "8.6", "1", 5,
         "Invalid procedure call or argument: country \"8.6\" is not a whole number in decimal digits"},
        {3, "B1050", "", "1", 5,
         "Invalid procedure call or argument: country \"\" is not a whole number in decimal digits"},
        {3, "B1050", "840", "0x1", 5,
         "Invalid procedure call or argument: class of service \"0x1\" is not a whole number in decimal digits"},
        {3, "B1050", "840", "99999999999", 5,
         "Invalid procedure call or argument: class of service \"99999999999\" is outside the 10-bit field (0 to "
         "1023)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip + " / " + c.country + " / " + c.service);
        EXPECT_TRUE(raises([&] { createPrimary(c.mode, c.zip, c.country, c.service); }, c.number, c.description));
    }
    // The largest values that fit are accepted, and so is a blank-padded or space-holding code.
    EXPECT_NO_THROW(createPrimary(3, "AB 1", "1023", "0"));
    // This freedom is for the country and the class of service. Leading zeros in a mode 2 postal
    // code do matter, because its length is packed too.
    EXPECT_EQ(createPrimary(2, "1", " 840\t", "  001").codewords, createPrimary(2, "1", "840", "1").codewords)
        << "blanks around a number, and leading zeros, are allowed";
}

// Up to three fields, each ended by GS, are cut from the front of the message. They go into the
// struct passed in, and the remaining text is returned.
TEST(ExtractPrimaryData, TakesTheFieldsFromTheFront) {
    struct Case {
        std::string in;
        CarrierFields before, after;
        std::string rest;
    };
    const std::string fields = "12345\x1d"
                               "840\x1d"
                               "001\x1d"
                               "TEXT";
    // Missing separators are no error here: the last field found takes all the text that is left,
    // and the caller has to judge the result. Fields are appended, so 056 and 840 become 056840
    // unless the caller passes empty ones. RS does not end a field, and after the third field a
    // further GS stays in the rest.
    const Case cases[] = {
        {kHeader + fields, {}, {"12345", "840", "001"}, kHeader + "TEXT"},
        {fields, {}, {"12345", "840", "001"}, "TEXT"},
        {"NO SEPARATOR", {}, {"NO SEPARATOR", "", ""}, ""},
        {kHeader + "ABC", {}, {"ABC", "", ""}, kHeader},
        {"1\x1d"
         "2",
         {},
         {"1", "2", ""},
         ""},
        {fields, {"", "056", "999"}, {"12345", "056840", "999001"}, "TEXT"}, // appends to what is stored
        {"A\x1e"
         "B\x1d"
         "C\x1d"
         "D\x1d\x1d"
         "E",
         {},
         {"A\x1e"
          "B",
          "C", "D"},
         "\x1d"
         "E"},
    };
    for (const Case& c : cases) {
        // The inputs hold control characters, which PrintToString shows as escapes in a failure
        // report.
        SCOPED_TRACE(::testing::PrintToString(c.in));
        // Works on a copy, because the call changes the fields and the case table is const.
        CarrierFields f = c.before;
        EXPECT_EQ(extractPrimaryData(c.in, f), c.rest);
        EXPECT_EQ(f.postalCode, c.after.postalCode);
        EXPECT_EQ(f.country, c.after.country);
        EXPECT_EQ(f.serviceClass, c.after.serviceClass);
    }
}

// SPDX-License-Identifier: MIT
// The structured carrier message as carriers and readers take it: postal codes that would be
// read as something else are refused, the US postal code fill and the transportation header
// give exactly the symbol a user would type, and readers return the fields that went in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.hpp"
#include "fakes.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/model/warnings.hpp"
#include "reader.hpp"

using namespace hexolan;
using hexolan::testkit::Host;
using hexolan::testkit::raises;

namespace {

const std::string GS = "\x1d";
// The literal is split because a hexadecimal escape takes in every hexadecimal digit that follows
// it: written in one piece, "\x1e01" would be read as a single escape. The same reason splits
// other literals in these cases wherever a digit or a letter from A to F comes next.
const std::string kHeader = "[)>\x1e"
                            "01" +
                            GS;
// The text of error 5 that stands in front of each refusal's own description; the cases below give
// just the part after it.
const std::string kInvalid = "Invalid procedure call or argument: ";

// The defaults make a complete US carrier message, so a case names what it varies. Passing "" for
// the postal code, country and class of service makes the library take the three fields from the
// front of the message instead.
SymbolSettings carrier(std::int16_t mode, std::string zip, std::string country = "840", std::string service = "001",
                       std::string message = "PARCEL") {
    SymbolSettings s;
    s.mode = mode;
    s.postalCode = std::move(zip);
    s.country = std::move(country);
    s.serviceClass = std::move(service);
    s.message = std::move(message);
    return s;
}

// Works on its own copy and returns it, so it can wrap carrier(...) inside a list of cases.
SymbolSettings asUnicode(SymbolSettings s) {
    s.unicode = true;
    return s;
}

// The control's paint of `settings`, read back.
testkit::Decoded paintedAndRead(const SymbolSettings& s) {
    // Hands over the mode, the carrier fields, the message, the fill and the header. Settings
    // beyond these, such as unicode and eci, are not passed to the control, so it suits messages
    // of plain bytes.
    Host h;
    h.standAloneIn(s.mode);
    h.control.setZipCode(s.postalCode);
    h.control.setCountry(s.country);
    h.control.setServiceClass(s.serviceClass);
    h.control.setData(s.message);
    h.control.setZipFill(s.zipFill);
    h.control.setCarrierHeader(s.carrierHeader);
    // The picture read in the next line is the one this call paints, so it must come after all the
    // setters.
    h.paintSized();
    return testkit::decode(h.surface.Image());
}

} // namespace

TEST(Carrier, RefusesPostalCodesReadersWouldReadOtherwise) {
    struct Case {
        const char* note;
        SymbolSettings settings;
        std::string description;
    };
    // A refusal suggests the code without its blanks when dropping them makes it fit: "K1A 0B1"
    // has 7 characters and leaves 6, whereas "ABCDEFGH" has no blank to drop and gets no
    // suggestion. Positions count from 1, so the CR in "AB\rCD" is character 3. Where the fields
    // come from the message, the first faulty one is named even if the message stops before the
    // remaining fields.
    const Case cases[] = {
        {"a Canadian code with its blank", carrier(3, "K1A 0B1", "124"),
         "mode 3 holds 6 characters; \"K1A 0B1\" has 7 \u2014 without the blank: K1A0B1"},
        {"the same typed for mode 2 (a letter makes it mode 3)", carrier(2, "K1A 0B1", "124"),
         "mode 3 holds 6 characters; \"K1A 0B1\" has 7 \u2014 without the blank: K1A0B1"},
        {"two blanks", carrier(3, "K1A  0B", "124"),
         "mode 3 holds 6 characters; \"K1A  0B\" has 7 \u2014 without the blanks: K1A0B"},
        {"too long even without blanks", carrier(3, "ABCDEFGH", "124"),
         "mode 3 holds 6 characters; \"ABCDEFGH\" has 8"},
        {"a trailing blank", carrier(3, "ABCDEF ", "124"),
         "mode 3 holds 6 characters; \"ABCDEF \" has 7 \u2014 without the blank: ABCDEF"},
        {"a carriage return", carrier(3, "AB\rCD", "124"),
         "postal code \"AB\rCD\": character 3 is CR (code 13); a carrier field holds no control characters"},
        {"a group separator, where readers split the fields", carrier(3, "AB" + GS + "CD", "124"),
         "postal code \"AB\x1d"
         "CD\": character 3 is GS (code 29); a carrier field holds no control characters"},
        {"a file separator",
         carrier(3,
                 "\x1c"
                 "AB",
                 "124"),
         "postal code \"\x1c"
         "AB\": character 1 is FS (code 28); a carrier field holds no control characters"},
        {"a record separator in mode 2", carrier(2, "1234\x1e", "124"),
         "postal code \"1234\x1e\": character 5 is RS (code 30); a carrier field holds no control characters"},
        {"delete", carrier(2, "12\x7f", "124"),
         "postal code \"12\x7f\": character 3 is DEL (code 127); a carrier field holds no control characters"},
        {"a control character in a country from the message",
         carrier(2, "", "", "",
                 "12345" + GS +
                     "84\x1e"
                     "0" +
                     GS + "001" + GS + "X"),
         "country \"84\x1e"
         "0\": character 3 is RS (code 30); a carrier field holds no control characters"},
        {"a tab in a class of service from the message",
         carrier(2, "", "", "", "12345" + GS + "840" + GS + "001\t" + GS + "X"),
         "class of service \"001\t\": character 4 is HT (code 9); a carrier field holds no control characters"},
        {"a control character in a postal code from the message",
         carrier(3, "", "", "", "AB\rC" + GS + "840" + GS + "001" + GS + "X"),
         "postal code \"AB\rC\": character 3 is CR (code 13); a carrier field holds no control characters"},
        // Readers print an empty mode-2 postal code as "0".
        {"an empty mode-2 postal code from the message", carrier(2, "", "", "", GS + "840" + GS + "001" + GS + "X"),
         "mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits"},
        {"the same after the header", carrier(2, "", "", "", kHeader + "96" + GS + "840" + GS + "001" + GS + "X"),
         "mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits"},
        {"a lower-case mode-3 postal code", carrier(3, "k1a0b1", "124"), "mode 3 postal codes are upper case: K1A0B1"},
        {"the same from the message", carrier(3, "", "", "", "k1a0b1" + GS + "124" + GS + "001" + GS + "X"),
         "mode 3 postal codes are upper case: K1A0B1"},
        // Another format's fields are not the carrier's: said so, not refused as a shifted field.
        {"a header of format 02",
         carrier(2, "", "", "",
                 "[)>\x1e"
                 "02" +
                     GS + "96152382802" + GS + "840" + GS + "001" + GS + "X"),
         "the message starts with the header of format 02 (\"[)>\" RS \"02\" GS); the carrier fields follow the "
         "header of format 01 (\"[)>\" RS \"01\" GS)"},
        {"a header of format 06 in mode 3",
         carrier(3, "", "", "",
                 "[)>\x1e"
                 "06" +
                     GS + "K1A0B1" + GS + "124" + GS + "001" + GS + "X"),
         "the message starts with the header of format 06 (\"[)>\" RS \"06\" GS); the carrier fields follow the "
         "header of format 01 (\"[)>\" RS \"01\" GS)"},
        // A faulty field the message ends with is named as when more follows.
        {"ten digits and the message ends", carrier(2, "", "", "", "1234567890" + GS),
         "mode 2 postal code \"1234567890\" has 10 digits; at most 9"},
        {"a lower-case code and the message ends", carrier(3, "", "", "", "k1a0b1" + GS + "124" + GS),
         "mode 3 postal codes are upper case: K1A0B1"},
        {"a country in letters and the message ends", carrier(3, "", "", "", "K1A0B1" + GS + "CA" + GS),
         "country \"CA\" is not a whole number in decimal digits"},
        {"an empty postal code and the message ends", carrier(2, "", "", "", GS + "840"),
         "mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits"},
        // Fields that are right but stop short: what the message ends with.
        {"a two-digit country and the message ends", carrier(2, "", "", "", "152382802" + GS + "84"),
         "mode 2 needs a postal code, a country and a class of service at the front of the message, each ended by GS "
         "(character 29): after the postal code \"152382802\" it ends with \"84\", not ended by GS"},
        {"no class of service", carrier(3, "", "", "", "K1A0B1" + GS + "124" + GS),
         "mode 3 needs a postal code, a country and a class of service at the front of the message, each ended by GS "
         "(character 29): after the country \"124\" it ends"},
        // Unicode text is split into its fields the same way.
        {"a header of format 02 before Unicode text",
         asUnicode(carrier(2, "", "", "",
                           "[)>\x1e"
                           "02" +
                               GS + "152382802" + GS + "840" + GS + "001" + GS + "Доставка")),
         "the message starts with the header of format 02 (\"[)>\" RS \"02\" GS); the carrier fields follow the "
         "header of format 01 (\"[)>\" RS \"01\" GS)"},
        {"a faulty country the Unicode message ends with", asUnicode(carrier(3, "", "", "", "K1A0B1" + GS + "CA" + GS)),
         "country \"CA\" is not a whole number in decimal digits"},
        {"an empty postal code before Unicode text",
         asUnicode(carrier(2, "", "", "", GS + "840" + GS + "001" + GS + "Доставка")),
         "mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits"},
        {"no fields at all", carrier(2, "", "", "", "PARCEL"),
         "mode 2 needs a postal code, a country and a class of service: give them, or start the message with the "
         "three fields, each ended by GS (character 29)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The library is asked first, without a control in between, so a failure here points to
        // the model and a failure further down alone points to the control.
        EXPECT_TRUE(raises([&] { makeSymbol(c.settings); }, 5, kInvalid + c.description));
        // The control paints the model's symbol: the same refusal, and nothing written back.
        Host h;
        // A new host for each case, so that no field set for an earlier one can reach this paint.
        h.standAloneIn(c.settings.mode);
        h.control.setZipCode(c.settings.postalCode);
        h.control.setCountry(c.settings.country);
        h.control.setServiceClass(c.settings.serviceClass);
        h.control.setData(c.settings.message);
        h.control.setUnicode(c.settings.unicode);
        EXPECT_TRUE(raises([&] { h.paintSized(); }, 5, kInvalid + c.description));
        // Drawing can change what was given: letters in a mode-2 postal code make a mode-3 symbol,
        // and a short mode-3 code is padded. A paint that stored such changes before it failed
        // would return mode 3 for the second case, where 2 was set.
        EXPECT_EQ(h.control.ZipCode(), c.settings.postalCode);
        EXPECT_EQ(h.control.Mode(), c.settings.mode);
    }
    // Six characters fit, and a shorter code is still padded with blanks.
    EXPECT_EQ(makeSymbol(carrier(3, "K1A0B1", "124")).carrierUpdate->postalCode, "K1A0B1");
    // carrierUpdate holds the fields as the symbol carries them, not as they were typed: "K1A"
    // gains three blanks to fill the six places of mode 3.
    EXPECT_EQ(makeSymbol(carrier(3, "K1A", "124")).carrierUpdate->postalCode, "K1A   ");
    // A blank is a character of set A, not a control character: kept where it fits.
    EXPECT_EQ(makeSymbol(carrier(3, "K1A 0B", "124")).carrierUpdate->postalCode, "K1A 0B");
}

TEST(Carrier, UsPostalCodeFillIsAskedFor) {
    struct Case {
        const char* note;
        SymbolSettings settings;
        bool fill;
        std::string readBack; // the postal code a reader returns
    };
    // The fill needs three things together: it is asked for, the country is 840 and the code has
    // exactly five digits. The last case guards against treating the code as a number: "01234"
    // must become "012340000", nine digits, where a number would lose its zero and end with eight.
    const Case cases[] = {
        {"five digits, filled", carrier(2, "12345"), true, "123450000"},
        {"five digits, as typed", carrier(2, "12345"), false, "12345"},
        {"nine digits are left alone", carrier(2, "123456789"), true, "123456789"},
        {"four digits are not a US code of five", carrier(2, "1234"), true, "1234"},
        {"another country", carrier(2, "12345", "250"), true, "12345"},
        {"leading zeros survive the fill", carrier(2, "01234"), true, "012340000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings s = c.settings;
        s.zipFill = c.fill;
        // Goes through the painted picture and the reader rather than the model's fields, so the
        // result is what a scanner would return.
        const testkit::Decoded d = paintedAndRead(s);
        ASSERT_TRUE(d.valid) << d.error;
        // A reader gives the three fields back in front of the message, each ended by GS, in the
        // same form a user can type them.
        EXPECT_EQ(d.bytes, c.readBack + GS + s.country + GS + s.serviceClass + GS + s.message);
        EXPECT_EQ(d.mode, "2");
    }
    // The fill also applies to fields taken from the message.
    SymbolSettings fromMessage = carrier(2, "", "", "", "12345" + GS + "840" + GS + "001" + GS + "PARCEL");
    // Here the postal code, country and class are all empty in the settings. Equal codewords show
    // that the five digits found in the message became 123450000 before the primary message was
    // encoded.
    fromMessage.zipFill = true;
    EXPECT_EQ(makeSymbol(fromMessage).codewords, makeSymbol(carrier(2, "123450000")).codewords);
}

TEST(Carrier, TheHeaderOptionEqualsTheTypedHeader) {
    struct Case {
        const char* note;
        SymbolSettings withOption;
        std::string typed; // the message that must give the same symbol
    };
    SymbolSettings given = carrier(2, "152382802");
    given.carrierHeader = 96;
    SymbolSettings fromMessage = carrier(3, "", "", "", "B1050" + GS + "056" + GS + "999" + GS + "1Z00004951");
    // A year below ten is written with two digits, so 7 must give the same symbol as a typed "07".
    fromMessage.carrierHeader = 7;
    SymbolSettings unicode = carrier(2, "152382802", "840", "001", "Доставка");
    unicode.unicode = true;
    // Zero is a year like any other and must give "00". Having no header is the empty optional, so
    // code that tested the value for zero would lose this one.
    unicode.carrierHeader = 0;
    const Case cases[] = {
        {"fields given", given, kHeader + "96PARCEL"},
        {"fields from the message", fromMessage, kHeader + "07B1050" + GS + "056" + GS + "999" + GS + "1Z00004951"},
        {"Unicode text", unicode, kHeader + "00Доставка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The copy keeps the mode and any fields given separately. Only the source of the header
        // changes: in the first case the postal code stays in its own setting while the header and
        // year move to the front of the message.
        SymbolSettings typed = c.withOption;
        // Without this the header would be given both ways, which the library refuses, as the
        // cases further down show.
        typed.carrierHeader.reset();
        typed.message = c.typed;
        EXPECT_EQ(makeSymbol(c.withOption).codewords, makeSymbol(typed).codewords);
    }
    // Read back, the header and its year stand in front of the fields, as typed.
    const testkit::Decoded d = paintedAndRead(given);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, kHeader + "96152382802" + GS + "840" + GS + "001" + GS + "PARCEL");

    struct Refused {
        const char* note;
        SymbolSettings settings;
        std::string description;
    };
    // The mode is left at its default, which the expected refusal names as 4.
    SymbolSettings mode4;
    mode4.message = "X";
    mode4.carrierHeader = 96;
    SymbolSettings twice = carrier(2, "152382802", "840", "001", kHeader + "96PARCEL");
    twice.carrierHeader = 96;
    SymbolSettings escaped = twice;
    // After the escapes are replaced, ~d030 is RS and ~d029 is GS, so this is the header followed
    // by "96PARCEL", the same message as in the case before. The check for a header already typed
    // therefore has to look at the message after its escapes are read, in Unicode text as well.
    escaped.message = "[)>~d03001~d02996PARCEL";
    SymbolSettings escapedUnicode = escaped;
    escapedUnicode.unicode = true;
    SymbolSettings year = given;
    // The first value past the range: 99 is the largest year of two digits.
    year.carrierHeader = 100;
    const Refused refused[] = {
        {"a mode without a carrier message", mode4,
         "a carrier header is for modes 2 and 3; mode 4 carries no carrier message"},
        {"a header already typed", twice,
         "the message already starts with the carrier header \"[)>\" RS \"01\" GS; give it once"},
        {"a header typed as tilde escapes", escaped,
         "the message already starts with the carrier header \"[)>\" RS \"01\" GS; give it once"},
        {"the same in Unicode text", escapedUnicode,
         "the message already starts with the carrier header \"[)>\" RS \"01\" GS; give it once"},
        {"three digits", year, "carrier header 100 is not a year of two digits, 0 to 99"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.note);
        EXPECT_TRUE(raises([&] { makeSymbol(c.settings); }, 5, kInvalid + c.description));
    }
}

TEST(Carrier, CountryAndClassFollowOneRule) {
    // What the tool, a batch record and the library accept is decided by carrierNumber alone.
    struct Case {
        const char* text;
        int value; // -1: refused
    };
    // Blanks around the digits are dropped and leading zeros add nothing, so " 840" and "0840" are
    // both 840. The largest number accepted is 1023, the most that ten bits hold. Signs,
    // fractions, exponents, a 0x prefix and blank text are refused instead of being read as far as
    // they make sense. No accepted value is negative, which leaves -1 free to mark a refusal.
    const Case cases[] = {{"840", 840}, {" 840", 840}, {"840 ", 840}, {"0840", 840}, {"1023", 1023},
                          {"1024", -1}, {"-1", -1},    {"+1", -1},    {"8.6", -1},   {"USA", -1},
                          {"", -1},     {"  ", -1},    {"1e2", -1},   {"0x1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        if (c.value < 0) {
            EXPECT_THROW(encoding::carrierNumber(c.text, "Country"), Error);
        } else {
            EXPECT_EQ(encoding::carrierNumber(c.text, "Country"), c.value);
        }
    }
}

// The warnings a host shows before it draws: what the carrier message makes of the fields,
// in the words of the option the host's user has for the fill.
TEST(CarrierWarnings, SayWhatTheSymbolWillCarry) {
    // The postal code, country and class are not set, so the warnings have to find them in the
    // message as the symbol would.
    SymbolSettings fromMessage;
    fromMessage.mode = 2;
    fromMessage.message = "12345" + GS + "840" + GS + "001" + GS + "PARCEL";
    SymbolSettings unicode = carrier(2, "152382802", "840", "001", "Доставка");
    unicode.unicode = true;
    SymbolSettings withEci = carrier(3, "K1A0B1", "124", "001");
    // "PARCEL" needs no ECI of its own; the warning must come from the designator asked for here,
    // not just from text beyond ISO-8859-1.
    withEci.eci = 3;
    SymbolSettings filled = carrier(2, "12345");
    filled.zipFill = true;
    struct Case {
        const char* note;
        SymbolSettings settings;
        std::vector<std::string> warnings{};
    };
    // The words "zip_fill=True" are handed in by the caller below, so that each host can name the
    // fill the way its users set it.
    const std::string us = "a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill=True adds 0000";
    // For country 840 the length decides: 5 digits without the fill bring the advice to fill, 9
    // digits or a filled 5 bring nothing, and other lengths are named as unusual. The same eight
    // digits with country 250 pass in silence. A country such as 1024 gives no warning either,
    // because making the symbol already refuses it.
    const Case cases[] = {
        {.note = "letters in a mode-2 postal code",
         .settings = carrier(2, "AB12"),
         .warnings = {"postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"}},
        {.note = "a blank in a mode-2 postal code",
         .settings = carrier(2, "12 34"),
         .warnings = {"postal code \"12 34\": a blank (character 3) is not a digit, so the symbol is mode 3"}},
        {.note = "a five-digit US postal code", .settings = carrier(2, "12345"), .warnings = {us}},
        {.note = "the same taken from the message", .settings = fromMessage, .warnings = {us}},
        {.note = "the same filled", .settings = filled, .warnings = {}},
        {.note = "a nine-digit US postal code", .settings = carrier(2, "152382802"), .warnings = {}},
        // Readers take any length; US carriers route on 5 or 9 digits.
        {.note = "an eight-digit US postal code",
         .settings = carrier(2, "15238280"),
         .warnings = {"a US postal code has 5 or 9 digits; 15238280 has 8"}},
        {.note = "a one-digit US postal code",
         .settings = carrier(2, "1"),
         .warnings = {"a US postal code has 5 or 9 digits; 1 has 1"}},
        {.note = "a six-digit US postal code from the message",
         .settings = carrier(2, "", "", "", "152382" + GS + "840" + GS + "001" + GS + "X"),
         .warnings = {"a US postal code has 5 or 9 digits; 152382 has 6"}},
        {.note = "eight digits elsewhere", .settings = carrier(2, "15238280", "250"), .warnings = {}},
        {.note = "text beyond ISO-8859-1 in mode 2",
         .settings = unicode,
         .warnings = {"the message is carried with ECI in a mode-2 symbol: some carriers' readers expect no ECI "
                      "there"}},
        {.note = "an ECI in mode 3",
         .settings = withEci,
         .warnings = {"the message is carried with ECI in a mode-3 symbol: some carriers' readers expect no ECI "
                      "there"}},
        {.note = "a country the library refuses gives no warning",
         .settings = carrier(2, "12345", "1024"),
         .warnings = {}},
        {.note = "mode 4 has no carrier fields", .settings = carrier(4, "AB12"), .warnings = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Compares the whole list, so a second warning that nobody expected fails the case just as
        // a missing one does.
        EXPECT_EQ(model::carrierWarnings(c.settings, "zip_fill=True"), c.warnings);
    }
    // The same warning with the command line's spelling of the option; nothing else in the
    // sentence may change.
    EXPECT_EQ(
        model::carrierWarnings(carrier(2, "12345"), "--zip-fill"),
        std::vector<std::string>{"a US postal code of 5 digits: carriers expect 9 (ZIP+4); --zip-fill adds 0000"});
    // With true, a warning becomes error 5 with the warning's own text as the description, so a
    // host can refuse what it would otherwise just mention.
    EXPECT_TRUE(raises([&] { model::strictly(model::carrierWarnings(carrier(2, "AB12"), "--zip-fill"), true); }, 5,
                       kInvalid + "postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"));
    EXPECT_TRUE(raises([&] { model::strictly(model::carrierWarnings(carrier(2, "15238280"), "--zip-fill"), true); }, 5,
                       kInvalid + "a US postal code has 5 or 9 digits; 15238280 has 8"));
    // With false the list comes back as it was, in the same order. The next line covers the strict
    // case that has nothing to report, which must not raise.
    EXPECT_EQ(model::strictly({"a", "b"}, false), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(model::strictly({}, true).empty());
}

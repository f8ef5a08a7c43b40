// SPDX-License-Identifier: MIT
// The programmable interface as data: the table against the published interface, and calls
// through it against the direct calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.hpp"
#include "fakes.hpp"
#include "hexolan/dispatch.hpp"

using namespace hexolan;
using dispatch::Kind;
using dispatch::Variant;
using testkit::raises;

namespace {

// A property with a Get and a Let has two rows under one name and one identifier, so neither finds
// a row without the kind. Property identifiers start with 0x6803, those of methods with 0x6003.
struct Expected {
    const char* name;
    Kind kind;
    std::int32_t dispid;
};

// The interface in its published order.
const Expected kInterface[] = {
    {"ProcessTilde", Kind::Get, 0x68030011},
    {"ProcessTilde", Kind::Let, 0x68030011},
    {"setHexagonPattern", Kind::Method, 0x60030012},
    {"WHexagon", Kind::Get, 0x68030010},
    {"HHexagon", Kind::Get, 0x6803000F},
    {"Mode", Kind::Let, 0x6803000E},
    {"Mode", Kind::Get, 0x6803000E},
    {"ZipCode", Kind::Let, 0x6803000D},
    {"ZipCode", Kind::Get, 0x6803000D},
    {"ServiceClass", Kind::Let, 0x6803000C},
    {"ServiceClass", Kind::Get, 0x6803000C},
    {"Country", Kind::Get, 0x6803000B},
    {"Country", Kind::Let, 0x6803000B},
    {"data", Kind::Get, 0x6803000A},
    {"data", Kind::Let, 0x6803000A},
    {"Resolution", Kind::Let, 0x68030009},
    {"Resolution", Kind::Get, 0x68030009},
    {"NumberOfCodes", Kind::Get, 0x68030008},
    {"NumberOfCodes", Kind::Let, 0x68030008},
    {"PositionOfCode", Kind::Get, 0x68030007},
    {"PositionOfCode", Kind::Let, 0x68030007},
    {"PreferredWidth", Kind::Get, 0x68030006},
    {"PreferredHeight", Kind::Get, 0x68030005},
    {"AutoResize", Kind::Get, 0x68030004},
    {"bcBackColor", Kind::Get, 0x68030003},
    {"bcBackColor", Kind::Let, 0x68030003},
    {"bcBarColor", Kind::Get, 0x68030002},
    {"bcBarColor", Kind::Let, 0x68030002},
    {"AutoResize", Kind::Let, 0x68030004},
    {"standAlone", Kind::Let, 0x68030001},
    {"standAlone", Kind::Get, 0x68030001},
    {"nextIn", Kind::Method, 0x60030013},
    {"encode", Kind::Method, 0x60030014},
    {"myMid", Kind::Method, 0x60030015},
    {"parseBits", Kind::Method, 0x60030016},
    {"encode9Digits", Kind::Method, 0x60030017},
    {"addReedSolomon", Kind::Method, 0x60030018},
    {"applyTilde", Kind::Method, 0x60030019},
    {"setL", Kind::Method, 0x6003001A},
    {"IntToBin", Kind::Method, 0x6003001B},
    {"getBits", Kind::Method, 0x6003001C},
    {"createPrimary", Kind::Method, 0x6003001D},
    {"getCharSet", Kind::Method, 0x6003001E},
    {"isDigit", Kind::Method, 0x6003001F},
    {"charSet", Kind::Method, 0x60030020},
    {"extractPrimaryData", Kind::Method, 0x60030021},
    {"layoutHexagon", Kind::Method, 0x60030022},
    {"layoutHexagon2", Kind::Method, 0x60030023},
    {"hexagonList", Kind::Method, 0x60030024},
    {"create_layout", Kind::Method, 0x60030025},
    {"paintModule", Kind::Method, 0x60030026},
    {"createPattern", Kind::Method, 0x60030027},
    {"userProvidedPattern", Kind::Get, 0x68030000},
    {"userProvidedPattern", Kind::Let, 0x68030000},
    {"paintBarcode", Kind::Method, 0x60030028},
    {"saveToBMP", Kind::Method, 0x6003002C},
    {"setSize", Kind::Method, 0x6003002D},
};

// args is a copy that ends with the call, so whatever a member writes back is lost here. Tests
// that look at by-reference results keep their own vector and use dispatch::invoke directly.
Variant call(Hexolan& c, const char* name, Kind kind, std::vector<Variant> args = {}) {
    return dispatch::invoke(c, name, kind, args);
}

} // namespace

TEST(Dispatch, TheTableIsTheInterfaceInItsOrder) {
    const auto table = dispatch::members();
    // ASSERT stops the test when the lengths differ. The loop below runs to the size of the table
    // and indexes kInterface with the same k, so a longer table would read beyond its end.
    ASSERT_EQ(table.size(), std::size(kInterface));
    for (std::size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(kInterface[k].name);
        EXPECT_EQ(table[k].index, static_cast<std::int16_t>(k + 1));
        EXPECT_EQ(table[k].name, kInterface[k].name);
        EXPECT_EQ(table[k].kind, kInterface[k].kind);
        EXPECT_EQ(table[k].dispid, kInterface[k].dispid);
        // Found again by name in any letter case and by identifier.
        std::string upper(table[k].name);
        // toupper is defined for the values of unsigned char and EOF, so a plain char, which may
        // be negative, is converted first.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Addresses are compared, not contents: find has to return the very row of the table. That
        // also proves each pair of name and kind unique. For Mode, Let must give the row with
        // index 6 and Get the one with index 7, although both carry the identifier 0x6803000E.
        EXPECT_EQ(dispatch::find(upper, table[k].kind), &table[k]);
        EXPECT_EQ(dispatch::find(table[k].dispid, table[k].kind), &table[k]);
    }
    EXPECT_EQ(dispatch::kTypeLibrary.library, "Corvell");
    EXPECT_EQ(dispatch::kTypeLibrary.defaultInterface, "_Hexolan");
    EXPECT_EQ(dispatch::kTypeLibrary.eventInterface, "__Hexolan");
    EXPECT_EQ(dispatch::kTypeLibrary.arithmeticMembers[2], "calcRS");
}

TEST(Dispatch, EveryPropertyWrittenAndReadThroughTheTableIsTheDirectOne) {
    testkit::Host h;
    Hexolan& c = h.control;
    struct Case {
        const char* name;
        Variant value;
        Variant expected; // as the get returns it
    };
    // Some rows also cover conversion on the way in: 300.4 becomes 300, the text "3" becomes a
    // number and -1 becomes true. Colours come back as signed 32-bit values, while the control's
    // own getters return them unsigned.
    const Case cases[] = {
        {"ProcessTilde", false, false},
        {"Mode", std::int16_t{5}, std::int16_t{5}},
        {"ZipCode", std::string("152382802"), std::string("152382802")},
        {"ServiceClass", std::string("001"), std::string("001")},
        {"Country", std::int32_t{840}, std::string("840")}, // a number is converted to text
        {"data", std::string("THROUGH THE TABLE"), std::string("THROUGH THE TABLE")},
        {"Resolution", 300.4, std::int16_t{300}},
        {"NumberOfCodes", std::string("3"), std::int16_t{3}},
        {"PositionOfCode", std::int16_t{2}, std::int16_t{2}},
        {"bcBackColor", std::int32_t{0xFFFFFF}, std::int32_t{0xFFFFFF}},
        {"bcBarColor", std::int32_t{0x123456}, std::int32_t{0x123456}},
        {"AutoResize", true, true},
        {"standAlone", std::int16_t{-1}, true},
        {"userProvidedPattern", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        call(c, k.name, Kind::Let, {k.value});
        EXPECT_EQ(call(c, k.name, Kind::Get), k.expected);
    }
    // The loop alone would also pass if a Let and its Get were both wired to the same wrong
    // member. The direct getters rule that out for these five properties.
    EXPECT_EQ(c.Mode(), 5);
    EXPECT_EQ(c.Country(), "840");
    EXPECT_EQ(c.Resolution(), 300);
    EXPECT_EQ(c.bcBarColor(), 0x123456u);
    EXPECT_TRUE(c.standAlone());
    // The read-only properties.
    EXPECT_EQ(call(c, "WHexagon", Kind::Get), Variant(c.WHexagon()));
    // The loop left Resolution at 300, so the sizes are no longer those of creation: HHexagon is
    // 12, not 8. The direct getter is therefore the measure, not a fixed number.
    EXPECT_EQ(call(c, "HHexagon", Kind::Get), Variant(c.HHexagon()));
    EXPECT_EQ(call(c, "PreferredWidth", Kind::Get), Variant(c.PreferredWidth()));
    EXPECT_EQ(call(c, "PreferredHeight", Kind::Get), Variant(c.PreferredHeight()));
}

TEST(Dispatch, MethodsAnswerAsTheDirectCallsAndWriteBackByReference) {
    testkit::Host h;
    Hexolan& c = h.control;
    const std::array<Codeword, 144> direct = c.encode("ABC 123");
    EXPECT_EQ(call(c, "encode", Kind::Method, {std::string("ABC 123")}),
              Variant(std::vector<std::int32_t>(direct.begin(), direct.end())));
    EXPECT_EQ(call(c, "myMid", Kind::Method, {std::string("HEXOLAN"), std::int16_t{2}, std::int16_t{3}}),
              Variant(c.myMid("HEXOLAN", 2, 3)));
    EXPECT_EQ(call(c, "nextIn", Kind::Method, {std::string("AB"), std::int16_t{0}, std::int16_t{2}, std::string("A")}),
              Variant(true));
    EXPECT_EQ(call(c, "IntToBin", Kind::Method, {std::int32_t{5}}), Variant(c.IntToBin(5)));
    EXPECT_EQ(call(c, "charSet", Kind::Method, {std::string("a"), std::string("B")}), Variant(c.charSet("a", "B")));

    // addReedSolomon fills the caller's array.
    std::vector<Variant> codewords{std::vector<std::int32_t>(144, 0)};
    // Filled with 33 because zeros would prove little: Reed-Solomon check words of all-zero data
    // are zero too, so an array that was never written back would look right. 33 also lies within
    // the 0 to 63 of a codeword.
    codewords[0] = std::vector<std::int32_t>(144, 33);
    dispatch::invoke(c, "addReedSolomon", Kind::Method, codewords);
    SymbolCodewords expected{};
    expected.fill(33);
    c.addReedSolomon(expected);
    EXPECT_EQ(codewords[0], Variant(std::vector<std::int32_t>(expected.begin(), expected.end())));

    // extractPrimaryData leaves the rest in the caller's text.
    c.setZipCode("");
    c.setCountry("");
    c.setServiceClass("");
    // This message has no header, so just REST is left once the three fields, each closed by \x1d,
    // are taken out. The literal is broken after \x1d because the escape would otherwise swallow
    // the digits that follow.
    std::vector<Variant> message{std::string("152382802\x1d"
                                             "840\x1d"
                                             "001\x1d"
                                             "REST")};
    EXPECT_EQ(dispatch::invoke(c, "extractPrimaryData", Kind::Method, message), Variant(std::string("REST")));
    EXPECT_EQ(message[0], Variant(std::string("REST")));
    EXPECT_EQ(c.ZipCode(), "152382802");

    // A paint through the table draws what the direct paint draws.
    call(c, "data", Kind::Let, {std::string("PAINTED")});
    call(c, "Mode", Kind::Let, {std::int16_t{4}});
    // The surface first gets the preferred size, 260 x 250 at the creation resolution of 200 dpi.
    // What the two Gets return is passed on as arguments just as it comes.
    call(c, "setSize", Kind::Method, {call(c, "PreferredWidth", Kind::Get), call(c, "PreferredHeight", Kind::Get)});
    call(c, "paintBarcode", Kind::Method);
    const std::vector<Colour> viaTable = testkit::pixelsOf(h.surface.Image());
    c.paintBarcode();
    EXPECT_EQ(testkit::pixelsOf(h.surface.Image()), viaTable);
}

// Each kind of failure has its own number: 438 for an unknown name, 450 for a wrong count of
// arguments, 13 for a value that cannot be converted and 6 for a number that does not fit the
// parameter.
TEST(Dispatch, FailuresAreNumberedErrors) {
    testkit::Host h;
    Hexolan& c = h.control;
    EXPECT_TRUE(
        raises([&] { call(c, "Colour", Kind::Get); }, 438, "Object doesn't support this property or method: Colour"));
    EXPECT_TRUE(raises([&] { call(c, "Mode", Kind::Let); }, 450,
                       "Wrong number of arguments or invalid property assignment: Mode takes 1 arguments, not 0"));
    EXPECT_TRUE(raises([&] { call(c, "Mode", Kind::Let, {std::vector<std::int32_t>{1}}); }, 13,
                       "Type mismatch: the argument cannot be taken as an Integer"));
    // Text is accepted for a number when it reads as one: NumberOfCodes takes "3", but "many" is
    // refused.
    EXPECT_TRUE(raises([&] { call(c, "Mode", Kind::Let, {std::string("many")}); }, 13,
                       "Type mismatch: \"many\" is not a number"));
    EXPECT_TRUE(raises([&] { call(c, "Resolution", Kind::Let, {std::int32_t{40000}}); }, 6,
                       "Overflow: 40000 does not fit 16 bits"));
    // The member's own error comes through as it is.
    call(c, "Mode", Kind::Let, {std::int16_t{7}});
    // The Let of 7 succeeds and the fault appears in painting, where Mode is checked. The table
    // must neither refuse the value earlier nor replace the member's number and text.
    EXPECT_TRUE(raises([&] { call(c, "paintBarcode", Kind::Method); }, 5,
                       "Invalid procedure call or argument: Mode 7; Mode must be 2 to 6"));
}

// Values beyond what a parameter holds are refused with the number of their fault; none is
// wrapped into another value, and the member changes nothing.
TEST(Dispatch, OutOfRangeValuesAreRefusedNeverWrapped) {
    struct Case {
        const char* note;
        const char* name;
        Kind kind;
        std::vector<Variant> args;
        std::int32_t number;
        std::string description;
    };
    // All three arrays have the full 144 elements, so just a value can be at fault. The low byte
    // of 2^30 is 0: cut down to a byte, it would pass as a valid codeword, so the full value has
    // to be checked before it is narrowed.
    std::vector<std::int32_t> huge(144, 0), negative(144, 0), beyond63(144, 0);
    huge[0] = 1 << 30;
    negative[5] = -1;
    // 64 fits a byte and passes the conversion; the member then refuses it with 9 instead of 6.
    // Element 20 is reported as block index 0, so the position is counted within a block of
    // codewords and not in the whole array.
    beyond63[20] = 64;
    // Wrapping could go unnoticed: 65736 cut to 16 bits is 200, the Resolution the control already
    // has, so the error alone shows the refusal. Nine digits reach 999999999 at most, below 2^30
    // or 1073741824, and fit 30 bits; 9999999999 does not.
    const Case cases[] = {
        {.note = "a codeword of 2^30 is no byte",
         .name = "addReedSolomon",
         .kind = Kind::Method,
         .args = {huge},
         .number = 6,
         .description = "Overflow: element 0 is 1073741824, which does not fit a byte (0 to 255)"},
        {.note = "nor is -1",
         .name = "addReedSolomon",
         .kind = Kind::Method,
         .args = {negative},
         .number = 6,
         .description = "Overflow: element 5 is -1, which does not fit a byte (0 to 255)"},
        {.note = "a byte beyond 63 is no codeword",
         .name = "addReedSolomon",
         .kind = Kind::Method,
         .args = {beyond63},
         .number = 9,
         .description = "Subscript out of range: codeword 64 at block index 0 is outside 0 to 63"},
        {.note = "-1 is no colour",
         .name = "bcBarColor",
         .kind = Kind::Let,
         .args = {std::int32_t{-1}},
         .number = 6,
         .description = "Overflow: bcBarColor -1 is not a colour 0x00BBGGRR (0 to 16777215)"},
        {.note = "nor is a value with the top byte set",
         .name = "bcBackColor",
         .kind = Kind::Let,
         .args = {std::int32_t{0x1000000}},
         .number = 6,
         .description = "Overflow: bcBackColor 16777216 is not a colour 0x00BBGGRR (0 to 16777215)"},
        {.note = "nor is -1 as a module's colour",
         .name = "paintModule",
         .kind = Kind::Method,
         .args = {std::int16_t{0}, std::int16_t{0}, std::vector<std::vector<std::int32_t>>{{1}}, std::int32_t{-1}},
         .number = 6,
         .description = "Overflow: paintModule's c -1 is not a colour 0x00BBGGRR (0 to 16777215)"},
        {.note = "a negative size",
         .name = "setSize",
         .kind = Kind::Method,
         .args = {std::int16_t{-1}, std::int16_t{-1}},
         .number = 5,
         .description = "Invalid procedure call or argument: setSize(-1, -1): a width and a height are 0 or more"},
        {.note = "letters are not nine digits",
         .name = "encode9Digits",
         .kind = Kind::Method,
         .args = {std::string("abcdefghi")},
         .number = 5,
         .description =
             "Invalid procedure call or argument: encode9Digits takes nine decimal digits, not \"abcdefghi\""},
        {.note = "ten digits leave 30 bits",
         .name = "encode9Digits",
         .kind = Kind::Method,
         .args = {std::string("9999999999")},
         .number = 5,
         .description =
             "Invalid procedure call or argument: encode9Digits takes nine decimal digits, not \"9999999999\""},
        {.note = "a Resolution of 65536 + 200",
         .name = "Resolution",
         .kind = Kind::Let,
         .args = {std::int32_t{65736}},
         .number = 6,
         .description = "Overflow: 65736 does not fit 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        testkit::Host h;
        const std::vector<std::int32_t> surfaceBefore{h.surface.pixelWidth(), h.surface.pixelHeight()};
        // invoke may write into its arguments, so it works on a copy, and the untouched c.args is
        // the measure for nothing having been written back.
        std::vector<Variant> args = c.args;
        EXPECT_TRUE(raises([&] { dispatch::invoke(h.control, c.name, c.kind, args); }, c.number, c.description));
        EXPECT_EQ(args, c.args) << "nothing is written back";
        // The same checks serve all cases, whichever member was called. They hold because each
        // case starts from a new Host, whose colours and Resolution are the creation values.
        EXPECT_EQ(h.control.bcBarColor(), 0u);
        EXPECT_EQ(h.control.bcBackColor(), 0u);
        EXPECT_EQ(h.surface.BackColor(), 0xFFFFFFu);
        EXPECT_EQ(h.control.Resolution(), 200);
        EXPECT_EQ((std::vector<std::int32_t>{h.surface.pixelWidth(), h.surface.pixelHeight()}), surfaceBefore);
    }
}

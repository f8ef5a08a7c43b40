// SPDX-License-Identifier: MIT
// The symbol model: the grid of the symbology, the rule of a dark module, and the Symbol
// value the control paints.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "fakes.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/modules.hpp"
#include "hexolan/model/symbol.hpp"
#include "internal/geometry.hpp"
#include "internal/painter.hpp"
#include "reader.hpp"

using namespace hexolan;

namespace {

// The value a grid holds where it has no module, under a one-letter name so that the table below
// keeps its columns aligned.
constexpr std::int16_t E = drawing::kNoModule;

// The module grid of the symbology, row 0 at the top: codeword bit numbers 1-864 (bit 1 is
// the most significant bit of codeword 0), -1 fixed dark, 0 fixed light, E no module (the
// finder, and column 29 of the odd rows).
// clang-format off
constexpr std::int16_t kGrid[33][30] = {
    {122,121,128,127,134,133,140,139,146,145,152,151,158,157,164,163,170,169,176,175,182,181,188,187,194,193,200,199, -1, -1},
    {124,123,130,129,136,135,142,141,148,147,154,153,160,159,166,165,172,171,178,177,184,183,190,189,196,195,202,201,817,  E},
    {126,125,132,131,138,137,144,143,150,149,156,155,162,161,168,167,174,173,180,179,186,185,192,191,198,197,204,203,819,818},
    {284,283,278,277,272,271,266,265,260,259,254,253,248,247,242,241,236,235,230,229,224,223,218,217,212,211,206,205,820,  E},
    {286,285,280,279,274,273,268,267,262,261,256,255,250,249,244,243,238,237,232,231,226,225,220,219,214,213,208,207,822,821},
    {288,287,282,281,276,275,270,269,264,263,258,257,252,251,246,245,240,239,234,233,228,227,222,221,216,215,210,209,823,  E},
    {290,289,296,295,302,301,308,307,314,313,320,319,326,325,332,331,338,337,344,343,350,349,356,355,362,361,368,367,825,824},
    {292,291,298,297,304,303,310,309,316,315,322,321,328,327,334,333,340,339,346,345,352,351,358,357,364,363,370,369,826,  E},
    {294,293,300,299,306,305,312,311,318,317,324,323,330,329,336,335,342,341,348,347,354,353,360,359,366,365,372,371,828,827},
    {410,409,404,403,398,397,392,391, 80, 79, -1, -1, 14, 13, 38, 37,  3,  0, 45, 44,110,109,386,385,380,379,374,373,829,  E},
    {412,411,406,405,400,399,394,393, 82, 81, 41, -1, 16, 15, 40, 39,  4,  0,  0, 46,112,111,388,387,382,381,376,375,831,830},
    {414,413,408,407,402,401,396,395, 84, 83, 42,  E,  E,  E,  E,  E,  6,  5, 48, 47,114,113,390,389,384,383,378,377,832,  E},
    {416,415,422,421,428,427,104,103, 56, 55, 17,  E,  E,  E,  E,  E,  E,  E, 21, 20, 86, 85,434,433,440,439,446,445,834,833},
    {418,417,424,423,430,429,106,105, 58, 57,  E,  E,  E,  E,  E,  E,  E,  E, 23, 22, 88, 87,436,435,442,441,448,447,835,  E},
    {420,419,426,425,432,431,108,107, 60, 59,  E,  E,  E,  E,  E,  E,  E,  E,  E, 24, 90, 89,438,437,444,443,450,449,837,836},
    {482,481,476,475,470,469, 49, -1, 31,  E,  E,  E,  E,  E,  E,  E,  E,  E,  E,  1, 54, 53,464,463,458,457,452,451,838,  E},
    {484,483,478,477,472,471, 50,  0, -1,  E,  E,  E,  E,  E,  E,  E,  E,  E,  E,  E, -1,  0,466,465,460,459,454,453,840,839},
    {486,485,480,479,474,473, 52, 51, 32,  E,  E,  E,  E,  E,  E,  E,  E,  E,  E,  2, -1, 43,468,467,462,461,456,455,841,  E},
    {488,487,494,493,500,499, 98, 97, 62, 61,  E,  E,  E,  E,  E,  E,  E,  E,  E, 27, 92, 91,506,505,512,511,518,517,843,842},
    {490,489,496,495,502,501,100, 99, 64, 63,  E,  E,  E,  E,  E,  E,  E,  E, 29, 28, 94, 93,508,507,514,513,520,519,844,  E},
    {492,491,498,497,504,503,102,101, 66, 65, 18,  E,  E,  E,  E,  E,  E,  E, 19, 30, 96, 95,510,509,516,515,522,521,846,845},
    {560,559,554,553,548,547,542,541, 74, 73, 33,  E,  E,  E,  E,  E,  E, 11, 68, 67,116,115,536,535,530,529,524,523,847,  E},
    {562,561,556,555,550,549,544,543, 76, 75, -1,  0,  8,  7, 36, 35, 12, -1, 70, 69,118,117,538,537,532,531,526,525,849,848},
    {564,563,558,557,552,551,546,545, 78, 77, -1, 34, 10,  9, 26, 25,  0, -1, 72, 71,120,119,540,539,534,533,528,527,850,  E},
    {566,565,572,571,578,577,584,583,590,589,596,595,602,601,608,607,614,613,620,619,626,625,632,631,638,637,644,643,852,851},
    {568,567,574,573,580,579,586,585,592,591,598,597,604,603,610,609,616,615,622,621,628,627,634,633,640,639,646,645,853,  E},
    {570,569,576,575,582,581,588,587,594,593,600,599,606,605,612,611,618,617,624,623,630,629,636,635,642,641,648,647,855,854},
    {728,727,722,721,716,715,710,709,704,703,698,697,692,691,686,685,680,679,674,673,668,667,662,661,656,655,650,649,856,  E},
    {730,729,724,723,718,717,712,711,706,705,700,699,694,693,688,687,682,681,676,675,670,669,664,663,658,657,652,651,858,857},
    {732,731,726,725,720,719,714,713,708,707,702,701,696,695,690,689,684,683,678,677,672,671,666,665,660,659,654,653,859,  E},
    {734,733,740,739,746,745,752,751,758,757,764,763,770,769,776,775,782,781,788,787,794,793,800,799,806,805,812,811,861,860},
    {736,735,742,741,748,747,754,753,760,759,766,765,772,771,778,777,784,783,790,789,796,795,802,801,808,807,814,813,862,  E},
    {738,737,744,743,750,749,756,755,762,761,768,767,774,773,780,779,786,785,792,791,798,797,804,803,810,809,816,815,864,863}
};
// clang-format on

drawing::ModuleGrid fixtureGrid() {
    // Copies the table cell by cell through set(). The tests that need a grid independent of the
    // library's own table take this one, so a wrong cell in standardGrid() cannot hide itself by
    // being used for both the drawing and the expectation.
    drawing::ModuleGrid g;
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t c = 0; c < 30; ++c) g.set(r, c, kGrid[r][c]);
    }
    return g;
}

// The picture the control paints for `codewords` laid out by `grid`, at 200 dpi.
host::RasterSurface draw(const SymbolCodewords& codewords, const drawing::ModuleGrid& grid) {
    // Goes from codewords to pixels without the control. setL() must run first because the surface
    // takes its size from the geometry, and the finder and the modules then share that geometry.
    drawing::Geometry g;
    drawing::setL(g, 200, 25.5);
    host::RasterSurface surface(g.preferredWidth, g.preferredHeight);
    drawing::drawFinder(surface, g, 0);
    drawing::Painter painter;
    // The hexagon pattern is picked by a fixed index, not from the geometry, so it does not follow
    // a change of the resolution above.
    painter.paintModules(surface, g, grid, codewords, drawing::builtinPatterns()[3], 0);
    return surface;
}

} // namespace

TEST(ModuleGrid, EqualsTheSymbologyTableInEveryCell) {
    // Compares the library's grid with the table written out above, and then the grid that
    // createLayout() computes with the library's. Together the two checks tie both grids to the
    // table.
    const drawing::ModuleGrid& g = drawing::standardGrid();
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t c = 0; c < 30; ++c) EXPECT_EQ(g.at(r, c), kGrid[r][c]) << "row " << r << " column " << c;
    }
    EXPECT_EQ(drawing::createLayout(), g);
}

TEST(ModuleGrid, EveryCellIsWhereARealReaderLooksForIt) {
    // The reader corrects up to 5 wrong codewords of the primary message and 10 of each
    // secondary block (mode 4). With exactly that many spoilt on purpose, one more wrong
    // codeword (a cell of the table that the reader looks for elsewhere) makes the symbol
    // unreadable. Random messages and spoilt positions give every cell both values, and
    // every codeword a trial in which it is not spoilt.
    const drawing::ModuleGrid grid = fixtureGrid();
    // A fixed seed gives the same sequence of numbers in each run, so a failing trial can be
    // repeated by its number.
    std::mt19937 random(16023);
    for (int trial = 0; trial < 16; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        SymbolSettings settings;
        settings.mode = 4;
        settings.processTilde = false;
        // The remainder is 0 to 25, which gives the letters A to Z; 25, for instance, gives 'Z'.
        for (int k = 0; k < 90; ++k) settings.message += static_cast<char>('A' + random() % 26);
        // Only this copy is damaged. The expected text stays in settings.message, so the reader
        // has to recover it by error correction.
        SymbolCodewords codewords = makeSymbol(settings).codewords;
        // The positions come in by value, so shuffling leaves the caller's list alone. Taking the
        // first `count` entries after the shuffle gives distinct positions; drawing random
        // positions one by one could hit the same codeword twice and spend less than the full
        // budget.
        auto spoil = [&](std::vector<std::size_t> positions, std::size_t count) {
            std::shuffle(positions.begin(), positions.end(), random);
            // The mask is 1 to 63, never 0, so the XOR is certain to change the codeword and keeps
            // it within six bits. With a mask of 21, codeword 20 becomes 1.
            for (std::size_t k = 0; k < count; ++k) codewords[positions[k]] ^= static_cast<Codeword>(1 + random() % 63);
        };
        // Codewords 0-19 are the primary message. The other 124 alternate between the two
        // secondary blocks, 62 at even and 62 at odd positions, and each block is corrected on its
        // own, so each gets its own list and its own budget.
        std::vector<std::size_t> primary, even, odd;
        for (std::size_t i = 0; i < 20; ++i) primary.push_back(i);
        for (std::size_t i = 20; i < 144; i += 2) even.push_back(i);
        for (std::size_t i = 21; i < 144; i += 2) odd.push_back(i);
        spoil(primary, 5);
        spoil(even, 10);
        spoil(odd, 10);
        const testkit::Decoded read = testkit::decode(draw(codewords, grid).Image());
        // Stops at the first symbol that cannot be read, since the bytes of an invalid result say
        // nothing about the grid.
        ASSERT_TRUE(read.valid) << read.error;
        EXPECT_EQ(read.bytes, settings.message);
    }
    // The same budget and one codeword more is beyond the reader: the test can fail.
    SymbolSettings settings;
    settings.message = "BEYOND THE BUDGET";
    SymbolCodewords codewords = makeSymbol(settings).codewords;
    // Six spoilt codewords, all in the primary message, are one more than the five it can correct.
    // The mask 21 is 010101 in binary, so three bits change in each.
    for (std::size_t i = 0; i < 6; ++i) codewords[i] ^= 21;
    const testkit::Decoded read = testkit::decode(draw(codewords, grid).Image());
    // Beyond its budget a Reed-Solomon decoder may give up or may settle on another valid message,
    // so the check accepts either and rejects only a correct reading.
    EXPECT_FALSE(read.valid && read.bytes == settings.message);
}

// Works out each module's colour from the table and the codewords alone, then holds the matrix
// inside the symbol to it, cell by cell and by the total count.
TEST(ModuleMatrix, DarkModulesAreTheFixedDarkOnesAndTheSetBits) {
    SymbolSettings settings;
    settings.message = "THE RULE OF A DARK MODULE 0123456789";
    const Symbol symbol = makeSymbol(settings);
    std::size_t dark = 0;
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t c = 0; c < 30; ++c) {
            // Bit numbers start at 1, with six bits to a codeword and the most significant first.
            // Bit 122, at the top left, has v - 1 = 121: codeword 121 / 6 = 20, remainder 1, shift
            // 5 - 1 = 4, which is the second highest bit of codeword 20. Cells without a module
            // must come out light as well, which this formula gives only while kNoModule is
            // neither -1 nor positive.
            const int v = kGrid[r][c];
            const bool expected =
                v == -1 ||
                (v > 0 && (symbol.codewords[static_cast<std::size_t>((v - 1) / 6)] >> (5 - (v - 1) % 6) & 1) != 0);
            EXPECT_EQ(symbol.modules.dark(r, c), expected) << "row " << r << " column " << c;
            // A bool adds as 0 or 1, so this counts the cells expected to be dark.
            dark += expected;
        }
    }
    EXPECT_EQ(symbol.modules.darkCount(), dark);
    // The same matrix must come out when it is built from the table's grid, which ties the grid
    // used inside makeSymbol() to the table too.
    EXPECT_EQ(ModuleMatrix(symbol.codewords, fixtureGrid()), symbol.modules);
    // Row 33 is one past the last row and column -1 one before the first: a position outside the
    // grid throws and is not reported as a light module.
    EXPECT_THROW(symbol.modules.dark(33, 0), Error);
    EXPECT_THROW(symbol.modules.dark(0, -1), Error);
}

// Makes each symbol twice, once directly from the settings and once by setting the same values on
// a control, and compares the codewords. It also checks what the control holds afterwards, because
// making a symbol can replace the stored mode and postal code.
TEST(SymbolModel, IsWhatTheControlPaints) {
    struct Case {
        const char* note;
        SymbolSettings settings;
        std::int16_t mode;                          // the mode the symbol carries
        std::optional<CarrierUpdate> carrierUpdate; // what the control stores
    };
    // Kept as a string of its own because a hex escape takes in every hex digit that follows:
    // "\x1d840" would be read as one oversized character and not as the separator followed by 840.
    const std::string GS = "\x1d";
    // An empty carrierUpdate means that the control keeps its properties as they were set. Letters
    // in the postal code turn a request for mode 2 into mode 3, and mode 3 codes are padded with
    // spaces to six characters, so "AB12" is stored with two and "B1050" with one.
    const Case cases[] = {
        {"mode 4", {.message = "HELLO WORLD", .mode = 4}, 4, std::nullopt},
        {"mode 5 with tildes", {.message = "A~d029B", .mode = 5}, 5, std::nullopt},
        {"mode 6, structured append",
         {.message = "X", .mode = 6, .numberOfCodes = 3, .positionOfCode = 2},
         6,
         std::nullopt},
        {"mode 2 with a numeric postal code",
         {.message = "PARCEL", .mode = 2, .postalCode = "152382802", .country = "840", .serviceClass = "1"},
         2,
         CarrierUpdate{2, "152382802"}},
        {"mode 2 with letters in the postal code becomes mode 3",
         {.message = "PARCEL", .mode = 2, .postalCode = "AB12", .country = "1", .serviceClass = "2"},
         3,
         CarrierUpdate{3, "AB12  "}},
        {"mode 3 pads the postal code",
         {.message = "PARCEL", .mode = 3, .postalCode = "B1050", .country = "56", .serviceClass = "999"},
         3,
         CarrierUpdate{3, "B1050 "}},
        {"fields from the message are not stored",
         {.message = "AB12" + GS + "840" + GS + "001" + GS + "REST", .mode = 2},
         3,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(c.settings);
        EXPECT_EQ(symbol.mode, c.mode);
        // The low four bits of the first codeword carry the mode, so this checks the encoded data
        // itself and not only the field that reports it.
        EXPECT_EQ(symbol.codewords[0] & 15, c.mode);
        EXPECT_EQ(symbol.carrierUpdate, c.carrierUpdate);
        EXPECT_EQ(makeSymbol(c.settings).codewords, symbol.codewords) << "the same settings make the same symbol";

        testkit::Host h;
        h.control.setStandAlone(true);
        h.control.setData(c.settings.message);
        h.control.setMode(c.settings.mode);
        h.control.setZipCode(c.settings.postalCode);
        h.control.setCountry(c.settings.country);
        h.control.setServiceClass(c.settings.serviceClass);
        h.control.setNumberOfCodes(c.settings.numberOfCodes);
        h.control.setPositionOfCode(c.settings.positionOfCode);
        // Compared before the codewords are asked for. By the time Mode() and ZipCode() are read
        // below, the control may hold the carrier update instead, for example mode 3 and "AB12  "
        // where 2 and "AB12" were set.
        EXPECT_EQ(h.control.symbolSettings(), c.settings);
        EXPECT_EQ(h.control.symbolCodewords(), symbol.codewords);
        const CarrierUpdate stored{h.control.Mode(), h.control.ZipCode()};
        // Without an update the control must still hold what it was given. In the last case the
        // symbol is mode 3 while the control stays at mode 2, because the postal code came from
        // the message.
        EXPECT_EQ(stored, c.carrierUpdate.value_or(CarrierUpdate{c.settings.mode, c.settings.postalCode}));
    }
}

// The painter speaks to any draw target in drawing terms: the finder is six solid discs in
// one call, largest first, dark in the bar colour and light in the target's background.
TEST(Painter, FinderIsSixDiscsOnTheTargetsBackground) {
    // A draw target that records and paints nothing. It keeps copies of the discs, so they can be
    // examined after the call that supplied them, and it counts the calls to show that all the
    // discs came together.
    struct Discs : host::DrawTarget {
        Colour background() const override { return 0x00FF00; }
        void fillDiscs(const Disc* discs, std::size_t count) override {
            ++calls;
            drawn.insert(drawn.end(), discs, discs + count);
        }
        void fillRunsAt(const host::RunSet&, const Origin*, std::size_t, Colour) override {}
        int calls = 0;
        std::vector<Disc> drawn;
    };
    drawing::Geometry g;
    drawing::setL(g, 200, 25.5);
    Discs target;
    // The bar colour differs from the target's background, so each disc shows which of the two it
    // was given.
    drawing::drawFinder(target, g, 0x0000FF);
    EXPECT_EQ(target.calls, 1);
    // An assertion and not an expectation, because the loop below indexes six entries.
    ASSERT_EQ(target.drawn.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("disc " + std::to_string(i));
        EXPECT_EQ(target.drawn[i].x, g.centreX);
        EXPECT_EQ(target.drawn[i].y, g.centreY);
        // ringRadius runs from the smallest to the largest, so disc 0 has ringRadius[5] and disc 5
        // has ringRadius[0]. The order matters because each disc covers the middle of the one
        // before it and leaves a ring; drawn the other way round, the largest would hide the rest.
        EXPECT_EQ(target.drawn[i].radius, g.ringRadius[5 - i]);
        // The colours alternate from the bar colour on the outside, so the sixth and smallest disc
        // is light and the centre of the finder shows the background.
        EXPECT_EQ(target.drawn[i].colour, i % 2 == 0 ? 0x0000FFu : 0x00FF00u);
    }
}

// The model's functions and types live in hexolan::model and answer to their hexolan names.
TEST(SymbolModel, NamesAreReachableFromHexolanAndTheModel) {
    // Type identity is settled at compile time: if one of the names becomes a separate type, this
    // file no longer compiles.
    static_assert(std::is_same_v<hexolan::SymbolSettings, hexolan::model::SymbolSettings>);
    static_assert(std::is_same_v<hexolan::Symbol, hexolan::model::Symbol>);
    static_assert(std::is_same_v<hexolan::ModuleMatrix, hexolan::model::ModuleMatrix>);
    static_assert(std::is_same_v<hexolan::drawing::ModuleGrid, hexolan::model::ModuleGrid>);
    // Equal addresses show that both names mean one function. A wrapper that forwarded the call
    // would return the same results but have an address of its own.
    EXPECT_EQ(&hexolan::makeSymbol, &hexolan::model::makeSymbol);
    EXPECT_EQ(&hexolan::composeSymbol, &hexolan::model::composeSymbol);
    EXPECT_EQ(&hexolan::drawing::standardGrid, &hexolan::model::standardGrid);
    model::SymbolSettings settings;
    settings.message = "MODEL";
    EXPECT_EQ(hexolan::makeSymbol(settings).codewords, model::makeSymbol(settings).codewords);
}

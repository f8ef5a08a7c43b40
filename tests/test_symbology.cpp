// SPDX-License-Identifier: MIT
// The symbology's own fixed points: the worked example of ISO/IEC 16023 (its Figure 2) module
// for module, and the capacity of each mode for the four kinds of character, both read back
// by a real reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "expect_error.hpp"
#include "hexolan/model/symbol.hpp"
#include "reader.hpp"

using namespace hexolan;
using testkit::raises;

namespace {

const std::string GS = "\x1d";

// The message of Figure 2: 93 characters of code set A, exactly what a mode-4 symbol without
// structured append holds, so no latch, shift or pad is left to the encoder's choice.
constexpr std::string_view kFigure2Message =
    "THIS IS A 93 CHARACTER CODE SET A MESSAGE THAT FILLS A MODE 4, UNAPPENDED, MAXICODE SYMBOL...";

// Its symbol as printed in the figure, row 0 at the top: '#' a dark module, '.' a light one.
// Odd rows are drawn half a module to the right; their column 29 holds no module.
// clang-format off
constexpr std::string_view kFigure2[33] = {
    ".#####.#......#.....#...#..###",
    "...#.......#........#.#.......",
    "..#.##..##..#..##.##..#..#..#.",
    "#......#...##...#..#..........",
    "..#.##......#.#.....#.#.##..##",
    "###.#...#.....#.##..#...####..",
    "#........##.....#..#..........",
    "....#.#...#..#..#...#..#####..",
    "###.###.......#......##.......",
    ".......##.##.......#.#...##...",
    "#.####.....#.#.##...##......##",
    "..###...#.#.......###.#...###.",
    "...####...........#....#.##...",
    "#...#................###..#...",
    "#.......#..........##.....#...",
    "....#.###.............#.....#.",
    "###.....#...........#.....##.#",
    ".##.................#...#..#..",
    "......#.##..........#..#.#...#",
    "#.#.#...#.........#..###..##..",
    "..#....##..........###....#.#.",
    "..................##....#.....",
    "#.#.##..#.#.#....#...#.#.#...#",
    "#...####..#.#.#..##.#.#...#.#.",
    ".##.#..........#.#.##.#..#####",
    ".....###..############...#.#..",
    "..###.#..###...#.#.##....###..",
    "##.###.###..#....##.#..#.#.##.",
    ".....#.##.###.#.#..#.###..##..",
    "###...##.####...#...####.####.",
    "#.####.#.######....#.##.###..#",
    "..#..##.#####.##.##.#.#..###..",
    "..#.##......####.##..#....#...",
};
// clang-format on

std::string rowOf(const ModuleMatrix& modules, std::int16_t row) {
    std::string out;
    for (std::int16_t column = 0; column < 30; ++column) out += modules.dark(row, column) ? '#' : '.';
    return out;
}

} // namespace

TEST(Symbology, WorkedExampleOfFigure2ModuleForModule) {
    SymbolSettings settings;
    settings.mode = 4;
    settings.message = std::string(kFigure2Message);
    const Symbol symbol = makeSymbol(settings);
    for (std::int16_t row = 0; row < 33; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(rowOf(symbol.modules, row), kFigure2[row]);
    }
    EXPECT_EQ(symbol.mode, 4);
    EXPECT_EQ(symbol.codeSet, 'A');

    const testkit::Decoded read = testkit::decode(symbol);
    ASSERT_TRUE(read.valid) << read.error;
    EXPECT_EQ(read.bytes, kFigure2Message);
    EXPECT_EQ(read.mode, "4");
}

// How many characters of one kind each mode holds: `fits` of them make a symbol a reader reads
// back exactly, one more is refused with the codewords it needs. Digits go nine to a numeric
// group of six codewords, the rest one codeword each in set A; a lower-case letter costs one
// latch to set B first, a control character two shifts that lock set E in.
TEST(Symbology, CapacityOfEachModeForEachKindOfCharacter) {
    struct Case {
        const char* note;
        std::int16_t mode;
        char character;
        int fits;
        int needed; // codewords for one character more
        int holds;
    };
    const Case cases[] = {
        {.note = "mode 2, digits", .mode = 2, .character = '1', .fits = 126, .needed = 85, .holds = 84},
        {.note = "mode 2, set A", .mode = 2, .character = 'A', .fits = 84, .needed = 85, .holds = 84},
        {.note = "mode 2, set B", .mode = 2, .character = 'a', .fits = 83, .needed = 85, .holds = 84},
        {.note = "mode 2, set E", .mode = 2, .character = '\x01', .fits = 82, .needed = 85, .holds = 84},
        {.note = "mode 3, digits", .mode = 3, .character = '1', .fits = 126, .needed = 85, .holds = 84},
        {.note = "mode 3, set A", .mode = 3, .character = 'A', .fits = 84, .needed = 85, .holds = 84},
        {.note = "mode 3, set B", .mode = 3, .character = 'a', .fits = 83, .needed = 85, .holds = 84},
        {.note = "mode 3, set E", .mode = 3, .character = '\x01', .fits = 82, .needed = 85, .holds = 84},
        {.note = "mode 4, digits", .mode = 4, .character = '1', .fits = 138, .needed = 94, .holds = 93},
        {.note = "mode 4, set A", .mode = 4, .character = 'A', .fits = 93, .needed = 94, .holds = 93},
        {.note = "mode 4, set B", .mode = 4, .character = 'a', .fits = 92, .needed = 94, .holds = 93},
        {.note = "mode 4, set E", .mode = 4, .character = '\x01', .fits = 91, .needed = 94, .holds = 93},
        {.note = "mode 5, digits", .mode = 5, .character = '1', .fits = 113, .needed = 78, .holds = 77},
        {.note = "mode 5, set A", .mode = 5, .character = 'A', .fits = 77, .needed = 78, .holds = 77},
        {.note = "mode 5, set B", .mode = 5, .character = 'a', .fits = 76, .needed = 78, .holds = 77},
        {.note = "mode 5, set E", .mode = 5, .character = '\x01', .fits = 75, .needed = 78, .holds = 77},
        {.note = "mode 6, digits", .mode = 6, .character = '1', .fits = 138, .needed = 94, .holds = 93},
        {.note = "mode 6, set A", .mode = 6, .character = 'A', .fits = 93, .needed = 94, .holds = 93},
        {.note = "mode 6, set B", .mode = 6, .character = 'a', .fits = 92, .needed = 94, .holds = 93},
        {.note = "mode 6, set E", .mode = 6, .character = '\x01', .fits = 91, .needed = 94, .holds = 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings settings;
        settings.mode = c.mode;
        settings.processTilde = false;
        // The carrier fields of the two structured modes; the reader puts them in front.
        std::string carrier;
        if (c.mode == 2) {
            settings.postalCode = "152382802";
            settings.country = "840";
            settings.serviceClass = "001";
            carrier = "152382802" + GS + "840" + GS + "001" + GS;
        } else if (c.mode == 3) {
            settings.postalCode = "K1A0B1";
            settings.country = "124";
            settings.serviceClass = "999";
            carrier = "K1A0B1" + GS + "124" + GS + "999" + GS;
        }

        settings.message = std::string(static_cast<std::size_t>(c.fits), c.character);
        const Symbol symbol = makeSymbol(settings);
        EXPECT_EQ(symbol.mode, c.mode);
        const testkit::Decoded read = testkit::decode(symbol);
        ASSERT_TRUE(read.valid) << read.error;
        EXPECT_EQ(read.bytes, carrier + settings.message);
        EXPECT_EQ(read.mode, std::to_string(c.mode));

        settings.message += c.character;
        EXPECT_TRUE(raises([&] { makeSymbol(settings); }, 9,
                           "Subscript out of range: message needs " + std::to_string(c.needed) + " codewords; mode " +
                               std::to_string(c.mode) + " holds " + std::to_string(c.holds)));
    }
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "hexolan/drawing/grid.hpp"
#include "hexolan/error.hpp"
#include "internal/grid.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::drawing;

namespace {

// Checks the map from each cell of the 33 x 30 module grid to the number of the bit drawn there,
// or to a marker for a fixed or absent module. The finished grid from createLayout is tested by
// its totals and by sample rows, and the block operations that place codewords are then run on
// empty grids. Codeword n owns bits 6(n - 1) + 1 to 6n, which is where the expected numbers come
// from.
constexpr int E = kNoModule;

std::vector<int> row(const ModuleGrid& g, std::int16_t r) {
    std::vector<int> out;
    for (std::int16_t c = 0; c < kGridColumns; ++c) out.push_back(g.at(r, c));
    return out;
}

} // namespace

// The counts must add up to the whole grid: 13 + 7 + 106 + 864 = 990 = 33 x 30. Sixteen of the 106
// empty cells are column 29 of the odd rows.
TEST(ModuleGrid, FinishedGridInvariants) {
    const ModuleGrid g = createLayout();
    std::map<int, int> bitCount;
    int dark = 0, light = 0, empty = 0;
    for (std::int16_t r = 0; r < kGridRows; ++r) {
        for (std::int16_t c = 0; c < kGridColumns; ++c) {
            const int v = g.at(r, c);
            if (v == kFixedDark)
                ++dark;
            else if (v == kFixedLight)
                ++light;
            else if (v == kNoModule)
                ++empty;
            else
                ++bitCount[v];
        }
        if (r % 2 == 1) {
            EXPECT_EQ(g.at(r, 29), kNoModule) << "odd row " << r << " has no column 29";
        }
    }
    EXPECT_EQ(dark, 13);
    EXPECT_EQ(light, 7);
    EXPECT_EQ(empty, 106);
    // Stops here on a mismatch, since begin() and rbegin() must not be read from an empty map.
    // With 864 distinct keys, a first of 1 and a last of 864, no bit number can be missing.
    ASSERT_EQ(bitCount.size(), 864u);
    EXPECT_EQ(bitCount.begin()->first, 1);
    EXPECT_EQ(bitCount.rbegin()->first, 864);
    for (const auto& [bit, count] : bitCount) EXPECT_EQ(count, 1) << "bit " << bit;
    EXPECT_EQ(g.at(15, 19), 1);
    EXPECT_EQ(g.at(32, 28), 864);
    EXPECT_EQ(createLayout(), g) << "the construction is repeatable";
}

TEST(ModuleGrid, ExampleRows) {
    const ModuleGrid g = createLayout();
    EXPECT_EQ(row(g, 0), (std::vector<int>{122, 121, 128, 127, 134, 133, 140, 139, 146, 145, 152, 151, 158, 157, 164,
                                           163, 170, 169, 176, 175, 182, 181, 188, 187, 194, 193, 200, 199, -1,  -1}));
    EXPECT_EQ(row(g, 9), (std::vector<int>{410, 409, 404, 403, 398, 397, 392, 391, 80,  79,  -1,  -1,  14,  13,  38,
                                           37,  3,   0,   45,  44,  110, 109, 386, 385, 380, 379, 374, 373, 829, E}));
    EXPECT_EQ(row(g, 10), (std::vector<int>{412, 411, 406, 405, 400, 399, 394, 393, 82,  81,  41,  -1,  16,  15, 40, 39,
                                            4,   0,   0,   46,  112, 111, 388, 387, 382, 381, 376, 375, 831, 830}));
    EXPECT_EQ(row(g, 16), (std::vector<int>{484, 483, 478, 477, 472, 471, 50, 0,   -1,  E,   E,   E,   E,   E,   E,
                                            E,   E,   E,   E,   E,   -1,  0,  466, 465, 460, 459, 454, 453, 840, 839}));
    EXPECT_EQ(row(g, 23), (std::vector<int>{564, 563, 558, 557, 552, 551, 546, 545, 78,  77,  -1,  34,  10,  9,   26,
                                            25,  0,   -1,  72,  71,  120, 119, 540, 539, 534, 533, 528, 527, 850, E}));
    EXPECT_EQ(row(g, 32),
              (std::vector<int>{738, 737, 744, 743, 750, 749, 756, 755, 762, 761, 768, 767, 774, 773, 780,
                                779, 786, 785, 792, 791, 798, 797, 804, 803, 810, 809, 816, 815, 864, 863}));
}

TEST(ModuleGrid, BlockOperations) {
    ModuleGrid g;
    std::int16_t x = 0;
    // The end is exclusive: codewords 21 to 34 take two columns each, so x advances by 2 x 14 =
    // 28. Equal bounds, as in the next call, write nothing and leave x alone.
    hexagonList(g, 21, 35, x, 0);
    EXPECT_EQ(x, 28);
    EXPECT_EQ(g.at(0, 0), 122);
    EXPECT_EQ(g.at(2, 27), 6 * 33 + 5);
    std::int16_t same = 4;
    hexagonList(g, 7, 7, same, 10);
    EXPECT_EQ(same, 4);
    EXPECT_EQ(g.at(10, 4), kNoModule);

    ModuleGrid h;
    x = 0;
    // A start above the end counts down, again without reaching the end: 48 to 35.
    hexagonList(h, 48, 34, x, 3);
    EXPECT_EQ(h.at(3, 0), 6 * 47 + 2) << "codeword 48 in columns 0-1";
    EXPECT_EQ(h.at(3, 26), 6 * 34 + 2) << "codeword 35 in columns 26-27";

    ModuleGrid edge;
    // At the right edge the six bits spread over four rows, because odd rows have only column 28:
    // 817, then 819 and 818, then 820, then 822 and 821.
    layoutHexagon2(edge, 28, 1, 137);
    EXPECT_EQ(edge.at(1, 28), 817);
    EXPECT_EQ(edge.at(1, 29), kNoModule);
    EXPECT_EQ(edge.at(2, 29), 818);
    EXPECT_EQ(edge.at(4, 29), 821);

    // Off the grid: error 9, with the cells before the failing one written.
    ModuleGrid off;
    EXPECT_TRUE(raises([&] { layoutHexagon(off, 29, 0, 1); }, 9,
                       "Subscript out of range: grid cell (0, 30) is outside 33 x 30"));
    EXPECT_EQ(off.at(0, 29), 2);
    // The first cell takes 6 x codeword - 4, so -32768 gives -196612, which is refused instead of
    // being wrapped.
    EXPECT_TRUE(raises([&] { layoutHexagon(off, 0, 0, -32768); }, 6, "Overflow: -196612 does not fit 16 bits"));
}

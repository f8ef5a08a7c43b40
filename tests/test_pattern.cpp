// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/raster_surface.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::drawing;
using hexolan::testkit::darkPixels;

namespace {

// Checks the hexagon bitmaps and how they are stamped onto a raster surface. Patterns come from
// the built-in table or from createPattern; the helper here turns their rows into digit strings,
// so a mismatch prints as a readable picture. What paintModule draws is read back as a set of (x,
// y) pixels, while patterns are indexed row first. Failures are compared by error number and exact
// description.
std::vector<std::string> text(const HexagonPattern& p) {
    std::vector<std::string> rows;
    for (const auto& r : p) {
        std::string s;
        for (auto c : r) s += static_cast<char>('0' + c);
        rows.push_back(s);
    }
    return rows;
}

} // namespace

TEST(Pattern, BuiltinsInTheirFixedOrder) {
    const auto& p = builtinPatterns();
    // Each pair is width then height, the reverse of the pattern's own nesting: for {10, 12},
    // front().size() is 10 and size() is 12.
    const std::pair<std::size_t, std::size_t> sizes[] = {{10, 12}, {14, 16}, {17, 20}, {7, 8}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(p[k].front().size(), sizes[k].first);
        EXPECT_EQ(p[k].size(), sizes[k].second);
        for (const auto& row : p[k]) EXPECT_EQ(row.size(), sizes[k].first);
    }
    // Addresses are compared, so an equal copy would fail. A size outside the table gives null,
    // even one such as 9 x 10 that createPattern can compute.
    EXPECT_EQ(builtinPattern(7, 8), &p[3]);
    EXPECT_EQ(builtinPattern(17, 20), &p[2]);
    EXPECT_EQ(builtinPattern(9, 10), nullptr);
}

// Each built-in pattern is made when it is first asked for, by size or with the others:
// either way the same cells and the same element of builtinPatterns, whichever thread asks
// first.
TEST(Pattern, BuiltinsAskedForBySizeAreTheArraysElements) {
    struct Case {
        const char* note;
        std::int16_t width, height;
        std::size_t index;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {.note = "7 x 8",
         .width = 7,
         .height = 8,
         .index = 3,
         .rows = {"0000000", "0001100", "0011110", "0111111", "0111111", "0111111", "0011110", "0001100"}},
        {.note = "10 x 12",
         .width = 10,
         .height = 12,
         .index = 0,
         .rows = {"0000000000", "0000111000", "0001111100", "0011111110", "0111111111", "0111111111", "0111111111",
                  "0111111111", "0011111110", "0001111100", "0000111000", "0000000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Sized before any thread starts: each thread writes only its own slot and nothing
        // reallocates, so no lock is needed.
        std::vector<const HexagonPattern*> seen(8, nullptr);
        std::vector<std::thread> askers;
        for (std::size_t t = 0; t < seen.size(); ++t)
            askers.emplace_back([&seen, &c, t] { seen[t] = builtinPattern(c.width, c.height); });
        // The joins must precede the reads of seen, and they also keep the captured references
        // alive for as long as the threads run.
        for (std::thread& a : askers) a.join();
        for (const HexagonPattern* p : seen) EXPECT_EQ(p, &builtinPatterns()[c.index]);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(seen.front(), nullptr);
        EXPECT_EQ(text(*seen.front()), c.rows);
    }
}

TEST(Pattern, CreatePatternExamples) {
    EXPECT_EQ(createPattern(7, 8, 1), builtinPatterns()[3]) << "the computed 7 x 8 is the built-in one";
    EXPECT_EQ(text(createPattern(9, 10, 1)),
              (std::vector<std::string>{"000000000", "000011000", "000111100", "001111110", "011111111", "011111111",
                                        "011111111", "001111110", "000111100", "000011000"}));
    // Unlike the 7 x 8, the computed 10 x 12 is not the built-in one: it has five full-width rows
    // and ends on a drawn row, where the built-in has four and ends on a blank one.
    EXPECT_EQ(
        text(createPattern(10, 12, 1)),
        (std::vector<std::string>{"0000000000", "0000111000", "0001111100", "0011111110", "0111111111", "0111111111",
                                  "0111111111", "0111111111", "0111111111", "0011111110", "0001111100", "0000111000"}));
    // A gap of 1 uses up a side of 1, so one such side is enough to fail: 5 x 1 fails by its
    // height, 1 x 5 by its width.
    for (const auto& [w, h, g] : {std::tuple<int, int, int>{1, 1, 1}, {5, 1, 1}, {1, 5, 1}}) {
        const auto width = static_cast<std::int16_t>(w), height = static_cast<std::int16_t>(h);
        EXPECT_TRUE(raises([&] { createPattern(width, height, static_cast<std::int16_t>(g)); }, 9,
                           "Subscript out of range: hexagon of " + std::to_string(w) + " x " + std::to_string(h) +
                               " pixels leaves no room inside a gap of 1"));
    }
}

TEST(PaintModule, StampsTheThirtyPixelsOfTheSmallHexagon) {
    host::RasterSurface s(20, 10);
    paintModule(s, 0, 0, builtinPatterns()[3], 0x0000FF);
    std::set<std::pair<int, int>> expected = {{3, 1}, {4, 1}, {3, 7}, {4, 7}};
    for (int x = 2; x <= 5; ++x) expected.insert({x, 2}), expected.insert({x, 6});
    for (int y = 3; y <= 5; ++y)
        for (int x = 1; x <= 6; ++x) expected.insert({x, y});
    // Checks the expectation itself: 2 x 2 + 2 x 4 + 3 x 6 = 30, and a set would have dropped
    // overlapping entries.
    EXPECT_EQ(expected.size(), 30u);
    EXPECT_EQ(darkPixels(s, 0x0000FF), expected);

    // A neighbour at (7, 0) leaves column 7, its own blank left column, untouched.
    paintModule(s, 7, 0, builtinPatterns()[3], 0x0000FF);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(s.pixel(7, y), 0xFFFFFFu);
}

TEST(PaintModule, OnlyCellsHoldingOneAreDrawn) {
    host::RasterSurface s(4, 4);
    // Only the 1 at row 1, column 0 is drawn, which is pixel (0, 1); 2 and -1 count as blank, not
    // as set.
    paintModule(s, 0, 0, {{0, 2, -1}, {1, 0, 0}}, 0);
    EXPECT_EQ(darkPixels(s, 0), (std::set<std::pair<int, int>>{{0, 1}}));
    // Clipped at the edges, no error.
    EXPECT_NO_THROW(paintModule(s, -1, 3, builtinPatterns()[3], 0));

    struct Bad {
        HexagonPattern pattern;
        std::int16_t x;
        int number;
        const char* description;
    };
    // Clipping does not cover the last case: its second cell falls at 32767 + 1 = 32768, which
    // raises an overflow instead of being skipped as off the surface.
    const Bad bad[] = {
        {{}, 0, 9, "Subscript out of range: hexagon pattern has no rows"}, // no rows
        {{{1, 1, 1}, {1}},
         0,
         9,
         "Subscript out of range: hexagon pattern row 1 is shorter than row 0"}, // a row shorter than row 0
        {{{0, 1}}, 32767, 6, "Overflow: 32768 does not fit 16 bits"},            // x + 1 beyond 32767
    };
    for (const Bad& b : bad) {
        host::RasterSurface t(4, 4);
        EXPECT_TRUE(raises([&] { paintModule(t, b.x, 0, b.pattern, 0); }, b.number, b.description));
    }
}

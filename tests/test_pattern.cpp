#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/raster_surface.hpp"

using namespace hexolan;
using namespace hexolan::drawing;

namespace {

std::vector<std::string> text(const HexagonPattern& p) {
    std::vector<std::string> rows;
    for (const auto& r : p) {
        std::string s;
        for (auto c : r) s += static_cast<char>('0' + c);
        rows.push_back(s);
    }
    return rows;
}

std::set<std::pair<int, int>> darkPixels(const host::RasterSurface& s, Colour c) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < s.pixelHeight(); ++y)
        for (int x = 0; x < s.pixelWidth(); ++x)
            if (s.pixel(x, y) == c) out.insert({x, y});
    return out;
}

} // namespace

TEST(Pattern, BuiltinsInMemberOrder) {
    const auto& p = builtinPatterns();
    const std::pair<std::size_t, std::size_t> sizes[] = {{10, 12}, {14, 16}, {17, 20}, {7, 8}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(p[k].front().size(), sizes[k].first);
        EXPECT_EQ(p[k].size(), sizes[k].second);
        for (const auto& row : p[k]) EXPECT_EQ(row.size(), sizes[k].first);
    }
    EXPECT_EQ(builtinPattern(7, 8), &p[3]);
    EXPECT_EQ(builtinPattern(17, 20), &p[2]);
    EXPECT_EQ(builtinPattern(9, 10), nullptr);
}

TEST(Pattern, CreatePatternExamples) {
    EXPECT_EQ(createPattern(7, 8, 1), builtinPatterns()[3]) << "the computed 7 x 8 is the built-in one";
    EXPECT_EQ(text(createPattern(9, 10, 1)),
              (std::vector<std::string>{"000000000", "000011000", "000111100", "001111110", "011111111", "011111111",
                                        "011111111", "001111110", "000111100", "000011000"}));
    EXPECT_EQ(text(createPattern(10, 12, 1)),
              (std::vector<std::string>{"0000000000", "0000111000", "0001111100", "0011111110", "0111111111",
                                        "0111111111", "0111111111", "0111111111", "0111111111", "0011111110",
                                        "0001111100", "0000111000"}));
    for (const auto& [w, h, g] : {std::tuple<int, int, int>{1, 1, 1}, {5, 1, 1}, {1, 5, 1}}) {
        try {
            createPattern(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), static_cast<std::int16_t>(g));
            ADD_FAILURE() << w << "x" << h;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST(PaintModule, StampsTheThirtyPixelsOfTheSmallHexagon) {
    host::RasterSurface s(20, 10);
    paintModule(s, 0, 0, builtinPatterns()[3], 0x0000FF);
    std::set<std::pair<int, int>> expected = {{3, 1}, {4, 1}, {3, 7}, {4, 7}};
    for (int x = 2; x <= 5; ++x) expected.insert({x, 2}), expected.insert({x, 6});
    for (int y = 3; y <= 5; ++y)
        for (int x = 1; x <= 6; ++x) expected.insert({x, y});
    EXPECT_EQ(expected.size(), 30u);
    EXPECT_EQ(darkPixels(s, 0x0000FF), expected);

    // A neighbour at (7, 0) leaves column 7, its own blank left column, untouched.
    paintModule(s, 7, 0, builtinPatterns()[3], 0x0000FF);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(s.pixel(7, y), 0xFFFFFFu);
}

TEST(PaintModule, OnlyCellsHoldingOneAreDrawn) {
    host::RasterSurface s(4, 4);
    paintModule(s, 0, 0, {{0, 2, -1}, {1, 0, 0}}, 0);
    EXPECT_EQ(darkPixels(s, 0), (std::set<std::pair<int, int>>{{0, 1}}));
    // Clipped at the edges, no error.
    EXPECT_NO_THROW(paintModule(s, -1, 3, builtinPatterns()[3], 0));

    struct Bad {
        HexagonPattern pattern;
        std::int16_t x;
        int number;
    };
    const Bad bad[] = {
        {{}, 0, 9},                 // no rows
        {{{1, 1, 1}, {1}}, 0, 9},   // a row shorter than row 0
        {{{0, 1}}, 32767, 6},       // x + 1 beyond 32767
    };
    for (const Bad& b : bad) {
        host::RasterSurface t(4, 4);
        try {
            paintModule(t, b.x, 0, b.pattern, 0);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), b.number);
        }
    }
}

TEST(RasterSurface, DiscsFollowTheCircleRuleInsideAndClipped) {
    // Solid (fill colour equal to the outline colour, as the finder's dark discs) and
    // two-coloured (as its light ones): every radius up to 40 (rows both shorter and longer
    // than 64 pixels), inside the surface and across each edge. Outline beyond radius - 1
    // (and the whole of radius 0), fill within.
    struct Case {
        std::int16_t x, y;
    };
    const Case centres[] = {{50, 50}, {3, 50}, {97, 50}, {50, 2}, {50, 98}, {0, 0}};
    for (const Colour fill : {Colour{0x0000FF}, Colour{0x00FF00}}) {
        for (const Case& c : centres) {
            for (std::int16_t r = 0; r <= 40; ++r) {
                SCOPED_TRACE("centre " + std::to_string(c.x) + "," + std::to_string(c.y) + " radius " + std::to_string(r) +
                             " fill " + std::to_string(fill));
                host::RasterSurface s(101, 101);
                s.setFillStyle(0);
                s.setFillColor(fill);
                s.Circle(c.x, c.y, r, 0x0000FF);
                for (int y = 0; y < 101; ++y) {
                    for (int x = 0; x < 101; ++x) {
                        const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                        const Colour expected =
                            d2 > r * r ? 0xFFFFFF : (r >= 1 && d2 <= (r - 1) * (r - 1) ? fill : 0x0000FF);
                        ASSERT_EQ(s.pixel(x, y), expected) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(RasterSurface, CircleAndLineRules) {
    host::RasterSurface s(21, 21);
    s.setFillStyle(0);
    s.setFillColor(0x00FF00);
    s.Circle(10, 10, 5, 0x0000FF);
    int outline = 0, fill = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            const Colour expected = d2 > 25 ? 0xFFFFFF : (d2 > 16 ? 0x0000FF : 0x00FF00);
            ASSERT_EQ(s.pixel(x, y), expected) << x << "," << y;
            outline += expected == 0x0000FF;
            fill += expected == 0x00FF00;
        }
    }
    EXPECT_GT(outline, 0);
    EXPECT_GT(fill, 0);

    s.Cls();
    s.setFillStyle(1); // transparent: outline only
    s.Circle(10, 10, 3, 0);
    EXPECT_EQ(s.pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(s.pixel(13, 10), 0u);
    s.Circle(0, 0, 0, 0x123456);
    EXPECT_EQ(s.pixel(0, 0), 0x123456u);
    EXPECT_THROW(s.Circle(0, 0, -1, 0), Error);

    s.Cls();
    s.Line(4, 4, 4, 4, 7);
    EXPECT_EQ(darkPixels(s, 7), (std::set<std::pair<int, int>>{{4, 4}}));
    s.Line(0, 0, 3, 0, 8);
    EXPECT_EQ(darkPixels(s, 8).size(), 4u);
    s.Line(-5, -5, 100, -5, 9); // entirely off the surface
    EXPECT_TRUE(darkPixels(s, 9).empty());

    s.setBackColor(0x000080);
    s.setWidth(3.5f); // rounds half to even
    s.setHeight(2);
    EXPECT_EQ(s.Image().width, 4);
    EXPECT_EQ(s.Image().height, 2);
    EXPECT_EQ(s.pixel(3, 1), 0x000080u);

    try {
        s.setWidth(30000);
        s.setHeight(30000);
        ADD_FAILURE() << "900 M pixels accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 7);
    }
    EXPECT_EQ(s.Image().height, 2) << "a refused size leaves the surface as it was";
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <set>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/raster_surface.hpp"

using namespace hexolan;
using hexolan::testkit::darkPixels;
using hexolan::testkit::raises;

// Draws on a raster surface and compares each pixel with a rule computed here from squared
// distances, so a fast way of filling discs has to agree with the plain definition. Fill style and
// fill colour are state of the surface and must be set before the circle they apply to, while the
// outline colour comes with the call. The second test covers single rules for circles, lines and
// resizing on one surface, cleared between groups.
TEST(RasterSurface, DiscsFollowTheCircleRuleInsideAndClipped) {
    // Solid (fill colour equal to the outline colour, as the finder's dark discs) and
    // two-coloured (as its light ones): every radius up to 40 (rows both shorter and longer
    // than 64 pixels), inside the surface and across each edge. Outline beyond radius - 1
    // (and the whole of radius 0), fill within.
    struct Case {
        std::int16_t x, y;
    };
    // The first centre keeps even radius 40 inside, from 10 to 90. The next four cross one edge
    // each, and the corner is cut on two sides.
    const Case centres[] = {{50, 50}, {3, 50}, {97, 50}, {50, 2}, {50, 98}, {0, 0}};
    for (const Colour fill : {Colour{0x0000FF}, Colour{0x00FF00}}) {
        for (const Case& c : centres) {
            for (std::int16_t r = 0; r <= 40; ++r) {
                SCOPED_TRACE("centre " + std::to_string(c.x) + "," + std::to_string(c.y) + " radius " +
                             std::to_string(r) + " fill " + std::to_string(fill));
                host::RasterSurface s(101, 101);
                s.setFillStyle(0);
                s.setFillColor(fill);
                s.Circle(c.x, c.y, r, 0x0000FF);
                for (int y = 0; y < 101; ++y) {
                    for (int x = 0; x < 101; ++x) {
                        const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                        // For radius 5, squared distances up to 16 are fill, 17 to 25 outline, and
                        // from 26 on background. The r >= 1 test is needed for radius 0, where (0
                        // - 1) squared is 1 and would count the single pixel as fill.
                        const Colour expected =
                            d2 > r * r ? 0xFFFFFF : (r >= 1 && d2 <= (r - 1) * (r - 1) ? fill : 0x0000FF);
                        // Stops at the first wrong pixel; one bad circle could otherwise report up
                        // to 10201 of them.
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
    // Radius 0 is valid and sets one pixel in the outline colour.
    s.Circle(0, 0, 0, 0x123456);
    EXPECT_EQ(s.pixel(0, 0), 0x123456u);
    EXPECT_TRUE(
        raises([&] { s.Circle(0, 0, -1, 0); }, 5, "Invalid procedure call or argument: negative circle radius"));

    s.Cls();
    // Both ends of a line are drawn: equal ends give one pixel, and 0 to 3 gives four. The colours
    // 7, 8 and 9 tell the three lines apart.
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
    // The last pixel of the 4 x 2 surface, which shows that the resized area is filled with the
    // background colour.
    EXPECT_EQ(s.pixel(3, 1), 0x000080u);

    EXPECT_TRUE(raises(
        [&] {
            // The width alone passes, since 30000 x 2 is 60000 pixels. The height would make it
            // 900 million and is refused.
            s.setWidth(30000);
            s.setHeight(30000);
        },
        7, "Out of memory: a surface of 30000 x 30000 pixels is larger than 64 M pixels"));
    EXPECT_EQ(s.Image().height, 2) << "a refused size leaves the surface as it was";
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/error.hpp"
#include "internal/geometry.hpp"

using namespace hexolan;
using hexolan::testkit::raises;
using namespace hexolan::drawing;

// Compares the whole-pixel measurements that setL derives from a resolution and a nominal width
// with tables of expected numbers. setL fills a Geometry and returns whether the symbol fits,
// while an unusable resolution raises a numbered error. controlGeometry is held to setL's own
// result, and printGeometry is checked separately because it starts from a module width in
// millimetres. Each test builds its own Geometry objects, so no state passes between tests.
TEST(Geometry, TableOfResolutions) {
    struct Case {
        std::int16_t dpi;
        double ppm;
        // These columns depend on one another: a width of 7 gives a height of 7 x 2 / sqrt(3) =
        // 8.08, so 8, and a row pitch of three quarters of that, 6.
        std::int16_t w, h, pitch, gap, cx, cy;
        std::array<std::int16_t, 6> rings;
        // The preferred size is the symbol plus 50 pixels: at 200 dpi, 30 x 7 + 50 = 260 wide and
        // 32 x 6 + 8 + 50 = 250 high.
        std::int16_t pw, ph;
        bool ok;
    };
    const Case cases[] = {
        {200, 8, 7, 8, 6, 1, 102, 100, {4, 9, 15, 20, 26, 31}, 260, 250, true},
        {300, 12, 10, 12, 9, 1, 145, 150, {6, 14, 22, 30, 38, 46}, 350, 350, true},
        {400, 16, 14, 16, 12, 2, 203, 200, {8, 19, 30, 40, 51, 62}, 470, 450, true},
        {600, 24, 21, 24, 18, 3, 304, 300, {12, 28, 45, 61, 77, 93}, 680, 650, true},
        // Neither try fits: every value comes from the second try (module width 6), and the
        // finder follows the modules drawn: 6 pixels a module is 6 x 29 / 25.5 pixels a mm.
        {150, 6, 6, 7, 5, 1, 87, 84, {3, 8, 13, 17, 22, 26}, 230, 217, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Geometry g;
        // A false result is no error: setL still fills the geometry, so the fields below are
        // compared in that case too.
        EXPECT_EQ(setL(g, c.dpi, 25.5), c.ok);
        EXPECT_EQ(g.pixelsPerMm, c.ppm);
        EXPECT_EQ(g.nominalWidthMm, 25.5);
        EXPECT_EQ(g.moduleWidth, c.w);
        EXPECT_EQ(g.hexagonHeight, c.h);
        EXPECT_EQ(g.rowPitch, c.pitch);
        EXPECT_EQ(g.hexagonGap, c.gap);
        // Half of 29 modules, with ties going to the even number: 7 x 14.5 = 101.5 is expected as
        // 102, but 21 x 14.5 = 304.5 as 304.
        EXPECT_EQ(g.centreX, c.cx);
        EXPECT_EQ(g.centreY, c.cy);
        EXPECT_EQ(g.ringRadius, c.rings);
        EXPECT_EQ(g.preferredWidth, c.pw);
        EXPECT_EQ(g.preferredHeight, c.ph);
    }
}

TEST(Geometry, AcceptedAndRejectedRangesFor25_5mm) {
    // The two lists interleave and together cover 1 to 31004 without a hole or an overlap.
    // Acceptance flips back and forth because widths are whole pixels: 139 dpi fits, 140 does not,
    // and 162 fits again.
    const std::pair<int, int> rejected[] = {{1, 134},   {140, 161}, {175, 187}, {210, 217},
                                            {242, 248}, {272, 279}, {303, 310}};
    const std::pair<int, int> accepted[] = {{135, 139}, {162, 174}, {188, 209},  {218, 241},
                                            {249, 271}, {280, 302}, {311, 31004}};
    for (const auto& [from, to] : rejected) {
        for (int dpi = from; dpi <= to; ++dpi) {
            Geometry g;
            EXPECT_FALSE(setL(g, static_cast<std::int16_t>(dpi), 25.5)) << dpi;
        }
    }
    for (const auto& [from, to] : accepted) {
        for (int dpi = from; dpi <= to; ++dpi) {
            Geometry g;
            // An assertion that stops the test, since the last range alone would otherwise report
            // up to some 30,000 failures.
            ASSERT_TRUE(setL(g, static_cast<std::int16_t>(dpi), 25.5)) << dpi;
        }
    }
}

TEST(Geometry, OddRowsAndLimits) {
    Geometry g;
    setL(g, 250, 25.5);
    EXPECT_EQ(g.moduleWidth, 9);
    EXPECT_EQ(oddRowOffset(g), 4);
    // Half the module width, with ties going to the even number: 3.5 and 4.5 both give 4, and 5
    // stays 5.
    for (std::int16_t w : std::initializer_list<std::int16_t>{7, 8, 9, 10}) {
        g.moduleWidth = w;
        EXPECT_EQ(oddRowOffset(g), w == 10 ? 5 : 4) << w;
    }
    struct Bad {
        std::int16_t dpi;
        int number;
        const char* description;
    };
    // A resolution may fit 16 bits while a value computed from it does not; the overflow message
    // names that value, not the resolution.
    const Bad bad[] = {
        {0, 5, "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {-200, 5, "Invalid procedure call or argument: Resolution -200 dpi; it must be above 0"},
        {31005, 6, "Overflow: 32780 does not fit 16 bits"},
        {32114, 6, "Overflow: 32770 does not fit 16 bits"},
        {32125, 6, "Overflow: 32768 does not fit 16 bits"},
        {32767, 6, "Overflow: 33422 does not fit 16 bits"},
    };
    for (const Bad& b : bad) {
        // Starts from a filled geometry, so that a partial write before the error would show up as
        // a difference.
        Geometry before;
        setL(before, 200, 25.5);
        Geometry after = before;
        EXPECT_TRUE(raises([&] { setL(after, b.dpi, 25.5); }, b.number, b.description)) << b.dpi;
        EXPECT_EQ(after, before) << "unchanged after an error at " << b.dpi;
    }
}

// What a host asks of the control's geometry: setL's result, as a value.
TEST(Geometry, ControlGeometryIsWhatSetLComputes) {
    struct Case {
        const char* note;
        std::int16_t dpi;
        double pl;
        int number = 0; // 0: no error
        const char* description = "";
    };
    const Case cases[] = {
        {.note = "the control's default", .dpi = 200, .pl = 25.5},
        {.note = "a printer's resolution", .dpi = 300, .pl = 25.5},
        {.note = "off the nominal size", .dpi = 72, .pl = 25.5},
        {.note = "another nominal width", .dpi = 600, .pl = 24.0},
        {.note = "no resolution",
         .dpi = 0,
         .pl = 25.5,
         .number = 5,
         .description = "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {.note = "beyond 16 bits",
         .dpi = 32767,
         .pl = 25.5,
         .number = 6,
         .description = "Overflow: 33422 does not fit 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        if (c.number != 0) {
            EXPECT_TRUE(raises([&] { controlGeometry(c.dpi, c.pl); }, c.number, c.description));
            continue;
        }
        Geometry expected;
        setL(expected, c.dpi, c.pl);
        // 72 dpi lies in the range where setL returns false, yet controlGeometry must still hand
        // back the filled values and raise nothing.
        EXPECT_EQ(controlGeometry(c.dpi, c.pl), expected);
        EXPECT_GT(controlGeometry(c.dpi, c.pl).moduleWidth, 0);
    }
}

// Files at a module width in millimetres: the finder and the hexagon follow the module drawn,
// whatever its width, and the control's own geometry is left as it is.
TEST(Geometry, PrintGeometryKeepsTheFinderInProportion) {
    struct Case {
        const char* note;
        std::int16_t dpi;
        double mm;
        std::int16_t w, h, gap;
        std::array<std::int16_t, 6> rings;
        std::int16_t cx, cy;
    };
    const Case cases[] = {
        {.note = "nominal at 200 dpi",
         .dpi = 200,
         .mm = 0.88,
         .w = 7,
         .h = 8,
         .gap = 1,
         .rings = {4, 9, 15, 20, 25, 30},
         .cx = 101,
         .cy = 100},
        {.note = "half a millimetre at 600 dpi",
         .dpi = 600,
         .mm = 0.5,
         .w = 12,
         .h = 14,
         .gap = 2,
         .rings = {7, 16, 25, 34, 43, 52},
         .cx = 171,
         .cy = 171},
        {.note = "3 mm at 600 dpi",
         .dpi = 600,
         .mm = 3.0,
         .w = 71,
         .h = 82,
         .gap = 10,
         .rings = {41, 95, 149, 203, 257, 311},
         .cx = 1028,
         .cy = 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const PrintGeometry p = printGeometry(c.dpi, c.mm);
        // The module stays fractional while the pixel width is rounded: 0.88 x 200 / 25.4 = 6.93,
        // drawn 7 wide.
        EXPECT_DOUBLE_EQ(p.module, c.mm * c.dpi / 25.4);
        EXPECT_EQ(p.pixels.moduleWidth, c.w);
        EXPECT_EQ(p.pixels.hexagonHeight, c.h);
        EXPECT_EQ(p.pixels.hexagonGap, c.gap);
        EXPECT_EQ(p.pixels.ringRadius, c.rings);
        EXPECT_EQ(p.pixels.centreX, c.cx);
        EXPECT_EQ(p.pixels.centreY, c.cy);
        // The outer ring is 3.856 / 0.88 module widths, as in the vector formats.
        EXPECT_NEAR(p.pixels.ringRadius[5], 3.856 / 0.88 * p.module, 0.5);
    }
    // The same 200 dpi gives an outer ring of 31 here and 30 in the print table: 3.856 mm x 8
    // pixels is 30.8, while 3.856 / 0.88 x 6.93 is 30.4.
    Geometry control;
    setL(control, 200, 25.5);
    EXPECT_EQ(control.ringRadius, (std::array<std::int16_t, 6>{4, 9, 15, 20, 26, 31})) << "the control's own";

    struct Narrow {
        std::int16_t dpi;
        double mm;
        const char* description;
    };
    // The limit is 4 pixels a module. 0.16 mm at 600 dpi is 3.78 pixels, shown cut to 3.7; 4
    // pixels need 0.1693 mm, rounded up to 0.17, or 4 x 25.4 / 0.16 = 635 dpi.
    const Narrow narrow[] = {
        {600, 0.16,
         "Invalid procedure call or argument: a module width of 0.16 mm at 600 dpi draws modules 3.7 pixels wide, too "
         "narrow to read; at 600 dpi the smallest module width that reads is 0.17 mm, and 0.16 mm modules need 635 "
         "dpi"},
        {100, 0.88,
         "Invalid procedure call or argument: a module width of 0.88 mm at 100 dpi draws modules 3.4 pixels wide, too "
         "narrow to read; at 100 dpi the smallest module width that reads is 1.02 mm, and 0.88 mm modules need 116 "
         "dpi"},
    };
    for (const Narrow& n : narrow) EXPECT_TRUE(raises([&] { checkReadableModule(n.dpi, n.mm); }, 5, n.description));
    EXPECT_NO_THROW(checkReadableModule(600, 0.17));
    // Must agree with the end of the last accepted range above; 31005 already overflows.
    EXPECT_EQ(largestResolution(25.5), 31004);
}

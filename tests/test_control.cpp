// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include <functional>

#include "fakes.hpp"

using namespace hexolan;
using hexolan::testkit::Host;
using hexolan::testkit::raises;

// Nothing here paints, so design mode is still off. The last check depends on that: reading
// ServiceClass asks for a repaint in design mode, yet here the refresh count must stay 0.
TEST(Control, CreationDefaults) {
    Host h;
    Hexolan& c = h.control;
    EXPECT_EQ(c.Mode(), 3);
    EXPECT_EQ(c.ZipCode(), "B1050");
    EXPECT_EQ(c.ServiceClass(), "999");
    EXPECT_EQ(c.Country(), "056");
    EXPECT_EQ(c.data(), "AAA");
    EXPECT_EQ(c.NumberOfCodes(), 0);
    EXPECT_EQ(c.PositionOfCode(), 1);
    EXPECT_TRUE(c.ProcessTilde());
    EXPECT_EQ(c.Resolution(), 200);
    EXPECT_FALSE(c.AutoResize());
    EXPECT_FALSE(c.standAlone());
    EXPECT_FALSE(c.userProvidedPattern());
    EXPECT_EQ(c.bcBarColor(), 0u);
    // The control's own background value starts at 0 while the surface starts white.
    // setBcBackColor brings the two together; until then they differ.
    EXPECT_EQ(c.bcBackColor(), 0u);
    EXPECT_EQ(h.surface.BackColor(), 0xFFFFFFu);
    EXPECT_EQ(c.WHexagon(), 7);
    EXPECT_EQ(c.HHexagon(), 8);
    EXPECT_EQ(c.PreferredWidth(), 260);
    EXPECT_EQ(c.PreferredHeight(), 250);
    EXPECT_EQ(c.currentCodeSet(), "A");
    EXPECT_FALSE(c.designMode());
    EXPECT_TRUE(c.firstPaintPending());
    EXPECT_FALSE(c.userPattern().has_value());
    EXPECT_EQ(c.geometry().nominalWidthMm, 25.5);
    EXPECT_EQ(h.surface.refreshes, 0);
}

TEST(Control, RepaintGate) {
    struct Access {
        const char* name;
        std::function<void(Hexolan&)> run;
        bool isMode; // Mode asks outside design mode too
        bool never;  // standAlone and userProvidedPattern never ask
    };
    // Reading ServiceClass asks for a repaint as a write does, reading Mode does not.
    // NumberOfCodes -3 cannot be painted and still asks, since the gate depends on the control's
    // state and not on the value.
    const Access accesses[] = {
        {"ProcessTilde", [](Hexolan& c) { c.setProcessTilde(false); }, false, false},
        {"Mode", [](Hexolan& c) { c.setMode(4); }, true, false},
        {"ZipCode", [](Hexolan& c) { c.setZipCode("1"); }, false, false},
        {"ServiceClass", [](Hexolan& c) { c.setServiceClass("1"); }, false, false},
        {"ServiceClass read", [](Hexolan& c) { (void)c.ServiceClass(); }, false, false},
        {"Country", [](Hexolan& c) { c.setCountry("1"); }, false, false},
        {"data", [](Hexolan& c) { c.setData("X"); }, false, false},
        {"Resolution", [](Hexolan& c) { c.setResolution(300); }, false, false},
        {"NumberOfCodes", [](Hexolan& c) { c.setNumberOfCodes(-3); }, false, false},
        {"PositionOfCode", [](Hexolan& c) { c.setPositionOfCode(2); }, false, false},
        {"AutoResize", [](Hexolan& c) { c.setAutoResize(true); }, false, false},
        {"bcBackColor", [](Hexolan& c) { c.setBcBackColor(0xFF); }, false, false},
        {"bcBarColor", [](Hexolan& c) { c.setBcBarColor(0xFF); }, false, false},
        {"standAlone", [](Hexolan& c) { c.setStandAlone(false); }, false, true},
        {"userProvidedPattern", [](Hexolan& c) { c.setUserProvidedPattern(true); }, false, true},
        {"setHexagonPattern", [](Hexolan& c) { c.setHexagonPattern({{1}}); }, false, true},
        {"Mode read", [](Hexolan& c) { (void)c.Mode(); }, false, true},
    };
    struct Situation {
        const char* name;
        bool designer; // UserMode false at the first paint
        bool painted;  // a first paint has read UserMode
        bool standAlone;
    };
    // Of the 85 pairs of access and situation, 15 expect a repaint: the twelve ordinary accesses
    // in the plain designer row, and setting Mode in the three rows without standAlone. In the
    // first row the control has not yet learned that it sits in a designer, so it behaves as in a
    // running application.
    const Situation situations[] = {
        {"before the first paint", true, false, false},
        {"designer", true, true, false},
        {"designer, standAlone", true, true, true},
        {"running application", false, true, false},
        {"running application, standAlone", false, true, true},
    };
    for (const Situation& s : situations) {
        for (const Access& a : accesses) {
            SCOPED_TRACE(std::string(s.name) + ": " + a.name);
            // Each pair gets a new Host, since user mode is read once and the accesses change the
            // control. A shared one would carry the first row's answer into the next.
            Host h(!s.designer);
            h.control.setStandAlone(s.standAlone);
            if (s.painted) h.control.Paint();
            const bool inDesigner = s.designer && s.painted;
            const int before = h.surface.refreshes;
            a.run(h.control);
            // standAlone silences even Mode. Traced for Mode before the first paint: it is not in
            // the never group, standAlone is off and isMode is true, so 1. For ZipCode in a
            // running application isMode and inDesigner are both false, so 0.
            const bool expected = !a.never && !s.standAlone && (a.isMode || inDesigner);
            EXPECT_EQ(h.surface.refreshes - before, expected ? 1 : 0);
        }
    }
}

TEST(Control, SettersWithEffects) {
    Host h;
    h.control.setResolution(300);
    EXPECT_EQ(h.control.WHexagon(), 10);
    EXPECT_EQ(h.control.HHexagon(), 12);
    EXPECT_EQ(h.control.PreferredWidth(), 350);
    EXPECT_EQ(h.control.PreferredHeight(), 350);

    // Refused resolutions keep the previous value and geometry.
    struct Bad {
        std::int16_t dpi;
        int number;
        const char* description;
    };
    // There are two kinds of refusal. 0 and -1 fail the lower bound with error 5. 32000 is itself
    // a valid 16-bit value, but a value derived from it comes to 33780, above the limit of 32767,
    // and gives error 6.
    const Bad refused[] = {
        {0, 5, "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {-1, 5, "Invalid procedure call or argument: Resolution -1 dpi; it must be above 0"},
        {32000, 6, "Overflow: 33780 does not fit 16 bits"},
    };
    for (const Bad& bad : refused) {
        const drawing::Geometry before = h.control.geometry();
        EXPECT_TRUE(raises([&] { h.control.setResolution(bad.dpi); }, bad.number, bad.description));
        EXPECT_EQ(h.control.Resolution(), 300);
        EXPECT_EQ(h.control.geometry(), before);
    }
    // A resolution outside tolerance is stored with the consistent second-try geometry.
    h.control.setResolution(150);
    EXPECT_EQ(h.control.Resolution(), 150);
    EXPECT_EQ(h.control.WHexagon(), 6);
    EXPECT_EQ(h.control.geometry().centreX, 87);

    h.control.setBcBackColor(0x00FF00);
    EXPECT_EQ(h.surface.BackColor(), 0x00FF00u);
    EXPECT_EQ(h.control.bcBackColor(), 0x00FF00u);

    h.control.setSize(100, 50);
    // setSize takes the width first but sets the height first on the surface, in two separate
    // calls.
    EXPECT_EQ(h.surface.sizeCalls, (std::vector<std::string>{"Height 50", "Width 100"}));
    h.control.setAutoResize(true);
    EXPECT_EQ(h.surface.sizeCalls.size(), 2u) << "AutoResize changes nothing about the size";

    // Unpaintable values are accepted when set.
    EXPECT_NO_THROW(h.control.setNumberOfCodes(-4));
    // Mode 0 is outside the 2 to 6 that paintBarcode demands. That check belongs to painting, so
    // the setter stores 0.
    EXPECT_NO_THROW(h.control.setMode(0));
    EXPECT_EQ(h.control.Mode(), 0);
}

// Design mode is the opposite of the ambient user mode and is taken over at the first paint that
// succeeds. Later changes of the ambient value have no effect on it.
TEST(Control, FirstPaintReadsUserMode) {
    Host designer(false);
    designer.control.Paint();
    EXPECT_TRUE(designer.control.designMode());
    EXPECT_FALSE(designer.control.firstPaintPending());
    designer.ambient.userMode = true; // not read again
    designer.control.Paint();
    EXPECT_TRUE(designer.control.designMode());

    // A failed first paint leaves the read pending.
    Host failing(false);
    failing.standAloneIn(9);
    EXPECT_THROW(failing.control.Paint(), Error);
    EXPECT_TRUE(failing.control.firstPaintPending());
    // User mode is flipped between the failed and the good paint to tell the two readings apart:
    // had the failed paint settled on false, design mode would end up true.
    failing.ambient.userMode = true;
    failing.control.setMode(4);
    failing.control.Paint();
    EXPECT_FALSE(failing.control.designMode());
}

TEST(Control, EncodingMembersDelegate) {
    Host h;
    Hexolan& c = h.control;
    EXPECT_EQ(c.encode("abc")[0], 63);
    EXPECT_EQ(c.currentCodeSet(), "B");
    EXPECT_EQ(c.charSet("A", "A"), 1);
    EXPECT_EQ(c.getCharSet(97), "B");
    EXPECT_EQ(c.getCharSet(300), " ");
    EXPECT_EQ(c.IntToBin(5), "101");
    // The number's text is filled with zeros on the left: -1 has two characters, so one 0 makes
    // three. A negative number does not become two's complement bits.
    EXPECT_EQ(c.getBits(-1, 3), "0-1");
    EXPECT_EQ(c.applyTilde("A~d065B"), "AAB");

    c.setZipCode("");
    c.setCountry("");
    c.setServiceClass("");
    // The literal has to be split where digits follow a control character: a hex escape takes in
    // all hex digits after it, so \x1e joined to 01 would be read as one number. After the header
    // come the postal code, the country and the service class, each closed by \x1d.
    std::string text = "[)>\x1e"
                       "01\x1d"
                       "12345\x1d"
                       "840\x1d"
                       "001\x1d"
                       "TEXT";
    EXPECT_EQ(c.extractPrimaryData(text), std::string("[)>\x1e"
                                                      "01\x1d"
                                                      "TEXT"));
    // The argument is passed by reference and is shortened as well, so a caller that still needs
    // the three fields in the text must keep a copy.
    EXPECT_EQ(text, std::string("[)>\x1e"
                                "01\x1d"
                                "TEXT"));
    EXPECT_EQ(c.ZipCode(), "12345");
    EXPECT_EQ(c.Country(), "840");
    EXPECT_EQ(c.ServiceClass(), "001");

    // Letters in the postal code do not suit mode 2, and createPrimary settles this in the control
    // itself: Mode moves to 3 and AB12 gets two spaces to make six characters. Both changes
    // outlast the call.
    c.setMode(2);
    c.setZipCode("AB12");
    c.setCountry("0");
    c.setServiceClass("0");
    c.createPrimary();
    EXPECT_EQ(c.Mode(), 3) << "a non-numeric postal code switches to mode 3";
    EXPECT_EQ(c.ZipCode(), "AB12  ");

    std::int16_t x = 0;
    c.hexagonList(21, 23, x, 0);
    EXPECT_EQ(x, 4);
    c.layoutHexagon(0, 0, 1);
    EXPECT_EQ(c.moduleGrid().at(0, 0), 2);
    c.create_layout();
    EXPECT_EQ(c.moduleGrid(), drawing::createLayout());
    EXPECT_EQ(c.createPattern(), drawing::builtinPatterns()[3]);
}

TEST(Control, RefreshMakesTheHostRaisePaint) {
    // A host that answers Refresh by raising Paint, as a designer does.
    host::RasterSurface surface;
    testkit::FixedAmbient designer;
    designer.userMode = false;
    testkit::RecordingRuntime runtime;
    Hexolan control({surface, designer, runtime});
    int paints = 0;
    // The handler calls the control, so it is installed once the control exists. Paint must not
    // ask for a refresh itself: with this handler it would call itself without end.
    surface.setPaintHandler([&] {
        ++paints;
        control.Paint();
    });
    control.setMode(4); // Mode asks for a repaint even before the first paint
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(control.designMode());
    const auto before = testkit::pixelsOf(surface.Image());
    // Setting data asks for a repaint only in design mode, so this step relies on the paint that
    // setMode set off, which read user mode as false.
    control.setData("CHANGED IN THE DESIGNER");
    EXPECT_EQ(paints, 2);
    EXPECT_NE(testkit::pixelsOf(surface.Image()), before) << "the repaint drew the new symbol";
}

TEST(Control, ASizeTheSurfaceCannotHoldChangesNothing) {
    Host h;
    h.control.setSize(300, 200);
    // Drops the two calls of the first setSize, so that an empty list shows the refusal came
    // before either side was set. As the height goes before the width, a later check could leave
    // just one side changed.
    h.surface.sizeCalls.clear();
    EXPECT_TRUE(raises([&] { h.control.setSize(32767, 32767); }, 7,
                       "Out of memory: a surface of 32767 x 32767 pixels is larger than 64 M pixels"));
    EXPECT_EQ(h.surface.pixelWidth(), 300);
    EXPECT_EQ(h.surface.pixelHeight(), 200);
    EXPECT_TRUE(h.surface.sizeCalls.empty());
}

TEST(Control, NegativeSizesAndColoursBeyond24BitsAreRefusedAndChangeNothing) {
    struct Case {
        const char* note;
        std::function<void(Hexolan&)> set;
        std::int32_t number;
        std::string description;
    };
    // The colour cases use 0x1000000, the lowest value beyond the range, and 0xFF000000, which has
    // just the top byte set. Masking to 24 bits would turn both into 0, a valid black, so the
    // whole value has to be checked.
    const Case cases[] = {
        {.note = "setSize(-1, -1)",
         .set = [](Hexolan& c) { c.setSize(-1, -1); },
         .number = 5,
         .description = "Invalid procedure call or argument: setSize(-1, -1): a width and a height are 0 or more"},
        {.note = "a negative width",
         .set = [](Hexolan& c) { c.setSize(-5, 10); },
         .number = 5,
         .description = "Invalid procedure call or argument: setSize(-5, 10): a width and a height are 0 or more"},
        {.note = "a negative height",
         .set = [](Hexolan& c) { c.setSize(10, -32768); },
         .number = 5,
         .description = "Invalid procedure call or argument: setSize(10, -32768): a width and a height are 0 or more"},
        {.note = "a bar colour with the top byte set",
         .set = [](Hexolan& c) { c.setBcBarColor(0xFF000000); },
         .number = 6,
         .description = "Overflow: bcBarColor 4278190080 is not a colour 0x00BBGGRR (0 to 16777215)"},
        {.note = "a background colour just beyond white",
         .set = [](Hexolan& c) { c.setBcBackColor(0x1000000); },
         .number = 6,
         .description = "Overflow: bcBackColor 16777216 is not a colour 0x00BBGGRR (0 to 16777215)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h(false); // in a designer, where a change would ask for a repaint
        h.control.setSize(300, 200);
        h.control.setBcBarColor(0x123456);
        h.surface.sizeCalls.clear();
        const int refreshes = h.surface.refreshes;
        EXPECT_TRUE(raises([&] { c.set(h.control); }, c.number, c.description));
        EXPECT_EQ(h.surface.pixelWidth(), 300);
        EXPECT_EQ(h.surface.pixelHeight(), 200);
        EXPECT_TRUE(h.surface.sizeCalls.empty());
        EXPECT_EQ(h.control.bcBarColor(), 0x123456u);
        EXPECT_EQ(h.control.bcBackColor(), 0u);
        EXPECT_EQ(h.surface.BackColor(), 0xFFFFFFu);
        EXPECT_EQ(h.surface.refreshes, refreshes);
    }
    // The edges that are valid.
    Host h;
    h.control.setSize(0, 0);
    EXPECT_EQ(h.surface.pixelWidth(), 0);
    h.control.setBcBackColor(0xFFFFFF);
    EXPECT_EQ(h.control.bcBackColor(), 0xFFFFFFu);
}

TEST(Control, OutputLayoutIsWhatTheControlShows) {
    struct Case {
        const char* note;
        std::int16_t resolution;
        std::optional<Colour> bar{}, back{}; // set through the control; none: the creation default
        Colour expectedBar, expectedBackground;
    };
    // The first row shows where the background comes from: the control's own value is 0, but the
    // layout gets the surface's white. The last row sets 0 explicitly and gets black, so 0 must
    // not be taken to mean that no colour was set.
    const Case cases[] = {
        {.note = "creation defaults: black on the surface's white",
         .resolution = 200,
         .expectedBar = 0x000000,
         .expectedBackground = 0xFFFFFF},
        {.note = "colours and resolution given",
         .resolution = 300,
         .bar = 0x102030,
         .back = 0xE0F0F0,
         .expectedBar = 0x102030,
         .expectedBackground = 0xE0F0F0},
        {.note = "a black background is the surface's",
         .resolution = 600,
         .back = 0x000000,
         .expectedBar = 0x000000,
         .expectedBackground = 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        h.control.setResolution(c.resolution);
        if (c.bar) h.control.setBcBarColor(*c.bar);
        if (c.back) h.control.setBcBackColor(*c.back);
        // outputLayout merges two sources: dpi, bar and background come from the control, while
        // module size, quiet zone, rotation and transparency pass through from the caller's
        // options.
        output::Layout options;
        options.moduleMm = 1.2;
        options.quietZone = 2;
        options.rotation = 90;
        options.transparent = true;
        options.dpi = 1; // replaced by the control's
        const output::Layout layout = h.control.outputLayout(options);
        EXPECT_EQ(layout.dpi, c.resolution);
        EXPECT_EQ(layout.bar, c.expectedBar);
        EXPECT_EQ(layout.background, c.expectedBackground);
        EXPECT_EQ(layout.moduleMm, 1.2);
        EXPECT_EQ(layout.quietZone, 2);
        EXPECT_EQ(layout.rotation, 90);
        EXPECT_TRUE(layout.transparent);
    }
}

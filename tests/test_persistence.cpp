// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include "fakes.hpp"
#include "hexolan/persisted.hpp"

using namespace hexolan;
using hexolan::testkit::Host;
using hexolan::testkit::raises;

namespace {

// Checks that a control's settings survive a trip through a property bag. WriteProperties and
// ReadProperties carry the thirteen settings alone, while saveHostSettings and restoreHostSettings
// also carry a format key and the background the surface shows. Snapshots taken through the
// getters let two controls be compared field by field. A bad value raises a numbered error but
// leaves bcCode, the first key, restored; a bad format stops the restore before anything changes.
// The order of this list is itself under test, so it must match the order in which the keys are
// written.
const char* const kKeys[] = {"bcCode",
                             "bcStructuredAppendCounter",
                             "bcStructuredAppendIndex",
                             "bcCountry",
                             "bcServiceClass",
                             "bcZipCode",
                             "bcAutoResize",
                             "bcResolution",
                             "bcProcessTilde",
                             "bcMode",
                             "bcStandalone",
                             "bcBackColor",
                             "bcColor"};

// One member for each of the thirteen keys, held by value, so a snapshot stays as it was when the
// control changes later.
struct Settings {
    std::string data, country, service, zip;
    std::int16_t codes, position, resolution, mode;
    bool autoResize, tilde, standAlone;
    Colour back, bar;
};

// The initialisers must follow the member order of Settings. Four strings, four 16-bit numbers and
// three Booleans stand side by side, so two swapped within a group would still compile.
Settings read(Hexolan& c) {
    return {c.data(),           c.Country(),     c.ServiceClass(), c.ZipCode(),    c.NumberOfCodes(),
            c.PositionOfCode(), c.Resolution(),  c.Mode(),         c.AutoResize(), c.ProcessTilde(),
            c.standAlone(),     c.bcBackColor(), c.bcBarColor()};
}

// Compares member by member so that a failure names the setting that differs. A setting added to
// the struct goes unchecked until it gets a line here.
void expectEqual(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.country, b.country);
    EXPECT_EQ(a.service, b.service);
    EXPECT_EQ(a.zip, b.zip);
    EXPECT_EQ(a.codes, b.codes);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.resolution, b.resolution);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.autoResize, b.autoResize);
    EXPECT_EQ(a.tilde, b.tilde);
    EXPECT_EQ(a.standAlone, b.standAlone);
    EXPECT_EQ(a.back, b.back);
    EXPECT_EQ(a.bar, b.bar);
}

} // namespace

TEST(Persistence, WritesThirteenTypedKeysInOrder) {
    Host h;
    host::MemoryPropertyBag bag;
    h.control.WriteProperties(bag);
    // Both sizes are fatal checks because the loop below indexes both lists up to 12.
    ASSERT_EQ(bag.keys().size(), 13u);
    ASSERT_EQ(kPersistedSettings.size(), 13u);
    for (std::size_t k = 0; k < 13; ++k) {
        EXPECT_EQ(bag.keys()[k], kKeys[k]);
        EXPECT_EQ(kPersistedSettings[k].key, kKeys[k]) << "the table the tool's settings files use";
        // The variant holds text, 16-bit, Boolean, 32-bit in the order of PersistedKind.
        EXPECT_EQ(bag.at(kKeys[k]).index(), static_cast<std::size_t>(kPersistedSettings[k].kind)) << kKeys[k];
    }
    // Nothing has been set on this control, so settings still at their defaults are written too,
    // not left out.
    EXPECT_EQ(std::get<std::string>(bag.at("bcCode")), "AAA");
    EXPECT_EQ(std::get<std::int16_t>(bag.at("bcResolution")), 200);
    EXPECT_EQ(std::get<bool>(bag.at("bcProcessTilde")), true);
    EXPECT_EQ(std::get<std::int32_t>(bag.at("bcColor")), 0);
}

TEST(Persistence, RoundTripIntoANewControl) {
    Host h;
    Hexolan& c = h.control;
    // Empty strings must come back as values, not be taken for missing keys: a country that was
    // skipped would show the default 056 instead. The numbers include negatives and -32768, the
    // lowest 16-bit value.
    c.setData("");
    c.setCountry("");
    c.setServiceClass("-7");
    c.setZipCode("");
    c.setNumberOfCodes(-3);
    c.setPositionOfCode(-32768);
    c.setResolution(400);
    c.setMode(-2);
    c.setAutoResize(true);
    c.setProcessTilde(false);
    c.setStandAlone(true);
    c.setBcBackColor(0x123456);
    c.setBcBarColor(0xFEDCBA);
    host::MemoryPropertyBag bag;
    c.WriteProperties(bag);

    Host fresh;
    fresh.control.ReadProperties(bag);
    expectEqual(read(fresh.control), read(c));
    // The module width is not in the bag but derived from the resolution: in these tests 200 dpi
    // gives 7, 300 gives 10 and 400 gives 14.
    EXPECT_EQ(fresh.control.WHexagon(), 14) << "geometry follows the restored resolution";
    EXPECT_EQ(fresh.surface.BackColor(), 0xFFFFFFu) << "the surface keeps its own background";
    EXPECT_EQ(fresh.surface.refreshes, 0);
}

TEST(Persistence, PartialBags) {
    Host empty;
    // Taken before the empty bag is read, so the comparison holds whatever the defaults are.
    const Settings defaults = read(empty.control);
    host::MemoryPropertyBag none;
    empty.control.ReadProperties(none);
    expectEqual(read(empty.control), defaults);

    Host h;
    host::MemoryPropertyBag bag;
    // With a single key present, the sizes below must still be recomputed from it.
    bag.WriteProperty("bcResolution", std::int16_t{300});
    h.control.ReadProperties(bag);
    EXPECT_EQ(h.control.Resolution(), 300);
    EXPECT_EQ(h.control.WHexagon(), 10);
    EXPECT_EQ(h.control.HHexagon(), 12);
    EXPECT_EQ(h.control.PreferredWidth(), 350);
    EXPECT_EQ(h.control.PreferredHeight(), 350);

    // In a designer too, restoring requests no repaint.
    Host designer(false);
    // The refresh count is still 0 at the end, so neither this paint nor the two restored settings
    // ask for one.
    designer.control.Paint();
    host::MemoryPropertyBag modes;
    modes.WriteProperty("bcMode", std::int16_t{4});
    modes.WriteProperty("bcCode", std::string("X"));
    designer.control.ReadProperties(modes);
    EXPECT_EQ(designer.control.Mode(), 4);
    EXPECT_EQ(designer.surface.refreshes, 0);
}

TEST(Persistence, ConversionsAndBadValues) {
    struct Case {
        const char* key;
        host::PropertyValue value;
        int number; // 0: restored
        const char* description;
    };
    // Values are converted to the setting's type first and checked for meaning afterwards. The
    // text "-300" converts and is then refused with error 5, just like the number 0, whereas "red"
    // fails in the conversion with 13. Spaces around a number are accepted, and 40000 overflows
    // because 16 bits end at 32767.
    const Case cases[] = {
        {"bcMode", std::string("4"), 0, ""},
        {"bcMode", std::string(" 5 "), 0, ""},
        {"bcMode", std::string("four"), 13, "Type mismatch: \"four\" is not a number"},
        {"bcMode", std::int32_t{40000}, 6, "Overflow: 40000 does not fit 16 bits"},
        {"bcMode", true, 0, ""},
        {"bcProcessTilde", std::string("False"), 0, ""},
        {"bcProcessTilde", std::string("maybe"), 13, "Type mismatch: \"maybe\" is not a number"},
        {"bcProcessTilde", std::int16_t{0}, 0, ""},
        {"bcCode", std::int16_t{42}, 0, ""},
        {"bcResolution", std::int16_t{0}, 5,
         "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {"bcResolution", std::string("-300"), 5,
         "Invalid procedure call or argument: Resolution -300 dpi; it must be above 0"},
        {"bcBackColor", std::string("255"), 0, ""},
        {"bcColor", std::string("red"), 13, "Type mismatch: \"red\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + host::toText(c.value));
        Host h;
        host::MemoryPropertyBag bag;
        bag.WriteProperty("bcCode", std::string("BEFORE"));   // key 1, restored before any failure
        bag.WriteProperty("bcResolution", std::int16_t{300}); // key 8
        // This may write a key already in the bag; the later value is the one read, so the
        // resolution cases replace the 300 above.
        bag.WriteProperty(c.key, c.value);
        if (c.number == 0) {
            EXPECT_NO_THROW(h.control.ReadProperties(bag));
        } else {
            EXPECT_TRUE(raises([&] { h.control.ReadProperties(bag); }, c.number, c.description));
            if (std::string(c.key) != "bcCode") {
                EXPECT_EQ(h.control.data(), "BEFORE");
            }
            // Except in the resolution cases the bag holds a valid 300 dpi, which would give a
            // width of 10; 7 shows that the geometry still belongs to the initial 200 dpi.
            EXPECT_EQ(h.control.WHexagon(), 7) << "no geometry step after a failure";
        }
    }
    // The loop only checks that good values raise nothing. Here the converted results are checked,
    // in both directions: text to number and Boolean, and number to text.
    Host h;
    host::MemoryPropertyBag bag;
    bag.WriteProperty("bcMode", std::string("4"));
    bag.WriteProperty("bcProcessTilde", std::string("False"));
    bag.WriteProperty("bcCode", std::int16_t{42});
    h.control.ReadProperties(bag);
    EXPECT_EQ(h.control.Mode(), 4);
    EXPECT_FALSE(h.control.ProcessTilde());
    EXPECT_EQ(h.control.data(), "42");
}

TEST(Persistence, AResolutionThatCannotBeDrawnKeepsThePreviousOne) {
    Host h;
    // A copy, so it keeps the old geometry to compare with after the failed restore.
    const drawing::Geometry before = h.control.geometry();
    host::MemoryPropertyBag bag;
    bag.WriteProperty("bcCode", std::string("RESTORED"));
    // 31005 is above 0 and fits 16 bits itself, so it passes the checks on the value and fails
    // only when the geometry is computed, at 32780.
    bag.WriteProperty("bcResolution", std::int16_t{31005}); // its module width leaves 16 bits
    EXPECT_TRUE(raises([&] { h.control.ReadProperties(bag); }, 6, "Overflow: 32780 does not fit 16 bits"));
    // Resolution and geometry must keep describing each other, so a failed computation leaves both
    // at their old values, while bcCode is not undone.
    EXPECT_EQ(h.control.Resolution(), 200);
    EXPECT_EQ(h.control.geometry(), before);
    EXPECT_EQ(h.control.data(), "RESTORED") << "the other keys stay restored";
}

TEST(Persistence, TheControlsOwnDefaultsFillWhatABagLeavesOut) {
    // The tool restores over defaults of its own; the control keeps its creation defaults.
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "restoreHostSettings" : "ReadProperties");
        Host h;
        // The loop variable named host does not hide the namespace here: name lookup before ::
        // ignores variables.
        host::MemoryPropertyBag bag;
        bag.WriteProperty("bcCode", std::string("PARCEL"));
        if (host) {
            restoreHostSettings(h.control, bag);
        } else {
            h.control.ReadProperties(bag);
        }
        // Both ways of restoring must give the same result: the one key present is applied and the
        // others keep what a new control starts with.
        EXPECT_EQ(h.control.data(), "PARCEL");
        EXPECT_EQ(h.control.Mode(), 3);
        EXPECT_EQ(h.control.ZipCode(), "B1050");
        EXPECT_EQ(h.control.Country(), "056");
        EXPECT_EQ(h.control.ServiceClass(), "999");
    }
}

TEST(Persistence, HostSettingsSayTheirFormatAndTheBackgroundShown) {
    Host h;
    host::MemoryPropertyBag bag;
    // The surface's background is passed separately because the control's own bcBackColor is 0
    // both when never set and when set to black; only the surface tells the two apart.
    saveHostSettings(h.control, h.surface.BackColor(), bag);
    // The format key comes first, followed by the thirteen settings in their usual order, hence
    // the k + 1 below.
    ASSERT_EQ(bag.keys().size(), 14u);
    EXPECT_EQ(bag.keys()[0], "bcFormat");
    EXPECT_EQ(std::get<std::int32_t>(bag.at("bcFormat")), kSettingsFormat);
    for (std::size_t k = 0; k < 13; ++k) EXPECT_EQ(bag.keys()[k + 1], kKeys[k]);
    EXPECT_EQ(h.control.bcBackColor(), 0u) << "never set";
    EXPECT_EQ(std::get<std::int32_t>(bag.at("bcBackColor")), 0xFFFFFF) << "the white the surface shows";
    // The format key can be looked up like a setting although it is not one of the thirteen in
    // kPersistedSettings.
    EXPECT_EQ(findPersisted("bcFormat"), &kFormatSetting);

    Host black;
    // Leaves the property at the 0 it already held but turns the surface black, so 0 is saved here
    // where the untouched control saved 0xFFFFFF.
    black.control.setBcBackColor(0);
    host::MemoryPropertyBag saved;
    saveHostSettings(black.control, black.surface.BackColor(), saved);
    EXPECT_EQ(std::get<std::int32_t>(saved.at("bcBackColor")), 0);
    Host restored;
    restoreHostSettings(restored.control, saved);
    EXPECT_EQ(restored.surface.BackColor(), 0u) << "black survives the round trip";
}

TEST(Persistence, HostSettingsRestoreTheBackgroundByTheirFormat) {
    // The last two members have defaults, so a case that restores without error can leave them
    // out.
    struct Case {
        const char* note;
        std::vector<std::pair<std::string, host::PropertyValue>> values;
        Colour background; // the surface's after restoring
        int number = 0;    // 0: restored
        const char* description = "";
    };
    // The format key decides what a background of 0 means. With format 2 it is black; with no
    // format key it means never set, and the surface stays white. A format that is present but 0
    // is not treated as absent: it is refused, as 3 is.
    const Case cases[] = {
        {.note = "0 is black in this format",
         .values = {{"bcFormat", std::int32_t{2}}, {"bcBackColor", std::int32_t{0}}},
         .background = 0x000000},
        {.note = "as QSettings gives an INI file back, in text",
         .values = {{"bcFormat", std::string("2")}, {"bcBackColor", std::string("0")}},
         .background = 0x000000},
        {.note = "0 in an older bag is the creation default: the surface keeps its white",
         .values = {{"bcBackColor", std::int32_t{0}}},
         .background = 0xFFFFFF},
        {.note = "another colour in an older bag is the background",
         .values = {{"bcBackColor", std::int32_t{0x123456}}},
         .background = 0x123456},
        {.note = "a format this version does not read",
         .values = {{"bcFormat", std::int32_t{3}}, {"bcBackColor", std::int32_t{0}}},
         .background = 0xFFFFFF,
         .number = 5,
         .description = "Invalid procedure call or argument: 3 is not a settings format this version reads (2)"},
        {.note = "no format is 0",
         .values = {{"bcFormat", std::string("0")}},
         .background = 0xFFFFFF,
         .number = 5,
         .description = "Invalid procedure call or argument: 0 is not a settings format this version reads (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        host::MemoryPropertyBag bag;
        bag.WriteProperty("bcCode", std::string("RESTORED"));
        for (const auto& [key, value] : c.values) bag.WriteProperty(key, value);
        if (c.number == 0) {
            EXPECT_NO_THROW(restoreHostSettings(h.control, bag));
            EXPECT_EQ(h.control.data(), "RESTORED");
        } else {
            EXPECT_TRUE(raises([&] { restoreHostSettings(h.control, bag); }, c.number, c.description));
            // The format is checked before any key is applied, so even bcCode keeps its default,
            // unlike a bad value met by ReadProperties, which leaves bcCode restored.
            EXPECT_EQ(h.control.data(), "AAA") << "nothing restored";
        }
        // Checked after failures as well: a refused bag must leave the surface white.
        EXPECT_EQ(h.surface.BackColor(), c.background);
    }
}

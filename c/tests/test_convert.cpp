// SPDX-License-Identifier: MIT
// Each field of the C structs reaches the C++ settings and layout, and nothing else changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert.hpp"
#include "expect_error.hpp"

namespace hexolan::c_interface {
namespace {

// Starts from a struct the library itself has filled in, since a local hexolan_settings holds
// indeterminate values until hexolan_settings_init writes it. That call also sets size, which
// settingsOf checks before it accepts the struct.
hexolan_settings initialSettings() {
    hexolan_settings s;
    hexolan_settings_init(&s);
    return s;
}

// The library's defaults, but for text, which from C is UTF-8.
SymbolSettings defaultsOfC() {
    SymbolSettings s;
    // The ISO-8859-1 case below turns this off again through latin1 = 1.
    s.unicode = true;
    return s;
}

TEST(CConvert, DefaultsAreTheLibrarys) {
    const hexolan_settings c = initialSettings();
    // Compares whole SymbolSettings objects, so a default changed on one side alone fails here.
    EXPECT_EQ(settingsOf(&c), defaultsOfC());
    // Strictness is read by its own function, so the comparison above does not cover it.
    EXPECT_FALSE(strictOf(&c));
    hexolan_output o;
    hexolan_output_init(&o);
    const FileOf f = fileOf(&o);
    // A default-constructed Layout supplies the expected values, so they are not repeated as
    // numbers. The comparison goes field by field: a field added to Layout needs a line of its own
    // here.
    const output::Layout d;
    EXPECT_EQ(f.format, output::Format::Png);
    EXPECT_EQ(f.layout.dpi, d.dpi);
    EXPECT_EQ(f.layout.moduleMm, d.moduleMm);
    EXPECT_EQ(f.layout.quietZone, d.quietZone);
    EXPECT_EQ(f.layout.rotation, d.rotation);
    EXPECT_EQ(f.layout.bar, d.bar);
    EXPECT_EQ(f.layout.background, d.background);
    EXPECT_EQ(f.layout.transparent, d.transparent);
    EXPECT_FALSE(f.verify);
}

// Makes the same change on both sides, once through the C struct and once on the C++ settings,
// then compares the whole results. A value that lands in the wrong field fails as surely as one
// that is lost. A new C field needs a new case.
TEST(CConvert, EverySettingReachesItsField) {
    struct Case {
        const char* note;
        std::function<void(hexolan_settings&)> set;
        std::function<void(SymbolSettings&)> expect;
    };
    // Static, so the lambdas can use it without a capture. It has no terminator and sizeof gives
    // 3, so the expected text is A, NUL, B; a conversion that stopped at the first NUL would give
    // just "A".
    static const char nul[] = {'A', '\0', 'B'};
    // In the escape cases a plain tilde is doubled so that it is not read as the start of an
    // escape: "A\GB~" becomes "A~d029B~~". The caret forms ^RS and ^030 both become ~d030. The
    // last case ends the struct right after encoder, the smallest size accepted, and expects plain
    // defaults.
    const Case cases[] = {
        {.note = "message",
         .set = [](hexolan_settings& s) { s.message = "HELLO"; },
         .expect = [](SymbolSettings& s) { s.message = "HELLO"; }},
        {.note = "message with a length",
         .set = [](hexolan_settings& s) { s.message = nul, s.message_length = sizeof nul; },
         .expect = [](SymbolSettings& s) { s.message = std::string(nul, sizeof nul); }},
        {.note = "mode",
         .set = [](hexolan_settings& s) { s.mode = 2; },
         .expect = [](SymbolSettings& s) { s.mode = 2; }},
        {.note = "postal code",
         .set = [](hexolan_settings& s) { s.postal_code = "152382802"; },
         .expect = [](SymbolSettings& s) { s.postalCode = "152382802"; }},
        {.note = "country",
         .set = [](hexolan_settings& s) { s.country = "840"; },
         .expect = [](SymbolSettings& s) { s.country = "840"; }},
        {.note = "class of service",
         .set = [](hexolan_settings& s) { s.service_class = "001"; },
         .expect = [](SymbolSettings& s) { s.serviceClass = "001"; }},
        {.note = "structured append",
         .set = [](hexolan_settings& s) { s.number_of_codes = 5, s.position_of_code = 3; },
         .expect = [](SymbolSettings& s) { s.numberOfCodes = 5, s.positionOfCode = 3; }},
        {.note = "tilde off",
         .set = [](hexolan_settings& s) { s.process_tilde = 0; },
         .expect = [](SymbolSettings& s) { s.processTilde = false; }},
        {.note = "ISO-8859-1 bytes",
         .set = [](hexolan_settings& s) { s.latin1 = 1; },
         .expect = [](SymbolSettings& s) { s.unicode = false; }},
        {.note = "ECI 0",
         .set = [](hexolan_settings& s) { s.eci = 0; },
         .expect = [](SymbolSettings& s) { s.eci = 0; }},
        {.note = "ECI 999999",
         .set = [](hexolan_settings& s) { s.eci = 999999; },
         .expect = [](SymbolSettings& s) { s.eci = 999999; }},
        {.note = "zip fill",
         .set = [](hexolan_settings& s) { s.zip_fill = 1; },
         .expect = [](SymbolSettings& s) { s.zipFill = true; }},
        {.note = "carrier header 0",
         .set = [](hexolan_settings& s) { s.carrier_header = 0; },
         .expect = [](SymbolSettings& s) { s.carrierHeader = 0; }},
        {.note = "carrier header 96",
         .set = [](hexolan_settings& s) { s.carrier_header = 96; },
         .expect = [](SymbolSettings& s) { s.carrierHeader = 96; }},
        {.note = "the rule order",
         .set = [](hexolan_settings& s) { s.encoder = HEXOLAN_ENCODER_RULES; },
         .expect = [](SymbolSettings& s) { s.encoder = Encoder::Rules; }},
        {.note = "the shortest path",
         .set = [](hexolan_settings& s) { s.encoder = HEXOLAN_ENCODER_SHORTEST; },
         .expect = [](SymbolSettings& s) { s.encoder = Encoder::Shortest; }},
        {.note = "zint's escapes in the tilde form",
         .set = [](hexolan_settings& s) { s.message = "A\\GB~", s.escapes = HEXOLAN_ESCAPES_ZINT; },
         .expect = [](SymbolSettings& s) { s.message = "A~d029B~~"; }},
        {.note = "caret escapes in the tilde form",
         .set = [](hexolan_settings& s) { s.message = "A^RS^030", s.escapes = HEXOLAN_ESCAPES_CARET; },
         .expect = [](SymbolSettings& s) { s.message = "A~d030~d030"; }},
        {.note = "a size from an older caller is the first interface's",
         .set = [](hexolan_settings& s) { s.size = offsetof(hexolan_settings, encoder) + sizeof(int); },
         .expect = [](SymbolSettings&) {}},
    };
    for (const Case& c : cases) {
        // The cases share one assertion, so the note is what tells which of them failed.
        SCOPED_TRACE(c.note);
        // A fresh struct for each case keeps one case's fields out of the next.
        hexolan_settings in = initialSettings();
        c.set(in);
        SymbolSettings expected = defaultsOfC();
        c.expect(expected);
        EXPECT_EQ(settingsOf(&in), expected);
    }
}

TEST(CConvert, EveryOutputOptionReachesTheLayout) {
    hexolan_output o;
    hexolan_output_init(&o);
    o.format = HEXOLAN_FORMAT_EPS;
    o.dpi = 600;
    o.module_mm = 1.25;
    o.quiet_zone = 2.5;
    o.rotation = 270;
    // The three bytes of each colour differ, so a conversion that swapped red and blue would show.
    o.bar_colour = 0x123456;
    o.background_colour = 0xFEDCBA;
    // Deliberately 2 and not 1: a nonzero value other than 1 must also come out as true.
    o.transparent = 2;
    o.verify = 1;
    const FileOf f = fileOf(&o);
    EXPECT_TRUE(f.verify);
    EXPECT_EQ(f.format, output::Format::Eps);
    EXPECT_EQ(f.layout.dpi, 600);
    // Exact equality is sound here, because 1.25 and 2.5 have exact binary representations.
    EXPECT_EQ(f.layout.moduleMm, 1.25);
    EXPECT_EQ(f.layout.quietZone, 2.5);
    EXPECT_EQ(f.layout.rotation, 270);
    EXPECT_EQ(f.layout.bar, 0x123456u);
    EXPECT_EQ(f.layout.background, 0xFEDCBAu);
    EXPECT_TRUE(f.layout.transparent);
    const struct {
        int number;
        output::Format format;
    } formats[] = {{HEXOLAN_FORMAT_PNG, output::Format::Png},
                   {HEXOLAN_FORMAT_BMP, output::Format::Bmp},
                   {HEXOLAN_FORMAT_SVG, output::Format::Svg},
                   {HEXOLAN_FORMAT_EPS, output::Format::Eps},
                   {HEXOLAN_FORMAT_PDF, output::Format::Pdf}};
    // Checks both directions, number to format and format back to number, so the two mappings
    // cannot drift apart. Only the format changes between rounds; the other options stay as set
    // above.
    for (const auto& f2 : formats) {
        o.format = f2.number;
        EXPECT_EQ(fileOf(&o).format, f2.format);
        EXPECT_EQ(formatNumber(f2.format), f2.number);
    }
}

// Fields added after the first interface are read only from a struct that holds them.
TEST(CConvert, LaterFieldsOnlyFromStructsThatHoldThem) {
    hexolan_settings s = initialSettings();
    s.strict = 1;
    EXPECT_TRUE(strictOf(&s));
    // The offset of strict is the size of a struct that ends just before it. The member still
    // holds 1 in memory, so a false result shows that size decides whether it is read.
    s.size = offsetof(hexolan_settings, strict);
    EXPECT_FALSE(strictOf(&s));
    hexolan_output o;
    hexolan_output_init(&o);
    o.verify = 1;
    EXPECT_TRUE(fileOf(&o).verify);
    // The output struct carries its own size, and the same rule holds for verify.
    o.size = offsetof(hexolan_output, verify);
    EXPECT_FALSE(fileOf(&o).verify);
}

// Values that cannot be converted must raise an error with the exact number and text, not be
// narrowed silently. Cut to 16 bits, 65536 would become 0 and pass for a real carrier header.
TEST(CConvert, Refusals) {
    struct Case {
        const char* note;
        std::function<void(hexolan_settings&)> set;
        std::int32_t number;
        std::string description;
    };
    // 32768 is one above the largest signed 16-bit value, and -40000 lies below the smallest,
    // -32768. The size case is one byte under the minimum: 88 - 1 = 87. Its text spells out 87, 88
    // and 96, so a change to the struct's layout means changing that text too.
    const Case cases[] = {
        {.note = "mode beyond 16 bits",
         .set = [](hexolan_settings& s) { s.mode = -40000; },
         .number = 6,
         .description = "Overflow: -40000 does not fit 16 bits"},
        {.note = "codes beyond 16 bits",
         .set = [](hexolan_settings& s) { s.number_of_codes = 32768; },
         .number = 6,
         .description = "Overflow: 32768 does not fit 16 bits"},
        {.note = "position beyond 16 bits",
         .set = [](hexolan_settings& s) { s.position_of_code = 99999; },
         .number = 6,
         .description = "Overflow: 99999 does not fit 16 bits"},
        {.note = "carrier header beyond 16 bits",
         .set = [](hexolan_settings& s) { s.carrier_header = 65536; },
         .number = 6,
         .description = "Overflow: 65536 does not fit 16 bits"},
        {.note = "an encoder of -1",
         .set = [](hexolan_settings& s) { s.encoder = -1; },
         .number = 5,
         .description = "Invalid procedure call or argument: encoder -1 is none of HEXOLAN_ENCODER_AUTO (0), "
                        "HEXOLAN_ENCODER_RULES (1) and HEXOLAN_ENCODER_SHORTEST (2)"},
        {.note = "a size one short of the first interface",
         .set = [](hexolan_settings& s) { s.size = offsetof(hexolan_settings, encoder) + sizeof(int) - 1; },
         .number = 5,
         .description = "Invalid procedure call or argument: hexolan_settings->size is 87: this library takes 88 to "
                        "96 bytes (set it with hexolan_settings_init)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        hexolan_settings in = initialSettings();
        c.set(in);
        // The lambda delays the call, so the exception arises inside the helper that checks it and
        // not in this loop.
        EXPECT_TRUE(testkit::raises([&] { settingsOf(&in); }, c.number, c.description));
    }
}

} // namespace
} // namespace hexolan::c_interface

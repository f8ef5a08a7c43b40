// SPDX-License-Identifier: MIT
// Print-quality grades of pictures of symbols: our own drawings grade A, each degradation of
// the kit lowers the grades it should as it grows, and every threshold table holds at its
// edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "degrade.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/decode.hpp"
#include "hexolan/reading/grade.hpp"
#include "hexolan/reading/read.hpp"

namespace hexolan {
namespace {

using reading::GradeReport;
using reading::GreyImage;

// Built on the first call and kept for the rest of the run, so the tests that use it share one
// symbol by const reference and their pictures differ only in how they are rendered and degraded.
const Symbol& parcel() {
    static const Symbol s = makeSymbol({.message = "GRADE ME 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ", .mode = 4});
    return s;
}

// Module spacing of 0.88 mm turned into pixels: divided by 25.4 mm per inch, times the dots per
// inch. That is about 6.9 pixels at 200 dpi, 10.4 at 300 and 20.8 at 600; the result is not
// rounded.
double pixelsPerModule(int dpi) { return 0.88 / 25.4 * dpi; }

// The one symbol a picture shows, read (decoded or not) and graded; nothing when none is found.
std::optional<GradeReport> gradeOf(const GreyImage& picture) {
    const reading::PictureRead read = reading::readPicture(picture.view());
    // Unread symbols count too, so a picture too degraded to decode still gets a grade instead of
    // dropping out of the series.
    const std::size_t found = read.symbols.size() + read.unread.size();
    // EXPECT and an empty result, because gtest's ASSERT macros need a function returning void.
    // Callers must therefore check the result with ASSERT_TRUE before they dereference it.
    EXPECT_EQ(found, 1u);
    if (found != 1) return std::nullopt;
    const reading::ReadSymbol& s = read.symbols.empty() ? read.unread.front() : read.symbols.front();
    return reading::grade(picture.view(), s);
}

// ---- Thresholds ----

TEST(GradeThresholds, EachTableAtItsEdges) {
    struct Case {
        const char* note;
        // std::function lets one table hold the graders that take a double as well as the lambdas
        // around gradeDamage, which takes an int count.
        std::function<int(double)> grade;
        double value;
        int expected;
    };
    // Comparisons with NaN are false, so a grader has to reach 0 for it in both directions: for
    // contrast, where higher is better, and for axial nonuniformity, where lower is better.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The limits belong to the better grade. For contrast, module and unused error correction they
    // are lower limits: 70 gives 4 and 69.99 gives 3. For the two nonuniformities they are upper
    // limits: 0.06 gives 4 and 0.0601 gives 3. Damage is a whole count that costs one grade each,
    // down to 0 from four on. Changing a limit means changing the pair of rows on either side of
    // it.
    const std::vector<Case> cases = {
        {.note = "SC full", .grade = reading::gradeSymbolContrast, .value = 100, .expected = 4},
        {.note = "SC at A", .grade = reading::gradeSymbolContrast, .value = 70, .expected = 4},
        {.note = "SC below A", .grade = reading::gradeSymbolContrast, .value = 69.99, .expected = 3},
        {.note = "SC at B", .grade = reading::gradeSymbolContrast, .value = 55, .expected = 3},
        {.note = "SC below B", .grade = reading::gradeSymbolContrast, .value = 54.99, .expected = 2},
        {.note = "SC at C", .grade = reading::gradeSymbolContrast, .value = 40, .expected = 2},
        {.note = "SC below C", .grade = reading::gradeSymbolContrast, .value = 39.99, .expected = 1},
        {.note = "SC at D", .grade = reading::gradeSymbolContrast, .value = 20, .expected = 1},
        {.note = "SC below D", .grade = reading::gradeSymbolContrast, .value = 19.99, .expected = 0},
        {.note = "SC none", .grade = reading::gradeSymbolContrast, .value = 0, .expected = 0},
        {.note = "SC not a number", .grade = reading::gradeSymbolContrast, .value = nan, .expected = 0},
        {.note = "module at A", .grade = reading::gradeModule, .value = 0.50, .expected = 4},
        {.note = "module below A", .grade = reading::gradeModule, .value = 0.4999, .expected = 3},
        {.note = "module at B", .grade = reading::gradeModule, .value = 0.40, .expected = 3},
        {.note = "module below B", .grade = reading::gradeModule, .value = 0.3999, .expected = 2},
        {.note = "module at C", .grade = reading::gradeModule, .value = 0.30, .expected = 2},
        {.note = "module below C", .grade = reading::gradeModule, .value = 0.2999, .expected = 1},
        {.note = "module at D", .grade = reading::gradeModule, .value = 0.20, .expected = 1},
        {.note = "module below D", .grade = reading::gradeModule, .value = 0.1999, .expected = 0},
        {.note = "module wrong colour", .grade = reading::gradeModule, .value = -0.6, .expected = 0},
        {.note = "UEC all", .grade = reading::gradeUnusedErrorCorrection, .value = 1, .expected = 4},
        {.note = "UEC at A", .grade = reading::gradeUnusedErrorCorrection, .value = 0.62, .expected = 4},
        {.note = "UEC below A", .grade = reading::gradeUnusedErrorCorrection, .value = 0.6199, .expected = 3},
        {.note = "UEC at B", .grade = reading::gradeUnusedErrorCorrection, .value = 0.50, .expected = 3},
        {.note = "UEC below B", .grade = reading::gradeUnusedErrorCorrection, .value = 0.4999, .expected = 2},
        {.note = "UEC at C", .grade = reading::gradeUnusedErrorCorrection, .value = 0.37, .expected = 2},
        {.note = "UEC below C", .grade = reading::gradeUnusedErrorCorrection, .value = 0.3699, .expected = 1},
        {.note = "UEC at D", .grade = reading::gradeUnusedErrorCorrection, .value = 0.25, .expected = 1},
        {.note = "UEC below D", .grade = reading::gradeUnusedErrorCorrection, .value = 0.2499, .expected = 0},
        {.note = "AN none", .grade = reading::gradeAxialNonuniformity, .value = 0, .expected = 4},
        {.note = "AN at A", .grade = reading::gradeAxialNonuniformity, .value = 0.06, .expected = 4},
        {.note = "AN above A", .grade = reading::gradeAxialNonuniformity, .value = 0.0601, .expected = 3},
        {.note = "AN at B", .grade = reading::gradeAxialNonuniformity, .value = 0.08, .expected = 3},
        {.note = "AN above B", .grade = reading::gradeAxialNonuniformity, .value = 0.0801, .expected = 2},
        {.note = "AN at C", .grade = reading::gradeAxialNonuniformity, .value = 0.10, .expected = 2},
        {.note = "AN above C", .grade = reading::gradeAxialNonuniformity, .value = 0.1001, .expected = 1},
        {.note = "AN at D", .grade = reading::gradeAxialNonuniformity, .value = 0.12, .expected = 1},
        {.note = "AN above D", .grade = reading::gradeAxialNonuniformity, .value = 0.1201, .expected = 0},
        {.note = "AN not a number", .grade = reading::gradeAxialNonuniformity, .value = nan, .expected = 0},
        {.note = "GN none", .grade = reading::gradeGridNonuniformity, .value = 0, .expected = 4},
        {.note = "GN at A", .grade = reading::gradeGridNonuniformity, .value = 0.38, .expected = 4},
        {.note = "GN above A", .grade = reading::gradeGridNonuniformity, .value = 0.3801, .expected = 3},
        {.note = "GN at B", .grade = reading::gradeGridNonuniformity, .value = 0.50, .expected = 3},
        {.note = "GN above B", .grade = reading::gradeGridNonuniformity, .value = 0.5001, .expected = 2},
        {.note = "GN at C", .grade = reading::gradeGridNonuniformity, .value = 0.63, .expected = 2},
        {.note = "GN above C", .grade = reading::gradeGridNonuniformity, .value = 0.6301, .expected = 1},
        {.note = "GN at D", .grade = reading::gradeGridNonuniformity, .value = 0.75, .expected = 1},
        {.note = "GN above D", .grade = reading::gradeGridNonuniformity, .value = 0.7501, .expected = 0},
        {.note = "damage none",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 0,
         .expected = 4},
        {.note = "damage one",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 1,
         .expected = 3},
        {.note = "damage two",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 2,
         .expected = 2},
        {.note = "damage three",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 3,
         .expected = 1},
        {.note = "damage four",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 4,
         .expected = 0},
        {.note = "damage many",
         .grade = [](double v) { return reading::gradeDamage(static_cast<int>(v)); },
         .value = 40,
         .expected = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(c.grade(c.value), c.expected);
    }
    // The braces build the string from five single characters, 4 down to 0; grade 0 is F and there
    // is no E.
    const std::string letters = {reading::gradeLetter(4), reading::gradeLetter(3), reading::gradeLetter(2),
                                 reading::gradeLetter(1), reading::gradeLetter(0)};
    EXPECT_EQ(letters, "ABCDF");
}

// The codeword-level rule: for each level the codewords below it are erasures, what error
// correction that would leave is graded, and the level caps the result.
TEST(GradeThresholds, CodewordGradesWithTheUnusedErrorCorrection) {
    // The designated initialisers below leave out checks in most rows, which then keep the default
    // of 10 check codewords for the primary block and 20 for each of the two secondary blocks.
    struct Case {
        const char* note;
        std::vector<std::pair<int, int>> grades; // codeword index, its grade; the others 4
        std::vector<int> errors;                 // codewords found in error
        std::array<std::int16_t, 3> checks = {10, 20, 20};
        int expected;
    };
    // Indices 20, 22, 24 and so on: the secondary blocks are interleaved from codeword 20, so a
    // step of two puts all n into the same block. Consecutive indices would split the loss over
    // both blocks and give milder results.
    auto evens = [](int n, int g) {
        std::vector<std::pair<int, int>> v;
        for (int k = 0; k < n; ++k) v.push_back({20 + 2 * k, g});
        return v;
    };
    // Indices from 0 up, which lie in the primary block as long as n is at most 20. With its 10
    // check codewords, each erasure there costs a tenth.
    auto primary = [](int n, int g) {
        std::vector<std::pair<int, int>> v;
        for (int k = 0; k < n; ++k) v.push_back({k, g});
        return v;
    };
    std::vector<std::pair<int, int>> allB;
    for (int i = 0; i < 144; ++i) allB.push_back({i, 3});
    // What is left in a block is 1 - (erasures + 2 x errors) / checks, and the worst block counts.
    // Six C codewords in the primary block: at levels 4 and 3 they are erasures, 1 - 6/10 = 0.4,
    // grade 2; at level 2 they are no longer below the level, so everything is left, but the level
    // caps the result at 2. The best level wins, hence 2. Eight D codewords in one secondary block
    // leave 1 - 8/20 = 0.6, grade 3, but 1 - 8/28 = 0.71, grade 4, with enhanced correction.
    const std::vector<Case> cases = {
        {.note = "every codeword A", .grades = {}, .errors = {}, .expected = 4},
        {.note = "every codeword B: at A nothing is left, at B all of it", .grades = allB, .errors = {}, .expected = 3},
        {.note = "one F codeword the correction absorbs", .grades = primary(1, 0), .errors = {}, .expected = 4},
        {.note = "three D codewords in the primary block leave 0.7",
         .grades = primary(3, 1),
         .errors = {},
         .expected = 4},
        {.note = "five F codewords leave 0.5 at every level: B", .grades = primary(5, 0), .errors = {}, .expected = 3},
        {.note = "six C codewords leave 0.4 above C; at C the level caps",
         .grades = primary(6, 2),
         .errors = {},
         .expected = 2},
        {.note = "eight F codewords leave 0.2: F", .grades = primary(8, 0), .errors = {}, .expected = 0},
        {.note = "three errors cost two each: 0.4", .grades = {}, .errors = {0, 1, 2}, .expected = 2},
        {.note = "errors graded below the level are erasures: 0.7",
         .grades = primary(3, 0),
         .errors = {0, 1, 2},
         .expected = 4},
        {.note = "eight D codewords of 20 in a secondary block leave 0.6",
         .grades = evens(8, 1),
         .errors = {},
         .expected = 3},
        {.note = "the same of 28 (enhanced correction) leave 0.71",
         .grades = evens(8, 1),
         .errors = {},
         .checks = {10, 28, 28},
         .expected = 4},
        {.note = "a block without capacity leaves nothing",
         .grades = {},
         .errors = {},
         .checks = {10, 20, 0},
         .expected = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Declared without a value, so the fill has to come before the listed grades are written
        // over it; codewords a case does not name stay at 4.
        std::array<std::int8_t, 144> grades;
        grades.fill(4);
        for (const auto& [i, g] : c.grades) grades[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(g);
        // A codeword can be both in error and low in grade. At the levels above its grade it then
        // costs one as an erasure, not two as an error: three such codewords leave 0.7, where
        // three errors graded 4 leave 0.4.
        std::array<std::uint8_t, 144> inError{};
        for (int i : c.errors) inError[static_cast<std::size_t>(i)] = 1;
        EXPECT_EQ(reading::gradeByErrorCorrection(grades, inError, c.checks), c.expected);
    }
}

// ---- Clean pictures ----

TEST(Grading, OurRasterOutputGradesAAtEachResolution) {
    struct Case {
        const char* note;
        GreyImage picture;
    };
    // Mode 5 has more check codewords in its secondary blocks, so this picture takes the grading
    // through a different set of capacities than the mode 4 parcel.
    const Symbol enhanced = makeSymbol({.message = "ENHANCED CORRECTION", .mode = 5});
    std::vector<Case> cases;
    cases.push_back({"200 dpi", testkit::render(parcel(), 200)});
    cases.push_back({"300 dpi", testkit::render(parcel(), 300)});
    cases.push_back({"600 dpi", testkit::render(parcel(), 600)});
    cases.push_back({"mode 5, 300 dpi", testkit::render(enhanced, 300)});
    // The margins follow the module's colour whichever way the picture shows it.
    cases.push_back({"inverted", testkit::invert(testkit::render(parcel(), 300))});
    // Mirroring keeps the colours but reverses the layout, so the reader has to undo it before
    // codewords and margins can match.
    cases.push_back({"mirrored", testkit::mirror(testkit::render(parcel(), 300))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const auto r = gradeOf(c.picture);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->overall, 4) << reading::formatGrade(*r);
        // The overall grade alone would not say which parameter slipped, so the eight are checked
        // one by one through pointers into the report.
        for (const reading::GradedValue* v :
             {&r->decode, &r->symbolContrast, &r->modulation, &r->reflectanceMargin, &r->fixedPatternDamage,
              &r->axialNonuniformity, &r->gridNonuniformity, &r->unusedErrorCorrection}) {
            EXPECT_EQ(v->grade, 4);
        }
        // Contrast is on a scale of 0 to 100, while modulation and reflectance margin are
        // fractions of 1. These bounds are tighter than the grade needs: contrast is an A from 70
        // on.
        EXPECT_GT(r->symbolContrast.value, 90);
        EXPECT_GT(r->modulation.value, 0.8);
        EXPECT_GT(r->reflectanceMargin.value, 0.8);
        // The array is indexed by grade, so all 144 codewords have to reach level 4 here.
        EXPECT_EQ(r->marginCodewords[4], 144);
        EXPECT_EQ(r->fixedModulesWrong, 0);
        EXPECT_EQ(r->finderCellsWrong, 0);
        EXPECT_LT(r->axialNonuniformity.value, 0.01);
        EXPECT_LT(r->gridNonuniformity.value, 0.05);
        // Compared exactly, because a clean picture uses up no correction at all: a single erased
        // or corrected codeword would already bring the value below 1.
        EXPECT_EQ(r->unusedErrorCorrection.value, 1.0);
        EXPECT_TRUE(r->note.empty());
    }
    // The module spacing is the drawing's, along both axes.
    const auto r = gradeOf(testkit::render(parcel(), 300));
    ASSERT_TRUE(r);
    // About 10.39 pixels expected, with 0.3 either way, which is roughly 3 percent.
    EXPECT_NEAR(r->moduleX, pixelsPerModule(300), 0.3);
    EXPECT_NEAR(r->moduleY, pixelsPerModule(300), 0.3);
}

// ---- Degradations ----

// A picture in steps of a degradation, mildest first, and which parameter it should lower.
struct Series {
    const char* note;
    std::vector<GreyImage> steps;
    // A pointer to member, so one loop can check whichever parameter a series is about.
    reading::GradedValue GradeReport::*parameter;
    int lastGradeAtMost; // the parameter's grade at the last step, at most
    // +1: the parameter's value rises from step to step (strictly), -1 falls, 0 unchecked.
    int valueTrend;
};

// Splits at 128 and leaves just two levels, so the soft pixels on module edges disappear as well.
// The input is not changed.
GreyImage greyOnGrey(const GreyImage& in, std::uint8_t dark, std::uint8_t light) {
    GreyImage out = in;
    for (std::uint8_t& p : out.pixels) p = p < 128 ? dark : light;
    return out;
}

// Light patches of 25 x 25 pixels in a row along the top, clear of the finder.
GreyImage patched(const GreyImage& in, int patches) {
    GreyImage out = in;
    for (int k = 0; k < patches; ++k) {
        // Patch k covers columns 20 + 40k to 44 + 40k, which leaves 15 pixels between neighbours;
        // the sixth ends at column 244. The picture has to be large enough for that. At 300 dpi a
        // patch is about 2.4 modules wide.
        for (std::int32_t y = 20; y < 45; ++y)
            for (std::int32_t x = 20 + 40 * k; x < 45 + 40 * k; ++x) out.at(x, y) = 255;
    }
    return out;
}

// A light patch `side` modules square on the finder's outer dark ring, right of the centre.
GreyImage ringPatched(const GreyImage& in, double side, int dpi) {
    GreyImage out = in;
    const double m = pixelsPerModule(dpi);
    // Four modules right of the centre, about 42 pixels at 300 dpi. The dpi passed in has to be
    // the one the picture was rendered at, or the patch misses the ring.
    const double cx = in.width / 2.0 + 4.0 * m, cy = in.height / 2.0;
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            // Pixels nearer than half the side on both axes are lightened. With side 1.6 at 300
            // dpi the limit is about 8.3 pixels, so the patch is about 17 pixels across.
            if (std::abs(x - cx) < side * m / 2 && std::abs(y - cy) < side * m / 2) out.at(x, y) = 255;
        }
    }
    return out;
}

// Builds one series per kind of damage, grades each step and compares neighbours. A new
// degradation needs only another block here, with an undamaged or nearly undamaged picture first,
// since the first step has to grade A overall.
TEST(Grading, GradesFallAsDegradationsGrow) {
    const GreyImage clean = testkit::render(parcel(), 300);
    // The noise series starts from this picture. At 200 dpi a module is about 6.9 pixels wide
    // instead of 10.4, so there are fewer pixels per module over which the noise could average
    // out.
    const GreyImage soft200 = testkit::blur(testkit::render(parcel(), 200), 0.5);
    std::vector<Series> series;
    {
        Series s{
            .note = "blur", .steps = {}, .parameter = &GradeReport::modulation, .lastGradeAtMost = 3, .valueTrend = -1};
        // Sigma 0 takes the clean picture itself, without calling blur.
        for (double sigma : {0.0, 1.0, 2.0, 2.5, 3.0})
            s.steps.push_back(sigma > 0 ? testkit::blur(clean, sigma) : clean);
        // Moved, since a series owns several full pictures; s is not used again before its block
        // ends.
        series.push_back(std::move(s));
    }
    {
        Series s{.note = "noise",
                 .steps = {},
                 .parameter = &GradeReport::modulation,
                 .lastGradeAtMost = 3,
                 .valueTrend = -1};
        // The last argument stays the same for all steps, so sigma is the only thing that changes
        // between them.
        for (double sigma : {0.0, 40.0, 80.0, 120.0}) s.steps.push_back(testkit::noise(soft200, sigma, 1));
        series.push_back(std::move(s));
    }
    {
        Series s{.note = "grey on grey",
                 .steps = {},
                 .parameter = &GradeReport::symbolContrast,
                 .lastGradeAtMost = 0,
                 .valueTrend = -1};
        // The light level stays at 190 while the dark one climbs towards it. As a share of the
        // full range of 255 the gap shrinks from 190, or 74.5 percent, to 40, or 15.7 percent:
        // from above the A limit of 70 to below the D limit of 20.
        for (int dark : {0, 60, 90, 130, 150})
            s.steps.push_back(greyOnGrey(clean, static_cast<std::uint8_t>(dark), 190));
        series.push_back(std::move(s));
    }
    {
        // The damage value is a margin that turns negative once an element shows the wrong colour,
        // so it falls as the ink grows, along with its grade.
        Series s{.note = "ink spread",
                 .steps = {},
                 .parameter = &GradeReport::fixedPatternDamage,
                 .lastGradeAtMost = 0,
                 .valueTrend = -1};
        for (double pixels : {0.0, 1.0, 1.5, 2.0, 2.5})
            s.steps.push_back(pixels > 0 ? testkit::spread(clean, pixels) : clean);
        series.push_back(std::move(s));
    }
    {
        Series s{.note = "damage patches",
                 .steps = {},
                 .parameter = &GradeReport::unusedErrorCorrection,
                 .lastGradeAtMost = 1,
                 .valueTrend = -1};
        // Each patch turns dark modules light and so uses up more of the error correction. The
        // value has to fall strictly, so every added step must cost some codewords beyond those
        // already lost.
        for (int n : {0, 1, 2, 4, 5, 6}) s.steps.push_back(patched(clean, n));
        series.push_back(std::move(s));
    }
    {
        Series s{.note = "a patch on the finder",
                 .steps = {},
                 .parameter = &GradeReport::fixedPatternDamage,
                 .lastGradeAtMost = 2,
                 .valueTrend = -1};
        // Sides are in modules. The centre of the patch stays put, so each one covers the one
        // before and the damage can only grow.
        for (double side : {0.0, 0.8, 1.6, 2.4}) s.steps.push_back(side > 0 ? ringPatched(clean, side, 300) : clean);
        series.push_back(std::move(s));
    }
    {
        // The one series with a rising value: nonuniformity grows with the tilt while its grade
        // falls.
        Series s{.note = "tilt",
                 .steps = {},
                 .parameter = &GradeReport::gridNonuniformity,
                 .lastGradeAtMost = 1,
                 .valueTrend = +1};
        for (double degrees : {0.0, 4.0, 8.0, 12.0, 16.0}) s.steps.push_back(testkit::tilt(clean, degrees));
        series.push_back(std::move(s));
    }
    for (const Series& s : series) {
        SCOPED_TRACE(s.note);
        std::vector<GradeReport> reports;
        for (const GreyImage& step : s.steps) {
            const auto r = gradeOf(step);
            // Stops the whole test, later series included, because the comparison below needs a
            // report for each step.
            ASSERT_TRUE(r);
            reports.push_back(*r);
        }
        // A start below A would leave the series less room to fall and could hide a degradation
        // that has no effect.
        EXPECT_EQ(reports.front().overall, 4) << reading::formatGrade(reports.front());
        for (std::size_t k = 1; k < reports.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const GradeReport& before = reports[k - 1];
            const GradeReport& now = reports[k];
            // Equal grades are allowed, as a grade covers a range of values and two steps may land
            // in the same one. The raw value below is compared strictly, which shows that the
            // parameter reacts even where its letter does not change.
            EXPECT_LE(now.overall, before.overall) << reading::formatGrade(now);
            EXPECT_LE((now.*s.parameter).grade, (before.*s.parameter).grade) << reading::formatGrade(now);
            if (s.valueTrend > 0) {
                EXPECT_GT((now.*s.parameter).value, (before.*s.parameter).value);
            } else if (s.valueTrend < 0) {
                EXPECT_LT((now.*s.parameter).value, (before.*s.parameter).value);
            }
        }
        EXPECT_LE((reports.back().*s.parameter).grade, s.lastGradeAtMost) << reading::formatGrade(reports.back());
        // The overall grade may not stay above the limit set for the parameter: one bad parameter
        // has to pull the whole symbol down.
        EXPECT_LE(reports.back().overall, s.lastGradeAtMost);
    }
}

// The finder's part of the damage and the orientation modules' are told apart.
TEST(Grading, APatchOnTheFinderIsFinderDamage) {
    const auto r = gradeOf(ringPatched(testkit::render(parcel(), 300), 1.6, 300));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->decode.grade, 4);
    // The ring patch touches no orientation module, so this half stays at 4 with none wrong. A
    // drop here would mean finder damage is being charged to the orientation modules.
    EXPECT_EQ(r->orientationGrade, 4);
    EXPECT_EQ(r->fixedModulesWrong, 0);
    EXPECT_LT(r->finderGrade, 4);
    EXPECT_GE(r->finderCellsWrong, 1);
    EXPECT_LT(r->fixedPatternDamage.value, 0); // an element shows the wrong colour
    // The combined grade follows the worse of the two parts: orientation is at 4 and the finder
    // below it, so the finder's grade is the result.
    EXPECT_EQ(r->fixedPatternDamage.grade, r->finderGrade);
}

TEST(Grading, ASymbolThatDidNotDecodeGradesF) {
    const GreyImage picture = testkit::render(parcel(), 300);
    reading::PictureRead read = reading::readPicture(picture.view());
    ASSERT_EQ(read.symbols.size(), 1u);
    // A copy in which only the decode result is replaced further down. What was found in the
    // picture stays as it was, so the measurements that rest on position and grey levels still fit
    // the picture.
    reading::ReadSymbol symbol = read.symbols.front();
    // Every module read the other way: no block corrects.
    reading::SampledGrid flipped = symbol.found.grid;
    for (std::uint8_t& d : flipped.dark) d = d != 0 ? 0 : 1;
    symbol.decoded = reading::decode(flipped);
    // Checked before grading: if the flipped grid decoded after all, the expectations below would
    // test nothing.
    ASSERT_FALSE(symbol.decoded.ok());
    const GradeReport r = reading::grade(picture.view(), symbol);
    EXPECT_EQ(r.overall, 0);
    EXPECT_EQ(r.decode.grade, 0);
    // The grade is forced to 0 although the measured value stays high, above 0.8 further down. A
    // low value is thus not the only reason for an F.
    EXPECT_EQ(r.modulation.grade, 0);
    EXPECT_EQ(r.reflectanceMargin.grade, 0);
    EXPECT_EQ(r.unusedErrorCorrection.grade, 0);
    EXPECT_EQ(r.unusedErrorCorrection.value, 0);
    // What the picture shows is measured as ever.
    EXPECT_EQ(r.symbolContrast.grade, 4);
    EXPECT_EQ(r.gridNonuniformity.grade, 4);
    EXPECT_EQ(r.fixedPatternDamage.grade, 4);
    EXPECT_GT(r.modulation.value, 0.8);
    // The note carries the decoder's own failure text, so it is put together from the result
    // instead of being written out; the rest must match word for word.
    EXPECT_EQ(r.note, "the symbol did not decode (" + symbol.decoded.failure +
                          "): modulation, reflectance margin and unused error correction need its corrected codewords");
}

TEST(Grading, APictureTooSmallGradesF) {
    const GreyImage tiny(1, 1, 0);
    // Left at its defaults, with nothing found or decoded. The note still has to name the
    // picture's size and not the failed decode, so the size takes precedence.
    reading::ReadSymbol symbol;
    const GradeReport r = reading::grade(tiny.view(), symbol);
    EXPECT_EQ(r.overall, 0);
    EXPECT_EQ(r.symbolContrast.grade, 0);
    EXPECT_EQ(r.note, "the picture is smaller than 2 x 2 pixels");
}

// ---- Reports ----

TEST(GradeReports, TextAndJsonSayTheSame) {
    const auto clean = gradeOf(testkit::render(parcel(), 300));
    // The same blur as the last step of the blur series, which is known there to end below A.
    const auto blurred = gradeOf(testkit::blur(testkit::render(parcel(), 300), 3.0));
    // Both have to be present before the loop takes their addresses through the dereferenced
    // optionals.
    ASSERT_TRUE(clean && blurred);
    for (const GradeReport* r : {&*clean, &*blurred}) {
        const std::string text = reading::formatGrade(*r);
        SCOPED_TRACE(text);
        const std::string overall = std::string("overall grade: ") + reading::gradeLetter(r->overall) + " (" +
                                    std::to_string(r->overall) + ")\n";
        // A search backwards from position 0 can match only at the very start, so this asks that
        // the overall grade be the first line.
        EXPECT_EQ(text.rfind(overall, 0), 0u);
        // The leading line break ties the match to the start of a line, and the closing space
        // leaves room for whatever follows the grade.
        EXPECT_NE(text.find(std::string("\nmodulation: ") + reading::gradeLetter(r->modulation.grade) + " (" +
                            std::to_string(r->modulation.grade) + ") "),
                  std::string::npos);
        EXPECT_NE(text.find("not a calibrated measurement"), std::string::npos);
        EXPECT_EQ(text.back(), '\n');
        // The number of lines is fixed for both reports, good or bad, so adding a line to the text
        // means changing this count.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);

        // Parsing throws on malformed JSON and at() on a missing key, so either one fails the test
        // without a check of its own.
        const nlohmann::json j = nlohmann::json::parse(reading::gradeJson(*r));
        EXPECT_EQ(j.at("overall").get<int>(), r->overall);
        EXPECT_EQ(j.at("overallLetter").get<std::string>(), std::string(1, reading::gradeLetter(r->overall)));
        EXPECT_EQ(j.at("modulation").at("grade").get<int>(), r->modulation.grade);
        EXPECT_EQ(j.at("fixedPatternDamage").at("letter").get<std::string>(),
                  std::string(1, reading::gradeLetter(r->fixedPatternDamage.grade)));
        // The tolerances follow the scales: contrast runs to 100, grid nonuniformity is a small
        // fraction. They leave room for rounding in the JSON but not for a different value.
        EXPECT_NEAR(j.at("symbolContrast").at("value").get<double>(), r->symbolContrast.value, 1e-3);
        EXPECT_NEAR(j.at("gridNonuniformity").at("value").get<double>(), r->gridNonuniformity.value, 1e-5);
        EXPECT_FALSE(j.at("calibrated").get<bool>());
        EXPECT_EQ(j.at("note").get<std::string>(), r->note);
    }
    // Makes sure that the loop saw two different reports, one at A and one below, and did not
    // compare the same letters twice.
    EXPECT_EQ(clean->overall, 4);
    EXPECT_LT(blurred->overall, 4);
}

} // namespace
} // namespace hexolan

// SPDX-License-Identifier: MIT
// A print-quality report of a symbol read from a picture: the parameters of the ISO/IEC 15415
// method for two-dimensional matrix symbols that a picture shows, each as a value and a grade
// from 4 (A) to 0 (F), and the overall grade, the lowest of them.
//
// This is not a calibrated verifier. Reflectance is the grey value scaled to per cent (0 is
// 0 %, 255 is 100 %) with no reference reflectance, no set illumination and no optical
// aperture of the standard's kind: the aperture is approximated by averaging the picture over
// a disc 0.8 module widths across at each place measured. One picture is graded, not the mean
// of several scans. The grades say how the picture looks against the standard's thresholds.
//
// The parameters and their thresholds (grade 4 / 3 / 2 / 1; below the last is 0):
//   decode                        4 when every block corrected and the message decoded, else 0
//   symbol contrast SC            Rmax - Rmin, per cent:       >= 70 / 55 / 40 / 20
//   modulation MOD                per module 2 |R - GT| / SC:  >= 0.50 / 0.40 / 0.30 / 0.20,
//                                 then the codeword-level rule with the error correction
//   reflectance margin RM         per module, signed towards the module's correct colour,
//                                 2 (R - GT) / SC for light, 2 (GT - R) / SC for dark
//                                 (wrong colour: grade 0); thresholds and rule as MOD
//   fixed pattern damage FPD      the orientation modules and the finder rings (below)
//   axial nonuniformity AN        |X - Y| / ((X + Y) / 2):     <= 0.06 / 0.08 / 0.10 / 0.12
//   grid nonuniformity GN         module widths:              <= 0.38 / 0.50 / 0.63 / 0.75
//   unused error correction UEC   lowest over the blocks:      >= 0.62 / 0.50 / 0.37 / 0.25
// GT, the global threshold, is (Rmax + Rmin) / 2; Rmax and Rmin are the highest and lowest
// reflectance over the symbol and its quiet zone of one module width.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/reading/image.hpp"
#include "hexolan/reading/read.hpp"

namespace hexolan::reading {

// One parameter: what was measured and its grade, 4 (A) to 0 (F).
struct HEXOLAN_API GradedValue {
    double value = 0;
    int grade = 0;
};

// Codewords (or fixed-pattern elements) by their grade: count[g] of grade g, 0 to 4.
using GradeCounts = std::array<std::int16_t, 5>;

struct HEXOLAN_API GradeReport {
    int overall = 0; // the lowest of the parameters' grades

    GradedValue decode;         // value 1 decoded, 0 not
    GradedValue symbolContrast; // value: SC in per cent
    // value: the lowest codeword's modulation (each codeword's is its lowest module's);
    // grade: by the codeword-level rule (gradeByErrorCorrection).
    GradedValue modulation;
    // value: the lowest codeword's margin, below 0 where a module shows the wrong colour.
    GradedValue reflectanceMargin;
    // value: the lowest margin of the fixed pattern, below 0 where an element is the wrong colour.
    GradedValue fixedPatternDamage;
    GradedValue axialNonuniformity;    // value: |X - Y| / ((X + Y) / 2)
    GradedValue gridNonuniformity;     // value: module widths
    GradedValue unusedErrorCorrection; // value: 0 to 1

    // What the values come from.
    double reflectanceMax = 0, reflectanceMin = 0, globalThreshold = 0; // per cent
    GradeCounts modulationCodewords{};                                  // the 144 codewords by their modulation grade
    GradeCounts marginCodewords{};             // the 144 codewords by their reflectance-margin grade
    std::int16_t fixedModulesWrong = 0;        // of the 20 orientation modules, read as the wrong colour
    std::int16_t finderCellsWrong = 0;         // of the finder's cells (finderRays x 5 rings + the centre)
    int orientationGrade = 0, finderGrade = 0; // the two parts of fixed pattern damage
    double moduleX = 0, moduleY = 0;           // mean pixels per module width along the two axes
    std::string note; // why a parameter could not be measured (a symbol that did not decode); else empty
};

// Grades `symbol`, read from `image` (readPicture): where the reader put the symbol
// (symbol.found.frame, .inverted) and what decoding it found (symbol.decoded). A symbol that
// did not decode grades 0 for decode, modulation, reflectance margin and unused error
// correction (they need the corrected codewords) and 0 overall; the rest is measured as for
// any symbol. A picture of fewer than 2 x 2 pixels grades 0 throughout.
HEXOLAN_API GradeReport grade(const GreyImageView& image, const ReadSymbol& symbol);

// ---- The thresholds, one home each ----

// Symbol contrast in per cent.
HEXOLAN_API int gradeSymbolContrast(double percent) noexcept;
// A module's modulation or reflectance margin (2 |R - GT| / SC, or its signed form).
HEXOLAN_API int gradeModule(double modulation) noexcept;
// Unused error correction, 0 to 1.
HEXOLAN_API int gradeUnusedErrorCorrection(double share) noexcept;
HEXOLAN_API int gradeAxialNonuniformity(double share) noexcept;
// In module widths.
HEXOLAN_API int gradeGridNonuniformity(double moduleWidths) noexcept;
// A part of the fixed pattern with `damaged` elements: 0 -> 4, 1 -> 3, 2 -> 2, 3 -> 1, more -> 0.
HEXOLAN_API int gradeDamage(int damaged) noexcept;

// The codeword-level rule for modulation and reflectance margin. For each grade level L from 4
// down to 1, every codeword graded below L is taken as an erasure and every other codeword in
// `inError` as an error; the unused error correction that would leave (per block
// checkSymbols - 2 errors - erasures, over checkSymbols, the lowest block, 0 when negative) is
// graded, and the level's result is the lower of L and that grade. The grade is the highest
// result, 0 when none is above 0. Blocks as the symbol lays them out: codewords 0-19 the
// primary block, then the even and odd offsets from 20; `checkSymbols` primary, even, odd.
HEXOLAN_API int gradeByErrorCorrection(std::span<const std::int8_t, 144> codewordGrade,
                                       std::span<const std::uint8_t, 144> inError,
                                       const std::array<std::int16_t, 3>& checkSymbols) noexcept;

// How many directions from the finder's centre its rings are measured along; the finder's
// cells are these times five rings, and the centre once.
inline constexpr int kFinderRays = 18;

// "A" to "D" for 4 to 1, "F" for 0.
HEXOLAN_API char gradeLetter(int grade) noexcept;

// The report as text, a line a parameter, each "name: letter (grade) value", the overall
// grade first and the reflectance basis last, every line ending in a newline.
HEXOLAN_API std::string formatGrade(const GradeReport& report);

// The report as one JSON object: "overall" and "overallLetter", then for each parameter an
// object {"value", "grade", "letter"} under "decode", "symbolContrast", "modulation",
// "reflectanceMargin", "fixedPatternDamage", "axialNonuniformity", "gridNonuniformity",
// "unusedErrorCorrection", then "reflectanceMax", "reflectanceMin", "globalThreshold",
// "calibrated" (always false) and "note".
HEXOLAN_API std::string gradeJson(const GradeReport& report);

} // namespace hexolan::reading

// SPDX-License-Identifier: MIT
// The print-quality parameters measured on a picture of a symbol, and their grades.
#include "hexolan/reading/grade.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "hexolan/model/grid.hpp"
#include "hexolan/model/modules.hpp"
#include "hexolan/model/symbology.hpp"
#include "reading/pixels.hpp"

namespace hexolan::reading {

// ---- Thresholds ----

namespace {

// The grade of `value` against four thresholds, best first: 4 when the first is met, 0 when
// none is. `atLeast`: a value meets a threshold by being at least it, else by being at most it.
int byThresholds(double value, const std::array<double, 4>& t, bool atLeast) noexcept {
    // An infinity would meet an at-least or at-most test and score 4, so anything not finite gets
    // 0 before the comparisons.
    if (!std::isfinite(value)) return 0;
    for (int k = 0; k < 4; ++k) {
        // Thresholds are inclusive and the first one met decides: a modulation of 0.45 misses
        // 0.50, meets 0.40 at k = 1 and gets 3.
        if (atLeast ? value >= t[static_cast<std::size_t>(k)] : value <= t[static_cast<std::size_t>(k)]) return 4 - k;
    }
    return 0;
}

} // namespace

int gradeSymbolContrast(double percent) noexcept { return byThresholds(percent, {70, 55, 40, 20}, true); }
int gradeModule(double modulation) noexcept { return byThresholds(modulation, {0.50, 0.40, 0.30, 0.20}, true); }
int gradeUnusedErrorCorrection(double share) noexcept { return byThresholds(share, {0.62, 0.50, 0.37, 0.25}, true); }
int gradeAxialNonuniformity(double share) noexcept { return byThresholds(share, {0.06, 0.08, 0.10, 0.12}, false); }
int gradeGridNonuniformity(double moduleWidths) noexcept {
    return byThresholds(moduleWidths, {0.38, 0.50, 0.63, 0.75}, false);
}
// One damaged element gives 3, two 2, three 1, and four or more 0.
int gradeDamage(int damaged) noexcept { return damaged <= 0 ? 4 : damaged >= 4 ? 0 : 4 - damaged; }

// Grade 0 and any number outside 1 to 4 fall to the default and read as F.
char gradeLetter(int grade) noexcept {
    switch (grade) {
    case 4: return 'A';
    case 3: return 'B';
    case 2: return 'C';
    case 1: return 'D';
    default: return 'F';
    }
}

namespace {

// The block of codeword `i`: 0 primary, 1 even, 2 odd.
std::size_t blockOf(std::size_t i) noexcept { return i < 20 ? 0 : 1 + (i - 20) % 2; }

} // namespace

// Tries the levels 4 to 1 as a quality bar. Codewords graded below the bar are charged to their
// block as erasures, the remaining wrong ones as errors, and the block with the smallest share
// left sets the grade for that level. The result is the best level after capping. With 10 check
// symbols and four codewords of grade 0 in one block, level 4 leaves 0.6, which is grade 3.
int gradeByErrorCorrection(std::span<const std::int8_t, 144> codewordGrade, std::span<const std::uint8_t, 144> inError,
                           const std::array<std::int16_t, 3>& checkSymbols) noexcept {
    int best = 0;
    for (int level = 4; level >= 1; --level) {
        // The tally starts afresh for each level, because a codeword can be an erasure at level 4
        // and count as good at level 2.
        std::array<int, 3> used{};
        for (std::size_t i = 0; i < 144; ++i) {
            // A codeword that is both low and wrong is charged once, as an erasure of cost 1; only
            // a wrong codeword at or above the level costs 2.
            if (codewordGrade[i] < level) {
                used[blockOf(i)] += 1; // an erasure
            } else if (inError[i] != 0) {
                used[blockOf(i)] += 2; // an error
            }
        }
        double unused = 1;
        for (std::size_t b = 0; b < 3; ++b) {
            const double capacity = checkSymbols[b];
            // A block charged beyond its capacity is held at 0 instead of going negative, and a
            // block without check symbols counts as having nothing left, which also avoids a
            // division by zero.
            unused = std::min(unused, capacity > 0 ? std::max(0.0, (capacity - used[b]) / capacity) : 0.0);
        }
        // Lowering the bar forgives more weak codewords, but the result cannot exceed the bar
        // itself, so the loop looks for the best trade between the two.
        best = std::max(best, std::min(level, gradeUnusedErrorCorrection(unused)));
    }
    return best;
}

// ---- Measuring ----

namespace {

using Point = SymbolFrame::Point;

// The aperture: a disc 0.8 module widths across, as points a tenth of a module apart.
constexpr double kApertureRadius = 0.4;
// The offsets are worked out once, on the first call, and shared by all measurements afterwards. A
// 9 x 9 lattice cut to the disc leaves 49 points.
const std::vector<Point>& aperture() {
    static const std::vector<Point> points = [] {
        std::vector<Point> p;
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                const double x = i / 10.0, y = j / 10.0;
                // The small slack keeps rim points such as (0.4, 0) in the disc whatever the
                // rounding of the squares.
                if (x * x + y * y <= kApertureRadius * kApertureRadius + 1e-9) p.push_back({x, y});
            }
        }
        return p;
    }();
    return points;
}

// Measures in symbol coordinates: the frame turns a place in module widths into pixels, and the
// lightness there is averaged over the aperture. It keeps its own copy of the frame.
class Meter {
  public:
    Meter(const GreyImageView& image, const SymbolFrame& frame) : light_(image, false), frame_(frame) {}

    // The reflectance in per cent seen through the aperture centred at `u` (symbol coordinates).
    double at(Point u) const {
        double sum = 0;
        for (const Point& o : aperture()) {
            // Each offset goes through the frame by itself, so the disc takes on the scale,
            // rotation and distortion the frame has at that place.
            const Point p = frame_.toPixel(u.x + o.x, u.y + o.y);
            sum += light_.at(p.x, p.y);
        }
        // The mean is on the grey scale of 0 to 255 and is rescaled to per cent: a mean grey of 51
        // gives 20.
        return sum / static_cast<double>(aperture().size()) * (100.0 / 255.0);
    }
    // True when the aperture centred at `u` lies within the picture.
    bool inside(Point u) const {
        const Point p = frame_.toPixel(u.x, u.y);
        const Point e = frame_.toPixel(u.x + kApertureRadius, u.y);
        // The radius in pixels comes from mapping a point on the rim along x, so it follows the
        // local scale; that one length is then kept clear of all four borders.
        const double r = std::hypot(e.x - p.x, e.y - p.y);
        const GreyImageView& im = light_.image();
        // The last pixel column and row are at width - 1 and height - 1, hence the upper limits.
        return p.x - r >= 0 && p.y - r >= 0 && p.x + r <= im.width - 1 && p.y + r <= im.height - 1;
    }

  private:
    detail::Lightness light_;
    SymbolFrame frame_;
};

// A place whose reflectance is measured, and whether it should show ink (dark, or light in
// the picture of an inverted symbol).
struct Spot {
    double r = 0; // reflectance, per cent
    bool ink = false;
};

// The finder's six radii in module widths, smallest first.
std::array<double, 6> finderRadii() {
    std::array<double, 6> r{};
    // Both lengths are nominal millimetres, so the quotient is in module widths, the unit the
    // frame's coordinates use.
    for (std::size_t k = 0; k < 6; ++k) r[k] = symbology::kNominalFinderRadiusMm[k] / symbology::kNominalModuleMm;
    return r;
}

// The symbol's modules extend half a module beyond the outermost centres: x from -14.5 to
// 15.5, y 16 row pitches and half a module either side of 0.
constexpr double kRowPitch = 0.8660254037844386; // sqrt(3) / 2
// The half height comes to about 14.36 module widths, because rows lie closer together than the
// modules within a row.
constexpr double kLeft = -14.5, kRight = 15.5, kHalfHeight = 16 * kRowPitch + 0.5;

} // namespace

// Works in a fixed order: all reflectances first, since their extremes give the contrast and
// threshold that the modulation and margins are measured against; then the codeword grades, the
// fixed patterns, the geometry of the frame and the spare error correction. A symbol that did not
// decode still gets the measurements that do not depend on its codewords, but its overall grade is
// 0.
GradeReport grade(const GreyImageView& image, const ReadSymbol& symbol) {
    GradeReport out;
    // Without a usable picture the report goes back with its initial values and only the note set,
    // before anything is sampled.
    if (image.width < 2 || image.height < 2 || image.pixels == nullptr) {
        out.note = "the picture is smaller than 2 x 2 pixels";
        return out;
    }
    const SymbolFrame& frame = symbol.found.frame;
    const DecodedSymbol& decoded = symbol.decoded;
    const bool inverted = symbol.found.inverted;
    const bool ok = decoded.ok();
    const Meter meter(image, frame);
    const model::ModuleGrid& grid = model::standardGrid();

    // 1. Reflectance at every module, the finder's cells and the quiet zone.
    struct Module {
        // The grid's value for the place: a bit number from 1 to 864 or one of the fixed-colour
        // markers.
        std::int16_t cell;
        double r;
    };
    std::vector<Module> modules;
    // Room for the 864 bit modules and the 20 fixed ones; this only saves reallocation and does
    // not limit the count.
    modules.reserve(884);
    for (std::int16_t row = 0; row < model::kGridRows; ++row) {
        for (std::int16_t column = 0; column < model::kGridColumns; ++column) {
            const std::int16_t cell = grid.at(row, column);
            // Places of the grid that hold no module are left out, so they cannot shift the
            // extremes or be graded.
            if (cell == model::kNoModule) continue;
            modules.push_back({cell, meter.at(moduleCentre(row, column))});
        }
    }
    const std::array<double, 6> radius = finderRadii();
    const Spot centre{meter.at({0, 0}), false}; // the centre is light
    // One entry per direction from the centre, each with five cells ordered from the inside out.
    std::vector<std::array<Spot, 5>> rays(kFinderRays);
    for (int k = 0; k < kFinderRays; ++k) {
        const double a = 2 * std::numbers::pi * k / kFinderRays;
        for (std::size_t ring = 0; ring < 5; ++ring) {
            // Sampling halfway between two neighbouring radii keeps the aperture as far as
            // possible from both edges of the ring.
            const double mid = (radius[ring] + radius[ring + 1]) / 2;
            // Rings 0, 2 and 4 (counted outwards from the centre's edge) are dark.
            rays[static_cast<std::size_t>(k)][ring] = {meter.at({mid * std::cos(a), mid * std::sin(a)}), ring % 2 == 0};
        }
    }
    // Both start outside the range of 0 to 100 per cent, so the first sample replaces them.
    double rmax = -1, rmin = 101;
    auto take = [&](double r) {
        rmax = std::max(rmax, r);
        rmin = std::min(rmin, r);
    };
    for (const Module& m : modules) take(m.r);
    take(centre.r);
    for (const auto& ray : rays)
        for (const Spot& s : ray) take(s.r);
    // The quiet zone: half a module outside the symbol's edge, every half module along it.
    auto quiet = [&](Point u) {
        // Quiet zone places whose aperture would leave the picture are skipped, so a closely
        // cropped picture is judged by what it shows.
        if (meter.inside(u)) take(meter.at(u));
    };
    // These two lines run from x = -15 to 16 and so take in the corners; the side lines below only
    // span the symbol's own height.
    for (double x = kLeft - 0.5; x <= kRight + 0.5 + 1e-9; x += 0.5) {
        quiet({x, -kHalfHeight - 0.5});
        quiet({x, kHalfHeight + 0.5});
    }
    for (double y = -kHalfHeight; y <= kHalfHeight + 1e-9; y += 0.5) {
        quiet({kLeft - 0.5, y});
        quiet({kRight + 0.5, y});
    }

    // 2. Symbol contrast and the global threshold.
    const double sc = rmax - rmin;
    // Halfway between the extremes, not the mean of the samples: with Rmax 80 and Rmin 10 it is
    // 45, however many places are dark.
    const double gt = (rmax + rmin) / 2;
    out.reflectanceMax = rmax;
    out.reflectanceMin = rmin;
    out.globalThreshold = gt;
    out.symbolContrast = {sc, gradeSymbolContrast(sc)};
    // Runs from 0 at the threshold to 1 at either extreme and ignores which colour was expected.
    // With extremes 80 and 10, a reflectance of 66 gives 2 * 21 / 70 = 0.6. A picture without
    // contrast gives 0 and no division.
    auto modulationOf = [&](double r) { return sc > 0 ? 2 * std::abs(r - gt) / sc : 0.0; };
    // Positive on the side of the colour the place should show.
    auto marginOf = [&](const Spot& s) {
        if (!(sc > 0)) return 0.0;
        // Ink should be dark in a normal symbol and light in an inverted one, so comparing the two
        // flags picks the sign. With extremes 80 and 10, an ink module of a normal symbol measured
        // at 59 gets 2 * (45 - 59) / 70 = -0.4.
        return 2 * (s.ink == inverted ? s.r - gt : gt - s.r) / sc;
    };
    // A place on the wrong side of the threshold gets 0, however far from the threshold it lies.
    auto marginGrade = [&](double margin) { return margin < 0 ? 0 : gradeModule(margin); };

    // 3. Modulation and reflectance margin, codeword by codeword.
    std::array<std::int8_t, 144> modGrade, rmGrade;
    // Starting at the best grade lets the minimum below leave a codeword with the grade of its
    // worst module.
    modGrade.fill(4);
    rmGrade.fill(4);
    std::array<double, 144> modLow, rmLow;
    // Infinity is neutral for a minimum, so the first module of a codeword sets its value.
    modLow.fill(std::numeric_limits<double>::infinity());
    rmLow.fill(std::numeric_limits<double>::infinity());
    std::vector<Spot> fixedModules;
    for (const Module& m : modules) {
        // Fixed modules belong to no codeword; they are put aside for the fixed pattern damage in
        // step 4.
        if (m.cell == model::kFixedDark || m.cell == model::kFixedLight) {
            fixedModules.push_back({m.r, m.cell == model::kFixedDark});
            continue;
        }
        // Only bit numbers may reach codewordBit: 144 codewords of six bits make 864.
        if (m.cell < 1 || m.cell > 864) continue;
        const model::CodewordBit bit = model::codewordBit(m.cell);
        const double mod = modulationOf(m.r);
        modLow[bit.index] = std::min(modLow[bit.index], mod);
        modGrade[bit.index] = static_cast<std::int8_t>(std::min<int>(modGrade[bit.index], gradeModule(mod)));
        // The expected colour comes from the corrected codewords, not from what was read, so a
        // misread module shows up as a negative margin.
        const bool dark = (decoded.codewords[bit.index] & bit.mask) != 0;
        const double margin = marginOf({m.r, dark});
        rmLow[bit.index] = std::min(rmLow[bit.index], margin);
        rmGrade[bit.index] = static_cast<std::int8_t>(std::min<int>(rmGrade[bit.index], marginGrade(margin)));
    }
    for (std::size_t i = 0; i < 144; ++i) {
        // A histogram indexed by grade, 0 to 4; its entries gain 144 in total.
        ++out.modulationCodewords[static_cast<std::size_t>(modGrade[i])];
        ++out.marginCodewords[static_cast<std::size_t>(rmGrade[i])];
    }
    const double lowestMod = *std::min_element(modLow.begin(), modLow.end());
    const double lowestMargin = *std::min_element(rmLow.begin(), rmLow.end());
    const ecc::SymbolCorrection& c = decoded.correction;
    // Same order as the indices from blockOf: primary, even, odd.
    const std::array<std::int16_t, 3> checks{c.primary.checkSymbols, c.even.checkSymbols, c.odd.checkSymbols};
    std::array<std::uint8_t, 144> inError{};
    // A codeword that correction changed had been read wrongly. It is marked here so that the
    // grading charges it as an error unless it is already an erasure.
    for (std::size_t i = 0; i < 144; ++i) inError[i] = decoded.read.codewords[i] != decoded.codewords[i] ? 1 : 0;
    out.decode = {ok ? 1.0 : 0.0, ok ? 4 : 0};
    // The measured modulation is reported even for a failed decode, since it needs no codeword
    // values, but its grade is then 0. The margin below rests on the corrected codewords, so its
    // value is zeroed as well.
    out.modulation = {lowestMod, ok ? gradeByErrorCorrection(modGrade, inError, checks) : 0};
    out.reflectanceMargin = {ok ? lowestMargin : 0.0, ok ? gradeByErrorCorrection(rmGrade, inError, checks) : 0};

    // 4. Fixed pattern damage. Each part's grade is, over the levels L from 4 down to 1, the
    // best of the lower of L and the damage grade of its elements graded below L.
    double fixedLow = std::numeric_limits<double>::infinity();
    std::vector<int> orientation;
    for (const Spot& s : fixedModules) {
        const double margin = marginOf(s);
        fixedLow = std::min(fixedLow, margin);
        orientation.push_back(marginGrade(margin));
        // Only a negative margin counts as wrong; a margin of exactly 0 is graded 0 but not
        // counted here.
        if (margin < 0) ++out.fixedModulesWrong;
    }
    // The centre is counted once among the wrong cells, although its grade goes into each ray
    // below.
    const double centreMargin = marginOf(centre);
    fixedLow = std::min(fixedLow, centreMargin);
    if (centreMargin < 0) ++out.finderCellsWrong;
    std::vector<int> rayGrades; // a ray's grade: its lowest cell's, the centre's included
    for (const auto& ray : rays) {
        // Starting from the centre's grade means a poor centre pulls down all rays together.
        int g = marginGrade(centreMargin);
        for (const Spot& s : ray) {
            const double margin = marginOf(s);
            fixedLow = std::min(fixedLow, margin);
            g = std::min(g, marginGrade(margin));
            if (margin < 0) ++out.finderCellsWrong;
        }
        rayGrades.push_back(g);
    }
    // Example: with five elements of grade 3 and the rest 4, level 4 sees five damaged and gives
    // 0, while level 3 sees none and gives min(3, 4) = 3, so the part gets 3. An empty list has no
    // damage and gets 4.
    auto partGrade = [](const std::vector<int>& grades) {
        int best = 0;
        for (int level = 4; level >= 1; --level) {
            const auto damaged = std::count_if(grades.begin(), grades.end(), [&](int g) { return g < level; });
            best = std::max(best, std::min(level, gradeDamage(static_cast<int>(damaged))));
        }
        return best;
    };
    out.orientationGrade = partGrade(orientation);
    out.finderGrade = partGrade(rayGrades);
    // The value is the lowest margin over fixed modules and finder cells alike, while the grade is
    // the worse of the two parts.
    out.fixedPatternDamage = {fixedLow, std::min(out.orientationGrade, out.finderGrade)};

    // 5. Axial and grid nonuniformity from the fitted frame: the spacing along the rows and
    // across them (y in module widths, so both are one module ideally), and the largest
    // distance of a module centre from the affine grid fitted to all of them.
    double sx = 0, sy = 0;
    // Two separate fits over the same centres, one for the pixel x and one for the pixel y, each
    // with two slopes and an offset.
    detail::LeastSquares<3> fx, fy;
    // Pixel positions are fitted relative to this point, which keeps the fitted numbers small; it
    // has to be added back when a fit is evaluated.
    const Point origin = frame.toPixel(0, 0);
    std::vector<std::pair<Point, Point>> centres;
    for (std::int16_t row = 0; row < model::kGridRows; ++row) {
        for (std::int16_t column = 0; column < model::kGridColumns; ++column) {
            if (grid.at(row, column) == model::kNoModule) continue;
            const Point u = moduleCentre(row, column);
            const Point p = frame.toPixel(u.x, u.y);
            // Steps of half a module to either side give the local spacing in pixels, centred on
            // the module.
            const Point px = frame.toPixel(u.x + 0.5, u.y), mx = frame.toPixel(u.x - 0.5, u.y);
            const Point py = frame.toPixel(u.x, u.y + 0.5), my = frame.toPixel(u.x, u.y - 0.5);
            sx += std::hypot(px.x - mx.x, px.y - mx.y);
            sy += std::hypot(py.x - my.x, py.y - my.y);
            // Dividing by 16 brings the coordinates to about the size of the constant term, which
            // helps the solution numerically. The evaluation below has to use the same scale.
            const std::array<double, 3> rowOf{u.x / 16, u.y / 16, 1};
            fx.add(rowOf, p.x - origin.x, 1);
            fy.add(rowOf, p.y - origin.y, 1);
            centres.emplace_back(u, p);
        }
    }
    const auto n = static_cast<double>(centres.size());
    out.moduleX = sx / n;
    out.moduleY = sy / n;
    const double mean = (out.moduleX + out.moduleY) / 2;
    // The difference relative to the mean: spacings of 10.0 and 9.2 pixels give 0.8 / 9.6 = 0.083,
    // which is grade 2.
    const double an = mean > 0 ? std::abs(out.moduleX - out.moduleY) / mean : 0;
    out.axialNonuniformity = {an, gradeAxialNonuniformity(an)};
    double gn = 0;
    const auto ax = fx.solve(), ay = fy.solve();
    if (ax && ay && mean > 0) {
        for (const auto& [u, p] : centres) {
            const double ix = origin.x + (*ax)[0] * u.x / 16 + (*ax)[1] * u.y / 16 + (*ax)[2];
            const double iy = origin.y + (*ay)[0] * u.x / 16 + (*ay)[1] * u.y / 16 + (*ay)[2];
            // The largest deviation counts, not the average, and dividing by the mean spacing
            // turns pixels into module widths.
            gn = std::max(gn, std::hypot(p.x - ix, p.y - iy) / mean);
        }
    }
    out.gridNonuniformity = {gn, gradeGridNonuniformity(gn)};

    // 6. Unused error correction: the lowest share left over in a block.
    double uec = ok ? 1.0 : 0.0;
    if (ok) {
        for (const ecc::BlockCorrection* b : {&c.primary, &c.even, &c.odd}) {
            // A block without check symbols has nothing to spare and brings the share to 0.
            uec = std::min(uec, b->checkSymbols > 0 ? static_cast<double>(b->unused()) / b->checkSymbols : 0.0);
        }
    }
    out.unusedErrorCorrection = {uec, gradeUnusedErrorCorrection(uec)};

    if (!ok) {
        out.note = "the symbol did not decode (" + decoded.failure +
                   "): modulation, reflectance margin and unused error correction need its corrected codewords";
    }
    // The lowest of the eight grades decides, so a single 0, such as that of a failed decode,
    // makes the whole grade 0.
    out.overall = std::min({out.decode.grade, out.symbolContrast.grade, out.modulation.grade,
                            out.reflectanceMargin.grade, out.fixedPatternDamage.grade, out.axialNonuniformity.grade,
                            out.gridNonuniformity.grade, out.unusedErrorCorrection.grade});
    return out;
}

// ---- Reports ----

namespace {

// Values that are not finite are printed as 0, since JSON has no way to write infinity or NaN. The
// format must take exactly one double.
std::string number(double v, const char* format) {
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

std::string graded(int g) { return std::string(1, gradeLetter(g)) + " (" + std::to_string(g) + ")"; }

// Quotes and backslashes get a backslash, and control characters become a four-digit escape: a
// newline is written as u000a after a backslash. Bytes from 0x80 up pass through unchanged, so
// UTF-8 text stays as it is.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Made unsigned so that bytes from 0x80 up are not taken for negative numbers, which would
        // land in the control character branch.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            out += "\\u00" + std::string(1, "0123456789abcdef"[u >> 4]) + "0123456789abcdef"[u & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace

// One line per parameter, each with letter, grade and measured value where there is one.
std::string formatGrade(const GradeReport& r) {
    std::string s;
    s += "overall grade: " + graded(r.overall) + "\n";
    s += "decode: " + graded(r.decode.grade) + (r.decode.grade == 4 ? " decoded" : " not decoded") + "\n";
    s += "symbol contrast: " + graded(r.symbolContrast.grade) + " " + number(r.symbolContrast.value, "%.1f") + " %\n";
    // The histogram is indexed by grade, so printing from 4 down to 0 gives the order A to F.
    s += "modulation: " + graded(r.modulation.grade) + " " + number(r.modulation.value, "%.2f") +
         " lowest codeword; codewords A-F " + std::to_string(r.modulationCodewords[4]) + "/" +
         std::to_string(r.modulationCodewords[3]) + "/" + std::to_string(r.modulationCodewords[2]) + "/" +
         std::to_string(r.modulationCodewords[1]) + "/" + std::to_string(r.modulationCodewords[0]) + "\n";
    s += "reflectance margin: " + graded(r.reflectanceMargin.grade) + " " + number(r.reflectanceMargin.value, "%.2f") +
         " lowest codeword; codewords A-F " + std::to_string(r.marginCodewords[4]) + "/" +
         std::to_string(r.marginCodewords[3]) + "/" + std::to_string(r.marginCodewords[2]) + "/" +
         std::to_string(r.marginCodewords[1]) + "/" + std::to_string(r.marginCodewords[0]) + "\n";
    s += "fixed pattern damage: " + graded(r.fixedPatternDamage.grade) + " " +
         number(r.fixedPatternDamage.value, "%.2f") + " lowest margin; orientation modules " +
         gradeLetter(r.orientationGrade) + " (" + std::to_string(r.fixedModulesWrong) + " of 20 wrong), finder " +
         gradeLetter(r.finderGrade) + " (" + std::to_string(r.finderCellsWrong) + " of " +
         std::to_string(kFinderRays * 5 + 1) + " cells wrong)\n";
    s += "axial nonuniformity: " + graded(r.axialNonuniformity.grade) + " " +
         number(r.axialNonuniformity.value, "%.3f") + "\n";
    s += "grid nonuniformity: " + graded(r.gridNonuniformity.grade) + " " + number(r.gridNonuniformity.value, "%.2f") +
         " module widths\n";
    s += "unused error correction: " + graded(r.unusedErrorCorrection.grade) + " " +
         number(r.unusedErrorCorrection.value, "%.2f") + "\n";
    s += "reflectance: Rmin " + number(r.reflectanceMin, "%.1f") + " %, Rmax " + number(r.reflectanceMax, "%.1f") +
         " %, global threshold " + number(r.globalThreshold, "%.1f") +
         " % (grey values scaled to per cent; not a calibrated measurement)\n";
    // The note line appears only when grading left a remark.
    if (!r.note.empty()) s += "note: " + r.note + "\n";
    return s;
}

// Holds the same eight parameters and reflectances as the text report, but not the codeword
// histograms or the separate orientation and finder results.
std::string gradeJson(const GradeReport& r) {
    // The name is written without escaping, so it has to be a plain literal as in the calls below.
    auto item = [](const char* name, const GradedValue& v) {
        return std::string("\"") + name + "\":{\"value\":" + number(v.value, "%.6g") +
               ",\"grade\":" + std::to_string(v.grade) + ",\"letter\":\"" + gradeLetter(v.grade) + "\"}";
    };
    std::string s = "{\"overall\":" + std::to_string(r.overall) + ",\"overallLetter\":\"" + gradeLetter(r.overall) +
                    "\"," + item("decode", r.decode) + "," + item("symbolContrast", r.symbolContrast) + "," +
                    item("modulation", r.modulation) + "," + item("reflectanceMargin", r.reflectanceMargin) + "," +
                    item("fixedPatternDamage", r.fixedPatternDamage) + "," +
                    item("axialNonuniformity", r.axialNonuniformity) + "," +
                    item("gridNonuniformity", r.gridNonuniformity) + "," +
                    item("unusedErrorCorrection", r.unusedErrorCorrection) +
                    ",\"reflectanceMax\":" + number(r.reflectanceMax, "%.6g") +
                    ",\"reflectanceMin\":" + number(r.reflectanceMin, "%.6g") +
                    ",\"globalThreshold\":" + number(r.globalThreshold, "%.6g") +
                    ",\"calibrated\":false,\"note\":" + jsonString(r.note) + "}";
    return s;
}

} // namespace hexolan::reading

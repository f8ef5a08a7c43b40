// SPDX-License-Identifier: MIT
// The finder: runs of three dark rings with light between along scan lines in four
// directions, clustered, the rings' ellipse fitted along rays, the orientation read from the
// fixed modules around the finder, the grid refined on the modules themselves, then sampled.
#include "hexolan/reading/detect.hpp"

#include "hexolan/reading/codewords.hpp"
#include "hexolan/reading/decode.hpp"
#include "hexolan/reading/read.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

#include "hexolan/model/grid.hpp"
#include "hexolan/model/symbology.hpp"
#include "reading/pixels.hpp"

namespace hexolan::reading {

SymbolFrame::Point SymbolFrame::toPixel(double u, double v) const noexcept {
    const double x = h[0] * u + h[1] * v + h[2];
    const double y = h[3] * u + h[4] * v + h[5];
    const double w = h[6] * u + h[7] * v + h[8];
    return {x / w, y / w};
}

SymbolFrame::Point moduleCentre(int row, int column) noexcept {
    return {column - 14 + (row % 2 == 1 ? 0.5 : 0.0), (row - 16) * std::numbers::sqrt3 / 2};
}

namespace {

using detail::Lightness;
using detail::Thresholds;
using Point = SymbolFrame::Point;

// The finder's six radii in module widths, smallest first.
constexpr std::array<double, 6> kRadius = [] {
    std::array<double, 6> r{};
    for (std::size_t k = 0; k < 6; ++k) r[k] = symbology::kNominalFinderRadiusMm[k] / symbology::kNominalModuleMm;
    return r;
}();

// ---- Scan lines ----

struct Hit {
    double x = 0, y = 0; // the middle of the centre run
    double length = 0;   // pixels across the four inner rings on both sides
    int direction = 0;   // 0 rows, 1 columns, 2 and 3 the diagonals
    bool inverted = false;
};

// Run widths of one line, the last eleven kept: the outer dark ring, four rings, the centre,
// four rings, the outer dark ring.
bool finderRuns(const std::array<int, 11>& w) {
    const double dark = (w[2] + w[4] + w[6] + w[8]) / 4.0;
    const double light = (w[1] + w[3] + w[7] + w[9]) / 4.0;
    if (dark < 0.7 || light < 0.7) return false;
    if (dark > 5 * light || light > 5 * dark) return false;
    for (std::size_t k : {2u, 4u, 6u, 8u}) {
        if (std::abs(w[k] - dark) > 0.5 * dark + 1) return false;
    }
    for (std::size_t k : {1u, 3u, 7u, 9u}) {
        if (std::abs(w[k] - light) > 0.5 * light + 1) return false;
    }
    // The centre is half a ring pitch wider than a light ring, whatever ink spread takes from
    // both: what tells a finder from stripes.
    const double pitch = (dark + light) / 2;
    const double wider = w[5] - light;
    if (wider < 0.2 * pitch - 1 || wider > 1.0 * pitch + 1) return false;
    const int left = w[1] + w[2] + w[3] + w[4], right = w[6] + w[7] + w[8] + w[9];
    if (std::abs(left - right) > 0.3 * (left + right) / 2 + 2) return false;
    return w[0] >= 0.4 * dark && w[10] >= 0.4 * dark;
}

// The picture against its threshold: 1 for a dark pixel, row by row.
struct DarkPixels {
    int width = 0;
    std::vector<std::uint8_t> dark;
    DarkPixels(const Thresholds& t, const GreyImageView& image)
        : width(image.width), dark(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        std::uint8_t* out = dark.data();
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
            // A threshold holds for a block of Thresholds::kBlock pixels along the row.
            for (int x = 0; x < image.width; x += Thresholds::kBlock) {
                const float threshold = t.at(x, y);
                const int end = std::min(x + Thresholds::kBlock, image.width);
                for (int i = x; i < end; ++i) *out++ = static_cast<float>(row[i]) < threshold ? 1 : 0;
            }
        }
    }
};

// Scans `count` pixels from (x0, y0) in steps of (dx, dy), adding the finder patterns found.
void scanLine(const DarkPixels& pixels, int x0, int y0, int dx, int dy, int count, int direction,
              std::vector<Hit>& hits) {
    // The widths and starts of the runs closed, the last eleven of them in a ring.
    constexpr unsigned kRing = 16;
    std::array<int, kRing> widths{};
    std::array<int, kRing> starts{};
    unsigned runs = 0;
    int runStart = 0;
    const double stepLength = dx != 0 && dy != 0 ? std::numbers::sqrt2 : 1.0;
    auto close = [&](int end, bool dark) {
        widths[runs % kRing] = end - runStart;
        starts[runs % kRing] = runStart;
        if (++runs < 11) return;
        std::array<int, 11> last{};
        for (unsigned k = 0; k < 11; ++k) last[k] = widths[(runs - 11 + k) % kRing];
        // The last run closed is the outer dark ring: dark in a normal symbol.
        if (!finderRuns(last)) return;
        Hit h;
        const double middle = starts[(runs - 6) % kRing] + (last[5] - 1) / 2.0;
        h.x = x0 + dx * middle;
        h.y = y0 + dy * middle;
        int inner = 0;
        for (std::size_t k = 1; k <= 9; ++k) inner += last[k];
        h.length = inner * stepLength;
        h.direction = direction;
        h.inverted = !dark;
        hits.push_back(h);
    };
    const std::uint8_t* p = pixels.dark.data() + static_cast<std::ptrdiff_t>(y0) * pixels.width + x0;
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(dy) * pixels.width + dx;
    std::uint8_t runDark = p[0];
    for (int i = 1; i < count; ++i) {
        const std::uint8_t dark = p[static_cast<std::ptrdiff_t>(i) * step];
        if (dark != runDark) {
            close(i, runDark != 0);
            runStart = i;
            runDark = dark;
        }
    }
    close(count, runDark != 0);
}

std::vector<Hit> scan(const Thresholds& t, const GreyImageView& image) {
    std::vector<Hit> hits;
    const int w = image.width, h = image.height;
    const DarkPixels pixels(t, image);
    for (int y = 0; y < h; ++y) scanLine(pixels, 0, y, 1, 0, w, 0, hits);
    for (int x = 0; x < w; ++x) scanLine(pixels, x, 0, 0, 1, h, 1, hits);
    // Down and to the right, from every pixel of the top row and the left column.
    for (int k = -(h - 1); k < w; ++k) {
        const int x0 = std::max(k, 0), y0 = x0 - k;
        const int count = std::min(w - x0, h - y0);
        if (count > 10) scanLine(pixels, x0, y0, 1, 1, count, 2, hits);
    }
    // Up and to the right.
    for (int k = 0; k < w + h - 1; ++k) {
        const int y0 = std::min(k, h - 1), x0 = k - y0;
        const int count = std::min(w - x0, y0 + 1);
        if (count > 10) scanLine(pixels, x0, y0, 1, -1, count, 3, hits);
    }
    return hits;
}

// The picture averaged over 3 x 3 pixels: the scan lines see the finder's rings through
// noise that would break their runs pixel by pixel.
GreyImage smoothed(const GreyImageView& image) {
    const int w = image.width, h = image.height;
    std::vector<std::uint16_t> across(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int left = std::max(x - 1, 0), right = std::min(x + 1, w - 1);
            across[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(image.at(left, y) + image.at(x, y) + image.at(right, y));
        }
    }
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y) {
        const int up = std::max(y - 1, 0), down = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x) {
            auto at = [&](int yy) {
                return across[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            };
            out.at(x, y) = static_cast<std::uint8_t>((at(up) + at(y) + at(down) + 4) / 9);
        }
    }
    return out;
}

// True when neighbouring pixels differ by 6 grey levels or more at the median (every fourth
// row): noise, where a clean print's neighbours are mostly equal.
bool noisy(const GreyImageView& image) {
    std::array<std::uint32_t, 256> histogram{};
    std::uint32_t n = 0;
    for (int y = 0; y < image.height; y += 4) {
        for (int x = 1; x < image.width; ++x) {
            ++histogram[static_cast<std::size_t>(std::abs(image.at(x, y) - image.at(x - 1, y)))];
            ++n;
        }
    }
    std::uint32_t below = 0;
    for (std::size_t d = 0; d < 6; ++d) below += histogram[d];
    return 2 * below < n;
}

struct Cluster {
    double sx = 0, sy = 0, sl = 0;
    int count = 0;
    unsigned directions = 0;
    bool inverted = false;
    double mx = 0, my = 0, ml = 0; // the means, kept as hits are added
    double x() const { return mx; }
    double y() const { return my; }
    double length() const { return ml; }
    void add(const Hit& h) {
        sx += h.x;
        sy += h.y;
        sl += h.length;
        ++count;
        directions |= 1u << h.direction;
        mx = sx / count;
        my = sy / count;
        ml = sl / count;
    }
};

std::vector<Cluster> clusters(const std::vector<Hit>& hits, int width, int height) {
    std::vector<Cluster> out;
    // Clusters by the cell of their first hit, looked up in the cells around a hit as far as
    // the cluster could reach: a cluster takes hits within an eighth of its finder (some 36
    // pixels at 40 pixels a module) and of a size within 1.6 times the hit's. Small cells
    // keep the clusters looked at few where noise makes many small ones.
    constexpr int kCell = 8;
    const int columns = width / kCell + 1, rows = height / kCell + 1;
    std::vector<std::vector<std::size_t>> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    auto cellOf = [&](double v, int count) { return std::clamp(static_cast<int>(v) / kCell, 0, count - 1); };
    for (const Hit& h : hits) {
        const int cx = cellOf(h.x, columns), cy = cellOf(h.y, rows);
        // A cluster's centre stays within its reach of its first hit.
        const int around = static_cast<int>(std::ceil(2 * std::max(2.0, 0.12 * 1.6 * h.length) / kCell));
        Cluster* home = nullptr;
        for (int y = std::max(cy - around, 0); y <= std::min(cy + around, rows - 1) && home == nullptr; ++y) {
            for (int x = std::max(cx - around, 0); x <= std::min(cx + around, columns - 1) && home == nullptr; ++x) {
                for (std::size_t i : cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) +
                                           static_cast<std::size_t>(x)]) {
                    Cluster& c = out[i];
                    if (c.inverted != h.inverted) continue;
                    const double reach = std::max(2.0, 0.12 * c.length());
                    const double ex = c.x() - h.x, ey = c.y() - h.y;
                    if (ex * ex + ey * ey <= reach * reach && h.length < 1.6 * c.length() &&
                        c.length() < 1.6 * h.length) {
                        home = &c;
                        break;
                    }
                }
            }
        }
        if (home == nullptr) {
            cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cx)]
                .push_back(out.size());
            out.emplace_back();
            home = &out.back();
            home->inverted = h.inverted;
        }
        home->add(h);
    }
    // Confirmed in two dimensions: seen along at least three of the four directions.
    std::erase_if(out, [](const Cluster& c) { return c.count < 3 || std::popcount(c.directions) < 3; });
    std::sort(out.begin(), out.end(), [](const Cluster& a, const Cluster& b) { return a.count > b.count; });
    return out;
}

// ---- The ellipse of the rings ----

struct Ellipse {
    Point centre;
    // The linear part that takes the unit circle (in module widths) to the rings: pixel =
    // centre + linear * u.
    std::array<double, 4> linear{}; // row-major 2 x 2
    // The middles of the rings (dark, light, dark, light, dark from the centre out) in module
    // widths through `linear`: where they were found, which an encoder whose rings are drawn
    // otherwise than the standard's proportions puts apart from the nominal middles.
    std::array<double, 5> middles = nominalMiddles();
    // The squared radius, in module widths, of the level the fitted rings put at zero (1
    // where the rings stand in proportion about their centre).
    double level = 1;
    static constexpr std::array<double, 5> nominalMiddles() {
        return {(kRadius[0] + kRadius[1]) / 2, (kRadius[1] + kRadius[2]) / 2, (kRadius[2] + kRadius[3]) / 2,
                (kRadius[3] + kRadius[4]) / 2, (kRadius[4] + kRadius[5]) / 2};
    }
};

// The inverse square root of the symmetric positive definite matrix (a b; b c).
std::optional<std::array<double, 4>> inverseSqrt(double a, double b, double c) {
    const double mean = (a + c) / 2, diff = (a - c) / 2;
    const double radius = std::hypot(diff, b);
    const double l1 = mean + radius, l2 = mean - radius;
    if (!(l2 > 0)) return std::nullopt;
    const double angle = 0.5 * std::atan2(2 * b, a - c);
    const double co = std::cos(angle), si = std::sin(angle);
    const double s1 = 1 / std::sqrt(l1), s2 = 1 / std::sqrt(l2);
    // V diag(s1, s2) V^T with V's columns (co, si) and (-si, co).
    return std::array<double, 4>{co * co * s1 + si * si * s2, co * si * (s1 - s2), co * si * (s1 - s2),
                                 si * si * s1 + co * co * s2};
}

// With `bySpacing`, the rings' size is taken from their spacing about the fitted centre, in
// proportion; without it, from the level the fit puts one module width at, which drifts far
// from the rings' spacing where whole pixels round the small inner rings of a low-resolution
// raster.
std::optional<Ellipse> fitRings(const Lightness& light, const Thresholds& t, Point seed, double outer, bool bySpacing) {
    struct Sample {
        double x, y, rho; // relative to the seed, in units of `outer`; rho in module widths
        std::size_t ring; // 0 to 3 from the centre out
    };
    std::vector<Sample> samples;
    constexpr int kRays = 72;
    const double step = std::clamp(outer / 120, 0.15, 0.5);
    const double reach = outer * kRadius[5] / kRadius[4] * 1.05;
    const double minRun = std::max(0.5, 0.25 * outer * (kRadius[1] - kRadius[0]) / kRadius[4]);
    // Every ray starts at the seed, in the light centre of a finder: a dark seed is none.
    if (light.at(seed.x, seed.y) < light.threshold(t, seed.x, seed.y)) return std::nullopt;
    std::vector<double> values;
    std::vector<std::uint8_t> darks;
    int good = 0;
    // The rays that showed rings, by twice their angle: rings show along every direction, bars
    // (a linear barcode's) only across them, from two opposite sides.
    double across = 0, along = 0;
    for (int k = 0; k < kRays; ++k) {
        // Every fourth ray first: a seed whose first quarter of rays shows no rings is no finder,
        // which is plain as soon as too few of that quarter are left to show them.
        if (k <= kRays / 4 && good + (kRays / 4 - k) < kRays / 8) return std::nullopt;
        // Nor is one whose first quarter shows them only about one line through it.
        if (k == kRays / 4 && std::hypot(across, along) > 0.5 * good) return std::nullopt;
        const int ray = (k % 18) * 4 + k / 18;
        const double angle = 2 * std::numbers::pi * ray / kRays;
        const double dx = std::cos(angle), dy = std::sin(angle);
        values.clear();
        darks.clear();
        for (double r = 0; r <= reach; r += step) {
            const double x = seed.x + dx * r, y = seed.y + dy * r;
            const double v = light.at(x, y);
            values.push_back(v);
            darks.push_back(v < light.threshold(t, x, y) ? 1 : 0);
        }
        // Runs shorter than a quarter ring are noise: taken into the run before.
        const auto minSamples = static_cast<std::size_t>(std::ceil(minRun / step));
        std::vector<std::size_t> edges; // index of the first sample of each new run
        for (std::size_t i = 1; i < darks.size(); ++i) {
            if (darks[i] == darks[i - 1]) continue;
            std::size_t j = i;
            while (j < darks.size() && darks[j] == darks[i]) ++j;
            if (j - i < minSamples && j < darks.size()) {
                for (std::size_t m = i; m < j; ++m) darks[m] = darks[i - 1];
                continue;
            }
            edges.push_back(i);
        }
        if (darks[0] != 0 || edges.size() < 5) continue;
        std::array<double, 5> e{};
        for (std::size_t n = 0; n < 5; ++n) {
            const std::size_t i = edges[n];
            // Where the profile crosses the threshold between the two samples.
            const double x0 = seed.x + dx * step * static_cast<double>(i - 1);
            const double y0 = seed.y + dy * step * static_cast<double>(i - 1);
            const double a = values[i - 1] - light.threshold(t, x0, y0);
            const double b = values[i] - light.threshold(t, x0 + dx * step, y0 + dy * step);
            const double f = a == b ? 0.5 : std::clamp(a / (a - b), 0.0, 1.0);
            e[n] = step * (static_cast<double>(i - 1) + f);
        }
        // Proportions as the finder's, within a quarter, in the middles of the rings (which ink
        // spread leaves where they are).
        bool fits = true;
        const double outerMiddle = (e[3] + e[4]) / (kRadius[3] + kRadius[4]);
        for (std::size_t i = 0; i < 3 && fits; ++i) {
            const double ratio = (e[i] + e[i + 1]) / (kRadius[i] + kRadius[i + 1]) / outerMiddle;
            fits = ratio > 0.75 && ratio < 1.33;
        }
        if (!fits || e[4] < 0.6 * outer || e[4] > 1.5 * outer) continue;
        // The middle of each ring: ink spread moves its two edges apart, not its middle.
        ++good;
        across += std::cos(2 * angle);
        along += std::sin(2 * angle);
        for (std::size_t i = 0; i < 4; ++i) {
            const double m = (e[i] + e[i + 1]) / 2 / outer;
            samples.push_back({dx * m, dy * m, (kRadius[i] + kRadius[i + 1]) / 2, i});
        }
    }
    if (samples.size() < 40) return std::nullopt;
    // p^T M p + g . p + f = rho^2 for the six unknowns (M11, M12, M22, g1, g2, f).
    std::array<double, 6> x{};
    std::vector<std::uint8_t> keep(samples.size(), 1);
    for (int pass = 0; pass < 3; ++pass) {
        detail::LeastSquares<6> ls;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (keep[i] == 0) continue;
            const Sample& s = samples[i];
            ls.add({s.x * s.x, 2 * s.x * s.y, s.y * s.y, s.x, s.y, 1}, s.rho * s.rho, 1);
        }
        const auto solved = ls.solve();
        if (!solved) return std::nullopt;
        x = *solved;
        // Points far off the fitted rings (a module touching the outer ring, a scratch) are left
        // out and the rings fitted again.
        std::vector<double> residual(samples.size());
        std::vector<double> sorted;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            const double q =
                x[0] * s.x * s.x + 2 * x[1] * s.x * s.y + x[2] * s.y * s.y + x[3] * s.x + x[4] * s.y + x[5];
            residual[i] = std::abs(std::sqrt(std::max(q, 0.0)) - s.rho);
            if (keep[i] != 0) sorted.push_back(residual[i]);
        }
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const double limit = std::max(3 * sorted[sorted.size() / 2], 0.03);
        for (std::size_t i = 0; i < samples.size(); ++i) keep[i] = residual[i] <= limit ? 1 : 0;
    }
    const double det = x[0] * x[2] - x[1] * x[1];
    if (!(det > 0) || !(x[0] > 0)) return std::nullopt;
    // The centre: -M^-1 g / 2.
    const double cx = -(x[2] * x[3] - x[1] * x[4]) / (2 * det);
    const double cy = -(-x[1] * x[3] + x[0] * x[4]) / (2 * det);
    // (p - c)^T M (p - c) = rho^2 + c^T M c - f.
    const double k = 1 + (x[0] * cx * cx + 2 * x[1] * cx * cy + x[2] * cy * cy - x[5]);
    if (!(k > 0.5 && k < 2)) return std::nullopt;
    // The quadratic part of the rings about their centre.
    std::array<double, 3> m = {x[0] / k, x[1] / k, x[2] / k};
    if (bySpacing) {
        detail::LeastSquares<3> about;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (keep[i] == 0) continue;
            const Sample& s = samples[i];
            const double px = s.x - cx, py = s.y - cy;
            about.add({px * px, 2 * px * py, py * py}, s.rho * s.rho, 1);
        }
        const auto solved = about.solve();
        if (!solved) return std::nullopt;
        m = *solved;
    }
    const auto root = inverseSqrt(m[0], m[1], m[2]);
    if (!root) return std::nullopt;
    Ellipse e;
    e.centre = {seed.x + outer * cx, seed.y + outer * cy};
    e.level = k;
    for (std::size_t i = 0; i < 4; ++i) e.linear[i] = outer * (*root)[i];
    // Each ring's middle as found: the median of its points' radii on the fitted ellipse; the
    // outer dark ring's a ring pitch beyond the light ring inside it.
    std::array<std::vector<double>, 4> radii;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (keep[i] == 0) continue;
        const Sample& s = samples[i];
        const double px = s.x - cx, py = s.y - cy;
        const double q = m[0] * px * px + 2 * m[1] * px * py + m[2] * py * py;
        radii[s.ring].push_back(std::sqrt(std::max(q, 0.0)));
    }
    for (std::size_t r = 0; r < 4; ++r) {
        std::vector<double>& v = radii[r];
        if (v.size() < 4) return e;
    }
    std::array<double, 4> found{};
    for (std::size_t r = 0; r < 4; ++r) {
        std::vector<double>& v = radii[r];
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        found[r] = v[v.size() / 2];
    }
    e.middles = {found[0], found[1], found[2], found[3], 2 * found[3] - found[2]};
    return e;
}

// ---- Orientation ----

struct FixedCell {
    Point at;
    bool dark;
};

std::vector<FixedCell> fixedCells() {
    std::vector<FixedCell> cells;
    const model::ModuleGrid& grid = model::standardGrid();
    for (std::int16_t r = 0; r < model::kGridRows; ++r) {
        for (std::int16_t c = 0; c < model::kGridColumns; ++c) {
            const std::int16_t v = grid.at(r, c);
            // The fixed modules around the finder; the two of the top right corner say
            // nothing of the turn.
            if ((v == model::kFixedDark || v == model::kFixedLight) && r > 2) {
                cells.push_back({moduleCentre(r, c), v == model::kFixedDark});
            }
        }
    }
    return cells;
}

SymbolFrame affineFrame(Point centre, const std::array<double, 4>& m) {
    SymbolFrame f;
    f.h = {m[0], m[1], centre.x, m[2], m[3], centre.y, 0, 0, 1};
    return f;
}

// The linear part of the ellipse turned by `degrees` and, when `mirrored`, with u negated.
std::array<double, 4> turned(const std::array<double, 4>& l, double degrees, bool mirrored) {
    const double a = degrees * std::numbers::pi / 180;
    const double co = std::cos(a), si = std::sin(a);
    const double m = mirrored ? -1 : 1;
    // l * R(a) * diag(m, 1)
    return {m * (l[0] * co + l[1] * si), -l[0] * si + l[1] * co, m * (l[2] * co + l[3] * si), -l[2] * si + l[3] * co};
}

struct Orientation {
    SymbolFrame frame;
    double score = -1e300;
};

Orientation orient(const Lightness& light, const Ellipse& e, double threshold) {
    static const std::vector<FixedCell> cells = fixedCells();
    Orientation best;
    // Each fixed module weighed at its centre and six points a third of a module around it:
    // in a sharp picture whose ink has spread, the centre alone is as dark (or as light) over
    // a span of turns, and the spot's points tell the middle of that span.
    static const std::array<Point, 7> spot = [] {
        std::array<Point, 7> p{};
        for (std::size_t k = 0; k < 6; ++k) {
            const double a = std::numbers::pi / 3 * static_cast<double>(k) + std::numbers::pi / 6;
            p[k + 1] = {std::cos(a) / 3, std::sin(a) / 3};
        }
        return p;
    }();
    // With `points` 1, the centre alone: the coarse search over every turn.
    auto score = [&](const SymbolFrame& f, std::size_t points) {
        double s = 0;
        for (const FixedCell& c : cells) {
            for (std::size_t k = 0; k < points; ++k) {
                const Point p = f.toPixel(c.at.x + spot[k].x, c.at.y + spot[k].y);
                const double v = light.at(p.x, p.y) - threshold;
                s += c.dark ? -v : v;
            }
        }
        return s;
    };
    // Blur shrinks the rings the ellipse is fitted to by up to some per cent: the fixed modules
    // are looked for at the ellipse's scale and a little above and below it. At each scale,
    // mirrored and not, every turn in steps of 2 degrees by the modules' centres; then the best
    // of each, within 2 degrees in steps of half a degree, by their whole spots.
    for (double scale : {1.0, 0.95, 1.05, 0.9}) {
        std::array<double, 4> linear = e.linear;
        for (double& v : linear) v *= scale;
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            int bestDegrees = 0;
            double bestCoarse = -1e300;
            for (int d = 0; d < 360; d += 2) {
                const double s = score(affineFrame(e.centre, turned(linear, d, mirrored != 0)), 1);
                if (s > bestCoarse) {
                    bestCoarse = s;
                    bestDegrees = d;
                }
            }
            for (double d = bestDegrees - 2; d <= bestDegrees + 2; d += 0.5) {
                const SymbolFrame f = affineFrame(e.centre, turned(linear, d, mirrored != 0));
                const double s = score(f, spot.size());
                if (s > best.score) best = {f, s};
            }
        }
    }
    return best;
}

// ---- The finder's own light and dark ----

struct Levels {
    double dark = 0, light = 0;
    double agreement = 0; // the share of directions in which every dark ring is darker than every light one
};

Levels finderLevels(const Lightness& light, const Ellipse& e) {
    const SymbolFrame f = affineFrame(e.centre, e.linear);
    Levels l;
    constexpr int kDirections = 24;
    const std::array<double, 3> darkMiddles = {e.middles[0], e.middles[2], e.middles[4]};
    const std::array<double, 3> lightMiddles = {0.0, e.middles[1], e.middles[3]};
    int agree = 0;
    for (int k = 0; k < kDirections; ++k) {
        const double a = 2 * std::numbers::pi * k / kDirections;
        double darkest = 1e300, lightest = -1e300;
        for (double r : darkMiddles) {
            const Point p = f.toPixel(r * std::cos(a), r * std::sin(a));
            const double v = light.at(p.x, p.y);
            l.dark += v;
            lightest = std::max(lightest, v);
        }
        for (double r : lightMiddles) {
            const Point p = f.toPixel(r * std::cos(a), r * std::sin(a));
            const double v = light.at(p.x, p.y);
            l.light += v;
            darkest = std::min(darkest, v);
        }
        agree += darkest > lightest ? 1 : 0;
    }
    l.dark /= 3.0 * kDirections;
    l.light /= 3.0 * kDirections;
    l.agreement = static_cast<double>(agree) / kDirections;
    return l;
}

double degreesOf(double dx, double dy) {
    double d = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (d < 0) d += 360;
    return d >= 360 ? 0 : d;
}

} // namespace

std::vector<ReadSymbol> detail::findDecoded(const GreyImageView& image, std::size_t* untried) {
    std::vector<ReadSymbol> found;
    if (untried) *untried = 0;
    if (image.width < 16 || image.height < 16 || image.pixels == nullptr) return found;
    const Thresholds t(image);
    if (!t.usable()) return found;
    std::vector<Hit> hits = scan(t, image);
    // A noisy picture is scanned again smoothed, which keeps runs that noise broke (and
    // loses the smallest modules, which the first scan keeps).
    if (noisy(image)) {
        const GreyImage smooth = smoothed(image);
        const std::vector<Hit> more = scan(t, smooth.view());
        hits.insert(hits.end(), more.begin(), more.end());
    }
    const std::vector<Cluster> seeds = clusters(hits, image.width, image.height);
    // The seeds most seen first, and no more than 512 of them: grey noise makes tens of
    // thousands that are no finder, and a finder is among the first few dozen seen most.
    constexpr std::size_t kMostSeeds = 512;
    if (untried) *untried = seeds.size() - std::min(seeds.size(), kMostSeeds);
    for (const Cluster& seed : std::span(seeds).first(std::min(seeds.size(), kMostSeeds))) {
        const Point at{seed.x(), seed.y()};
        // A finder already read well is not read again.
        bool near = false;
        for (const ReadSymbol& f : found) {
            const Candidate& c = f.found;
            near = near || (f.decoded.ok() && c.score >= 0.9 &&
                            std::hypot(c.centreX - at.x, c.centreY - at.y) < 10 * c.moduleSize);
        }
        if (near) continue;
        const Lightness light(image, seed.inverted);
        // The finder read from the rings' spacing, the grid refined with the scale searched and
        // then at the finder's own scale; failing that, from the level the rings' fit put one
        // module width at. The first of these whose modules decode is taken; where none does,
        // the one whose fixed modules and doubt score best.
        std::optional<ReadSymbol> best;
        auto attempt = [&](const Ellipse& ellipse, bool searchScale) {
            const double moduleSize =
                std::sqrt(std::abs(ellipse.linear[0] * ellipse.linear[3] - ellipse.linear[1] * ellipse.linear[2]));
            if (moduleSize < 1.5) return false;
            const Levels levels = finderLevels(light, ellipse);
            const double contrast = levels.light - levels.dark;
            if (contrast < 12 || levels.agreement < 0.6) return false;
            const double threshold = (levels.light + levels.dark) / 2;
            const Orientation o = orient(light, ellipse, threshold);
            const SymbolFrame frame = detail::refineFrame(light, t, o.frame, searchScale);
            const detail::Sampled s = detail::sample(light, frame, contrast);
            // The share of the fixed modules around the finder read right.
            const double fixedShare = 1.0 - static_cast<double>(readCodewords(s.grid).fixedWrong) / kFixedModules;
            if (fixedShare < 0.9) return false;
            Candidate c;
            const Point centre = frame.toPixel(0, 0);
            const Point east = frame.toPixel(7, 0), west = frame.toPixel(-7, 0);
            const Point south = frame.toPixel(0, 7);
            c.centreX = centre.x;
            c.centreY = centre.y;
            c.rotation = degreesOf(east.x - west.x, east.y - west.y);
            c.moduleSize = std::hypot(east.x - west.x, east.y - west.y) / 14;
            const double cross =
                (east.x - centre.x) * (south.y - centre.y) - (east.y - centre.y) * (south.x - centre.x);
            c.mirrored = cross < 0;
            c.inverted = seed.inverted;
            c.score = fixedShare * (1 - s.doubtShare);
            c.frame = frame;
            c.grid = s.grid;
            DecodedSymbol decoded = decode(c.grid);
            const bool readable = decoded.ok();
            if (readable || !best || c.score > best->found.score) best = ReadSymbol{c, std::move(decoded)};
            return readable;
        };
        const auto spaced = fitRings(light, t, at, seed.length() / 2, true);
        if (spaced && !attempt(*spaced, true) && !attempt(*spaced, false)) {
            const auto levelled = fitRings(light, t, at, seed.length() / 2, false);
            if (levelled && !attempt(*levelled, true)) attempt(*levelled, false);
        }
        if (best) found.push_back(std::move(*best));
    }
    // Those whose modules decode first, then by score.
    std::stable_sort(found.begin(), found.end(), [](const ReadSymbol& a, const ReadSymbol& b) {
        return a.decoded.ok() != b.decoded.ok() ? a.decoded.ok() : a.found.score > b.found.score;
    });
    // Two finders closer than ten modules are one symbol seen twice.
    std::vector<ReadSymbol> kept;
    for (ReadSymbol& f : found) {
        const Candidate& c = f.found;
        bool near = false;
        for (const ReadSymbol& k : kept) {
            near =
                near || std::hypot(c.centreX - k.found.centreX, c.centreY - k.found.centreY) < 10 * k.found.moduleSize;
        }
        if (!near) kept.push_back(std::move(f));
    }
    return kept;
}

std::vector<Candidate> findSymbols(const GreyImageView& image) {
    std::vector<Candidate> out;
    for (const ReadSymbol& f : detail::findDecoded(image)) out.push_back(f.found);
    return out;
}

SampledGrid sampleGrid(const GreyImageView& image, const SymbolFrame& frame, bool inverted) {
    if (image.width < 2 || image.height < 2 || image.pixels == nullptr) {
        // Nothing seen: every module light and in doubt, the empty positions light.
        SampledGrid nothing;
        const model::ModuleGrid& grid = model::standardGrid();
        for (std::size_t i = 0; i < nothing.doubt.size(); ++i) {
            nothing.doubt[i] = grid.cells()[i] == model::kNoModule ? 0 : 1;
        }
        return nothing;
    }
    const Lightness light(image, inverted);
    Ellipse e;
    e.centre = frame.toPixel(0, 0);
    const Point east = frame.toPixel(1, 0), south = frame.toPixel(0, 1);
    e.linear = {east.x - e.centre.x, south.x - e.centre.x, east.y - e.centre.y, south.y - e.centre.y};
    const Levels levels = finderLevels(light, e);
    return detail::sample(light, frame, std::max(levels.light - levels.dark, 1.0)).grid;
}

} // namespace hexolan::reading

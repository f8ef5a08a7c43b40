// SPDX-License-Identifier: MIT
// The local threshold, the grid fitted onto the modules, and the modules read.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hexolan/model/grid.hpp"
#include "reading/pixels.hpp"

namespace hexolan::reading::detail {

namespace {

using Point = SymbolFrame::Point;

// The modules of the grid that exist (not under the finder, not column 29 of odd rows).
struct GridModule {
    std::size_t index;
    Point at; // symbol coordinates
    bool fixed;
};

const std::vector<GridModule>& gridModules() {
    static const std::vector<GridModule> modules = [] {
        std::vector<GridModule> m;
        const model::ModuleGrid& grid = model::standardGrid();
        for (std::int16_t r = 0; r < model::kGridRows; ++r) {
            for (std::int16_t c = 0; c < model::kGridColumns; ++c) {
                const std::int16_t v = grid.at(r, c);
                if (v == model::kNoModule) continue;
                m.push_back({static_cast<std::size_t>(r * model::kGridColumns + c), moduleCentre(r, c),
                             v == model::kFixedDark || v == model::kFixedLight});
            }
        }
        return m;
    }();
    return modules;
}

// The six neighbours' directions and the centre: where a module's value is read, in module
// widths from its centre.
constexpr double kSpot = 0.2;
const std::array<Point, 7> kSpotPoints = [] {
    std::array<Point, 7> p{};
    for (std::size_t k = 0; k < 6; ++k) {
        const double a = std::numbers::pi / 3 * static_cast<double>(k);
        p[k + 1] = {kSpot * std::cos(a), kSpot * std::sin(a)};
    }
    return p;
}();

struct Jacobian {
    double a, b, c, d; // pixel offset = (a u + b v, c u + d v)
};

Jacobian jacobianAt(const SymbolFrame& f, Point u) {
    const Point p = f.toPixel(u.x, u.y);
    const Point px = f.toPixel(u.x + 0.01, u.y), py = f.toPixel(u.x, u.y + 0.01);
    return {(px.x - p.x) * 100, (py.x - p.x) * 100, (px.y - p.y) * 100, (py.y - p.y) * 100};
}

double spotValue(const Lightness& light, Point p, const Jacobian& j) {
    double s = 0;
    for (const Point& o : kSpotPoints) s += light.at(p.x + j.a * o.x + j.b * o.y, p.y + j.c * o.x + j.d * o.y);
    return s / static_cast<double>(kSpotPoints.size());
}

// Fits a frame to pairs of symbol coordinates and pixels: affine (6 unknowns) or projective
// (8), in coordinates scaled to about 1 for a well-conditioned fit.
struct Pair {
    Point u, p;
    double weight;
};

std::optional<SymbolFrame> fitFrame(const std::vector<Pair>& pairs, bool projective, Point origin, double scale) {
    constexpr double kU = 1.0 / 16; // symbol coordinates reach about 16 module widths
    SymbolFrame f;
    if (!projective) {
        LeastSquares<3> fx, fy;
        for (const Pair& q : pairs) {
            const std::array<double, 3> row{q.u.x * kU, q.u.y * kU, 1};
            fx.add(row, (q.p.x - origin.x) / scale, q.weight);
            fy.add(row, (q.p.y - origin.y) / scale, q.weight);
        }
        const auto x = fx.solve(), y = fy.solve();
        if (!x || !y) return std::nullopt;
        // Back to pixels from the scaled coordinates.
        f.h = {(*x)[0] * kU * scale,
               (*x)[1] * kU * scale,
               (*x)[2] * scale + origin.x,
               (*y)[0] * kU * scale,
               (*y)[1] * kU * scale,
               (*y)[2] * scale + origin.y,
               0,
               0,
               1};
        return f;
    }
    // x (g u + h v + 1) = a u + b v + c, the same for y: linear in (a, b, c, d, e, f, g, h).
    LeastSquares<8> ls;
    for (const Pair& q : pairs) {
        const double u = q.u.x * kU, v = q.u.y * kU;
        const double x = (q.p.x - origin.x) / scale, y = (q.p.y - origin.y) / scale;
        ls.add({u, v, 1, 0, 0, 0, -x * u, -x * v}, x, q.weight);
        ls.add({0, 0, 0, u, v, 1, -y * u, -y * v}, y, q.weight);
    }
    const auto s = ls.solve();
    if (!s) return std::nullopt;
    const auto& h = *s;
    // pixel = origin + scale * (H_scaled * (kU u, kU v, 1)).
    const double a = h[0] * kU, b = h[1] * kU, g = h[6] * kU, hh = h[7] * kU;
    f.h = {scale * a + origin.x * g,
           scale * b + origin.x * hh,
           scale * h[2] + origin.x,
           scale * h[3] * kU + origin.y * g,
           scale * h[4] * kU + origin.y * hh,
           scale * h[5] + origin.y,
           g,
           hh,
           1};
    return f;
}

// How clearly the modules within `radius` of the finder stand out from the local threshold
// where `frame` puts them: the mean distance of their values from it.
double contrastAt(const Lightness& light, const Thresholds& t, const SymbolFrame& frame, double radius) {
    double sum = 0;
    int n = 0;
    for (const GridModule& m : gridModules()) {
        if (m.at.x * m.at.x + m.at.y * m.at.y > radius * radius) continue;
        const Point p = frame.toPixel(m.at.x, m.at.y);
        sum += std::abs(spotValue(light, p, jacobianAt(frame, m.at)) - light.threshold(t, p.x, p.y));
        ++n;
    }
    return n > 0 ? sum / n : 0;
}

} // namespace

Thresholds::Thresholds(const GreyImageView& image) {
    columns_ = (image.width + kBlock - 1) / kBlock;
    rows_ = (image.height + kBlock - 1) / kBlock;
    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<float> mean(cells);
    std::vector<int> sums(static_cast<std::size_t>(columns_));
    for (int by = 0; by < rows_; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = by * kBlock, bottom = std::min(top + kBlock, image.height);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
            for (int x = 0; x < image.width; ++x) sums[static_cast<std::size_t>(x / kBlock)] += row[x];
        }
        for (int bx = 0; bx < columns_; ++bx) {
            const int n = (bottom - top) * (std::min((bx + 1) * kBlock, image.width) - bx * kBlock);
            mean[static_cast<std::size_t>(by * columns_ + bx)] =
                static_cast<float>(sums[static_cast<std::size_t>(bx)]) / static_cast<float>(n);
        }
    }
    // The picture's range, from the 2nd to the 98th percentile of the block means.
    std::vector<float> sorted = mean;
    const auto lowAt = static_cast<std::ptrdiff_t>(sorted.size() * 2 / 100);
    const auto highAt = static_cast<std::ptrdiff_t>(sorted.size() * 98 / 100);
    std::nth_element(sorted.begin(), sorted.begin() + lowAt, sorted.end());
    const float low = sorted[static_cast<std::size_t>(lowAt)];
    std::nth_element(sorted.begin(), sorted.begin() + highAt, sorted.end());
    const float high = sorted[static_cast<std::size_t>(highAt)];
    const float needed = std::max(16.0f, 0.25f * (high - low));
    usable_ = high - low >= 16;
    // Minimum and maximum over 11 x 11 blocks: the least (or greatest) of each run of
    // 2 kReach + 1 blocks centred on each block, one direction at a time; past the picture's
    // edge nothing counts. Running extremes forward and backward within stretches of the
    // window's length (van Herk and Gil-Werman) take three comparisons a block, whatever the
    // window.
    constexpr int kReach = 5;
    auto slide = [&](const std::vector<float>& in, bool across, bool maximum) {
        constexpr int kWindow = 2 * kReach + 1;
        const float none = maximum ? -1e30f : 1e30f;
        auto pick = [maximum](float a, float b) { return maximum ? std::max(a, b) : std::min(a, b); };
        std::vector<float> out(in.size());
        // Along a row the neighbours are 1 apart, down a column `columns_`.
        const int count = across ? columns_ : rows_, lines = across ? rows_ : columns_;
        const std::size_t step = across ? 1 : static_cast<std::size_t>(columns_);
        const std::size_t next = across ? static_cast<std::size_t>(columns_) : 1;
        const int padded = (count + 2 * kReach + kWindow - 1) / kWindow * kWindow;
        std::vector<float> line(static_cast<std::size_t>(padded)), forward(line.size()), backward(line.size());
        for (int l = 0; l < lines; ++l) {
            const float* from = in.data() + static_cast<std::size_t>(l) * next;
            std::fill(line.begin(), line.end(), none);
            for (int i = 0; i < count; ++i) {
                line[static_cast<std::size_t>(i + kReach)] = from[static_cast<std::size_t>(i) * step];
            }
            for (int i = 0; i < padded; ++i) {
                const auto u = static_cast<std::size_t>(i);
                forward[u] = i % kWindow == 0 ? line[u] : pick(forward[u - 1], line[u]);
            }
            for (int i = padded - 1; i >= 0; --i) {
                const auto u = static_cast<std::size_t>(i);
                backward[u] = (i + 1) % kWindow == 0 ? line[u] : pick(backward[u + 1], line[u]);
            }
            float* to = out.data() + static_cast<std::size_t>(l) * next;
            for (int i = 0; i < count; ++i) {
                // The window of block i spans padded positions i to i + 2 kReach.
                const auto first = static_cast<std::size_t>(i), last = first + 2 * kReach;
                to[static_cast<std::size_t>(i) * step] = pick(backward[first], forward[last]);
            }
        }
        return out;
    };
    const std::vector<float> lo = slide(slide(mean, true, false), false, false);
    const std::vector<float> hi = slide(slide(mean, true, true), false, true);
    t_.assign(cells, 0);
    std::vector<std::uint8_t> known(cells, 0);
    std::size_t unknown = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        if (hi[i] - lo[i] >= needed) {
            t_[i] = (hi[i] + lo[i]) / 2;
            known[i] = 1;
        } else {
            ++unknown;
        }
    }
    if (unknown == cells) {
        // No contrast anywhere: one threshold in the middle of the range.
        std::fill(t_.begin(), t_.end(), (high + low) / 2);
        return;
    }
    // Blocks without contrast take the mean of their known neighbours, ring by ring outwards
    // from the blocks that have it.
    std::vector<std::size_t> ring, next;
    auto eachNeighbour = [&](std::size_t i, auto&& visit) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(columns_));
        const int y = static_cast<int>(i / static_cast<std::size_t>(columns_));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= columns_ || yy >= rows_) continue;
                visit(static_cast<std::size_t>(yy * columns_ + xx));
            }
        }
    };
    // known: 1 has a threshold, 2 is in the ring being filled.
    for (std::size_t i = 0; i < cells; ++i) {
        if (known[i] != 1) continue;
        eachNeighbour(i, [&](std::size_t j) {
            if (known[j] == 0) {
                known[j] = 2;
                ring.push_back(j);
            }
        });
    }
    while (!ring.empty()) {
        for (std::size_t i : ring) {
            float sum = 0;
            int n = 0;
            eachNeighbour(i, [&](std::size_t j) {
                if (known[j] == 1) {
                    sum += t_[j];
                    ++n;
                }
            });
            t_[i] = sum / static_cast<float>(n);
        }
        next.clear();
        for (std::size_t i : ring) known[i] = 1;
        for (std::size_t i : ring) {
            eachNeighbour(i, [&](std::size_t j) {
                if (known[j] == 0) {
                    known[j] = 2;
                    next.push_back(j);
                }
            });
        }
        std::swap(ring, next);
    }
}

SymbolFrame refineFrame(const Lightness& light, const Thresholds& t, const SymbolFrame& start, bool searchScale) {
    const std::vector<GridModule>& modules = gridModules();
    SymbolFrame frame = start;
    const Point origin = start.toPixel(0, 0);
    const Point east = start.toPixel(1, 0);
    const double moduleSize = std::max(std::hypot(east.x - origin.x, east.y - origin.y), 1.0);
    const double scale = 16 * moduleSize;
    // Offsets within a module where its ink is weighed, in module widths.
    static const std::vector<Point> offsets = [] {
        std::vector<Point> o;
        for (double a = -0.5; a <= 0.5001; a += 1.0 / 6) {
            for (double b = -0.5; b <= 0.5001; b += 1.0 / 6) {
                if (a * a + b * b <= 0.5 * 0.5 + 1e-9) o.push_back({a, b});
            }
        }
        return o;
    }();
    struct Stage {
        double radius;
        bool projective;
    };
    constexpr std::array<Stage, 10> kStages = {{{6, false},
                                                {6, false},
                                                {9, false},
                                                {9, false},
                                                {13, true},
                                                {13, true},
                                                {18, true},
                                                {18, true},
                                                {30, true},
                                                {30, true}}};
    // The rings give the scale within some per cent, less under heavy blur: the scale the
    // modules near the finder stand out most clearly at, from 12 per cent either side. In a
    // sharp picture the modules stand out about as clearly at many scales (every point far
    // from the threshold, on whichever module): of the scales within a per cent of the
    // clearest, the one nearest the given scale.
    if (searchScale) {
        const SymbolFrame given = frame;
        constexpr int kSteps = 12;
        std::array<double, 2 * kSteps + 1> clarity{};
        auto scaled = [&](int k) {
            SymbolFrame trial = given;
            for (std::size_t i : {0u, 1u, 3u, 4u}) trial.h[i] = given.h[i] * (1 + k / 100.0);
            return trial;
        };
        for (int k = -kSteps; k <= kSteps; ++k) {
            clarity[static_cast<std::size_t>(k + kSteps)] = contrastAt(light, t, scaled(k), 9);
        }
        const double best = *std::max_element(clarity.begin(), clarity.end());
        int chosen = 0;
        for (int d = kSteps; d >= 0; --d) {
            for (int k : {d, -d}) {
                if (clarity[static_cast<std::size_t>(k + kSteps)] >= 0.99 * best) chosen = k;
            }
        }
        frame = scaled(chosen);
    }
    std::vector<Pair> pairs;
    for (const Stage& stage : kStages) {
        pairs.clear();
        for (const GridModule& m : modules) {
            if (m.at.x * m.at.x + m.at.y * m.at.y > stage.radius * stage.radius) continue;
            const Point p = frame.toPixel(m.at.x, m.at.y);
            const Jacobian j = jacobianAt(frame, m.at);
            const double threshold = light.threshold(t, p.x, p.y);
            const bool dark = spotValue(light, p, j) < threshold;
            double sum = 0, su = 0, sv = 0, most = 0, least = 1e300;
            for (std::size_t k = 0; k < offsets.size(); ++k) {
                const Point& o = offsets[k];
                const double v = light.at(p.x + j.a * o.x + j.b * o.y, p.y + j.c * o.x + j.d * o.y);
                const double w = std::max(0.0, dark ? threshold - v : v - threshold);
                sum += w;
                su += w * o.x;
                sv += w * o.y;
                most = std::max(most, w);
                least = std::min(least, w);
            }
            if (!(sum > 0) || !(most > 0)) continue;
            // A module amid modules like it says little of where it is.
            const double weight = (most - least) / most;
            const double du = su / sum, dv = sv / sum;
            pairs.push_back({m.at, {p.x + j.a * du + j.b * dv, p.y + j.c * du + j.d * dv}, weight});
        }
        if (pairs.size() < 12) break;
        const auto fitted = fitFrame(pairs, stage.projective, origin, scale);
        if (!fitted) break;
        // A projective fit that folds the symbol (the plane's horizon within it) is refused.
        bool sound = true;
        for (double u : {-16.0, 16.0}) {
            for (double v : {-16.0, 16.0}) {
                sound = sound && fitted->h[6] * u + fitted->h[7] * v + fitted->h[8] > 0.5;
            }
        }
        // Kept only where the modules stand out at least as clearly as before: a fit pulled
        // astray by blur or noise is left.
        if (sound && contrastAt(light, t, *fitted, stage.radius) >= contrastAt(light, t, frame, stage.radius)) {
            frame = *fitted;
        }
    }
    return frame;
}

Sampled sample(const Lightness& light, const SymbolFrame& frame, double contrast) {
    const std::vector<GridModule>& modules = gridModules();
    std::vector<double> value(modules.size());
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Point p = frame.toPixel(modules[i].at.x, modules[i].at.y);
        value[i] = spotValue(light, p, jacobianAt(frame, modules[i].at));
    }
    // Each module's threshold from the modules within 3.5 module widths.
    static const std::vector<std::vector<std::uint16_t>> around = [&modules] {
        std::vector<std::vector<std::uint16_t>> near(modules.size());
        for (std::size_t i = 0; i < modules.size(); ++i) {
            for (std::size_t k = 0; k < modules.size(); ++k) {
                const double dx = modules[k].at.x - modules[i].at.x, dy = modules[k].at.y - modules[i].at.y;
                if (dx * dx + dy * dy <= 3.5 * 3.5) near[i].push_back(static_cast<std::uint16_t>(k));
            }
        }
        return near;
    }();
    std::vector<double> threshold(modules.size(), 0);
    std::vector<std::uint8_t> known(modules.size(), 0);
    std::vector<double> span(modules.size(), 0);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        double lo = value[i], hi = value[i];
        for (const std::uint16_t k : around[i]) {
            lo = std::min(lo, value[k]);
            hi = std::max(hi, value[k]);
        }
        span[i] = hi - lo;
        if (hi - lo >= contrast / 3) {
            threshold[i] = (hi + lo) / 2;
            known[i] = 1;
        }
    }
    // Where all is light (or all dark) around, the thresholds of the modules further out.
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (known[i] != 0) continue;
        double sum = 0, n = 0;
        for (double reach : {7.0, 12.0, 40.0}) {
            for (std::size_t k = 0; k < modules.size(); ++k) {
                if (known[k] == 0) continue;
                const double dx = modules[k].at.x - modules[i].at.x, dy = modules[k].at.y - modules[i].at.y;
                if (dx * dx + dy * dy > reach * reach) continue;
                sum += threshold[k];
                ++n;
            }
            if (n > 0) break;
        }
        threshold[i] = n > 0 ? sum / n : 127.5;
    }
    Sampled out;
    std::size_t doubtful = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::size_t at = modules[i].index;
        out.grid.dark[at] = value[i] < threshold[i] ? 1 : 0;
        const double margin = std::abs(value[i] - threshold[i]);
        const double local = known[i] != 0 ? span[i] : contrast;
        if (margin < 0.12 * std::max(local, contrast / 2)) {
            out.grid.doubt[at] = 1;
            ++doubtful;
        }
    }
    out.doubtShare = static_cast<double>(doubtful) / static_cast<double>(modules.size());
    return out;
}

} // namespace hexolan::reading::detail

// SPDX-License-Identifier: MIT
// The reading side: how fast symbols are found and sampled on a 4 x 6 inch label at 300 dpi,
// and how often the modules come back exactly under each degradation of the tests' kit.
// Grading a symbol read and --verify's check of a file are timed beside them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "degrade.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/detect.hpp"
#include "hexolan/reading/grade.hpp"
#include "hexolan/reading/read.hpp"
#include "hexolan/reading/verify.hpp"

namespace {

using hexolan::Symbol;
using hexolan::reading::GreyImage;
namespace testkit = hexolan::testkit;

Symbol symbolOf(const std::string& message, std::int16_t mode) {
    hexolan::SymbolSettings s;
    s.message = message;
    s.mode = mode;
    return hexolan::makeSymbol(s);
}

const Symbol& shipping() {
    static const Symbol s = symbolOf("1Z 999 AA1 01 2345 6784 SHIP TO: 123 MAIN STREET, SPRINGFIELD 12345", 4);
    return s;
}

// A 4 x 6 inch label at 300 dpi: text, rules, a symbol of ours, a Code 128 and a QR Code
// beside it where zint is there to draw them.
GreyImage label(double degrees) {
    GreyImage l = testkit::canvas(1200, 1800);
    testkit::text(l, 60, 60, 1080, 300, 24, 3);
    testkit::text(l, 60, 1300, 700, 400, 14, 4);
    testkit::line(l, 40, 400, 1160, 400, 4);
    testkit::line(l, 40, 1250, 1160, 1250, 3);
    testkit::place(l, testkit::rotateScale(testkit::render(shipping(), 300), degrees, 1.0), 300, 500);
    if (testkit::haveZint()) {
        testkit::place(l, testkit::qrCode("https://example.com/track?id=1Z999AA10123456784", 6), 820, 1320);
        testkit::place(l, testkit::code128("1Z999AA10123456784", 3), 100, 1050);
    }
    return l;
}

int wrongModules(const hexolan::reading::SampledGrid& grid, const hexolan::ModuleMatrix& modules) {
    int wrong = 0;
    for (std::int16_t r = 0; r < 33; ++r) {
        for (std::int16_t c = 0; c < 30; ++c) {
            wrong += (grid.dark[static_cast<std::size_t>(r * 30 + c)] != 0) != modules.dark(r, c) ? 1 : 0;
        }
    }
    return wrong;
}

// Finding and sampling every symbol of the label, upright and turned 37 degrees.
void FindOnLabel(benchmark::State& state) {
    const GreyImage picture = label(static_cast<double>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto candidates = hexolan::reading::findSymbols(picture.view());
        found = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["symbols"] = static_cast<double>(found);
}
BENCHMARK(FindOnLabel)->Arg(0)->Arg(37)->Unit(benchmark::kMillisecond);

// One symbol alone in its picture, at 200, 300 and 600 dpi.
void FindPure(benchmark::State& state) {
    const GreyImage picture = testkit::render(shipping(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto candidates = hexolan::reading::findSymbols(picture.view());
        benchmark::DoNotOptimize(candidates.data());
    }
}
BENCHMARK(FindPure)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// Grading a symbol already read, at 200, 300 and 600 dpi: the print-quality measurement alone.
void GradeRead(benchmark::State& state) {
    const GreyImage picture = testkit::render(shipping(), static_cast<int>(state.range(0)));
    const auto read = hexolan::reading::readPicture(picture.view());
    if (read.symbols.size() != 1) {
        state.SkipWithError("the symbol did not read");
        return;
    }
    int overall = 0;
    for (auto _ : state) {
        const auto report = hexolan::reading::grade(picture.view(), read.symbols.front());
        overall = report.overall;
        benchmark::DoNotOptimize(overall);
    }
    state.counters["grade"] = overall;
}
BENCHMARK(GradeRead)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// --verify's check of one file: the picture drawn in the file's colours and read back, PNG at
// 200, 300 and 600 dpi and SVG (checked at 6 pixels a module); navy bars on a transparent
// background with the second argument 1, black on white with 0.
void VerifyDrawn(benchmark::State& state) {
    hexolan::SymbolSettings settings;
    settings.message = "1Z 999 AA1 01 2345 6784 SHIP TO: 123 MAIN STREET, SPRINGFIELD 12345";
    const Symbol symbol = hexolan::makeSymbol(settings);
    hexolan::output::Layout layout;
    const bool vector = state.range(0) == 0;
    if (!vector) layout.dpi = static_cast<int>(state.range(0));
    if (state.range(1) == 1) {
        layout.bar = 0x800000;
        layout.transparent = true;
    }
    const auto format = vector ? hexolan::output::Format::Svg : hexolan::output::Format::Png;
    for (auto _ : state) {
        const auto difference = hexolan::reading::verifyDrawn(settings, symbol, layout, format);
        if (difference) {
            state.SkipWithError(difference->c_str());
            return;
        }
        benchmark::DoNotOptimize(difference);
    }
}
BENCHMARK(VerifyDrawn)->ArgsProduct({{200, 300, 600, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

// The rates: 24 pictures for each degradation and strength, each turned by a random angle;
// "found" is the share with exactly one candidate, "exact" the share read without a wrong
// module, "within8" the share with at most 8 wrong, "wrong" the mean of wrong modules where
// found.
enum Kind { Blur, Noise, Jpeg, Gradient, Tilt, Spread, Scale };

GreyImage degrade(Kind kind, double strength, std::mt19937& random) {
    const double module = 0.88 * 300 / 25.4;
    std::uniform_real_distribution<double> turn(0, 360);
    const double degrees = turn(random);
    const GreyImage drawn = testkit::render(shipping(), 300, 0.88, 3);
    switch (kind) {
    case Blur: return testkit::blur(testkit::rotateScale(drawn, degrees, 1.0), strength / 100 * module);
    case Noise:
        return testkit::noise(testkit::rotateScale(drawn, degrees, 1.0), strength,
                              static_cast<std::uint32_t>(random()));
    case Jpeg: return testkit::jpeg(testkit::rotateScale(drawn, degrees, 1.0), static_cast<int>(strength));
    case Gradient: return testkit::gradient(testkit::rotateScale(drawn, degrees, 1.0), strength / 100);
    case Tilt: return testkit::tilt(testkit::rotateScale(drawn, degrees, 1.0), strength, 1.5);
    case Spread: return testkit::rotateScale(testkit::spread(drawn, strength / 100 * module), degrees, 1.0);
    case Scale: {
        static const GreyImage large = testkit::render(shipping(), 600, 0.88, 3);
        return testkit::rotateScale(large, degrees, strength / 10 / (0.88 * 600 / 25.4));
    }
    }
    return drawn;
}

void Rates(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const auto strength = static_cast<double>(state.range(1));
    constexpr int kPictures = 24;
    int found = 0, exact = 0, within = 0;
    double wrong = 0;
    for (auto _ : state) {
        std::mt19937 random(7);
        found = exact = within = 0;
        wrong = 0;
        for (int k = 0; k < kPictures; ++k) {
            const GreyImage picture = degrade(kind, strength, random);
            const auto candidates = hexolan::reading::findSymbols(picture.view());
            if (candidates.size() != 1) continue;
            ++found;
            const int w = wrongModules(candidates[0].grid, shipping().modules);
            wrong += w;
            exact += w == 0 ? 1 : 0;
            within += w <= 8 ? 1 : 0;
        }
    }
    state.counters["found"] = static_cast<double>(found) / kPictures;
    state.counters["exact"] = static_cast<double>(exact) / kPictures;
    state.counters["within8"] = static_cast<double>(within) / kPictures;
    state.counters["wrong"] = found > 0 ? wrong / found : 0;
}
// Blur in hundredths of a module, noise in grey levels, JPEG quality, the light left on the
// far side in percent, tilt in degrees, ink spread in hundredths of a module, the module in
// tenths of a pixel.
BENCHMARK(Rates)
    ->ArgNames({"kind", "strength"})
    ->Args({Blur, 20})
    ->Args({Blur, 30})
    ->Args({Blur, 35})
    ->Args({Blur, 40})
    ->Args({Noise, 30})
    ->Args({Noise, 60})
    ->Args({Noise, 90})
    ->Args({Jpeg, 50})
    ->Args({Jpeg, 20})
    ->Args({Jpeg, 10})
    ->Args({Gradient, 50})
    ->Args({Gradient, 25})
    ->Args({Tilt, 10})
    ->Args({Tilt, 15})
    ->Args({Spread, 20})
    ->Args({Spread, 30})
    ->Args({Scale, 25})
    ->Args({Scale, 30})
    ->Args({Scale, 40})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

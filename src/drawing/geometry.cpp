// SPDX-License-Identifier: MIT
#include "hexolan/drawing/geometry.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"
#include "internal/geometry.hpp"

namespace hexolan::drawing {

namespace {

constexpr const std::array<double, 6>& kRingRadiusMm = symbology::kControlFinderRadiusMm;

// Height and row pitch for module width W; true when the symbol is within tolerance.
bool sizeModules(Geometry& g, std::int16_t w) {
    const double sqrt3 = std::sqrt(3.0);
    g.moduleWidth = w;
    g.hexagonHeight = roundTo16(2.0 / sqrt3 * w);
    g.rowPitch = roundTo16(1.5 / sqrt3 * w);
    const double widthMm = checked16(29LL * g.moduleWidth) / g.pixelsPerMm;
    const double heightMm = checked16(32LL * g.rowPitch) / g.pixelsPerMm;
    return withinSizeTolerance(widthMm, heightMm);
}

// "0.51": millimetres as the messages give them, to the hundredth.
std::string millimetres(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", mm);
    return text;
}

} // namespace

void checkResolution(std::int16_t resolution) {
    if (resolution <= 0) {
        throw Error::invalidArgument("Resolution " + std::to_string(resolution) + " dpi; it must be above 0");
    }
}

bool setL(Geometry& out, std::int16_t resolution, double pl) {
    checkResolution(resolution);
    Geometry g = out;
    g.pixelsPerMm = resolution / 25.0;
    for (std::size_t k = 0; k < 6; ++k) g.ringRadius[k] = roundTo16(g.pixelsPerMm * kRingRadiusMm[k]);
    g.nominalWidthMm = pl;
    const std::int16_t target = roundTo16(g.pixelsPerMm * pl);
    const double exact = target / 29.0;
    std::int16_t w = roundTo16(exact);
    bool accepted = sizeModules(g, w);
    if (!accepted) {
        w = checked16(exact < w ? w - 1 : w + 1);
        accepted = sizeModules(g, w);
    }
    if (!accepted && pl > 0 && g.moduleWidth > 0) {
        // Drawn off the nominal size, the modules are larger or smaller than the finder in
        // millimetres would be: the finder follows the modules, so the symbol keeps its
        // proportions (the finder at the nominal size beside modules of another size is a
        // symbol no reader finds).
        const double pixelsPerMmDrawn = 29.0 * g.moduleWidth / pl;
        for (std::size_t k = 0; k < 6; ++k) g.ringRadius[k] = roundTo16(pixelsPerMmDrawn * kRingRadiusMm[k]);
    }
    g.centreY = roundTo16(checked16(16LL * g.rowPitch) + g.hexagonHeight / 2.0);
    g.centreX = roundTo16(checked16(14LL * g.moduleWidth) + g.moduleWidth / 2.0);
    g.hexagonGap = roundTo16(g.hexagonGapMm * g.pixelsPerMm);
    g.preferredWidth = checked16(checked16(30LL * g.moduleWidth) + 50LL);
    g.preferredHeight = checked16(checked16(32LL * g.rowPitch) + g.hexagonHeight + 50LL);
    out = g;
    return accepted;
}

void checkReadable(const Geometry& g, std::int16_t resolution) {
    if (g.moduleWidth >= kMinReadableModule) return;
    std::string next = "none up to 32767 dpi";
    for (std::int32_t dpi = resolution + 1; dpi <= 32767; ++dpi) {
        Geometry trial = g;
        try {
            setL(trial, static_cast<std::int16_t>(dpi), g.nominalWidthMm);
        } catch (const Error&) {
            break;
        }
        if (trial.moduleWidth >= kMinReadableModule) {
            next = std::to_string(dpi) + " dpi";
            break;
        }
    }
    throw Error::invalidArgument("Resolution " + std::to_string(resolution) + " dpi draws modules " +
                                 std::to_string(g.moduleWidth) +
                                 " pixels wide, too narrow to read; the next resolution "
                                 "that draws them " +
                                 std::to_string(kMinReadableModule) + " pixels wide is " + next);
}

std::int16_t oddRowOffset(const Geometry& g) { return roundTo16(g.moduleWidth / 2.0); }

bool withinSizeTolerance(double widthMm, double heightMm) noexcept {
    return widthMm >= symbology::kMinWidthMm && widthMm <= symbology::kMaxWidthMm &&
           heightMm >= symbology::kMinHeightMm && heightMm <= symbology::kMaxHeightMm;
}

ModulePitch pitchOf(const Geometry& g) noexcept {
    return {static_cast<double>(g.moduleWidth), static_cast<double>(g.rowPitch),
            static_cast<double>(roundHalfEven(g.moduleWidth / 2.0))};
}

PrintGeometry printGeometry(std::int16_t dpi, double moduleMm) {
    checkResolution(dpi);
    if (!(moduleMm > 0)) {
        throw Error::invalidArgument("module width of " + std::to_string(moduleMm) + " mm; it must be above 0");
    }
    const double sqrt3 = std::sqrt(3.0);
    PrintGeometry p;
    p.dotsPerMm = dpi / 25.4;
    p.module = moduleMm * p.dotsPerMm;
    const double scale = p.module / kNominalModuleMm; // pixels per nominal millimetre
    p.pitch = {p.module, p.module * sqrt3 / 2, p.module / 2};
    p.width = kSymbolWidthModules * p.module;
    p.height = kSymbolHeightModules * p.module;
    Geometry& g = p.pixels;
    g.pixelsPerMm = p.dotsPerMm;
    g.nominalWidthMm = 29 * moduleMm;
    g.hexagonGapMm = kNominalGapMm * moduleMm / kNominalModuleMm;
    g.moduleWidth = roundTo16(p.module);
    // From the hexagon drawn, as the control sizes it: the height rounded from X itself
    // leaves hexagons as squat as they are wide where X rounds up (4.6 and 5.7 pixels), and
    // the reader missed those symbols.
    g.hexagonHeight = roundTo16(2 * g.moduleWidth / sqrt3);
    g.rowPitch = roundTo16(p.pitch.row);
    g.hexagonGap = roundTo16(kNominalGapMm * scale);
    for (std::size_t k = 0; k < 6; ++k) g.ringRadius[k] = roundTo16(kNominalRingRadiusMm[k] * scale);
    // As the control places it: half a hexagon from the top-left pixel of that position.
    g.centreX = roundTo16(14 * p.pitch.column + g.moduleWidth / 2.0);
    g.centreY = roundTo16(16 * p.pitch.row + g.hexagonHeight / 2.0);
    return p;
}

double smallestReadableModuleMm(std::int16_t dpi) {
    checkResolution(dpi);
    // In hundredths, rounded up: the width named must itself read.
    double hundredths = std::ceil(kMinReadableModule * 25.4 / dpi * 100 - 1e-9);
    while (hundredths / 100 * dpi / 25.4 < kMinReadableModule) ++hundredths;
    return hundredths / 100;
}

void checkReadableModule(std::int16_t dpi, double moduleMm) {
    checkResolution(dpi);
    const double pixels = moduleMm * dpi / 25.4;
    if (pixels >= kMinReadableModule) return;
    char drawn[32];
    std::snprintf(drawn, sizeof drawn, "%.1f", std::floor(pixels * 10) / 10);
    // The other way out: the lowest resolution that draws this module width.
    std::string lowest;
    auto need = static_cast<std::int32_t>(std::ceil(kMinReadableModule * 25.4 / moduleMm - 1e-9));
    while (need <= 32767 && moduleMm * need / 25.4 < kMinReadableModule) ++need;
    if (need <= 32767) lowest = ", and " + millimetres(moduleMm) + " mm modules need " + std::to_string(need) + " dpi";
    throw Error::invalidArgument("a module width of " + millimetres(moduleMm) + " mm at " + std::to_string(dpi) +
                                 " dpi draws modules " + drawn + " pixels wide, too narrow to read; at " +
                                 std::to_string(dpi) + " dpi the smallest module width that reads is " +
                                 millimetres(smallestReadableModuleMm(dpi)) + " mm" + lowest);
}

Geometry controlGeometry(std::int16_t resolution, double pl) {
    Geometry g;
    setL(g, resolution, pl);
    return g;
}

std::int16_t largestResolution(double pl) {
    for (std::int32_t dpi = 32767; dpi >= 1; --dpi) {
        Geometry g;
        try {
            setL(g, static_cast<std::int16_t>(dpi), pl);
            return static_cast<std::int16_t>(dpi);
        } catch (const Error&) {
        }
    }
    return 0;
}

} // namespace hexolan::drawing

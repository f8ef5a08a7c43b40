// SPDX-License-Identifier: MIT
#include "hexolan/drawing/geometry.hpp"

#include <cmath>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

namespace hexolan::drawing {

namespace {

constexpr double kRingRadiusMm[6] = {0.51, 1.18, 1.86, 2.53, 3.2, 3.87};

// Height and row pitch for module width W; true when the symbol is within tolerance.
bool sizeModules(Geometry& g, std::int16_t w) {
    const double sqrt3 = std::sqrt(3.0);
    g.moduleWidth = w;
    g.hexagonHeight = roundTo16(2.0 / sqrt3 * w);
    g.rowPitch = roundTo16(1.5 / sqrt3 * w);
    const double widthMm = checked16(29LL * g.moduleWidth) / g.pixelsPerMm;
    const double heightMm = checked16(32LL * g.rowPitch) / g.pixelsPerMm;
    return widthMm >= 24.0 && widthMm <= 27.0 && heightMm >= 22.9 && heightMm <= 25.8;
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

} // namespace hexolan::drawing

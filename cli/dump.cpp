// SPDX-License-Identifier: MIT
// What the tool prints instead of drawing: codewords, modules, geometry.
#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>

#include "cli.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/model/modules.hpp"

namespace hexolan::cli {

std::string dump(Canvas& canvas, Dump what, const FileOptions& files) {
    std::ostringstream out;
    if (what == Dump::Geometry) {
        // First the file -o would write in the format of --format (else BMP): a raster's pixels
        // at --dpi, 25.4 mm to the inch, or a vector's size. Nothing when it cannot be drawn.
        const output::Layout layout = layoutOf(canvas, files);
        const output::Format format = files.format.value_or(output::Format::Bmp);
        const bool raster = format == output::Format::Png || format == output::Format::Bmp;
        try {
            output::SizeMm size = output::printedSizeMm(layout);
            out << "fileFormat " << output::extensionOf(format) << '\n';
            if (raster) {
                const double perMm = layout.dpi / 25.4;
                out << "fileWidthPx " << std::lround(size.width * perMm) << "\nfileHeightPx "
                    << std::lround(size.height * perMm) << "\nfileDpi " << layout.dpi << "\nfilePixelsPerMm "
                    << std::fixed << std::setprecision(4) << perMm << '\n';
            } else {
                // Vectors are drawn at exactly the module width, not at whole pixels.
                const double quiet = 2 * layout.quietZone;
                size = {(drawing::kSymbolWidthModules + quiet) * layout.moduleMm,
                        (drawing::kSymbolHeightModules + quiet) * layout.moduleMm};
                if (layout.rotation == 90 || layout.rotation == 270) std::swap(size.width, size.height);
            }
            out << std::fixed << std::setprecision(2) << "fileWidthMm " << size.width << "\nfileHeightMm "
                << size.height << "\nfileModuleMm " << std::setprecision(3) << layout.moduleMm << '\n';
        } catch (const Error&) {
        }
        out << std::defaultfloat << std::setprecision(6);
        // Then the control's own geometry: the pixels it paints on its surface, at its own 25 mm
        // to the inch.
        const drawing::Geometry& g = canvas.control.geometry();
        out << "controlModuleWidth " << g.moduleWidth << "\ncontrolHexagonHeight " << g.hexagonHeight
            << "\ncontrolRowPitch " << g.rowPitch << "\ncontrolHexagonGap " << g.hexagonGap << '\n';
        for (std::size_t k = 0; k < 6; ++k) out << "controlRingRadius" << k + 1 << ' ' << g.ringRadius[k] << '\n';
        out << "controlCentreX " << g.centreX << "\ncontrolCentreY " << g.centreY << "\ncontrolPreferredWidth "
            << g.preferredWidth << "\ncontrolPreferredHeight " << g.preferredHeight << "\ncontrolPixelsPerMm "
            << g.pixelsPerMm << '\n';
        return out.str();
    }
    const SymbolCodewords symbol = canvas.control.symbolCodewords();
    if (what == Dump::Codewords) {
        for (std::size_t i = 0; i < symbol.size(); ++i) out << (i ? " " : "") << static_cast<int>(symbol[i]);
        out << '\n';
        return out.str();
    }
    const ModuleMatrix modules(symbol, canvas.control.moduleGrid());
    for (std::int16_t r = 0; r < drawing::kGridRows; ++r) {
        for (std::int16_t c = 0; c < drawing::kGridColumns; ++c) out << (modules.dark(r, c) ? '1' : '0');
        out << '\n';
    }
    return out.str();
}

} // namespace hexolan::cli

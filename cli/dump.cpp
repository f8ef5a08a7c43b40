// SPDX-License-Identifier: MIT
// What the tool prints instead of drawing: codewords, modules, geometry.
#include <iomanip>
#include <sstream>

#include "cli.hpp"
#include "hexolan/model/modules.hpp"

namespace hexolan::cli {

std::string dump(Canvas& canvas, Dump what, const FileOptions& files) {
    std::ostringstream out;
    if (what == Dump::Geometry) {
        const drawing::Geometry& g = canvas.control.geometry();
        out << "moduleWidth " << g.moduleWidth << "\nhexagonHeight " << g.hexagonHeight << "\nrowPitch " << g.rowPitch
            << "\nhexagonGap " << g.hexagonGap << '\n';
        for (std::size_t k = 0; k < 6; ++k) out << "ringRadius" << k + 1 << ' ' << g.ringRadius[k] << '\n';
        out << "centreX " << g.centreX << "\ncentreY " << g.centreY << "\npreferredWidth " << g.preferredWidth
            << "\npreferredHeight " << g.preferredHeight << "\npixelsPerMm " << g.pixelsPerMm << '\n';
        // The file's printed size, 25.4 mm to the inch (pixelsPerMm above is the control's own
        // 25 mm to the inch), when a raster can be drawn at this module width.
        try {
            const output::SizeMm size = output::printedSizeMm(layoutOf(canvas, files));
            out << std::fixed << std::setprecision(2) << "rasterWidthMm " << size.width << "\nrasterHeightMm "
                << size.height << '\n';
        } catch (const Error&) {
        }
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

// SPDX-License-Identifier: MIT
// Vector files of a symbol: SVG, EPS and PDF, from the model and the nominal geometry.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"

namespace hexolan::output {

// Hexagons with 30-degree corners, pointing up and down, X = layout.moduleMm across the
// module pitch (drawn narrower by the nominal gap, the gap between neighbours); the finder as
// three dark annuli at the nominal finder radii; both scaled by X / symbology::kNominalModuleMm. The page is the
// symbol's 30 X by (32 row pitches + one hexagon height) plus the quiet zone on every side, turned by the rotation.

// SVG 1.1, width and height in millimetres with a viewBox in millimetres.
HEXOLAN_API std::string encodeSvg(const Symbol& symbol, const Layout& layout);
// Encapsulated PostScript, a bounding box in points.
HEXOLAN_API std::string encodeEps(const Symbol& symbol, const Layout& layout);
// PDF 1.4, one page the size of the symbol and its quiet zone.
HEXOLAN_API std::string encodePdf(const Symbol& symbol, const Layout& layout);

} // namespace hexolan::output

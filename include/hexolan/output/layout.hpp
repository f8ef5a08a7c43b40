// SPDX-License-Identifier: MIT
// How a symbol is laid out in a file: size, quiet zone, rotation, colours.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hexolan/basics.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::output {

struct HEXOLAN_API Layout {
    // Rasters: dots per inch, 1 to 32767. The pixel geometry is the control's for this
    // resolution and a nominal width of 29 module widths (29 * moduleMm).
    int dpi = 200;
    // The nominal module width (X) in millimetres: vectors are drawn at exactly this size,
    // rasters fit it as the control does.
    double moduleMm = symbology::kNominalModuleMm;
    // The light margin on every side, in module widths (1, the symbology's minimum, by
    // default; 0 allowed).
    double quietZone = 1.0;
    // Clockwise, in degrees: 0, 90, 180 or 270.
    int rotation = 0;
    Colour bar = 0x000000;        // 0x00BBGGRR
    Colour background = 0xFFFFFF; // 0x00BBGGRR
    // A transparent background where the format has one (PNG, SVG, PDF and EPS leave the
    // light parts unpainted); BMP paints it.
    bool transparent = false;
};

// "#RRGGBB" of a colour 0x00BBGGRR, as files and messages give it.
HEXOLAN_API std::string hexColour(Colour c);
// The colour 0x00BBGGRR of "#RRGGBB" (or "RRGGBB", hex digits in either case); nothing when
// the text is anything else.
HEXOLAN_API std::optional<Colour> parseColour(std::string_view text);

// Scanners need the bars and the background to differ in luminance by at least this much, in
// percent of the range from black to white (the lowest symbol contrast print grading passes).
inline constexpr double kMinContrastPercent = 40;

// The difference in relative luminance of two colours (0x00BBGGRR), in percent: 0 for equal
// colours, 100 for black and white. Luminance is that of sRGB, each channel linearised and
// weighted 0.2126 R + 0.7152 G + 0.0722 B, as the light a scanner sees reflected.
HEXOLAN_API double luminanceContrast(Colour a, Colour b) noexcept;

// Raises error 5 when `bar` and `background` differ in luminance by less than
// kMinContrastPercent, naming both as #RRGGBB and the contrast measured.
HEXOLAN_API void checkContrast(Colour bar, Colour background);

// Raises error 5 for a rotation other than 0, 90, 180 and 270, a quiet zone below 0 or
// above 100 module widths, a module width outside 0.1 to 100 mm, or a resolution below 1;
// error 6 for a resolution above 32767.
HEXOLAN_API void checkLayout(const Layout& layout);

} // namespace hexolan::output

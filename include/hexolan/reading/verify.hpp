// SPDX-License-Identifier: MIT
// Checking a drawn symbol by reading it back: the picture must hold the one symbol, and it
// must read as the settings it was made from.
#pragma once

#include "hexolan/export.hpp"

#include <optional>
#include <string>

#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/reading/image.hpp"
#include "hexolan/reading/message.hpp"

namespace hexolan::reading {

// The message a reader reports for the symbol of `settings` (`symbol` is makeSymbol's), built
// from the settings by the encoder's own rules: the mode the symbol carries; in modes 2 and 3
// the carrier fields as packed (from the settings, or from the front of the message when the
// postal code is empty) and put where readers put them; the message after tilde escapes and
// the carrier header; in ECI `settings.eci` its designator and its set's bytes; structured
// append from the settings. `bytes` and `ecis` are left empty for Unicode text without an ECI,
// whose character sets the encoder chooses (`text` is what a reader gives back). Raises as
// makeSymbol does for settings that make no symbol.
HEXOLAN_API Message expectedMessage(const SymbolSettings& settings, const Symbol& symbol);

// Nothing when `picture` holds exactly one symbol and it reads as `symbol` of `settings`:
// its message as expectedMessage has it and, after correction, the symbol's 144 codewords,
// without a doubtful correction (DecodedSymbol::doubtful). Otherwise what differs, first the
// count of symbols, then the mode, the carrier fields, the structured-append position, the
// message text, the bytes, the ECI designators, the codewords and the doubt, e.g. "the
// picture holds 2 symbols; one was expected", "the message reads \"HELLO\"; the symbol
// carries \"HELLO WORLD\"", "the symbol reads back doubtfully: the primary block's correction
// leaves 2 of its 10 check symbols to confirm it".
HEXOLAN_API std::optional<std::string> verifySymbol(const SymbolSettings& settings, const Symbol& symbol,
                                                    const GreyImageView& picture);

// The resolution a vector file is checked at: six pixels a module of `moduleMm` (the reader
// takes modules from about 3 pixels across).
HEXOLAN_API int verificationDpi(double moduleMm) noexcept;

// The environment variable that, set to 1, has verifyDrawn check a blank picture instead of the
// one drawn, so that every check fails: how the tests reach the refusal of a file that does not
// read back, as every raster the output module draws in colours a scanner separates reads. It
// can only make a check fail, never pass.
inline constexpr const char* kBlankVerifiedPictures = "HEXOLAN_TEST_BLANK_VERIFIED_PICTURES";
// The picture a file of `format` drawn from `raster` at `layout` shows, as a scanner sees it:
// each dark pixel of the raster the bars' colour and each light one the background's, a
// transparent background (PNG, SVG, EPS, PDF; BMP paints it) the white it is laid on; each
// colour in grey as its reflectance, its relative luminance (see output::luminanceContrast)
// from 0 for black to 255 for white.
HEXOLAN_API GreyImage shownPicture(const output::BitRaster& raster, const output::Layout& layout,
                                   output::Format format);

// verifySymbol on the picture a file of `format` at `layout` shows (shownPicture): for PNG
// and BMP that of the raster the file holds (output::rasterize at layout.dpi), for SVG, EPS
// and PDF that of the raster the output module draws of the same symbol and layout at
// verificationDpi(layout.moduleMm) instead of layout.dpi. Light bars under a transparent
// background thus show as light on white, and the colours are refused before anything is
// read when the bars and what they show on differ in luminance by less than
// output::kMinContrastPercent, e.g. "the bars (#FFFFFF) and the white a transparent
// background shows differ in luminance by 0.0 %; a scanner needs 40 % or more between them".
// Light bars on a dark background are read as such. Raises as output::rasterize does for a layout that cannot be
// drawn.
HEXOLAN_API std::optional<std::string> verifyDrawn(const SymbolSettings& settings, const Symbol& symbol,
                                                   const output::Layout& layout, output::Format format);

// verifyDrawn, raising error 51 "Internal error: the symbol drawn does not read back as made:
// WHAT" when something differs.
HEXOLAN_API void checkDrawn(const SymbolSettings& settings, const Symbol& symbol, const output::Layout& layout,
                            output::Format format);

} // namespace hexolan::reading

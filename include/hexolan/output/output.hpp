// SPDX-License-Identifier: MIT
// A symbol into a file: every format of the output module in one call.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/host/file_writer.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"
#include "hexolan/output/raster.hpp"

namespace hexolan::output {

enum class Format { Png, Bmp, Svg, Eps, Pdf };

// The format of a file name's extension (".png", ".bmp", ".svg", ".eps", ".pdf", in any
// case); nothing for a name without one of these.
HEXOLAN_API std::optional<Format> formatOfFile(std::string_view fileName);
// The format called "png", "bmp", "svg", "eps" or "pdf"; nothing for anything else.
HEXOLAN_API std::optional<Format> formatNamed(std::string_view name);
// "png", "bmp", ...
HEXOLAN_API const char* extensionOf(Format format) noexcept;

// The bytes of the file. Raises error 5 for a layout that cannot be drawn (see checkLayout
// and, for rasters, the narrowest readable module) and for colours a scanner cannot tell
// apart (checkContrast; a transparent background is not checked, except in BMP, which
// paints it).
HEXOLAN_API std::vector<std::uint8_t> encode(const Symbol& symbol, const Layout& layout, Format format);

// Raises error 5 as checkContrast does for the colours a file of `format` shows: the bars
// and the background, unless the background is transparent in a format that has
// transparency (BMP paints it).
HEXOLAN_API void checkColours(const Layout& layout, Format format);

// The symbol as the size tolerance measures it (drawing::withinSizeTolerance: 29 module
// pitches by 32 row pitches), in millimetres as `format` prints it: the vectors at exactly
// layout.moduleMm, the rasters at their whole pixels at layout.dpi (25.4 mm to the inch).
// Raises as encode does for the layout.
HEXOLAN_API SizeMm symbolSizeMm(const Layout& layout, Format format);

// Writes the file atomically (see host::writeFileAtomically): complete or not at all. A
// symbolic link as `path` is written through, or with host::Links::Refuse refused (error 5).
HEXOLAN_API void save(const Symbol& symbol, const Layout& layout, Format format, const std::string& path,
                      host::Links links = host::Links::Follow);

// Where a symbol asked for as `name` is written, and in which format. The extension of a
// name is what follows the last dot of its file name part, unless that dot is the part's
// first character: "label.v2" has the extension "v2"; "out/v1.2/label" and ".label" have
// none. With `format` any name is taken: NAME when its extension names that format, else
// NAME + "." + the format's extension. Without it the extension chooses the format (.png,
// .bmp, .svg, .eps, .pdf in any letter case; the name is kept), and a name without one is
// BMP, written to NAME.bmp. Raises error 5 for any other extension, saying what to give
// instead; `formatOption` is how the caller's user chooses a format ("--format").
struct HEXOLAN_API OutputFile {
    std::string path;
    Format format;
};
HEXOLAN_API OutputFile outputFileOf(const std::string& name, std::optional<Format> format,
                                    std::string_view formatOption);

// The name of the file a batch writes for its record number `number` (from 1): the record's
// own `name` when it gives one, which must be a plain file name (not empty, "." or "..",
// without "/", "\\", NUL or another control character: U+0001 to U+001F, U+007F and, in
// UTF-8, U+0080 to U+009F), else the number in at least six digits ("000042"). Raises
// error 5 for a name that is not a plain file name.
HEXOLAN_API std::string batchFileName(const std::optional<std::string>& name, std::size_t number);
// The longest file name, in bytes, that common file systems take.
inline constexpr std::size_t kMostFileNameBytes = 255;
// Where a batch writes the file called `name` (batchFileName), and in which format: as
// outputFileOf has it, its refusal of an extension naming the name. Error 5 too for a file
// name (the extension added) longer than kMostFileNameBytes.
HEXOLAN_API OutputFile batchFileOf(const std::string& name, std::optional<Format> format,
                                   std::string_view formatOption);

// What a batch compares its files by, as the output directory may be on a file system that
// ignores letter case or normalises names: the path in Unicode simple case folding, in
// canonical composition (NFC), so that "\u00C4.png" and "\u00E4.png", or "\u00E9" and "e\u0301",
// have one key. Bytes that are not UTF-8 are kept as they are. Two records whose files have
// one key would write one file.
HEXOLAN_API std::string batchFileKey(std::string path);

// What to tell the user about a file of `layout` in `format` that is still drawn: a symbol
// outside the size tolerance of the symbology (its size in mm as that format prints it), a
// BMP asked for with a transparent background (BMP paints it), and bars too light to show on
// white paper under a transparent background. Empty when there is nothing to say; a layout
// that cannot be drawn gives no warning (drawing it raises). `transparentOption` is how the
// caller's user asks for the transparent background ("--bg none").
HEXOLAN_API std::vector<std::string> outputWarnings(const Layout& layout, Format format,
                                                    std::string_view transparentOption);

} // namespace hexolan::output

// SPDX-License-Identifier: MIT
#include "hexolan/output/output.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/error.hpp"

#include "hexolan/host/file_writer.hpp"
#include "hexolan/output/bmp.hpp"
#include "hexolan/output/png.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/output/vector.hpp"
#include "vector_geometry.hpp"

namespace hexolan::output {

namespace {
// Turns a symbol and its layout into the bytes of a PNG, BMP, SVG, EPS or PDF file, and settles
// beforehand which format and file name an output gets. Encoding checks the colours first, then
// sends the raster formats through one shared bitmap and the vector formats through text encoders;
// saving writes the finished bytes. Names pass through one rule for extensions, which the batch
// variant wraps so that its errors carry the name. No state is kept between calls, and unusable
// input is thrown as an invalid-argument error, while mere doubts come back as warning texts.
constexpr Format kFormats[] = {Format::Png, Format::Bmp, Format::Svg, Format::Eps, Format::Pdf};
} // namespace

// Without the dot, and in lower case because formatNamed compares a lowered name with it.
const char* extensionOf(Format format) noexcept {
    switch (format) {
    case Format::Png: return "png";
    case Format::Bmp: return "bmp";
    case Format::Svg: return "svg";
    case Format::Eps: return "eps";
    case Format::Pdf: return "pdf";
    }
    return "";
}

// Takes what follows the last dot, if that dot is in the last path component: in "out.d/label" the
// dot (3) lies before the slash (5), so there is no extension. "label." leaves an empty name,
// which matches no format.
std::optional<Format> formatOfFile(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string_view::npos || dot == 0 || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return formatNamed(fileName.substr(dot + 1));
}

std::optional<Format> formatNamed(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, which the bytes of UTF-8 text
    // are where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Format f : kFormats) {
        if (lower == extensionOf(f)) return f;
    }
    return std::nullopt;
}

// The difference in relative luminance as a percentage, 0 to 100, whichever colour comes first.
// Black against white gives 100; the grey 0x808080 has a luminance of about 0.216, so it gives
// about 21.6 against black and 78.4 against white.
double luminanceContrast(Colour a, Colour b) noexcept {
    const auto luminance = [](Colour c) {
        const auto linear = [](unsigned channel) {
            const double v = channel / 255.0;
            // Undoes the sRGB curve: channels up to 10 (10 / 255 = 0.039) take the straight part,
            // those from 11 the power.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Red is the lowest byte of a Colour. The weights add up to 1, which keeps the luminance
        // within 0 to 1.
        return 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
    };
    return std::abs(luminance(a) - luminance(b)) * 100;
}

void checkContrast(Colour bar, Colour background) {
    const double contrast = luminanceContrast(bar, background);
    if (contrast >= kMinContrastPercent) return;
    // Cut, not rounded, to the tenth: 39.96 % is not shown as the 40 % it falls short of.
    char measured[32];
    std::snprintf(measured, sizeof measured, "%.1f", std::floor(contrast * 10) / 10);
    // The 40 in this text is written out, not taken from kMinContrastPercent, so the two have to
    // be changed together.
    throw Error::invalidArgument("the bars (" + hexColour(bar) + ") and the background (" + hexColour(background) +
                                 ") differ in luminance by " + measured +
                                 " %; a scanner needs 40 % or more between them");
}

// The size of the symbol itself, before any turn and without the quiet zone. Vector formats give
// the ideal size; raster formats scale it by how far whole pixels stretch or shrink the box.
SizeMm symbolSizeMm(const Layout& layout, Format format) {
    checkLayout(layout);
    double widthModules = 29, heightModules = 16 * std::sqrt(3.0); // 32 row pitches
    if (format == Format::Png || format == Format::Bmp) {
        // The raster's box (no quiet zone, not turned) in whole pixels, in module widths.
        Layout bare = layout;
        // printedSizeMm adds the quiet zone and swaps the sides on a quarter turn; either would
        // spoil the ratios below.
        bare.quietZone = 0;
        bare.rotation = 0;
        const SizeMm box = printedSizeMm(bare);
        // Printed width over ideal width: a box that comes out 1 % too wide makes the 29 modules
        // count as 29.29.
        widthModules *= box.width / (drawing::kSymbolWidthModules * layout.moduleMm);
        heightModules *= box.height / (drawing::kSymbolHeightModules * layout.moduleMm);
    }
    return {widthModules * layout.moduleMm, heightModules * layout.moduleMm};
}

void checkColours(const Layout& layout, Format format) {
    // A transparent background has no known colour to compare with, but BMP paints it all the
    // same, so there the check stays.
    if (!layout.transparent || format == Format::Bmp) checkContrast(layout.bar, layout.background);
}

std::vector<std::uint8_t> encode(const Symbol& symbol, const Layout& layout, Format format) {
    checkColours(layout, format);
    auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    switch (format) {
    case Format::Png: return encodePng(rasterize(symbol, layout), layout);
    case Format::Bmp: return encodeBmp(rasterize(symbol, layout), layout);
    case Format::Svg: return bytes(encodeSvg(symbol, layout));
    case Format::Eps: return bytes(encodeEps(symbol, layout));
    case Format::Pdf: return bytes(encodePdf(symbol, layout));
    }
    return {};
}

void save(const Symbol& symbol, const Layout& layout, Format format, const std::string& path, host::Links links) {
    // The encoding is an argument, so it is complete before the writer is called: a refused layout
    // or colour throws without the path being touched.
    host::writeFileAtomically(path, encode(symbol, layout, format), links);
}

OutputFile outputFileOf(const std::string& name, std::optional<Format> format, std::string_view formatOption) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // The dot must come after the first character of the last component, so ".png" and "dir/.png"
    // count as names without an extension.
    const bool hasExtension = dot != std::string::npos && dot > start;
    const std::optional<Format> named =
        hasExtension ? formatNamed(std::string_view(name).substr(dot + 1)) : std::nullopt;
    if (format) {
        // An absent or unknown extension never equals the chosen format, so the right one is
        // appended: "a.png" with Svg becomes "a.png.svg", while "a.PNG" with Png stays as it is.
        return {named == format ? name : name + "." + extensionOf(*format), *format};
    }
    if (!hasExtension) return {name + ".bmp", Format::Bmp};
    if (!named) {
        throw Error::invalidArgument("the extension \"" + name.substr(dot) +
                                     "\" is none of .png, .bmp, .svg, .eps, .pdf: end the name in one of them, "
                                     "give no extension for .bmp, or choose the format with " +
                                     std::string(formatOption));
    }
    return {name, *named};
}

std::string batchFileName(const std::optional<std::string>& name, std::size_t number) {
    if (!name) {
        std::string digits = std::to_string(number);
        // Padded to six digits so that names sort in number order: 7 gives "000007", and 1234567
        // is left whole.
        if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
        return digits;
    }
    // Both kinds of slash are refused on every platform, and a NUL because it would end the path
    // early in C calls.
    if (name->empty() || *name == "." || *name == ".." || name->find_first_of("/\\") != std::string::npos ||
        name->find('\0') != std::string::npos) {
        throw Error::invalidArgument("name \"" + *name + "\" must be a plain file name");
    }
    // Control characters (C0, DEL and C1 in UTF-8) are refused too: they garble listings and
    // terminals, and the name is shown in messages.
    for (std::size_t k = 0; k < name->size(); ++k) {
        const auto b = static_cast<unsigned char>((*name)[k]);
        // UTF-8 writes U+0080 to U+009F as C2 followed by the code itself, so C2 85 is reported as
        // U+0085, while C2 A0 passes.
        const bool c1 = b == 0xC2 && k + 1 < name->size() && static_cast<unsigned char>((*name)[k + 1]) >= 0x80 &&
                        static_cast<unsigned char>((*name)[k + 1]) <= 0x9F;
        if (b < 0x20 || b == 0x7F || c1) {
            const unsigned code = c1 ? static_cast<unsigned char>((*name)[k + 1]) : b;
            char text[80];
            std::snprintf(text, sizeof text, "the name has the control character U+%04X at byte %zu", code, k + 1);
            throw Error::invalidArgument(std::string(text) + ": a plain file name has none");
        }
    }
    return *name;
}

OutputFile batchFileOf(const std::string& name, std::optional<Format> format, std::string_view formatOption) {
    // A name that long is shown by its start alone.
    const auto shown = [&] { return name.size() > 40 ? name.substr(0, 32) + "..." : name; };
    OutputFile file;
    try {
        file = outputFileOf(name, format, formatOption);
    } catch (const Error& e) {
        throw Error::invalidArgument("name \"" + shown() + "\": " + e.detail());
    }
    // Measured after the extension is added: a name exactly at the limit that gains ".bmp" is four
    // bytes over.
    if (file.path.size() > kMostFileNameBytes) {
        throw Error::invalidArgument("name \"" + shown() + "\" makes a file name of " +
                                     std::to_string(file.path.size()) + " bytes; file systems take at most " +
                                     std::to_string(kMostFileNameBytes));
    }
    return file;
}

std::vector<std::string> outputWarnings(const Layout& layout, Format format, std::string_view transparentOption) {
    std::vector<std::string> out;
    const bool raster = format == Format::Png || format == Format::Bmp;
    try {
        const SizeMm size = symbolSizeMm(layout, format);
        if (!drawing::withinSizeTolerance(size.width, size.height)) {
            char text[200];
            // The temporary string behind c_str() lives until the end of this full expression, so
            // it outlasts the call.
            std::snprintf(text, sizeof text,
                          "%s the symbol is %.1f x %.1f mm, outside the %g-%g x %g-%g mm of the symbology",
                          raster ? ("at " + std::to_string(layout.dpi) + " dpi").c_str() : "drawn at this module width",
                          size.width, size.height, symbology::kMinWidthMm, symbology::kMaxWidthMm,
                          symbology::kMinHeightMm, symbology::kMaxHeightMm);
            out.emplace_back(text);
        }
    } catch (const Error&) {
        // A layout that cannot be drawn is refused when it is drawn, with its own message.
    }
    if (layout.transparent && format == Format::Bmp) {
        out.push_back("BMP has no transparency: the background is painted " + hexColour(layout.background) + " (" +
                      std::string(transparentOption) + " is for PNG, SVG, EPS and PDF)");
    } else if (layout.transparent) {
        // White stands in for the unknown surface. Black bars give 100 and no warning; yellow ones
        // (0x00FFFF) give about 7.2 and are reported.
        const double onWhite = luminanceContrast(layout.bar, 0xFFFFFF);
        if (onWhite < kMinContrastPercent) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the bars (%s) differ from white by %.1f %% in luminance: on a transparent background the "
                          "symbol shows only where it is laid on a dark colour",
                          hexColour(layout.bar).c_str(), std::floor(onWhite * 10) / 10);
            out.emplace_back(text);
        }
    }
    return out;
}

} // namespace hexolan::output

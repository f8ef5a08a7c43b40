// SPDX-License-Identifier: MIT
#include "hexolan/output/output.hpp"

#include <cctype>

#include "hexolan/host/file_writer.hpp"
#include "hexolan/output/bmp.hpp"
#include "hexolan/output/png.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/output/vector.hpp"

namespace hexolan::output {

namespace {
constexpr Format kFormats[] = {Format::Png, Format::Bmp, Format::Svg, Format::Eps, Format::Pdf};
} // namespace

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

std::optional<Format> formatOfFile(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string_view::npos || dot == 0 || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return formatNamed(fileName.substr(dot + 1));
}

std::optional<Format> formatNamed(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Format f : kFormats) {
        if (lower == extensionOf(f)) return f;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> encode(const Symbol& symbol, const Layout& layout, Format format) {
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

void save(const Symbol& symbol, const Layout& layout, Format format, const std::string& path) {
    host::writeFileAtomically(path, encode(symbol, layout, format));
}

} // namespace hexolan::output

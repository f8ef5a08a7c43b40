// One symbol: settings onto a control, then out to a file or a dump.
#include <png.h>

#include <sstream>

#include "cli.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/symbol.hpp"

namespace hexolan::cli {

SymbolSpec resolve(SymbolSpec base, const Overrides& o, bool fromSettingsFile) {
    if (!fromSettingsFile) {
        if (!o.carrierGiven()) base.mode = 4;
        if (o.mode && (*o.mode == 2 || *o.mode == 3) && !o.zip) base.zip.clear();
    }
    if (o.data) base.data = *o.data;
    if (o.mode) base.mode = *o.mode;
    if (o.zip) base.zip = *o.zip;
    if (o.country) base.country = *o.country;
    if (o.service) base.service = *o.service;
    if (o.codes) base.codes = *o.codes;
    if (o.position) base.position = *o.position;
    return base;
}

void Canvas::Runtime::SavePicture(const host::ImageView& picture, const std::string& path) {
    try {
        host::ConsoleRuntime::SavePicture(picture, path);
    } catch (const Error& e) {
        lastSaveError = e;
        throw;
    }
}

void Canvas::apply(const SymbolSpec& spec) {
    control.setStandAlone(true); // a command line has no designer to repaint
    control.setResolution(spec.dpi);
    control.setMode(spec.mode);
    control.setZipCode(spec.zip);
    control.setCountry(spec.country);
    control.setServiceClass(spec.service);
    control.setData(spec.data);
    control.setNumberOfCodes(spec.codes);
    control.setPositionOfCode(spec.position);
    control.setProcessTilde(spec.tilde);
    control.setAutoResize(spec.autoResize);
    if (spec.fg) control.setBcBarColor(*spec.fg);
    if (spec.bg) control.setBcBackColor(*spec.bg);
    control.setStandAlone(spec.standAlone);
    control.setSize(control.PreferredWidth(), control.PreferredHeight());
}

SymbolSpec Canvas::read() {
    SymbolSpec s;
    s.data = control.data();
    s.mode = control.Mode();
    s.zip = control.ZipCode();
    s.country = control.Country();
    s.service = control.ServiceClass();
    s.codes = control.NumberOfCodes();
    s.position = control.PositionOfCode();
    s.dpi = control.Resolution();
    s.tilde = control.ProcessTilde();
    s.autoResize = control.AutoResize();
    s.standAlone = control.standAlone();
    return s;
}

void writeSymbol(Canvas& canvas, const std::string& stem, Format format) {
    // Encoding errors are raised here with their numbers, before any file is touched.
    canvas.control.symbolCodewords();
    if (format == Format::Png) {
        canvas.control.paintBarcode();
        host::writeFileAtomically(stem + ".png", encodePng(canvas.surface.Image()));
        return;
    }
    canvas.runtime.lastSaveError.reset();
    const std::int16_t result = canvas.control.saveToBMP(stem);
    if (result == 0) return;
    if (canvas.runtime.lastSaveError) throw *canvas.runtime.lastSaveError;
    throw Error(result, canvas.runtime.lastMessage);
}

std::vector<std::uint8_t> encodePng(const host::ImageView& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA; // 0x00BBGGRR lies in memory as R, G, B, X
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        const Colour c = picture.pixels[i];
        rgb[3 * i] = static_cast<std::uint8_t>(c & 0xFF);
        rgb[3 * i + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
        rgb[3 * i + 2] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
    }
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        throw Error(51, std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
        throw Error(51, std::string("PNG encoding failed: ") + image.message);
    }
    out.resize(size);
    return out;
}

std::string dump(Canvas& canvas, Dump what) {
    std::ostringstream out;
    if (what == Dump::Geometry) {
        const drawing::Geometry& g = canvas.control.geometry();
        out << "moduleWidth " << g.moduleWidth << "\nhexagonHeight " << g.hexagonHeight << "\nrowPitch " << g.rowPitch
            << "\nhexagonGap " << g.hexagonGap << '\n';
        for (std::size_t k = 0; k < 6; ++k) out << "ringRadius" << k + 1 << ' ' << g.ringRadius[k] << '\n';
        out << "centreX " << g.centreX << "\ncentreY " << g.centreY << "\npreferredWidth " << g.preferredWidth
            << "\npreferredHeight " << g.preferredHeight << "\npixelsPerMm " << g.pixelsPerMm << '\n';
        return out.str();
    }
    const SymbolCodewords symbol = canvas.control.symbolCodewords();
    if (what == Dump::Codewords) {
        for (std::size_t i = 0; i < symbol.size(); ++i) out << (i ? " " : "") << static_cast<int>(symbol[i]);
        out << '\n';
        return out.str();
    }
    const drawing::ModuleGrid& grid = canvas.control.moduleGrid();
    for (std::int16_t r = 0; r < drawing::kGridRows; ++r) {
        for (std::int16_t c = 0; c < drawing::kGridColumns; ++c) {
            const std::int16_t v = grid.at(r, c);
            out << ((v == drawing::kFixedDark || (v > 0 && bitIsSet(symbol, v))) ? '1' : '0');
        }
        out << '\n';
    }
    return out.str();
}

} // namespace hexolan::cli

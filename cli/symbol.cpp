// SPDX-License-Identifier: MIT
// One symbol: settings onto a control, then out to a file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli.hpp"

namespace hexolan::cli {

ControlSettings withOverrides(ControlSettings base, const Overrides& o, bool fromSettingsFile) {
    if (!fromSettingsFile) {
        if (!o.carrierGiven()) base.mode = 4;
        if (o.mode && (*o.mode == 2 || *o.mode == 3) && !o.zip) base.zip.clear();
    }
    const auto beyondLatin1 = [&](const std::optional<std::string>& t) { return t && !holdsLatin1(*t); };
    const bool unicode = base.unicode || (!o.latin1 && (o.eci || beyondLatin1(o.data) || beyondLatin1(o.zip)));
    if (unicode && !base.unicode) {
        for (std::string* t : {&base.data, &base.zip, &base.country, &base.service}) *t = latin1ToUtf8(*t);
    }
    // A given text as the symbol takes it: UTF-8 in a Unicode symbol, else ISO-8859-1.
    const auto take = [&](const std::optional<std::string>& t, std::string& to, const char* what) {
        if (!t) return;
        if (o.latin1) {
            to = unicode ? latin1ToUtf8(*t) : *t;
        } else {
            to = unicode ? *t : utf8ToLatin1(*t, what);
        }
    };
    take(o.data, base.data, "data");
    if (o.mode) base.mode = *o.mode;
    take(o.zip, base.zip, "--zip");
    take(o.country, base.country, "--country");
    take(o.service, base.service, "--service");
    base.unicode = unicode;
    if (o.eci) base.eci = o.eci;
    if (o.codes) base.codes = *o.codes;
    if (o.position) base.position = *o.position;
    return base;
}

std::optional<std::string> missingCarrierField(const ControlSettings& resolved, const Overrides& given,
                                               const std::string& prefix) {
    if (resolved.mode != 2 && resolved.mode != 3) return std::nullopt;
    const bool zip = given.zip && !given.zip->empty();
    if (zip && (!given.country || !given.service)) {
        const std::string missing = !given.country && !given.service ? prefix + "country and " + prefix + "service"
                                    : !given.country                 ? prefix + "country"
                                                                     : prefix + "service";
        return prefix + "zip needs " + missing + " as well: mode " + std::to_string(resolved.mode) +
               " carries a postal code, a country and a class of service";
    }
    if (!zip && (given.country || given.service)) {
        return (given.country ? prefix + "country" : prefix + "service") + " needs " + prefix +
               "zip: without a postal code the carrier fields are taken from the front of the message";
    }
    return std::nullopt;
}

std::vector<std::string> carrierWarnings(const ControlSettings& resolved) {
    std::vector<std::string> out;
    if ((resolved.mode != 2 && resolved.mode != 3) || resolved.zip.empty()) return out;
    std::int16_t mode = resolved.mode;
    const bool digits =
        std::all_of(resolved.zip.begin(), resolved.zip.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (mode == 2 && !digits) {
        out.push_back("postal code \"" + latin1ToUtf8(resolved.zip) + "\" is not all digits: the symbol is mode 3");
        mode = 3;
    }
    if (mode == 3 && resolved.zip.size() > 6) {
        out.push_back("postal code \"" + latin1ToUtf8(resolved.zip) + "\" is cut to six characters in mode 3: \"" +
                      latin1ToUtf8(resolved.zip.substr(0, 6)) + "\"");
    }
    return out;
}

std::optional<std::int16_t> largestResolutionIfBeyond(Canvas& canvas, std::int16_t dpi) {
    const double pl = canvas.control.geometry().nominalWidthMm;
    drawing::Geometry g;
    try {
        drawing::setL(g, dpi, pl);
        return std::nullopt;
    } catch (const Error& e) {
        if (e.number() != Error::kOverflow) throw;
    }
    return drawing::largestResolution(pl);
}

output::Format formatFor(const std::string& name, const FileOptions& options) {
    return options.format.value_or(output::formatOfFile(name).value_or(output::Format::Bmp));
}

output::Layout layoutOf(Canvas& canvas, const FileOptions& options) {
    output::Layout layout;
    layout.dpi = canvas.control.Resolution();
    layout.moduleMm = options.moduleMm;
    layout.quietZone = options.quietZone;
    layout.rotation = options.rotation;
    layout.bar = canvas.control.bcBarColor();
    layout.background = canvas.surface.BackColor();
    layout.transparent = options.transparent;
    return layout;
}

std::vector<std::string> outputWarnings(const output::Layout& layout, output::Format format) {
    std::vector<std::string> out;
    const bool raster = format == output::Format::Png || format == output::Format::Bmp;
    try {
        const output::SizeMm size = output::symbolSizeMm(layout, format);
        if (!drawing::withinSizeTolerance(size.width, size.height)) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s the symbol is %.1f x %.1f mm, outside the 24-27 x 22.9-25.8 mm of the symbology",
                          raster ? ("at " + std::to_string(layout.dpi) + " dpi").c_str() : "drawn at this module width",
                          size.width, size.height);
            out.emplace_back(text);
        }
    } catch (const Error&) {
        // A layout that cannot be drawn is refused when it is drawn, with its own message.
    }
    if (layout.transparent && format == output::Format::Bmp) {
        out.push_back("BMP has no transparency: the background is painted " + output::hexColour(layout.background) +
                      " (--bg none is for PNG, SVG, EPS and PDF)");
    } else if (layout.transparent) {
        const double onWhite = output::luminanceContrast(layout.bar, 0xFFFFFF);
        if (onWhite < output::kMinContrastPercent) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the bars (%s) differ from white by %.1f %% in luminance: on a transparent background the "
                          "symbol shows only where it is laid on a dark colour",
                          output::hexColour(layout.bar).c_str(), std::floor(onWhite * 10) / 10);
            out.emplace_back(text);
        }
    }
    return out;
}

void Canvas::apply(const ControlSettings& settings) {
    control.setStandAlone(true); // a command line has no designer to repaint
    control.setResolution(settings.dpi);
    control.setMode(settings.mode);
    control.setZipCode(settings.zip);
    control.setCountry(settings.country);
    control.setServiceClass(settings.service);
    control.setData(settings.data);
    control.setNumberOfCodes(settings.codes);
    control.setPositionOfCode(settings.position);
    control.setProcessTilde(settings.tilde);
    control.setAutoResize(settings.autoResize);
    if (settings.fg) control.setBcBarColor(*settings.fg);
    if (settings.bg) control.setBcBackColor(*settings.bg);
    control.setUnicode(settings.unicode);
    control.setEci(settings.eci);
    control.setStandAlone(settings.standAlone);
}

ControlSettings Canvas::read() {
    ControlSettings s;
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
    s.unicode = control.Unicode();
    s.eci = control.Eci();
    return s;
}

Error namingFile(const Error& e, const std::string& path) {
    const std::int32_t n = e.number();
    const bool fileError = n == Error::kBadFileName || n == Error::kDiskFull || n == Error::kPermissionDenied ||
                           n == Error::kPathFileAccess || n == Error::kPathNotFound;
    return fileError ? Error(n, path + ": " + e.description()) : e;
}

namespace {

void writeToStandardOutput(const std::vector<std::uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        throw Error(Error::kPathFileAccess, "standard output: Path/File access error");
    }
}

} // namespace

void writeSymbol(Canvas& canvas, const std::string& name, const FileOptions& options) {
    const output::Format format = formatFor(name, options);
    const output::Layout layout = layoutOf(canvas, options);
    const Symbol symbol = makeSymbol(canvas.control.symbolSettings());
    if (name == "-") return writeToStandardOutput(output::encode(symbol, layout, format));
    // A name that ends in the format's extension is the file's name; any other gets it.
    const std::string path = output::formatOfFile(name) == format ? name : name + "." + output::extensionOf(format);
    try {
        output::save(symbol, layout, format, path);
    } catch (const Error& e) {
        throw namingFile(e, path);
    }
}

} // namespace hexolan::cli

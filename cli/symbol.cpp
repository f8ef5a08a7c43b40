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
        if (o.carrierGiven() && !o.mode) base.mode = 3;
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

std::optional<std::string> sizeWarning(std::int16_t dpi, const FileOptions& options) {
    const bool vector =
        options.format && *options.format != output::Format::Png && *options.format != output::Format::Bmp;
    double width = 29 * options.moduleMm, height = 32 * std::sqrt(3.0) / 2 * options.moduleMm;
    if (!vector) {
        drawing::Geometry g;
        if (drawing::setL(g, dpi, 29 * options.moduleMm)) return std::nullopt;
        if (g.moduleWidth < drawing::kMinReadableModule) return std::nullopt; // refused when drawn
        width = 29.0 * g.moduleWidth / g.pixelsPerMm;
        height = 32.0 * g.rowPitch / g.pixelsPerMm;
    } else if (width >= 24 && width <= 27 && height >= 22.9 && height <= 25.8) {
        return std::nullopt;
    }
    char text[200];
    std::snprintf(
        text, sizeof text, "%s the symbol is %.1f x %.1f mm, outside the 24-27 x 22.9-25.8 mm of the symbology",
        vector ? "drawn at this module width" : ("at " + std::to_string(dpi) + " dpi").c_str(), width, height);
    return std::string(text);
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

OutputFile outputFileOf(const std::string& name, std::optional<output::Format> format) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > start;
    const std::optional<output::Format> named =
        hasExtension ? output::formatNamed(std::string_view(name).substr(dot + 1)) : std::nullopt;
    if (format) {
        return {named == format ? name : name + "." + output::extensionOf(*format), *format};
    }
    if (!hasExtension) return {name + ".bmp", output::Format::Bmp};
    if (!named) {
        throw Error::invalidArgument("the extension \"" + name.substr(dot) +
                                     "\" is none of .png, .bmp, .svg, .eps, .pdf: end the name in one of them, "
                                     "give no extension for .bmp, or choose the format with --format");
    }
    return {name, *named};
}

void writeSymbol(Canvas& canvas, const std::string& name, const FileOptions& options) {
    output::Layout layout;
    layout.dpi = canvas.control.Resolution();
    layout.moduleMm = options.moduleMm;
    layout.quietZone = options.quietZone;
    layout.rotation = options.rotation;
    layout.bar = canvas.control.bcBarColor();
    layout.background = canvas.surface.BackColor();
    layout.transparent = options.transparent;
    const Symbol symbol = makeSymbol(canvas.control.symbolSettings());
    if (name == "-") {
        return writeToStandardOutput(output::encode(symbol, layout, options.format.value_or(output::Format::Bmp)));
    }
    const OutputFile file = outputFileOf(name, options.format);
    try {
        output::save(symbol, layout, file.format, file.path);
    } catch (const Error& e) {
        throw namingFile(e, file.path);
    }
}

} // namespace hexolan::cli

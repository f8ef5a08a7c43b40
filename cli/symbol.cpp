// SPDX-License-Identifier: MIT
// One symbol: settings onto a control, then out to a file.
#include <cstdio>

#include "cli.hpp"
#include "hexolan/encoding/carrier_fields.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/model/warnings.hpp"
#include "hexolan/reading/verify.hpp"

namespace hexolan::cli {

ControlSettings withOverrides(ControlSettings base, const Overrides& o, bool fromSettingsFile) {
    if (!fromSettingsFile) {
        if (!o.carrierGiven()) base.mode = 4;
        if (o.carrierGiven() && !o.mode) base.mode = 3;
        if (o.mode && (*o.mode == 2 || *o.mode == 3) && !o.zip) base.zip.clear();
    }
    const bool unicode = base.unicode || (!o.latin1 && encoding::needsUnicode({o.data.value_or(""), o.zip.value_or("")},
                                                                              o.eci.has_value()));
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
    if (o.zipFill) base.zipFill = *o.zipFill;
    if (o.carrierHeader) base.carrierHeader = o.carrierHeader;
    if (o.encoder) base.encoder = o.encoder;
    if (o.codes) base.codes = *o.codes;
    if (o.position) base.position = *o.position;
    return base;
}

std::optional<std::string> missingCarrierField(const ControlSettings& resolved, const Overrides& given,
                                               const std::string& prefix) {
    const bool zip = given.zip && !given.zip->empty();
    return encoding::missingCarrierField(resolved.mode, {zip, given.country.has_value(), given.service.has_value()},
                                         prefix);
}

std::vector<std::string> carrierWarnings(const ControlSettings& resolved) {
    model::SymbolSettings s;
    s.message = resolved.data;
    s.mode = resolved.mode;
    s.postalCode = resolved.zip;
    s.country = resolved.country;
    s.serviceClass = resolved.service;
    s.numberOfCodes = resolved.codes;
    s.positionOfCode = resolved.position;
    s.processTilde = resolved.tilde;
    s.unicode = resolved.unicode;
    s.eci = resolved.eci;
    s.zipFill = resolved.zipFill;
    s.carrierHeader = resolved.carrierHeader;
    return model::carrierWarnings(s, "--zip-fill");
}

bool validCarrierNumber(std::string_view text) {
    try {
        encoding::carrierNumber(text, "");
        return true;
    } catch (const Error&) {
        return false;
    }
}

std::vector<std::string> encodingWarnings(Canvas& canvas) {
    try {
        SymbolWorkspace workspace;
        return model::encodingWarnings(encodeSymbol(canvas.control.symbolSettings(), workspace));
    } catch (const Error&) {
        return {}; // refused when the symbol is drawn
    }
}

std::optional<std::int16_t> largestResolutionIfBeyond(Canvas& canvas, std::int16_t dpi) {
    const double pl = canvas.control.geometry().nominalWidthMm;
    try {
        drawing::controlGeometry(dpi, pl);
        return std::nullopt;
    } catch (const Error& e) {
        if (e.number() != Error::kOverflow) throw;
    }
    return drawing::largestResolution(pl);
}

output::Format formatFor(const std::string& name, const FileOptions& options) {
    if (name == "-") return options.format.value_or(output::Format::Bmp);
    return outputFileOf(name, options.format).format;
}

output::Layout layoutOf(Canvas& canvas, const FileOptions& options) {
    output::Layout layout;
    layout.moduleMm = options.moduleMm;
    layout.quietZone = options.quietZone;
    layout.rotation = options.rotation;
    layout.transparent = options.transparent;
    return canvas.control.outputLayout(layout);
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
    control.setZipFill(settings.zipFill);
    control.setCarrierHeader(settings.carrierHeader);
    control.setEncoder(settings.encoder);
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
    s.zipFill = control.ZipFill();
    s.carrierHeader = control.CarrierHeader();
    s.encoder = control.Encoder();
    return s;
}

namespace {

void writeToStandardOutput(const std::vector<std::uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        throw Error(Error::kPathFileAccess, "standard output: Path/File access error");
    }
}

} // namespace

OutputFile outputFileOf(const std::string& name, std::optional<output::Format> format) {
    return output::outputFileOf(name, format, "--format");
}

std::vector<std::string> outputWarnings(const output::Layout& layout, output::Format format) {
    return output::outputWarnings(layout, format, "--bg none");
}

void writeSymbol(Canvas& canvas, const std::string& name, const FileOptions& options) {
    const output::Layout layout = layoutOf(canvas, options);
    const SymbolSettings settings = canvas.control.symbolSettings();
    const Symbol symbol = makeSymbol(settings);
    if (name == "-") {
        const output::Format format = options.format.value_or(output::Format::Bmp);
        std::vector<std::uint8_t> bytes = output::encode(symbol, layout, format);
        if (options.verify) reading::checkDrawn(settings, symbol, layout, format);
        return writeToStandardOutput(bytes);
    }
    const OutputFile file = outputFileOf(name, options.format);
    if (options.verify) {
        // What encode refuses (the layout, the colours) is said first, as without the check.
        output::checkColours(layout, file.format);
        reading::checkDrawn(settings, symbol, layout, file.format);
    }
    try {
        output::save(symbol, layout, file.format, file.path);
    } catch (const Error& e) {
        throw namingFile(e, file.path);
    }
}

} // namespace hexolan::cli

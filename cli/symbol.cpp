// SPDX-License-Identifier: MIT
// One symbol: settings onto a control, then out to a file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli.hpp"
#include "hexolan/encoding/carrier_fields.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/tilde.hpp"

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

namespace {

// A text of the tool's settings as the carrier message takes it: ISO-8859-1 bytes, nullopt
// when it is not ISO-8859-1.
std::optional<std::string> bytesOf(const ControlSettings& s, const std::string& text) {
    if (!s.unicode) return text;
    try {
        return utf8ToLatin1(text, "carrier field");
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The three fields as the carrier message takes them, or nullopt when one is not ISO-8859-1.
std::optional<encoding::CarrierFields> latin1Fields(const ControlSettings& s, const std::string& zip,
                                                    const std::string& country, const std::string& service) {
    const auto z = bytesOf(s, zip), c = bytesOf(s, country), v = bytesOf(s, service);
    if (!z || !c || !v) return std::nullopt;
    return encoding::CarrierFields{*z, *c, *v};
}

// The carrier fields the symbol will carry: the ones given, or those at the front of the
// message (after tilde escapes and the header with its year).
std::optional<encoding::CarrierFields> carrierFieldsOf(const ControlSettings& s) {
    if (!s.zip.empty()) return latin1Fields(s, s.zip, s.country, s.service);
    std::string message = s.tilde ? encoding::applyTilde(s.data) : s.data;
    if (s.carrierHeader) message.insert(0, encoding::carrierHeaderWithYear(*s.carrierHeader));
    encoding::CarrierFields fields;
    bool complete = false;
    encoding::extractPrimaryData(message, fields, encoding::HeaderRule::WithYear, &complete);
    if (!complete) return std::nullopt;
    return latin1Fields(s, fields.postalCode, fields.country, fields.serviceClass);
}

} // namespace

std::vector<std::string> carrierWarnings(const ControlSettings& resolved) {
    std::vector<std::string> out;
    if (resolved.mode != 2 && resolved.mode != 3) return out;
    if (resolved.eci || (resolved.unicode && !holdsLatin1(resolved.data))) {
        out.push_back("the message is carried with ECI in a mode-" + std::to_string(resolved.mode) +
                      " symbol: some carriers' readers expect no ECI there");
    }
    const std::optional<encoding::CarrierFields> fields = carrierFieldsOf(resolved);
    if (!fields) return out;
    try {
        const std::int16_t country = encoding::carrierNumber(fields->country, "Country");
        const encoding::CarrierPlan plan =
            encoding::planCarrier(resolved.mode, fields->postalCode, country, resolved.zipFill);
        const std::string zip = "postal code \"" + latin1ToUtf8(fields->postalCode) + "\"";
        if (plan.switched) {
            const char c = fields->postalCode[plan.notDigit];
            std::string what = "a blank";
            if (c != ' ') what.assign("'").append(latin1ToUtf8(std::string(1, c))).append("'");
            out.push_back(zip + ": " + what + " (character " + std::to_string(plan.notDigit + 1) +
                          ") is not a digit, so the symbol is mode 3");
        }
        if (plan.usFiveDigits && !plan.filled) {
            out.emplace_back(kUsPostalCodeWarning);
        }
    } catch (const Error&) {
        // Refused when the symbol is made, with the library's own words.
    }
    return out;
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
        const EncodedSymbol symbol = encodeSymbol(canvas.control.symbolSettings(), workspace);
        if (symbol.ruleOrderNeeds) {
            return {"encoded by the shortest path: the rule order needs " + std::to_string(*symbol.ruleOrderNeeds) +
                    " codewords"};
        }
    } catch (const Error&) {
        // Refused when the symbol is drawn.
    }
    return {};
}

std::vector<std::string> strictly(std::vector<std::string> warnings, bool strict) {
    if (strict && !warnings.empty()) throw Error::invalidArgument(warnings.front());
    return warnings;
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

std::vector<std::string> outputWarnings(const output::Layout& layout, output::Format format) {
    std::vector<std::string> out;
    const bool raster = format == output::Format::Png || format == output::Format::Bmp;
    try {
        const output::SizeMm size = output::symbolSizeMm(layout, format);
        if (!drawing::withinSizeTolerance(size.width, size.height)) {
            char text[200];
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
    const output::Layout layout = layoutOf(canvas, options);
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

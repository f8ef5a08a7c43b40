// SPDX-License-Identifier: MIT
// One symbol: settings onto a control, then out to a file.
#include <cstdio>
#include <stdexcept>

#include "cli.hpp"
#include "hexolan/encoding/carrier_fields.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/model/warnings.hpp"
#include "hexolan/reading/verify.hpp"

namespace hexolan::cli {

// Lays the given options over `base`, a copy, and returns the result. Without a settings file the
// mode follows from what was given: no carrier field means mode 4, a carrier field without a mode
// means mode 3, and a given mode replaces either one further down. With a settings file, its own
// mode stands unless one is given.
ControlSettings withOverrides(ControlSettings base, const Overrides& o, bool fromSettingsFile) {
    if (!fromSettingsFile) {
        if (!o.carrierGiven()) base.mode = 4;
        if (o.carrierGiven() && !o.mode) base.mode = 3;
        // An explicit mode 2 or 3 without a postal code must not pick up the one `base` came with,
        // so that one is cleared here. A given postal code replaces it below anyway.
        if (o.mode && (*o.mode == 2 || *o.mode == 3) && !o.zip) base.zip.clear();
    }
    // Settled before any text is copied, because it fixes the form of the base texts and the given
    // ones alike. A `base` that is already Unicode stays so even with `latin1`; that option only
    // turns off the detection from the data and the postal code.
    const bool unicode = base.unicode || (!o.latin1 && encoding::needsUnicode({o.data.value_or(""), o.zip.value_or("")},
                                                                              o.eci.has_value()));
    // The base texts are ISO-8859-1 only while `base` is not Unicode. Converting UTF-8 again would
    // spoil it: byte E9 becomes C3 A9, and a second pass would make four bytes of those two.
    if (unicode && !base.unicode) {
        for (std::string* t : {&base.data, &base.zip, &base.country, &base.service}) *t = latin1ToUtf8(*t);
    }
    // A given text as the symbol takes it: UTF-8 in a Unicode symbol, else ISO-8859-1.
    const auto take = [&](const std::optional<std::string>& t, std::string& to, const char* what) {
        if (!t) return;
        if (o.latin1) {
            // With `latin1` the given bytes are ISO-8859-1 already, so they are converted only
            // when `base` has made the symbol Unicode.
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

// Rewrites the given message from its escape style to the tilde form, and does nothing when tildes
// are not processed. It has to run before `withOverrides`, which copies `o.data` as it finds it.
// Recording the new style at the end keeps a second call from reading the rewritten text in the
// old style.
void takeEscapes(Overrides& o, bool tilde, std::string_view literalSwitch) {
    if (!tilde) return;
    const encoding::EscapeStyle style = o.escapes.value_or(encoding::EscapeStyle::Tilde);
    if (o.data) o.data = encoding::canonicalEscapes(*o.data, style, !o.latin1, literalSwitch);
    o.escapes = encoding::EscapeStyle::Tilde; // the message is in the tilde form now
}

// The mode comes from the resolved settings but the fields from what was given, so a value that
// only `base` supplied does not count. An empty postal code counts as missing, while a country or
// service class counts as soon as it is given.
std::optional<std::string> missingCarrierField(const ControlSettings& resolved, const Overrides& given,
                                               const std::string& prefix) {
    const bool zip = given.zip && !given.zip->empty();
    return encoding::missingCarrierField(resolved.mode, {zip, given.country.has_value(), given.service.has_value()},
                                         prefix);
}

namespace {

// Carries over what the model's checks take. Resolution, colours, encoder and the resize and
// stand-alone flags stay behind.
model::SymbolSettings symbolSettingsOf(const ControlSettings& resolved) {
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
    return s;
}

} // namespace

// Gives a text only when the model finds no carrier fields in the message; any count but 0 ends in
// nullopt.
std::optional<std::string> noCarrierFields(const ControlSettings& resolved, const std::string& prefix) {
    if (model::carrierFieldsInMessage(symbolSettingsOf(resolved)) != 0) return std::nullopt;
    return encoding::carrierFieldsNeeded(resolved.mode, prefix);
}

std::vector<std::string> carrierWarnings(const ControlSettings& resolved, std::string_view zipFillOption) {
    return model::carrierWarnings(symbolSettingsOf(resolved), zipFillOption);
}

// The conversion is run only to see whether it throws, so its result and the wording of its error
// are dropped. An exception other than `Error` still reaches the caller.
bool validCarrierNumber(std::string_view text) {
    try {
        encoding::carrierNumber(text, "");
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Encodes the symbol in a workspace of its own just to collect the warnings; the drawing later
// encodes again from the control's settings.
std::vector<std::string> encodingWarnings(Canvas& canvas) {
    try {
        SymbolWorkspace workspace;
        return model::encodingWarnings(encodeSymbol(canvas.control.symbolSettings(), workspace));
    } catch (const Error&) {
        return {}; // refused when the symbol is drawn
    }
}

// Tries `dpi` by computing the geometry and throwing the result away. Nullopt means it fits;
// otherwise the largest resolution for the control's present nominal width is returned.
std::optional<std::int16_t> largestResolutionIfBeyond(Canvas& canvas, std::int16_t dpi) {
    const double pl = canvas.control.geometry().nominalWidthMm;
    try {
        drawing::controlGeometry(dpi, pl);
        return std::nullopt;
    } catch (const Error& e) {
        // Only an overflow means the resolution is too large. Other errors have another cause and
        // go on to the caller.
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

// An unset colour leaves the control's present one in place; the other settings are written
// whatever they hold.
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
    // Last, so that all the setters above run stand-alone, whatever the caller asked for.
    control.setStandAlone(settings.standAlone);
}

// The reverse of `apply` except for the colours: `fg` and `bg` are not read and stay as a new
// `ControlSettings` has them.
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
    // `fwrite` may only have filled the buffer, so a full disk or a closed pipe can show first at
    // the flush. Both results are checked.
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

// The check comes after encoding, so a layout or colour that `encode` refuses is reported first.
// Both work from the same `symbol` and the same copy of the settings.
std::vector<std::uint8_t> symbolBytes(Canvas& canvas, output::Format format, const FileOptions& options) {
    const output::Layout layout = layoutOf(canvas, options);
    const SymbolSettings settings = canvas.control.symbolSettings();
    const Symbol symbol = makeSymbol(settings);
    std::vector<std::uint8_t> bytes = output::encode(symbol, layout, format);
    if (options.verify) reading::checkDrawn(settings, symbol, layout, format);
    return bytes;
}

// The name "-" sends the bytes to standard output, as BMP unless a format is given. For a file,
// `save` is the last step, so a symbol that is refused or fails the check throws before anything
// is saved.
void writeSymbol(Canvas& canvas, const std::string& name, const FileOptions& options, host::Links links) {
    if (name == "-")
        return writeToStandardOutput(symbolBytes(canvas, options.format.value_or(output::Format::Bmp), options));
    const output::Layout layout = layoutOf(canvas, options);
    const SymbolSettings settings = canvas.control.symbolSettings();
    const Symbol symbol = makeSymbol(settings);
    const OutputFile file = outputFileOf(name, options.format);
    if (options.verify) {
        // What encode refuses (the layout, the colours) is said first, as without the check.
        output::checkColours(layout, file.format);
        reading::checkDrawn(settings, symbol, layout, file.format);
    }
    try {
        output::save(symbol, layout, file.format, file.path, links);
    } catch (const Error& e) {
        throw namingFile(e, file.path);
    }
}

// An absent option gives nullopt, which callers take as "leave the setting alone". Both limits are
// inclusive, and text that does not parse is refused in the same words as a number out of range.
std::optional<long long> numberOption(const std::optional<std::string>& text, const std::string& name, long long min,
                                      long long max, const std::string& what) {
    if (!text) return std::nullopt;
    const std::optional<long long> v = parseDecimal(*text);
    if (!v || *v < min || *v > max) {
        throw UsageError{name + " takes " + what + " in decimal digits, not \"" + *text + "\"", name};
    }
    return v;
}

double decimalOption(const std::string& text, const std::string& name, double min, double max,
                     const std::string& what) {
    const std::size_t dot = text.find('.');
    // "2.5" splits into "2" and "5", and "7" has no fraction. ".5" and "5." are refused, since a
    // dot needs digits on both sides. This test comes before `stod`, which would also take signs,
    // exponents, leading blanks and trailing text.
    const std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const bool digits = !whole.empty() && whole.find_first_not_of("0123456789") == std::string::npos &&
                        fraction.find_first_not_of("0123456789") == std::string::npos &&
                        (dot == std::string::npos || !fraction.empty());
    // Stays -1 when `stod` throws, which is below the minimums passed in this file (0 and 0.1), so
    // the range test refuses the text.
    double v = -1;
    try {
        if (digits) v = std::stod(text);
    } catch (const std::out_of_range&) {
        // beyond a double: beyond every limit
    }
    if (!digits || v < min || v > max) {
        throw UsageError{name + " takes " + what + " in decimal digits, not \"" + text + "\"", name};
    }
    return v;
}

// Checked in two steps: 1 to 32767 first, so that the casts to 16 bits keep the value, then
// against the symbol's geometry. The second limit depends on the canvas as it stands, so settings
// that change the nominal width must be applied before this call.
std::optional<std::int16_t> resolutionOption(const DrawingOptions& given, Canvas& canvas) {
    const auto dpi = numberOption(given.dpi, given.names.dpi, 1, 32767, "a resolution 1 to 32767");
    if (!dpi) return std::nullopt;
    if (const auto largest = largestResolutionIfBeyond(canvas, static_cast<std::int16_t>(*dpi))) {
        throw UsageError{given.names.dpi + " takes a resolution 1 to " + std::to_string(*largest) +
                             " (beyond it the symbol's pixel geometry leaves 16 bits), not \"" + *given.dpi + "\"",
                         given.names.dpi};
    }
    return static_cast<std::int16_t>(*dpi);
}

void takeLayoutOptions(const DrawingOptions& given, FileOptions& files) {
    if (given.quietZone) {
        files.quietZone = decimalOption(*given.quietZone, given.names.quietZone, 0, 100, "module widths 0 to 100");
    }
    if (given.moduleMm) {
        files.moduleMm = decimalOption(*given.moduleMm, given.names.moduleMm, 0.1, 100, "millimetres 0.1 to 100");
    }
    if (const auto v = numberOption(given.rotate, given.names.rotate, 0, 270, "0, 90, 180 or 270 degrees")) {
        // The range alone would let 45 through; 45 % 90 is 45, so it is refused here. Of 0 to 270
        // only the four right-angle turns leave no remainder.
        if (*v % 90 != 0) {
            throw UsageError{given.names.rotate + " takes 0, 90, 180 or 270 degrees, not \"" + *given.rotate + "\"",
                             given.names.rotate};
        }
        files.rotation = static_cast<int>(*v);
    }
}

void takeColourOptions(const DrawingOptions& given, ControlSettings& settings, FileOptions& files) {
    // Pointers let one loop serve both colours and write straight into `settings`. An option that
    // was not given leaves its target untouched.
    for (const auto& [text, target, name] :
         {std::tuple{&given.fg, &settings.fg, &given.names.fg}, std::tuple{&given.bg, &settings.bg, &given.names.bg}}) {
        if (!*text) continue;
        // The address of the name tells which option this is, whatever its text. "none" is taken
        // for the background only and leaves `settings.bg` as it was; for the foreground it goes
        // to `parseColour` like other text.
        if (name == &given.names.bg && **text == "none") {
            files.transparent = true;
            continue;
        }
        const auto colour = parseColour(**text);
        if (!colour) throw UsageError{*name + " takes a colour as #RRGGBB, not \"" + **text + "\"", *name};
        *target = colour;
    }
}

} // namespace hexolan::cli

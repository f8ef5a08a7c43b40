// SPDX-License-Identifier: MIT
// The Python binding: the pure model and the output module as hexolan.Symbol, and the control
// on the library's raster host, reached late-bound through the programmable interface.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hexolan/dispatch.hpp"
#include "hexolan/encoding/carrier_fields.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/escapes.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/error.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/host/raster_surface.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/model/symbology.hpp"
#include "hexolan/model/warnings.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/reading/verify.hpp"
#include "hexolan/version.hpp"

namespace py = pybind11;
using namespace hexolan;

namespace {

// The Python classes hexolan.Error and hexolan.HexolanWarning, handed over when the package
// is imported.
py::object errorClass, warningClass;

// A text of the library (an error's description, a message) as a str: UTF-8 where it is,
// else the ISO-8859-1 bytes of a control's texts as the characters they stand for.
py::str pythonText(const std::string& text) {
    const auto size = static_cast<Py_ssize_t>(text.size());
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), size, nullptr);
    if (!decoded) {
        PyErr_Clear();
        decoded = PyUnicode_DecodeLatin1(text.data(), size, nullptr);
    }
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// A text argument: bytes are ISO-8859-1 as they are; a str is UTF-8 text.
struct Text {
    std::string bytes;
    bool utf8 = false;
};

// The name of a value's type, for messages.
std::string typeName(const py::handle& value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// A str as UTF-8. A lone surrogate has no UTF-8 form: Python's own UnicodeEncodeError says
// where it is.
std::string utf8Of(const py::handle& value) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (!data) throw py::error_already_set();
    return std::string(data, static_cast<std::size_t>(size));
}

Text textOf(const py::handle& value, const char* what) {
    if (py::isinstance<py::bytes>(value)) return {value.cast<std::string>(), false};
    if (py::isinstance<py::str>(value)) return {utf8Of(value), true};
    throw py::type_error(std::string(what) + " must be str or bytes, not " + typeName(value));
}

// A Python int as a whole number the library checks. Other types are refused with
// TypeError (a float is not taken for an int, as range() does not take it); a number beyond
// 64 bits raises the overflow error as one beyond the parameter's range does.
long long wholeOf(const py::handle& value, const char* what) {
    if (!PyLong_Check(value.ptr())) throw py::type_error(std::string(what) + " must be an int, not " + typeName(value));
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0) {
        throw Error::overflow(std::string(what) + " " + std::string(py::str(value)) + " does not fit 64 bits");
    }
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    return n;
}

// An int parameter of 16 bits: outside them the overflow error of checked16, naming it.
std::int16_t int16Of(const py::handle& value, const char* what) {
    const long long n = wholeOf(value, what);
    try {
        return checked16(n);
    } catch (const Error& e) {
        throw Error::overflow(std::string(what) + " " + e.detail());
    }
}

std::int32_t int32Of(const py::handle& value, const char* what) {
    const long long n = wholeOf(value, what);
    if (n < INT32_MIN || n > INT32_MAX) {
        throw Error::overflow(std::string(what) + " " + std::to_string(n) + " does not fit 32 bits");
    }
    return static_cast<std::int32_t>(n);
}

// UTF-8 text as ISO-8859-1, or nothing when that set does not hold it.
std::optional<std::string> latin1(const std::string& utf8) {
    const std::u32string points = encoding::decodeUtf8(utf8, "text");
    return encoding::convertText(points, 3);
}

// The control's texts are ISO-8859-1: a str must hold only such characters.
std::string controlText(const py::handle& value) {
    const Text t = textOf(value, "a text");
    if (!t.utf8) return t.bytes;
    if (auto bytes = latin1(t.bytes)) return *bytes;
    throw Error::invalidArgument("the control's texts are ISO-8859-1; for other text use hexolan.Symbol");
}

py::object toPython(const dispatch::Variant& v) {
    return std::visit(
        [](const auto& x) -> py::object {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return py::none();
            } else if constexpr (std::is_same_v<T, std::string>) {
                // ISO-8859-1 bytes as the characters they stand for.
                return py::reinterpret_steal<py::object>(
                    PyUnicode_DecodeLatin1(x.data(), static_cast<Py_ssize_t>(x.size()), nullptr));
            } else {
                return py::cast(x);
            }
        },
        v);
}

[[noreturn]] void cannotPass(const py::handle& value) {
    throw Error::typeMismatch("a value of type " + std::string(py::str(value.get_type())) + " cannot be passed");
}

// An element of an array argument: an int of 32 bits.
std::int32_t elementOf(const py::handle& value) {
    if (py::isinstance<py::bool_>(value) || !py::isinstance<py::int_>(value)) cannotPass(value);
    return int32Of(value, "an element");
}

bool isArray(const py::handle& value) {
    return py::isinstance<py::sequence>(value) && !py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value);
}

std::vector<std::int32_t> arrayOf(const py::handle& value) {
    std::vector<std::int32_t> out;
    for (const py::handle item : value.cast<py::sequence>()) out.push_back(elementOf(item));
    return out;
}

dispatch::Variant fromPython(const py::handle& value) {
    if (value.is_none()) return std::monostate{};
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::isinstance<py::int_>(value)) return int32Of(value, "a number");
    if (py::isinstance<py::float_>(value)) return value.cast<double>();
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) return controlText(value);
    if (isArray(value)) {
        const auto items = value.cast<py::sequence>();
        if (items.size() > 0 && isArray(items[0])) {
            std::vector<std::vector<std::int32_t>> rows;
            for (const py::handle row : items) {
                if (!isArray(row)) cannotPass(row);
                rows.push_back(arrayOf(row));
            }
            return rows;
        }
        return arrayOf(value);
    }
    cannotPass(value);
}

// A colour argument: "#RRGGBB" (or "RRGGBB") as the tool takes it, or (red, green, blue) of
// 0 to 255 each. `what` names the argument.
Colour colourOf(const py::handle& value, const char* what) {
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        if (const std::optional<Colour> c = output::parseColour(text)) return *c;
        throw Error::invalidArgument(std::string(what) + " \"" + text +
                                     "\" is not a colour: give \"#RRGGBB\" or (red, green, blue) of 0 to 255");
    }
    if (py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) {
        const auto items = value.cast<py::sequence>();
        if (items.size() == 3) {
            std::uint32_t rgb[3] = {};
            for (std::size_t k = 0; k < 3; ++k) {
                const py::handle item = items[k];
                if (py::isinstance<py::bool_>(item) || !py::isinstance<py::int_>(item)) {
                    throw py::type_error(std::string(what) + " takes ints for red, green and blue, not " +
                                         typeName(item));
                }
                const long long v = wholeOf(item, what);
                if (v < 0 || v > 255) {
                    throw Error::invalidArgument(std::string(what) + " " + std::string(py::repr(value)) +
                                                 ": red, green and blue are 0 to 255 each");
                }
                rgb[k] = static_cast<std::uint32_t>(v);
            }
            return (rgb[2] << 16) | (rgb[1] << 8) | rgb[0];
        }
        throw Error::invalidArgument(std::string(what) + " " + std::string(py::repr(value)) +
                                     " is not a colour: give \"#RRGGBB\" or (red, green, blue) of 0 to 255");
    }
    throw py::type_error(std::string(what) + " must be a str \"#RRGGBB\" or a tuple (red, green, blue), not " +
                         typeName(value));
}

// A number of module widths or millimetres: an int or a float, not a bool or a text.
double realOf(const py::handle& value, const char* what) {
    if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))) {
        throw py::type_error(std::string(what) + " must be an int or a float, not " + typeName(value));
    }
    return value.cast<double>();
}

// The layout of every output: the resolution (rasters only), the quiet zone, the rotation, the
// module width and the colours, `bg` None for a transparent background. The library checks
// the ranges when it draws.
output::Layout layoutOf(const py::object& dpiValue, const py::object& quietZone, const py::object& rotate,
                        const py::object& moduleMm, const py::object& fg, const py::object& bg) {
    output::Layout layout;
    const long long dpi = wholeOf(dpiValue, "dpi");
    if (dpi < 1 || dpi > 32767) throw Error::invalidArgument("dpi " + std::to_string(dpi) + "; it must be 1 to 32767");
    layout.dpi = static_cast<int>(dpi);
    layout.quietZone = realOf(quietZone, "quiet_zone");
    layout.rotation = int32Of(rotate, "rotate");
    layout.moduleMm = realOf(moduleMm, "module_mm");
    layout.bar = colourOf(fg, "fg");
    if (bg.is_none()) {
        layout.transparent = true;
    } else {
        layout.background = colourOf(bg, "bg");
    }
    return layout;
}

// A country or class of service: its digits as text, or an int (840 for "840").
Text carrierNumberOf(const py::handle& value, const char* what) {
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return {std::string(py::str(value)), false};
    }
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) return textOf(value, what);
    throw py::type_error(std::string(what) + " must be an int, str or bytes, not " + typeName(value));
}

// Each text as a hexolan.HexolanWarning, attributed to the caller of the Python method that
// called here (stack level 2). A warning filter that makes it an error raises that error.
// With a `sink` (a list) the texts are appended to it instead: the warnings module's filters
// and records are one for all threads, so a host that makes symbols on many threads keeps
// each symbol's warnings apart so.
void warn(const std::vector<std::string>& texts, const py::object& sink) {
    for (const std::string& text : texts) {
        if (!sink.is_none()) {
            sink.attr("append")(pythonText(text));
        } else if (PyErr_WarnEx(warningClass.ptr(), text.c_str(), 2) != 0) {
            throw py::error_already_set();
        }
    }
}

// A format argument: "png", "bmp", "svg", "eps" or "pdf", or None for the one a file name has.
std::optional<output::Format> formatOf(const py::object& formatName) {
    if (formatName.is_none()) return std::nullopt;
    const std::string text = textOf(formatName, "format").bytes;
    if (const std::optional<output::Format> format = output::formatNamed(text)) return format;
    throw Error::invalidArgument("format \"" + text + "\" is none of png, bmp, svg, eps, pdf");
}

// A resolution asked for sizes only the rasters: a vector refuses it.
void checkDpi(output::Format format, bool dpiGiven) {
    if (dpiGiven && format != output::Format::Png && format != output::Format::Bmp) {
        throw Error::invalidArgument(std::string("dpi sizes PNG and BMP; ") + output::extensionOf(format) +
                                     " is drawn at module_mm, without pixels");
    }
}

// The file of a batch's record number `number` (from 1), as the tool names it: (the name,
// the file name with its extension), from the record's `name` (bytes, as os.fsencode has
// them, or None) or the number.
py::tuple batchFile(const py::object& name, std::size_t number, const py::object& formatName) {
    const std::optional<std::string> given =
        name.is_none() ? std::nullopt : std::optional<std::string>(name.cast<std::string>());
    const std::string checked = output::batchFileName(given, number);
    const output::OutputFile file = output::batchFileOf(checked, formatOf(formatName), "format=");
    return py::make_tuple(py::bytes(checked), py::bytes(file.path));
}

// A yes-or-no argument: True or False, 1 or 0, or the texts the tool and the service take
// ("1", "0", "true", "false"). Any other value is refused rather than taken for its truth: the
// text "false" is true in Python.
bool flagOf(const py::handle& value, const char* what) {
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::isinstance<py::int_>(value)) {
        const long long n = wholeOf(value, what);
        if (n != 0 && n != 1) {
            throw Error::invalidArgument(std::string(what) + " takes 1, 0, true or false, not " + std::to_string(n));
        }
        return n == 1;
    }
    if (py::isinstance<py::str>(value)) {
        const std::string text = utf8Of(value);
        if (text == "1" || text == "true") return true;
        if (text == "0" || text == "false") return false;
        throw Error::invalidArgument(std::string(what) + " takes 1, 0, true or false, not \"" + text + "\"");
    }
    throw py::type_error(std::string(what) + " must be a bool, not " + typeName(value));
}

// hexolan.Symbol: the settings, the symbol they make, and the warnings the settings give.
// Encoding and drawing run without the interpreter's lock, so that threads make symbols in
// parallel; what runs with it is kept short, since a thread that waits for the lock waits far
// longer than it is held (python/bench/threads.py measures it).
class PySymbol {
  public:
    // Messages of up to this many bytes are encoded holding the lock: they take a few
    // microseconds, less than a thread waits to have the lock handed back.
    static constexpr std::size_t kShortMessage = 256;

    PySymbol(const py::object& data, const py::object& modeValue, const py::object& zip, const py::object& country,
             const py::object& service, const py::object& codes, const py::object& position, const py::object& tilde,
             const py::object& eci, const py::object& zipFill, const py::object& carrierHeader,
             const py::object& encoder, const py::object& strict, const py::object& escapes, py::object sink)
        : strict_(flagOf(strict, "strict")), sink_(std::move(sink)) {
        std::vector<Text> texts{textOf(data, "data"), zip.is_none() ? Text{} : textOf(zip, "zip"),
                                country.is_none() ? Text{} : carrierNumberOf(country, "country"),
                                service.is_none() ? Text{} : carrierNumberOf(service, "service")};
        // The data as typed in its escape style, in the tilde form the library reads, as the
        // tool takes it: a malformed escape is error 5.
        const auto style =
            py::isinstance<py::str>(escapes) ? encoding::escapeStyleNamed(std::string(py::str(escapes))) : std::nullopt;
        if (!style) {
            throw Error::invalidArgument("escapes takes tilde, zint or caret, not " + std::string(py::repr(escapes)));
        }
        const bool tildeOn = flagOf(tilde, "tilde");
        if (!tildeOn && *style != encoding::EscapeStyle::Tilde) {
            throw Error::invalidArgument("escapes=" + std::string(py::repr(escapes)) +
                                         " reads escapes, and tilde=False takes the data as it stands");
        }
        if (tildeOn) {
            texts[0].bytes = encoding::canonicalEscapes(texts[0].bytes, *style, texts[0].utf8, "tilde=False");
        }
        const std::int16_t mode = int16Of(modeValue, "mode");
        settings_.numberOfCodes = int16Of(codes, "codes");
        settings_.positionOfCode = int16Of(position, "position");
        model::checkSet(settings_.numberOfCodes, settings_.positionOfCode, "codes", "position");
        if (!eci.is_none()) settings_.eci = int32Of(eci, "eci");
        // As the tool does: in modes 2 and 3, a zip comes with a country and a service.
        const encoding::CarrierFieldsGiven given{
            .postalCode = !zip.is_none() && !texts[1].bytes.empty(),
            .country = !country.is_none(),
            .serviceClass = !service.is_none(),
        };
        if (const auto missing = encoding::missingCarrierField(mode, given, "")) throw Error::invalidArgument(*missing);
        // As the tool does: ISO-8859-1 where it holds every text, else Unicode with ECI. Bytes
        // are ISO-8859-1 already.
        const auto str = [&](std::size_t k) { return texts[k].utf8 ? std::string_view(texts[k].bytes) : ""; };
        const bool unicode = encoding::needsUnicode({str(0), str(1), str(2), str(3)}, !eci.is_none() && texts[0].utf8);
        std::string* targets[] = {&settings_.message, &settings_.postalCode, &settings_.country,
                                  &settings_.serviceClass};
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const Text& t = texts[k];
            if (unicode) {
                *targets[k] = t.utf8 ? t.bytes : encoding::latin1ToUtf8(t.bytes);
            } else {
                *targets[k] = t.utf8 ? *latin1(t.bytes) : t.bytes;
            }
        }
        settings_.unicode = unicode;
        settings_.mode = mode;
        settings_.processTilde = tildeOn;
        settings_.zipFill = flagOf(zipFill, "zip_fill");
        settings_.carrierHeader = carrierYearOf(carrierHeader);
        if (!encoder.is_none()) {
            const std::string name = py::str(encoder);
            settings_.encoder = encoding::encoderNamed(name);
            if (!py::isinstance<py::str>(encoder) || !settings_.encoder) {
                throw Error::invalidArgument("encoder " + std::string(py::repr(encoder)) +
                                             " is not \"rules\" or \"shortest\"");
            }
        }
        // As the tool does: no fields given nor in front of the message names the keywords.
        if (model::carrierFieldsInMessage(settings_) == std::size_t{0}) {
            throw Error::invalidArgument(encoding::carrierFieldsNeeded(mode, ""));
        }
        std::vector<std::string> warnings;
        {
            std::optional<py::gil_scoped_release> unlocked;
            if (settings_.message.size() > kShortMessage) unlocked.emplace();
            warnings = model::strictly(model::carrierWarnings(settings_, "zip_fill=True"), strict_);
            symbol_ = makeSymbol(settings_);
            for (std::string& w : model::strictly(model::encodingWarnings(symbol_), strict_)) {
                warnings.push_back(std::move(w));
            }
        }
        warn(warnings, sink_);
    }

    std::vector<int> codewords() const { return {symbol_.codewords.begin(), symbol_.codewords.end()}; }
    int mode() const { return symbol_.mode; }
    std::string encoder() const { return std::string(encoding::encoderName(symbol_.encoder)); }
    std::vector<std::vector<bool>> modules() const {
        std::vector<std::vector<bool>> rows(33, std::vector<bool>(30));
        for (std::int16_t r = 0; r < 33; ++r)
            for (std::int16_t c = 0; c < 30; ++c)
                rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = symbol_.modules.dark(r, c);
        return rows;
    }
    bool operator==(const PySymbol& other) const { return settings_ == other.settings_ && strict_ == other.strict_; }

    // Raises hexolan.Error 51 when the symbol drawn in the format called `formatName` (None:
    // PNG) at `layout` does not read back as made (reading::checkDrawn); before it, error 5 for
    // what drawing the file refuses, as the files' verify=True has it.
    void verify(const py::object& formatName, const output::Layout& layout) const {
        const output::Format format = formatOf(formatName).value_or(output::Format::Png);
        py::gil_scoped_release unlocked;
        output::checkLayout(layout);
        output::checkColours(layout, format);
        reading::checkDrawn(settings_, symbol_, layout, format);
    }

    // The file's bytes, its warnings issued; with strict, a warning refuses the file. With
    // `verify`, read back first.
    py::bytes file(output::Format format, const output::Layout& layout, bool verify) const {
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> warnings;
        {
            py::gil_scoped_release unlocked;
            warnings = model::strictly(output::outputWarnings(layout, format, "bg=None"), strict_);
            bytes = output::encode(symbol_, layout, format);
            if (verify) reading::checkDrawn(settings_, symbol_, layout, format);
        }
        warn(warnings, sink_);
        return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Writes the file `name` (the name's bytes, as os.fsencode has them) in the format of
    // output::outputFileOf: `formatName` when given, else the extension's, else BMP.
    // `dpiGiven`: a resolution asked for, which only rasters have. `followLinks` false refuses
    // a symbolic link as the file (a batch's shared directory). Issues the warnings about the
    // file and returns the path written.
    py::bytes save(const py::bytes& name, const py::object& formatName, const output::Layout& layout, bool dpiGiven,
                   bool verify, bool followLinks) const {
        const output::OutputFile file = output::outputFileOf(std::string(name), formatOf(formatName), "format=");
        checkDpi(file.format, dpiGiven);
        std::vector<std::string> warnings;
        {
            py::gil_scoped_release unlocked;
            warnings = model::strictly(output::outputWarnings(layout, file.format, "bg=None"), strict_);
            if (verify) {
                // What drawing refuses is said first, as without the check.
                output::checkColours(layout, file.format);
                reading::checkDrawn(settings_, symbol_, layout, file.format);
            }
            output::save(symbol_, layout, file.format, file.path,
                         followLinks ? host::Links::Follow : host::Links::Refuse);
        }
        warn(warnings, sink_);
        return py::bytes(file.path);
    }

    // The files of many symbols in one layout and format: the interpreter's lock is released
    // once for all of them, so that threads that each draw a share of a batch are not held up
    // handing the lock back and forth for every symbol. The layout's warnings are issued once;
    // with any of the symbols strict, a warning refuses them all.
    static py::list files(const std::vector<const PySymbol*>& symbols, const py::object& formatName,
                          const output::Layout& layout, bool dpiGiven) {
        const output::Format format = formatOf(formatName).value_or(output::Format::Png);
        checkDpi(format, dpiGiven);
        const bool strict = std::any_of(symbols.begin(), symbols.end(), [](const PySymbol* s) { return s->strict_; });
        std::vector<std::vector<std::uint8_t>> all(symbols.size());
        std::vector<std::string> warnings;
        {
            py::gil_scoped_release unlocked;
            warnings = model::strictly(output::outputWarnings(layout, format, "bg=None"), strict);
            for (std::size_t k = 0; k < symbols.size(); ++k)
                all[k] = output::encode(symbols[k]->symbol_, layout, format);
        }
        warn(warnings, py::none());
        py::list result(all.size());
        for (std::size_t k = 0; k < all.size(); ++k) {
            result[k] = py::bytes(reinterpret_cast<const char*>(all[k].data()), all[k].size());
        }
        return result;
    }

    std::pair<double, double> sizeMm(const output::Layout& layout) const {
        const output::SizeMm size = output::printedSizeMm(layout);
        return {size.width, size.height};
    }

  private:
    // The transportation header's year: an int 0 to 99, or its two digits as text ("96").
    static std::optional<std::int16_t> carrierYearOf(const py::object& value) {
        if (value.is_none()) return std::nullopt;
        if (py::isinstance<py::str>(value)) {
            const std::string text = value.cast<std::string>();
            if (const std::optional<std::int16_t> year = encoding::parseCarrierYear(text)) return year;
            throw Error::invalidArgument("carrier_header \"" + text + "\" is not a year of two digits, 00 to 99");
        }
        return int16Of(value, "carrier_header"); // makeSymbol refuses a year outside 0 to 99
    }

    SymbolSettings settings_;
    bool strict_ = false;
    py::object sink_; // None, or the list the symbol's warnings go to
    Symbol symbol_;
};

// hexolan.Hexolan's native part: a control on the library's raster host.
class PyControl {
  public:
    // The control's messages (saveToBMP's failures) go to `sink`, a Python callable, and
    // nowhere else: a Python program's streams are its own.
    explicit PyControl(py::object sink)
        : runtime_([sink = std::move(sink)](const std::string& text) {
              if (!sink.is_none()) sink(pythonText(text));
          }),
          control_({surface_, ambient_, runtime_}) {}

    py::tuple invoke(const std::string& name, const std::string& kind, const py::list& args) {
        const dispatch::Kind k = kind == "get"   ? dispatch::Kind::Get
                                 : kind == "let" ? dispatch::Kind::Let
                                                 : dispatch::Kind::Method;
        std::vector<dispatch::Variant> values;
        for (const py::handle& a : args) values.push_back(fromPython(a));
        const dispatch::Variant result = dispatch::invoke(control_, name, k, values);
        py::list after;
        for (const dispatch::Variant& v : values) after.append(toPython(v));
        return py::make_tuple(toPython(result), after);
    }

    py::bytes picture() const {
        const host::ImageView image = surface_.Image();
        std::string rgb;
        rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
        for (std::int32_t y = 0; y < image.height; ++y) {
            for (std::int32_t x = 0; x < image.width; ++x) {
                const Colour c = image.at(x, y);
                rgb += static_cast<char>(c & 0xFF);
                rgb += static_cast<char>((c >> 8) & 0xFF);
                rgb += static_cast<char>((c >> 16) & 0xFF);
            }
        }
        return py::bytes(rgb);
    }
    py::tuple size() const { return py::make_tuple(surface_.pixelWidth(), surface_.pixelHeight()); }

  private:
    struct : host::Ambient {
        bool UserMode() const override { return true; }
    } ambient_;
    host::RasterSurface surface_;
    host::ConsoleRuntime runtime_;
    Hexolan control_;
};

const char* kindName(dispatch::Kind k) {
    return k == dispatch::Kind::Get ? "get" : k == dispatch::Kind::Let ? "let" : "method";
}

} // namespace

PYBIND11_MODULE(_hexolan, m) {
    m.doc() = "MaxiCode symbols: the native part of the hexolan package";
    m.attr("__version__") = hexolan::version();
    m.attr("_nominal_module_mm") = symbology::kNominalModuleMm;
    m.def("_set_classes", [](py::object error, py::object warning) {
        errorClass = std::move(error);
        warningClass = std::move(warning);
    });
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Error& e) {
            if (!errorClass) throw;
            // The number says what kind of error it is; the text says what went wrong.
            py::object error = errorClass(e.number(), pythonText(e.detail()));
            PyErr_SetObject(errorClass.ptr(), error.ptr());
        }
    });

    py::enum_<output::Format>(m, "_Format")
        .value("png", output::Format::Png)
        .value("bmp", output::Format::Bmp)
        .value("svg", output::Format::Svg)
        .value("eps", output::Format::Eps)
        .value("pdf", output::Format::Pdf);
    py::class_<output::Layout>(m, "_Layout");
    m.def("_layout", &layoutOf, py::arg("dpi"), py::arg("quiet_zone"), py::arg("rotate"), py::arg("module_mm"),
          py::arg("fg"), py::arg("bg"));

    py::class_<PySymbol>(m, "_Symbol")
        .def(py::init<const py::object&, const py::object&, const py::object&, const py::object&, const py::object&,
                      const py::object&, const py::object&, const py::object&, const py::object&, const py::object&,
                      const py::object&, const py::object&, const py::object&, const py::object&, py::object>())
        .def_property_readonly("codewords", &PySymbol::codewords)
        .def_property_readonly("modules", &PySymbol::modules)
        .def_property_readonly("mode", &PySymbol::mode)
        .def_property_readonly("encoder", &PySymbol::encoder)
        .def("__eq__", [](const PySymbol& a, const PySymbol& b) { return a == b; })
        .def("size_mm", &PySymbol::sizeMm)
        .def("file", &PySymbol::file)
        .def("save", &PySymbol::save)
        .def("verify", &PySymbol::verify);
    m.def("_files", &PySymbol::files, py::arg("symbols"), py::arg("format"), py::arg("layout"), py::arg("dpi_given"));

    m.def("_batch_file", &batchFile, py::arg("name"), py::arg("number"), py::arg("format"));
    m.def("_batch_file_key", [](const py::bytes& path) { return py::bytes(output::batchFileKey(std::string(path))); });

    py::class_<PyControl>(m, "_Control")
        .def(py::init<py::object>())
        .def("invoke", &PyControl::invoke)
        .def("picture", &PyControl::picture)
        .def("size", &PyControl::size);

    py::list members;
    for (const dispatch::Member& member : dispatch::members()) {
        members.append(py::make_tuple(std::string(member.name), kindName(member.kind), member.dispid, member.arity,
                                      std::string(member.parameters)));
    }
    m.attr("_members") = members;
}

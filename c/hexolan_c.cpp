// SPDX-License-Identifier: MIT
// The C interface over the model and the output module. Every entry point catches whatever
// the C++ side throws and hands back its number and description; nothing here holds state
// beyond the objects it returns.
#include "hexolan.h"

#include "convert.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hexolan/basics.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/file_writer.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/model/warnings.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/reading/verify.hpp"
#include "hexolan/version.hpp"

// Turns each C call into work on the C++ model. The entry points that report errors run a lambda
// inside guarded(), which turns exceptions into a number and a description. newSymbol() builds the
// handle, encodeTo() and saveTo() make a file of it, and the one-call functions chain them with
// the temporary handle held in Owned. Results are handed over after the work that makes them has
// succeeded. Handles come from new and go back through hexolan_symbol_free(); bytes and messages
// come from malloc and go back through hexolan_free(), so the two must not be mixed.
static_assert(HEXOLAN_CODEWORDS == std::tuple_size_v<hexolan::SymbolCodewords>);
// The C header spells the grid out in macros of its own. A model with another grid must stop the
// build, or the loops that fill `modules` would cover the wrong cells.
static_assert(HEXOLAN_ROWS == hexolan::model::kGridRows && HEXOLAN_COLUMNS == hexolan::model::kGridColumns);

// A symbol never changes after it is made: the modules are spread one to a byte once, the
// warnings listed once. The settings stay for verifying its files against them, `strict` for
// refusing a layout with a warning.
struct hexolan_symbol {
    hexolan::SymbolSettings settings;
    bool strict = false;
    hexolan::Symbol symbol;
    std::array<std::uint8_t, HEXOLAN_ROWS * HEXOLAN_COLUMNS> modules{};
    std::vector<std::string> warnings;
    std::vector<const char*> warningTexts; // warnings' c_str(), then NULL
};

namespace {

using hexolan::Error;
using namespace hexolan::c_interface;

// How a C caller asks for what the warnings suggest.
constexpr const char* kZipFillField = "hexolan_settings.zip_fill";
constexpr const char* kTransparentField = "hexolan_output.transparent";

// A copy of `text` the caller frees with hexolan_free; NULL when there is no memory for it.
char* copyOut(const std::string& text) noexcept {
    // One byte more than the text, for the NUL that the memcpy of c_str() takes along.
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The description in UTF-8, though it quote a field of ISO-8859-1 bytes, without the standard
// text of the number the caller has already.
int fail(const Error& e, char** message) noexcept {
    if (message != nullptr) {
        try {
            *message = copyOut(hexolan::encoding::printable(e.detail()));
        } catch (...) {
            *message = nullptr; // no memory for the description
        }
    }
    return e.number();
}

// Runs `body`, which returns 0 after it has set its out-parameters; any exception becomes its
// number, and its description goes to `message`.
template <class Body> int guarded(char** message, Body&& body) noexcept {
    // Cleared before anything can fail, so success leaves NULL and no stale pointer remains.
    if (message != nullptr) *message = nullptr;
    try {
        return body();
    } catch (const Error& e) {
        return fail(e, message);
    } catch (const std::bad_alloc&) {
        if (message != nullptr) {
            try {
                *message = copyOut(Error::standardDescription(Error::kOutOfMemory));
            } catch (...) {
                *message = nullptr; // no memory even for the description
            }
        }
        return Error::kOutOfMemory;
    } catch (const std::exception& e) {
        try {
            // Building the Error may itself throw; the inner catch keeps that inside this noexcept
            // function, where an escaping exception would end the program.
            return fail(Error::internal(e.what()), message);
        } catch (...) {
            return Error::kInternalError;
        }
    } catch (...) {
        return Error::kInternalError;
    }
}

// A symbol that lives for one call, or until it is released to the caller.
using Owned = std::unique_ptr<hexolan_symbol>;

// The symbol and its warnings, as the tool makes them: the carrier's warnings are found (and
// with strict refused) before the symbol is made, the encoder's after.
Owned newSymbol(const hexolan_settings* settings) {
    hexolan::SymbolSettings symbolSettings = settingsOf(settings);
    const bool strict = strictOf(settings);
    std::vector<std::string> warnings =
        hexolan::model::strictly(hexolan::model::carrierWarnings(symbolSettings, kZipFillField), strict);
    hexolan::Symbol symbol = hexolan::makeSymbol(symbolSettings);
    Owned out{new hexolan_symbol{std::move(symbolSettings), strict, std::move(symbol), {}, {}, {}}};
    for (std::string& w : hexolan::model::strictly(hexolan::model::encodingWarnings(out->symbol), strict)) {
        warnings.push_back(std::move(w));
    }
    hexolan_symbol& s = *out;
    for (std::int16_t r = 0; r < HEXOLAN_ROWS; ++r)
        for (std::int16_t c = 0; c < HEXOLAN_COLUMNS; ++c)
            s.modules[static_cast<std::size_t>(r * HEXOLAN_COLUMNS + c)] = s.symbol.modules.dark(r, c) ? 1 : 0;
    s.warnings = std::move(warnings);
    for (const std::string& w : s.warnings) s.warningTexts.push_back(w.c_str());
    s.warningTexts.push_back(nullptr);
    return out;
}

// With a strict symbol, the first of the layout's warnings refuses the file.
void refuseWarnedLayout(const hexolan_symbol* symbol, const FileOf& f) {
    if (symbol->strict) {
        hexolan::model::strictly(hexolan::output::outputWarnings(f.layout, f.format, kTransparentField), true);
    }
}

int encodeTo(const hexolan_symbol* symbol, const hexolan_output* output, std::uint8_t** bytes, std::size_t* size) {
    requireArgument(symbol, "the symbol");
    requireArgument(bytes, "bytes");
    requireArgument(size, "size");
    const FileOf f = fileOf(output);
    refuseWarnedLayout(symbol, f);
    const std::vector<std::uint8_t> file = hexolan::output::encode(symbol->symbol, f.layout, f.format);
    if (f.verify) hexolan::reading::checkDrawn(symbol->settings, symbol->symbol, f.layout, f.format);
    auto* out = static_cast<std::uint8_t*>(std::malloc(file.empty() ? 1 : file.size()));
    if (out == nullptr) throw std::bad_alloc();
    std::memcpy(out, file.data(), file.size());
    *bytes = out;
    *size = file.size();
    return 0;
}

int saveTo(const hexolan_symbol* symbol, const hexolan_output* output, const char* path) {
    requireArgument(symbol, "the symbol");
    requireArgument(path, "path");
    const FileOf f = fileOf(output);
    refuseWarnedLayout(symbol, f);
    if (f.verify) {
        // What drawing refuses (the layout, the colours) is said first, as without the check.
        hexolan::output::checkColours(f.layout, f.format);
        hexolan::reading::checkDrawn(symbol->settings, symbol->symbol, f.layout, f.format);
    }
    try {
        hexolan::output::save(symbol->symbol, f.layout, f.format, path);
    } catch (const Error& e) {
        throw hexolan::host::namingFile(e, path);
    }
    return 0;
}

} // namespace

extern "C" {

const char* hexolan_version(void) { return hexolan::version(); }

int hexolan_interface_version(void) { return HEXOLAN_C_INTERFACE_VERSION; }

void hexolan_free(void* pointer) { std::free(pointer); }

void hexolan_settings_init(hexolan_settings* settings) {
    if (settings == nullptr) return;
    const hexolan::SymbolSettings d;
    *settings = hexolan_settings{};
    settings->size = sizeof(hexolan_settings);
    settings->message = nullptr;
    settings->message_length = HEXOLAN_NUL_TERMINATED;
    settings->mode = d.mode;
    settings->number_of_codes = d.numberOfCodes;
    settings->position_of_code = d.positionOfCode;
    settings->process_tilde = d.processTilde ? 1 : 0;
    settings->latin1 = 0; // text from C is UTF-8 unless the caller says otherwise
    settings->eci = d.eci.value_or(HEXOLAN_NONE);
    settings->zip_fill = d.zipFill ? 1 : 0;
    settings->carrier_header = d.carrierHeader.value_or(HEXOLAN_NONE);
    settings->encoder = encoderNumber(d.encoder);
    settings->escapes = HEXOLAN_ESCAPES_TILDE;
}

void hexolan_output_init(hexolan_output* output) {
    if (output == nullptr) return;
    const hexolan::output::Layout d;
    *output = hexolan_output{};
    output->size = sizeof(hexolan_output);
    output->format = HEXOLAN_FORMAT_PNG;
    output->dpi = d.dpi;
    output->module_mm = d.moduleMm;
    output->quiet_zone = d.quietZone;
    output->rotation = d.rotation;
    output->bar_colour = d.bar;
    output->background_colour = d.background;
    output->transparent = d.transparent ? 1 : 0;
}

int hexolan_symbol_create(const hexolan_settings* settings, hexolan_symbol** symbol, char** message) {
    return guarded(message, [&] {
        requireArgument(symbol, "symbol");
        *symbol = newSymbol(settings).release();
        return 0;
    });
}

void hexolan_symbol_free(hexolan_symbol* symbol) { delete symbol; }

const uint8_t* hexolan_symbol_codewords(const hexolan_symbol* symbol) {
    return symbol == nullptr ? nullptr : symbol->symbol.codewords.data();
}

const uint8_t* hexolan_symbol_modules(const hexolan_symbol* symbol) {
    return symbol == nullptr ? nullptr : symbol->modules.data();
}

int hexolan_symbol_mode(const hexolan_symbol* symbol) { return symbol == nullptr ? 0 : symbol->symbol.mode; }

int hexolan_symbol_encoder(const hexolan_symbol* symbol) {
    return symbol == nullptr ? HEXOLAN_ENCODER_AUTO : encoderNumber(symbol->symbol.encoder);
}

size_t hexolan_symbol_rule_order_needs(const hexolan_symbol* symbol) {
    return symbol == nullptr ? 0 : symbol->symbol.ruleOrderNeeds.value_or(0);
}

const char* const* hexolan_symbol_warnings(const hexolan_symbol* symbol, size_t* count) {
    if (count != nullptr) *count = symbol == nullptr ? 0 : symbol->warnings.size();
    return symbol == nullptr ? nullptr : symbol->warningTexts.data();
}

int hexolan_symbol_encode(const hexolan_symbol* symbol, const hexolan_output* output, uint8_t** bytes, size_t* size,
                          char** message) {
    return guarded(message, [&] { return encodeTo(symbol, output, bytes, size); });
}

int hexolan_symbol_save(const hexolan_symbol* symbol, const hexolan_output* output, const char* path, char** message) {
    return guarded(message, [&] { return saveTo(symbol, output, path); });
}

int hexolan_encode(const hexolan_settings* settings, const hexolan_output* output, uint8_t** bytes, size_t* size,
                   char** message) {
    return guarded(message, [&] {
        requireArgument(bytes, "bytes");
        requireArgument(size, "size");
        fileOf(output); // a layout that cannot be used is refused before the symbol is made
        const Owned s = newSymbol(settings);
        return encodeTo(s.get(), output, bytes, size);
    });
}

int hexolan_save(const hexolan_settings* settings, const hexolan_output* output, const char* path, char** message) {
    return guarded(message, [&] {
        requireArgument(path, "path");
        fileOf(output);
        const Owned s = newSymbol(settings);
        return saveTo(s.get(), output, path);
    });
}

int hexolan_format_of_file(const char* name) {
    if (name == nullptr) return -1;
    const std::optional<hexolan::output::Format> f = hexolan::output::formatOfFile(name);
    return f ? formatNumber(*f) : -1;
}

int hexolan_output_warnings(const hexolan_output* output, char*** warnings, size_t* count, char** message) {
    return guarded(message, [&] {
        requireArgument(warnings, "warnings");
        const FileOf f = fileOf(output);
        const std::vector<std::string> found = hexolan::output::outputWarnings(f.layout, f.format, kTransparentField);
        // One block the caller frees at once: the pointers, their NULL, then the texts.
        std::size_t bytes = (found.size() + 1) * sizeof(char*);
        for (const std::string& w : found) bytes += w.size() + 1;
        auto** out = static_cast<char**>(std::malloc(bytes));
        if (out == nullptr) throw std::bad_alloc();
        char* text = reinterpret_cast<char*>(out + found.size() + 1);
        for (std::size_t k = 0; k < found.size(); ++k) {
            out[k] = text;
            std::memcpy(text, found[k].c_str(), found[k].size() + 1);
            text += found[k].size() + 1;
        }
        out[found.size()] = nullptr;
        *warnings = out;
        if (count != nullptr) *count = found.size();
        return 0;
    });
}

int hexolan_output_size_mm(const hexolan_output* output, double* width_mm, double* height_mm, int* within_tolerance,
                           char** message) {
    return guarded(message, [&] {
        const FileOf f = fileOf(output);
        // Computed before any out-parameter is written, so a refused layout leaves all three as
        // they were.
        const hexolan::output::SizeMm size = hexolan::output::symbolSizeMm(f.layout, f.format);
        if (width_mm != nullptr) *width_mm = size.width;
        if (height_mm != nullptr) *height_mm = size.height;
        if (within_tolerance != nullptr) {
            *within_tolerance = hexolan::drawing::withinSizeTolerance(size.width, size.height) ? 1 : 0;
        }
        return 0;
    });
}

} // extern "C"

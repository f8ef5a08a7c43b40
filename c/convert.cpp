// SPDX-License-Identifier: MIT
#include "convert.hpp"

#include <cstddef>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/encoding/escapes.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/compose.hpp"

namespace hexolan::c_interface {

namespace {

// A versioned struct: at least every field of the first interface, at most this header's.
template <class Struct> void checkSize(const Struct* s, const char* what, std::size_t firstSize) {
    // `size` tells which header the caller was built with. Below the first interface, required
    // fields would be missing; above this header's, the caller may have set fields that this
    // library does not know and would silently ignore.
    if (s->size < firstSize || s->size > sizeof(Struct)) {
        // When the struct has not grown since the first interface, the message names one size
        // instead of a range from a number to itself.
        const std::string sizes = firstSize == sizeof(Struct)
                                      ? std::to_string(firstSize)
                                      : std::to_string(firstSize) + " to " + std::to_string(sizeof(Struct));
        throw Error::invalidArgument(std::string(what) + "->size is " + std::to_string(s->size) +
                                     ": this library takes " + sizes + " bytes (set it with " + what + "_init)");
    }
}

// Ends at the last field of the first interface, `encoder`. This must not move when fields are
// added, or callers built with the older header would be refused.
constexpr std::size_t kFirstSettingsSize = offsetof(hexolan_settings, encoder) + sizeof(int);
constexpr std::size_t kFirstOutputSize = offsetof(hexolan_output, transparent) + sizeof(int);

// Whether a caller's struct of `size` bytes reaches the field at `offset` of `fieldSize`
// bytes: fields added after the first interface are read only when it does.
bool holds(std::size_t size, std::size_t offset, std::size_t fieldSize) { return size >= offset + fieldSize; }

// A null pointer counts as an empty text; constructing a std::string from null is not allowed.
std::string text(const char* s) { return s == nullptr ? std::string() : std::string(s); }

std::int16_t setting16(int value) { return checked16(value); }

// A yes-or-no field is 1 or 0, as every host spells it; 2 is not taken for yes.
bool flagOf(int value, const char* what) {
    if (value != 0 && value != 1) {
        throw Error::invalidArgument(std::string(what) + " takes 1 or 0, not " + std::to_string(value));
    }
    return value == 1;
}

std::optional<Encoder> encoderOf(int encoder) {
    switch (encoder) {
    // Automatic is the empty optional, not a value of Encoder; encoderNumber turns it back into
    // HEXOLAN_ENCODER_AUTO.
    case HEXOLAN_ENCODER_AUTO: return std::nullopt;
    case HEXOLAN_ENCODER_RULES: return Encoder::Rules;
    case HEXOLAN_ENCODER_SHORTEST: return Encoder::Shortest;
    default:
        throw Error::invalidArgument("encoder " + std::to_string(encoder) +
                                     " is none of HEXOLAN_ENCODER_AUTO (0), HEXOLAN_ENCODER_RULES (1) and "
                                     "HEXOLAN_ENCODER_SHORTEST (2)");
    }
}

encoding::EscapeStyle escapesOf(const hexolan_settings* c) {
    // A struct of the first interface has no field: its escapes are the tilde form.
    if (c->size < offsetof(hexolan_settings, escapes) + sizeof(int)) return encoding::EscapeStyle::Tilde;
    // Read only after the size check above, as in a shorter struct this field would lie beyond the
    // caller's memory.
    switch (c->escapes) {
    case HEXOLAN_ESCAPES_TILDE: return encoding::EscapeStyle::Tilde;
    case HEXOLAN_ESCAPES_ZINT: return encoding::EscapeStyle::Zint;
    case HEXOLAN_ESCAPES_CARET: return encoding::EscapeStyle::Caret;
    default:
        throw Error::invalidArgument("escapes " + std::to_string(c->escapes) +
                                     " is none of HEXOLAN_ESCAPES_TILDE (0), HEXOLAN_ESCAPES_ZINT (1) and "
                                     "HEXOLAN_ESCAPES_CARET (2)");
    }
}

output::Format formatOf(int format) {
    switch (format) {
    case HEXOLAN_FORMAT_PNG: return output::Format::Png;
    case HEXOLAN_FORMAT_BMP: return output::Format::Bmp;
    case HEXOLAN_FORMAT_SVG: return output::Format::Svg;
    case HEXOLAN_FORMAT_EPS: return output::Format::Eps;
    case HEXOLAN_FORMAT_PDF: return output::Format::Pdf;
    default:
        throw Error::invalidArgument("format " + std::to_string(format) +
                                     " is none of HEXOLAN_FORMAT_PNG (0), _BMP (1), _SVG (2), _EPS (3) and _PDF (4)");
    }
}

} // namespace

void requireArgument(const void* pointer, const char* what) {
    if (pointer == nullptr) throw Error::invalidArgument(std::string(what) + " is a null pointer");
}

// The order of the checks matters: null before `size` is read, and `size` before the other fields.
// The later fields, such as `escapes`, need their own size check as well, since a struct of the
// first interface passes checkSize without them.
SymbolSettings settingsOf(const hexolan_settings* c) {
    requireArgument(c, "hexolan_settings");
    checkSize(c, "hexolan_settings", kFirstSettingsSize);
    SymbolSettings s;
    if (c->message != nullptr) {
        // With a length given, the message may contain NUL bytes; with HEXOLAN_NUL_TERMINATED it
        // ends at the first one.
        s.message = c->message_length == HEXOLAN_NUL_TERMINATED ? std::string(c->message)
                                                                : std::string(c->message, c->message_length);
    } else if (c->message_length != 0 && c->message_length != HEXOLAN_NUL_TERMINATED) {
        // A null message with length 0 or HEXOLAN_NUL_TERMINATED is simply empty. A null with a
        // real length contradicts itself and is refused, rather than encoded as an empty message.
        throw Error::invalidArgument("the message is a null pointer with a length of " +
                                     std::to_string(c->message_length));
    }
    s.mode = setting16(c->mode);
    s.postalCode = text(c->postal_code);
    s.country = text(c->country);
    s.serviceClass = text(c->service_class);
    s.numberOfCodes = setting16(c->number_of_codes);
    s.positionOfCode = setting16(c->position_of_code);
    // The two fields are checked as a pair here, under the names the C caller knows them by.
    model::checkSet(c->number_of_codes, c->position_of_code, "number_of_codes", "position_of_code");
    s.processTilde = flagOf(c->process_tilde, "process_tilde");
    // The C field asks the opposite question, so latin1 = 1 gives unicode = false.
    s.unicode = !flagOf(c->latin1, "latin1");
    // HEXOLAN_NONE leaves the field as SymbolSettings starts it; any other number counts as chosen
    // by the caller. The same holds for carrier_header below.
    if (c->eci != HEXOLAN_NONE) s.eci = c->eci;
    s.zipFill = flagOf(c->zip_fill, "zip_fill");
    if (c->carrier_header != HEXOLAN_NONE) s.carrierHeader = setting16(c->carrier_header);
    s.encoder = encoderOf(c->encoder);
    // Converted even when process_tilde is 0, so an unknown escape style is refused in either
    // case.
    const encoding::EscapeStyle escapes = escapesOf(c);
    if (s.processTilde) {
        // Rewrites the message from the caller's escape style, so what follows has one form to
        // deal with. It needs `unicode`, which must therefore be set before this.
        s.message = encoding::canonicalEscapes(s.message, escapes, s.unicode, "process_tilde = 0");
    } else if (escapes != encoding::EscapeStyle::Tilde) {
        // Asking for an escape style while switching escapes off is a contradiction, and is
        // reported rather than ignored. The tilde style passes, since it is also what a struct
        // without the field gives.
        throw Error::invalidArgument("escapes " + std::to_string(c->escapes) +
                                     " reads escapes, and process_tilde = 0 takes the message as it stands");
    }
    return s;
}

bool strictOf(const hexolan_settings* c) {
    // The && keeps `strict` from being read when the caller's struct ends before it; such a caller
    // gets false.
    return holds(c->size, offsetof(hexolan_settings, strict), sizeof c->strict) && flagOf(c->strict, "strict");
}

FileOf fileOf(const hexolan_output* c) {
    requireArgument(c, "hexolan_output");
    checkSize(c, "hexolan_output", kFirstOutputSize);
    // An unknown format is refused here, before the resolution is looked at.
    FileOf f{{}, formatOf(c->format)};
    // Refused as the tool and the service refuse it, not as a number beyond 16 bits.
    if (c->dpi < 1 || c->dpi > 32767) {
        throw Error::invalidArgument("dpi " + std::to_string(c->dpi) + " is not a resolution 1 to 32767");
    }
    f.layout.dpi = c->dpi;
    f.layout.moduleMm = c->module_mm;
    f.layout.quietZone = c->quiet_zone;
    f.layout.rotation = c->rotation;
    f.layout.bar = c->bar_colour;
    f.layout.background = c->background_colour;
    f.layout.transparent = c->transparent != 0;
    // Added after the first interface, so a shorter struct means no verification, and the field is
    // not touched.
    f.verify = holds(c->size, offsetof(hexolan_output, verify), sizeof c->verify) && flagOf(c->verify, "verify");
    return f;
}

// The inverse of formatOf. Being noexcept it cannot report an unknown value by throwing, so it
// returns -1, which is no format's number.
int formatNumber(output::Format format) noexcept {
    switch (format) {
    case output::Format::Png: return HEXOLAN_FORMAT_PNG;
    case output::Format::Bmp: return HEXOLAN_FORMAT_BMP;
    case output::Format::Svg: return HEXOLAN_FORMAT_SVG;
    case output::Format::Eps: return HEXOLAN_FORMAT_EPS;
    case output::Format::Pdf: return HEXOLAN_FORMAT_PDF;
    }
    return -1;
}

int encoderNumber(std::optional<Encoder> encoder) noexcept {
    if (!encoder) return HEXOLAN_ENCODER_AUTO;
    // Any encoder other than Shortest is reported as Rules, so a new value of Encoder would need a
    // case of its own here.
    return *encoder == Encoder::Shortest ? HEXOLAN_ENCODER_SHORTEST : HEXOLAN_ENCODER_RULES;
}

} // namespace hexolan::c_interface

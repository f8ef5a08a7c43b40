// SPDX-License-Identifier: MIT
#include "hexolan/model/symbol.hpp"

#include <algorithm>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan {

namespace {

// The ten primary codewords of modes 2 and 3 (zeros in the others). Without a postal code in
// the settings, `fromMessage(fields, complete)` takes the three fields from the front of the
// message, for this symbol alone; otherwise the settings' fields are packed and what packing
// made of them is reported as the carrier update.
struct GivenFields {
    std::string_view postalCode, country, serviceClass;
};

template <class FromMessage>
std::array<Codeword, 10> carrierPrimary(const SymbolSettings& settings, const GivenFields& given,
                                        FromMessage fromMessage, EncodedSymbol& out) {
    std::array<Codeword, 10> primary{};
    if (settings.mode != 2 && settings.mode != 3) return primary;
    encoding::PrimaryMessage packed;
    if (settings.postalCode.empty()) {
        encoding::CarrierFields fields;
        bool complete = false;
        fromMessage(fields, complete);
        // Without all three fields the rest of the message would become the postal code.
        if (!complete) {
            throw Error::invalidArgument("mode " + std::to_string(settings.mode) +
                                         " needs a postal code, country and class of service: give ZipCode, "
                                         "Country and ServiceClass, or start the message with the three fields, "
                                         "each ended by GS (character 29)");
        }
        packed = encoding::createPrimary(settings.mode, fields.postalCode, fields.country, fields.serviceClass,
                                         settings.zipFill, encoding::FieldSource::Message);
    } else {
        packed = encoding::createPrimary(settings.mode, std::string(given.postalCode), given.country,
                                         given.serviceClass, settings.zipFill);
        out.carrierUpdate = CarrierUpdate{packed.mode, packed.postalCode};
    }
    out.mode = packed.mode;
    std::copy_n(packed.codewords.begin(), 10, primary.begin());
    return primary;
}

// The transportation header of `settings.carrierHeader` ("[)>" RS "01" GS and the year), to go
// in front of a message after tilde escapes; empty without one. `startsWithHeader` says
// whether the message already has one, which would make two.
std::string carrierHeaderOf(const SymbolSettings& settings, bool startsWithHeader) {
    if (!settings.carrierHeader) return {};
    const std::int16_t year = *settings.carrierHeader;
    if (settings.mode != 2 && settings.mode != 3) {
        throw Error::invalidArgument("a carrier header is for modes 2 and 3; mode " + std::to_string(settings.mode) +
                                     " carries no carrier message");
    }
    std::string header = encoding::carrierHeaderWithYear(year);
    if (startsWithHeader) {
        throw Error::invalidArgument("the message already starts with the carrier header \"[)>\" RS \"01\" GS; give "
                                     "it once");
    }
    return header;
}

// Composed in the mode the symbol carries: a mode-2 carrier message with letters in its
// postal code is a mode-3 symbol, and a capacity error says so.
void compose(const SymbolSettings& settings, const std::array<Codeword, 10>& primary,
             const encoding::SecondaryMessage& secondary, EncodedSymbol& out) {
    out.codeSet = secondary.codeSet;
    out.codewords = composeSymbol(out.mode, primary, secondary,
                                  structuredAppendCodeword(settings.numberOfCodes, settings.positionOfCode));
}

// The segments encoded and composed; a message too long for any symbol says how many
// codewords it needs and how many the mode holds, as one that fits no mode of its size does.
void composeSegments(const SymbolSettings& settings, const std::array<Codeword, 10>& primary,
                     std::span<const encoding::Segment> segments, EncodedSymbol& out) {
    std::optional<encoding::SecondaryMessage> secondary;
    try {
        secondary = encoding::encode(segments);
    } catch (const Error& e) {
        if (e.number() != Error::kSubscriptOutOfRange) throw;
        const std::size_t append = settings.numberOfCodes >= 2 ? 2 : 0;
        throw Error::subscriptOutOfRange(
            "message needs " + std::to_string(encoding::codewordsNeeded(segments) + append) + " codewords; mode " +
            std::to_string(out.mode) + " holds " + std::to_string(messageCapacity(out.mode)));
    }
    compose(settings, primary, *secondary, out);
}

// Text of code points as ISO-8859-1 bytes, for the carrier fields; error 5 naming `what` for
// a character that set has no code for.
std::string latin1Of(std::u32string_view text, std::string_view what) {
    std::size_t failed = 0;
    std::optional<std::string> bytes = encoding::convertText(text, 3, &failed);
    if (!bytes) {
        throw Error::invalidArgument(std::string(what) + ": '" + encoding::utf8Of(text[failed]) +
                                     "' is not an ISO-8859-1 character");
    }
    return std::move(*bytes);
}

std::string latin1OfUtf8(std::string_view text, std::string_view what) {
    return latin1Of(encoding::decodeUtf8(text, what), what);
}

// The carrier fields from the front of a text of code points, as extractPrimaryData takes
// them from bytes; `text` becomes what is left of the message.
void extractFields(std::u32string& text, encoding::CarrierFields& fields, bool& complete) {
    // Found in a byte image of the text in which a character beyond ISO-8859-1 is a byte
    // that is not a separator; the fields themselves must be ISO-8859-1.
    std::string image;
    image.reserve(text.size());
    for (const char32_t c : text) {
        const char32_t b = c >= encoding::kRawByte ? c - encoding::kRawByte : c;
        image += b <= 0xFF ? static_cast<char>(b) : '\x80';
    }
    const std::string remaining =
        encoding::extractPrimaryData(image, fields, encoding::HeaderRule::WithYear, &complete);
    // extractPrimaryData keeps the header and its year in front, then what follows the third
    // separator.
    const std::size_t front = image.starts_with(encoding::kCarrierHeader)
                                  ? std::min(image.size(), symbology::kCarrierHeaderWithYearLength)
                                  : 0;
    const std::size_t fieldsEnd = text.size() - (remaining.size() - front);
    const std::u32string_view all(text);
    latin1Of(all.substr(front, fieldsEnd - front), "carrier fields");
    text = std::u32string(all.substr(0, front)) + std::u32string(all.substr(fieldsEnd));
}

EncodedSymbol encodeUnicode(const SymbolSettings& settings) {
    EncodedSymbol out;
    out.mode = settings.mode;
    std::u32string text = encoding::decodeUtf8(settings.message, "message");
    if (settings.processTilde) text = encoding::applyTilde(text);
    if (settings.carrierHeader) {
        std::u32string header32;
        for (const char32_t c : encoding::kCarrierHeader) header32 += c;
        const std::string header = carrierHeaderOf(settings, text.starts_with(header32));
        text.insert(0, std::u32string(header.begin(), header.end()));
    }
    const bool carrier = settings.mode == 2 || settings.mode == 3;
    const encoding::CarrierFields fields =
        carrier ? encoding::CarrierFields{latin1OfUtf8(settings.postalCode, "postal code"),
                                          latin1OfUtf8(settings.country, "country"),
                                          latin1OfUtf8(settings.serviceClass, "class of service")}
                : encoding::CarrierFields{};
    const GivenFields given{fields.postalCode, fields.country, fields.serviceClass};
    const std::array<Codeword, 10> primary = carrierPrimary(
        settings, given, [&](encoding::CarrierFields& f, bool& complete) { extractFields(text, f, complete); }, out);
    const std::vector<encoding::Segment> segments = encoding::chooseSegments(text, settings.eci);
    composeSegments(settings, primary, segments, out);
    return out;
}

} // namespace

EncodedSymbol encodeSymbol(const SymbolSettings& settings, SymbolWorkspace& workspace) {
    checkMode(settings.mode);
    if (settings.unicode) return encodeUnicode(settings);
    EncodedSymbol out;
    out.mode = settings.mode;

    // The message after tilde escapes.
    std::string& message = workspace.message;
    if (settings.processTilde) {
        encoding::applyTilde(settings.message, message);
    } else {
        message = settings.message;
    }
    if (settings.carrierHeader) {
        message.insert(0, carrierHeaderOf(settings, message.starts_with(encoding::kCarrierHeader)));
    }
    const GivenFields given{settings.postalCode, settings.country, settings.serviceClass};
    const std::array<Codeword, 10> primary = carrierPrimary(
        settings, given,
        [&](encoding::CarrierFields& fields, bool& complete) {
            // A header keeps its year in front, where readers put the fields back.
            message = encoding::extractPrimaryData(message, fields, encoding::HeaderRule::WithYear, &complete);
        },
        out);
    if (settings.eci) {
        // Bytes of the ECI's set as they are (checked to be text of it where the ECI is a set
        // this encoder knows), the designator in front of them.
        std::u32string bytes(message.size(), U'\0');
        std::transform(message.begin(), message.end(), bytes.begin(),
                       [](char b) { return encoding::kRawByte + static_cast<unsigned char>(b); });
        const encoding::Segment whole = encoding::eciSegment(bytes, *settings.eci);
        composeSegments(settings, primary, std::span<const encoding::Segment>(&whole, 1), out);
    } else {
        // The paint's path encodes the message where it stands; only a message too long for
        // any symbol is encoded again, to count what it needs.
        std::optional<encoding::SecondaryMessage> secondary;
        try {
            secondary = encoding::encode(message);
        } catch (const Error& e) {
            if (e.number() != Error::kSubscriptOutOfRange) throw;
            const encoding::Segment whole{std::nullopt, message};
            composeSegments(settings, primary, std::span<const encoding::Segment>(&whole, 1), out);
            return out;
        }
        compose(settings, primary, *secondary, out);
    }
    return out;
}

Symbol makeSymbol(const SymbolSettings& settings) {
    SymbolWorkspace workspace;
    EncodedSymbol encoded = encodeSymbol(settings, workspace);
    const ModuleMatrix modules(encoded.codewords, drawing::standardGrid());
    return Symbol{std::move(encoded), modules};
}

} // namespace hexolan

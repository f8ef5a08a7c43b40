// SPDX-License-Identifier: MIT
#include "hexolan/model/symbol.hpp"

#include <algorithm>
#include <type_traits>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::model {

namespace {

// The ten primary codewords of modes 2 and 3 (zeros in the others). Without a postal code in
// the settings, `fromMessage(fields, complete, ended)` takes the three fields from the front of
// the message, for this symbol alone; otherwise the settings' fields are packed and what
// packing made of them is reported as the carrier update.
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
        std::size_t ended = 0;
        fromMessage(fields, complete, ended);
        // Without all three fields the rest of the message would become the postal code.
        if (!complete) encoding::refuseIncompleteFields(settings.mode, fields, ended);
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

// A message too long for the mode: how many codewords it needs and how many the mode holds.
[[noreturn]] void refuseTooLong(std::size_t needs, std::int16_t mode) {
    throw Error::subscriptOutOfRange("message needs " + std::to_string(needs) + " codewords; mode " +
                                     std::to_string(mode) + " holds " + std::to_string(messageCapacity(mode)));
}

// Composed in the mode the symbol carries: a mode-2 carrier message with letters in its
// postal code is a mode-3 symbol, and a capacity error says so.
void compose(const SymbolSettings& settings, const std::array<Codeword, 10>& primary,
             const encoding::SecondaryMessage& secondary, EncodedSymbol& out) {
    out.codeSet = secondary.codeSet;
    out.codewords = composeSymbol(out.mode, primary, secondary,
                                  structuredAppendCodeword(settings.numberOfCodes, settings.positionOfCode));
}

// The message as the encoders take it: ISO-8859-1 bytes without a designator, the segments of
// an ECI, or text beyond ISO-8859-1 whose character sets are still to be chosen.
struct Message {
    std::string_view latin1{};
    std::span<const encoding::Segment> segments{};
    std::u32string_view text{};
    enum Form { Latin1, Segments, Text } form = Latin1;
    // Text in one character set: a carrier symbol's readers misplace a second designator once
    // they have put the carrier fields in front.
    encoding::TextSplit split = encoding::TextSplit::Any;
};

// The rule order's codewords, or nullopt when they pass 143; `count` gets how many it needs.
std::optional<encoding::SecondaryMessage> byRules(const Message& m, std::size_t& count) {
    std::vector<encoding::Segment> chosen;
    std::span<const encoding::Segment> segments = m.segments;
    if (m.form == Message::Text) {
        // The sets chosen by the rule order's lengths; error 9 from it when none fits.
        chosen = encoding::chooseSegments(m.text);
        segments = chosen;
    }
    try {
        encoding::SecondaryMessage secondary =
            m.form == Message::Latin1 ? encoding::encode(m.latin1) : encoding::encode(segments);
        count = static_cast<std::size_t>(secondary.length);
        return secondary;
    } catch (const Error& e) {
        if (e.number() != Error::kSubscriptOutOfRange) throw;
    }
    if (m.form == Message::Latin1) {
        const encoding::Segment whole{std::nullopt, std::string(m.latin1)};
        count = encoding::codewordsNeeded(std::span<const encoding::Segment>(&whole, 1));
    } else {
        count = encoding::codewordsNeeded(segments);
    }
    return std::nullopt;
}

// The shortest path's codewords, or nullopt when they pass 143; `count` gets how many it needs.
std::optional<encoding::SecondaryMessage> byShortest(const Message& m, encoding::ShortestWorkspace& workspace,
                                                     std::size_t& count) {
    try {
        encoding::SecondaryMessage secondary = m.form == Message::Latin1 ? encoding::encodeShortest(m.latin1, workspace)
                                               : m.form == Message::Segments
                                                   ? encoding::encodeShortest(m.segments, workspace)
                                                   : encoding::encodeShortestText(m.text, workspace, m.split);
        count = static_cast<std::size_t>(secondary.length);
        return secondary;
    } catch (const Error& e) {
        if (e.number() != Error::kSubscriptOutOfRange) throw;
    }
    if (m.form == Message::Text) {
        count = encoding::shortestTextLength(m.text, workspace, m.split);
    } else if (m.form == Message::Segments) {
        count = encoding::shortestLength(m.segments, workspace);
    } else {
        const encoding::Segment whole{std::nullopt, std::string(m.latin1)};
        count = encoding::shortestLength(std::span<const encoding::Segment>(&whole, 1), workspace);
    }
    return std::nullopt;
}

// The message encoded by the settings' encoder and composed. Without one, ISO-8859-1 bytes go
// by the rule order, and by the shortest path when only that fits the mode; a message that
// needs an ECI goes by the shortest path. A message that does not fit says how many codewords
// it needs (the encoder's count, structured append included) and how many the mode holds.
void composeMessage(const SymbolSettings& settings, const std::array<Codeword, 10>& primary, const Message& m,
                    EncodedSymbol& out, SymbolWorkspace& workspace) {
    const std::size_t append = settings.numberOfCodes >= 2 ? 2 : 0;
    const auto holds = static_cast<std::size_t>(messageCapacity(out.mode));
    const encoding::Encoder chosen =
        settings.encoder.value_or(m.form == Message::Latin1 ? encoding::Encoder::Rules : encoding::Encoder::Shortest);
    std::size_t count = 0;
    std::optional<encoding::SecondaryMessage> secondary;
    if (chosen == encoding::Encoder::Rules) {
        secondary = byRules(m, count);
        if (secondary && count + append <= holds) {
            out.encoder = encoding::Encoder::Rules;
            out.messageCodewords = count + append;
            compose(settings, primary, *secondary, out);
            return;
        }
        if (settings.encoder) refuseTooLong(count + append, out.mode);
        const std::size_t ruleCount = count;
        secondary = byShortest(m, workspace.shortest, count);
        if (secondary && count + append <= holds) out.ruleOrderNeeds = ruleCount + append;
    } else {
        secondary = byShortest(m, workspace.shortest, count);
    }
    if (!secondary || count + append > holds) refuseTooLong(count + append, out.mode);
    out.encoder = encoding::Encoder::Shortest;
    out.messageCodewords = count + append;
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

// A message in either of its forms: ISO-8859-1 bytes, which are the code points below 256,
// or code points (tilde escapes' bytes among them as kRawByte + the byte).
char32_t codePoint(char b) { return static_cast<unsigned char>(b); }
char32_t codePoint(char32_t c) { return c; }

// The carrier fields from the front of the message; the message becomes what is left of it.
// A header of another format is refused first: its fields would be taken for the carrier's.
void extractFields(std::string& bytes, encoding::CarrierFields& fields, bool& complete, std::size_t& ended) {
    encoding::checkCarrierFormat(bytes);
    // A header keeps its year in front, where readers put the fields back.
    bytes = encoding::extractPrimaryData(bytes, fields, encoding::HeaderRule::WithYear, &complete, &ended);
}

void extractFields(std::u32string& text, encoding::CarrierFields& fields, bool& complete, std::size_t& ended) {
    std::string front;
    for (const char32_t c : std::u32string_view(text).substr(0, encoding::kCarrierHeader.size())) {
        const char32_t b = c >= encoding::kRawByte ? c - encoding::kRawByte : c;
        front += b <= 0xFF ? static_cast<char>(b) : '\x80';
    }
    encoding::checkCarrierFormat(front);
    // The fields themselves must be ISO-8859-1.
    latin1Of(encoding::extractPrimaryText(text, fields, &complete, &ended), "carrier fields");
}

// Whether the message starts with the carrier header, its characters typed or given as tilde
// escapes ("[)>~d03001~d029"), as the fields are found after it.
template <class Char> bool startsWithHeader(const std::basic_string<Char>& text) {
    return text.size() >= encoding::kCarrierHeader.size() &&
           std::equal(encoding::kCarrierHeader.begin(), encoding::kCarrierHeader.end(), text.begin(),
                      [](char h, Char c) {
                          const char32_t code = codePoint(h);
                          return codePoint(c) == code || codePoint(c) == encoding::kRawByte + code;
                      });
}

// The message as code points for ECI `eci`: bytes are in the ECI's set already and go as they
// are (tilde escapes' bytes), characters are converted to it.
std::u32string_view eciTextOf(const std::string& bytes, SymbolWorkspace& workspace) {
    workspace.text.resize(bytes.size());
    std::transform(bytes.begin(), bytes.end(), workspace.text.begin(),
                   [](char b) { return encoding::kRawByte + codePoint(b); });
    return workspace.text;
}

std::u32string_view eciTextOf(const std::u32string& text, SymbolWorkspace&) { return text; }

// The message as one segment of ISO-8859-1 bytes when that set holds it: bytes always are.
const std::string* latin1BytesOf(const std::string& bytes, SymbolWorkspace&) { return &bytes; }

const std::string* latin1BytesOf(const std::u32string& text, SymbolWorkspace& workspace) {
    return encoding::latin1Segment(text, workspace.message) ? &workspace.message : nullptr;
}

// A carrier message beyond ISO-8859-1 that starts with the carrier header and its year: the
// header in front without a designator, where carriers' readers look for it, and the rest in
// the one set of the automatic choice that holds all of it in the fewest codewords of
// `encoder` (one set: readers misplace a second designator once they have put the fields in
// front). Nullopt for any other message, and when no one set holds the rest.
std::optional<std::vector<encoding::Segment>> headedCarrierText(std::u32string_view text, encoding::Encoder encoder,
                                                                SymbolWorkspace& workspace) {
    constexpr std::size_t front = symbology::kCarrierHeaderWithYearLength;
    if (text.size() < front) return std::nullopt;
    // Without an ECI asked for, a tilde escape's byte is the ISO-8859-1 character of its code.
    const auto character = [](char32_t c) { return c >= encoding::kRawByte ? c - encoding::kRawByte : c; };
    std::string header;
    for (std::size_t k = 0; k < front; ++k) {
        const char32_t c = character(text[k]);
        if (c >= 0x80) return std::nullopt;
        header += static_cast<char>(c);
    }
    if (!header.starts_with(symbology::kCarrierHeader)) return std::nullopt;
    std::u32string rest(text.substr(front));
    std::transform(rest.begin(), rest.end(), rest.begin(), character);
    std::optional<std::vector<encoding::Segment>> best;
    std::size_t fewest = 0;
    for (const encoding::EciCharset& set : encoding::eciCharsets()) {
        std::optional<std::string> bytes = encoding::convertText(rest, set.eci);
        if (!bytes) continue;
        std::vector<encoding::Segment> candidate{{std::nullopt, header}, {set.eci, std::move(*bytes)}};
        const std::size_t length = encoder == encoding::Encoder::Rules
                                       ? encoding::codewordsNeeded(candidate)
                                       : encoding::shortestLength(candidate, workspace.shortest);
        if (!best || length < fewest) {
            fewest = length;
            best = std::move(candidate);
        }
    }
    return best;
}

// The symbol of a message after tilde escapes, in either form: the carrier header, the
// carrier fields (`givenFields()` gives the settings' own as ISO-8859-1), the segments that
// carry it, and the symbol composed. Bytes go the paint's way: encoded where they stand.
template <class Char, class GivenFieldsOf>
EncodedSymbol encodeMessage(const SymbolSettings& settings, std::basic_string<Char>& message, GivenFieldsOf givenFields,
                            SymbolWorkspace& workspace) {
    EncodedSymbol out;
    out.mode = settings.mode;
    if (settings.carrierHeader) {
        const std::string header = carrierHeaderOf(settings, startsWithHeader(message));
        message.insert(message.begin(), header.begin(), header.end());
    }
    const std::array<Codeword, 10> primary = carrierPrimary(
        settings, givenFields(),
        [&](encoding::CarrierFields& fields, bool& complete, std::size_t& ended) {
            extractFields(message, fields, complete, ended);
        },
        out);
    if (settings.eci) {
        // Checked to be text of the ECI's set where it is a set this encoder knows. A carrier
        // symbol keeps its header in front of the designator.
        const std::u32string_view text = eciTextOf(message, workspace);
        std::vector<encoding::Segment> segments;
        if (out.mode == 2 || out.mode == 3) {
            segments = encoding::carrierEciSegments(text, *settings.eci);
        } else {
            segments.push_back(encoding::eciSegment(text, *settings.eci));
        }
        Message m;
        m.form = Message::Segments;
        m.segments = segments;
        composeMessage(settings, primary, m, out, workspace);
        return out;
    }
    Message m;
    std::optional<std::vector<encoding::Segment>> headed;
    if (const std::string* const bytes = latin1BytesOf(message, workspace)) {
        // Bytes are encoded where they stand.
        m.latin1 = *bytes;
    } else {
        if constexpr (std::is_same_v<Char, char32_t>) {
            m.form = Message::Text;
            m.text = message;
            if (out.mode == 2 || out.mode == 3) {
                m.split = encoding::TextSplit::None;
                headed = headedCarrierText(message, settings.encoder.value_or(encoding::Encoder::Shortest), workspace);
                if (headed) {
                    m.form = Message::Segments;
                    m.segments = *headed;
                }
            }
        }
    }
    composeMessage(settings, primary, m, out, workspace);
    return out;
}

} // namespace

EncodedSymbol encodeSymbol(const SymbolSettings& settings, SymbolWorkspace& workspace) {
    checkMode(settings.mode);
    if (!settings.unicode) {
        std::string& message = workspace.message;
        if (settings.processTilde) {
            encoding::applyTilde(settings.message, message);
        } else {
            message = settings.message;
        }
        const auto given = [&] { return GivenFields{settings.postalCode, settings.country, settings.serviceClass}; };
        return encodeMessage(settings, message, given, workspace);
    }
    std::u32string text = encoding::decodeUtf8(settings.message, "message");
    if (settings.processTilde) text = encoding::applyTilde(text);
    encoding::CarrierFields fields;
    const auto given = [&] {
        if (settings.mode == 2 || settings.mode == 3) {
            fields = {latin1OfUtf8(settings.postalCode, "postal code"), latin1OfUtf8(settings.country, "country"),
                      latin1OfUtf8(settings.serviceClass, "class of service")};
        }
        return GivenFields{fields.postalCode, fields.country, fields.serviceClass};
    };
    return encodeMessage(settings, text, given, workspace);
}

Symbol makeSymbol(const SymbolSettings& settings) {
    SymbolWorkspace workspace;
    EncodedSymbol encoded = encodeSymbol(settings, workspace);
    const ModuleMatrix modules(encoded.codewords, standardGrid());
    return Symbol{std::move(encoded), modules};
}

} // namespace hexolan::model

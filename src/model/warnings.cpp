// SPDX-License-Identifier: MIT
#include "hexolan/model/warnings.hpp"

#include <optional>

#include "hexolan/encoding/carrier_fields.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"

namespace hexolan::model {

namespace {

// A text of the settings as the carrier message takes it: ISO-8859-1 bytes, nullopt when it
// is not ISO-8859-1.
std::optional<std::string> bytesOf(const SymbolSettings& s, const std::string& text) {
    if (!s.unicode) return text;
    try {
        return encoding::convertText(encoding::decodeUtf8(text, "carrier field"), 3);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The three fields as the carrier message takes them, or nullopt when one is not ISO-8859-1.
std::optional<encoding::CarrierFields> latin1Fields(const SymbolSettings& s, const std::string& zip,
                                                    const std::string& country, const std::string& service) {
    const auto z = bytesOf(s, zip), c = bytesOf(s, country), v = bytesOf(s, service);
    if (!z || !c || !v) return std::nullopt;
    return encoding::CarrierFields{*z, *c, *v};
}

// The fields at the front of the message (after tilde escapes and the header with its year),
// and how many of them a group separator ended.
std::size_t fieldsAtFront(const SymbolSettings& s, encoding::CarrierFields& fields, bool& complete) {
    std::string message = s.processTilde ? encoding::applyTilde(s.message) : s.message;
    if (s.carrierHeader) message.insert(0, encoding::carrierHeaderWithYear(*s.carrierHeader));
    std::size_t ended = 0;
    encoding::extractPrimaryData(message, fields, encoding::HeaderRule::WithYear, &complete, &ended);
    return ended;
}

// The carrier fields the symbol will carry: the ones given, or those at the front of the
// message.
std::optional<encoding::CarrierFields> carrierFieldsOf(const SymbolSettings& s) {
    if (!s.postalCode.empty()) return latin1Fields(s, s.postalCode, s.country, s.serviceClass);
    encoding::CarrierFields fields;
    bool complete = false;
    fieldsAtFront(s, fields, complete);
    if (!complete) return std::nullopt;
    return latin1Fields(s, fields.postalCode, fields.country, fields.serviceClass);
}

} // namespace

std::optional<std::size_t> carrierFieldsInMessage(const SymbolSettings& settings) {
    if ((settings.mode != 2 && settings.mode != 3) || !settings.postalCode.empty()) return std::nullopt;
    encoding::CarrierFields fields;
    bool complete = false;
    try {
        return fieldsAtFront(settings, fields, complete);
    } catch (const Error&) {
        return std::nullopt; // a header year the symbol refuses: making it says so
    }
}

std::string usPostalCodeWarning(std::string_view zipFillOption) {
    return "a US postal code of 5 digits: carriers expect 9 (ZIP+4); " + std::string(zipFillOption) + " adds 0000";
}

std::vector<std::string> carrierWarnings(const SymbolSettings& settings, std::string_view zipFillOption) {
    std::vector<std::string> out;
    if (settings.mode != 2 && settings.mode != 3) return out;
    bool beyondLatin1 = false;
    if (settings.unicode) {
        try {
            beyondLatin1 = !encoding::holdsLatin1(settings.message);
        } catch (const Error&) {
            // Not UTF-8: making the symbol refuses it.
        }
    }
    if (settings.eci || beyondLatin1) {
        out.push_back("the message is carried with ECI in a mode-" + std::to_string(settings.mode) +
                      " symbol: some carriers' readers expect no ECI there");
    }
    const std::optional<encoding::CarrierFields> fields = carrierFieldsOf(settings);
    if (!fields) return out;
    try {
        const std::int16_t country = encoding::carrierNumber(fields->country, "country");
        const encoding::CarrierPlan plan =
            encoding::planCarrier(settings.mode, fields->postalCode, country, settings.zipFill);
        const std::string zip = "postal code \"" + encoding::latin1ToUtf8(fields->postalCode) + "\"";
        if (plan.switched) {
            const char c = fields->postalCode[plan.notDigit];
            std::string what = "a blank";
            if (c != ' ') what.assign("'").append(encoding::latin1ToUtf8(std::string(1, c))).append("'");
            out.push_back(zip + ": " + what + " (character " + std::to_string(plan.notDigit + 1) +
                          ") is not a digit, so the symbol is mode 3");
        }
        if (plan.usFiveDigits && !plan.filled) out.push_back(usPostalCodeWarning(zipFillOption));
        if (plan.usOtherLength) {
            out.push_back("a US postal code has 5 or 9 digits; " + fields->postalCode + " has " +
                          std::to_string(fields->postalCode.size()));
        }
    } catch (const Error&) {
        // Refused when the symbol is made, with the library's own words.
    }
    return out;
}

std::vector<std::string> encodingWarnings(const EncodedSymbol& symbol) {
    if (!symbol.ruleOrderNeeds) return {};
    return {"encoded by the shortest path: the rule order needs " + std::to_string(*symbol.ruleOrderNeeds) +
            " codewords"};
}

std::vector<std::string> strictly(std::vector<std::string> warnings, bool strict) {
    if (strict && !warnings.empty()) throw Error::invalidArgument(warnings.front());
    return warnings;
}

} // namespace hexolan::model

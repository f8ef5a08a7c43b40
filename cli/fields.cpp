// SPDX-License-Identifier: MIT
// The fields of one symbol as typed, by one rule for the command line, batches and the service.
#include "cli.hpp"

namespace hexolan::cli {

// Turns the text of one symbol's fields, keyed by column name, into typed Overrides.
// fieldOverrides looks a column up, checks and converts its text and writes the result over the
// Overrides it was handed, so an absent column leaves the earlier value standing. A bad value
// raises a UsageError and malformed UTF-8 a FieldError, both naming the field as FieldNames::of
// spells it for the command line or for a batch. The set size has to be taken before the position,
// whose upper bound it sets.
std::optional<bool> parseFlag(std::string_view text) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    return std::nullopt;
}

// On the command line zip_fill becomes --zip-fill; elsewhere the column name comes back unchanged.
std::string FieldNames::of(std::string_view column) const {
    std::string name(column);
    if (commandLine) {
        std::replace(name.begin(), name.end(), '_', '-');
        name.insert(0, "--");
    }
    return name;
}

bool flagField(const std::string& text, const std::string& name) {
    // The condition asks whether parseFlag recognised the text, not what it says: "0" gives a
    // present false, which is returned and not refused.
    if (const std::optional<bool> flag = parseFlag(text)) return *flag;
    throw UsageError{name + " takes 1, 0, true or false, not \"" + text + "\"", name};
}

Overrides fieldOverrides(const std::map<std::string, std::string>& given, Overrides o, const FieldRules& rules) {
    // Null means the column is absent. A column given as empty text yields a pointer to an empty
    // string, so an empty zip still counts as given.
    const auto value = [&](const char* column) -> const std::string* {
        const auto it = given.find(column);
        return it == given.end() ? nullptr : &it->second;
    };
    const auto number = [&](const char* column, long long min, long long max, const std::string& what) {
        const std::string* v = value(column);
        return numberOption(v ? std::optional<std::string>(*v) : std::nullopt, rules.names.of(column), min, max, what);
    };
    const auto text = [&](const char* column) -> std::optional<std::string> {
        const std::string* v = value(column);
        if (!v) return std::nullopt;
        // In ISO-8859-1 a byte is one character whatever its value, so there is no malformed text
        // to look for.
        if (!rules.latin1) {
            try {
                checkUtf8(*v, rules.names.commandLine ? rules.names.of(column) : column);
            } catch (const Error& e) {
                // Keeps the original error and adds the field's name, so a caller can point at the
                // field.
                throw FieldError(e, rules.names.of(column));
            }
        }
        return *v;
    };
    o.latin1 = rules.latin1;
    if (const auto v = number("eci", 0, encoding::kMaxEci, "an ECI number 0 to 999999")) {
        o.eci = static_cast<std::int32_t>(*v);
    }
    if (auto v = text("data")) o.data = std::move(v);
    if (const auto v = number("mode", 2, 6, "a mode 2 to 6")) o.mode = static_cast<std::int16_t>(*v);
    if (auto v = text("zip")) o.zip = std::move(v);
    for (const auto& [column, target] : {std::pair{"country", &o.country}, std::pair{"service", &o.service}}) {
        const std::string* v = value(column);
        if (!v) continue;
        if (!validCarrierNumber(*v)) {
            throw UsageError{rules.names.of(column) + " takes a number 0 to " +
                                 std::to_string(symbology::kMaxCarrierNumber) + " in decimal digits, not \"" + *v +
                                 "\"",
                             rules.names.of(column)};
        }
        *target = *v;
    }
    if (const std::string* v = value("zip_fill")) o.zipFill = flagField(*v, rules.names.of("zip_fill"));
    if (const std::string* v = value("carrier_header")) {
        o.carrierHeader = parseCarrierYear(*v);
        // Tests for presence, not for zero: the year 00 is a valid value.
        if (!o.carrierHeader) {
            throw UsageError{rules.names.of("carrier_header") +
                                 " takes the year of the format as two digits, 00 to 99, not \"" + *v + "\"",
                             rules.names.of("carrier_header")};
        }
    }
    if (const std::string* v = value("encoder")) {
        o.encoder = encoding::encoderNamed(*v);
        if (!o.encoder) {
            throw UsageError{rules.names.of("encoder") + " takes rules or shortest, not \"" + *v + "\"",
                             rules.names.of("encoder")};
        }
    }
    if (const std::string* v = value("escapes")) {
        o.escapes = encoding::escapeStyleNamed(*v);
        if (!o.escapes) {
            throw UsageError{rules.names.of("escapes") + " takes tilde, zint or caret, not \"" + *v + "\"",
                             rules.names.of("escapes")};
        }
    }
    // A set's size and this symbol's place in it: the position is checked against the set
    // given with it, else against the largest set when a settings file holds the set (the
    // paint checks it against that one).
    if (const auto v = number("codes", 2, 8, "the number of symbols in the set, 2 to 8")) {
        o.codes = static_cast<std::int16_t>(*v);
    }
    if (value("position")) {
        // The size may come from this map or from the Overrides handed in; both end up in o.codes.
        if (!o.codes && !rules.fromSettingsFile) {
            throw UsageError{rules.names.of("position") + " needs " + rules.names.of("codes") +
                                 ", the number of symbols in the set",
                             rules.names.of("position")};
        }
        const std::int16_t codes = o.codes.value_or(8);
        // The dereference holds because the column is known to be present: number either returns a
        // value or raises. With codes 3, a position of 4 is refused as outside 1 to 3.
        o.position =
            static_cast<std::int16_t>(*number("position", 1, codes, "a position 1 to " + std::to_string(codes)));
    }
    return o;
}

} // namespace hexolan::cli

// SPDX-License-Identifier: MIT
#include "hexolan/host/property_bag.hpp"

#include <algorithm>
#include <cctype>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

namespace hexolan::host {

namespace {

// Keeps property values in memory by key and converts them to text, integers or Booleans. The
// integer and Boolean conversions share number(), which yields a double or throws a type mismatch,
// while toText reads the variant directly. The bag stores and returns values unconverted, so
// conversion is left to whoever reads them.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The numeric value of a stored value, or the type-mismatch error.
double number(const PropertyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string_view t = *text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        // -1 as for a stored bool below, so the text toText makes from a bool converts to the same
        // number.
        if (equalsNoCase(t, "True")) return -1.0;
        if (equalsNoCase(t, "False")) return 0.0;
        double out = 0.0;
        if (!parseNumber(*text, out)) throw Error::typeMismatch("\"" + *text + "\" is not a number");
        return out;
    }
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (const auto* i = std::get_if<std::int16_t>(&value)) return *i;
    return std::get<std::int32_t>(value);
}

} // namespace

std::string toText(const PropertyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* i = std::get_if<std::int16_t>(&value)) return std::to_string(*i);
    return std::to_string(std::get<std::int32_t>(value));
}

std::int16_t toInt16(const PropertyValue& value) { return roundTo16(number(value)); }

std::int32_t toInt32(const PropertyValue& value) { return roundTo32(number(value)); }

// Nothing is rounded first, so a fraction such as 0.5 counts as true.
bool toBool(const PropertyValue& value) { return number(value) != 0.0; }

PropertyValue MemoryPropertyBag::ReadProperty(const std::string& key, const PropertyValue& fallback) {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void MemoryPropertyBag::WriteProperty(const std::string& key, const PropertyValue& value) {
    // The flag is true just for a new key; overwriting one replaces its value but adds no second
    // entry to order_.
    if (values_.insert_or_assign(key, value).second) order_.push_back(key);
}

} // namespace hexolan::host

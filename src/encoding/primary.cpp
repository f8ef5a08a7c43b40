// SPDX-License-Identifier: MIT
#include "hexolan/encoding/primary.hpp"

#include <algorithm>

#include "hexolan/encoding/bits.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

std::string extractPrimaryData(std::string_view data, CarrierFields& fields, HeaderRule rule, bool* complete) {
    std::size_t front = 0;
    if (data.substr(0, kCarrierHeader.size()) == kCarrierHeader) {
        front = kCarrierHeader.size();
        if (rule == HeaderRule::WithYear) front = std::min(data.size(), front + 2);
    }
    std::string remaining(data.substr(0, front));
    std::string* targets[] = {&fields.postalCode, &fields.country, &fields.serviceClass};
    int separators = 0;
    if (complete) *complete = false;
    for (std::size_t i = front; i < data.size(); ++i) {
        if (data[i] == kGroupSeparator) {
            if (++separators == 3) {
                remaining.append(data.substr(i + 1));
                if (complete) *complete = true;
                break;
            }
        } else {
            *targets[separators] += data[i];
        }
    }
    return remaining;
}

namespace {

// A country or class of service: a whole number in decimal digits, blanks around it
// allowed, that fits the 10-bit field. Anything else would put a number into the symbol that
// nobody typed (the numeric value of "USA" is 0, of "84O" 84).
std::int16_t tenBitField(std::string_view text, const char* name) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string_view digits =
        first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw Error::invalidArgument(std::string(name) + " \"" + std::string(text) +
                                     "\" is not a whole number in decimal digits");
    }
    std::int32_t value = 0;
    for (const char c : digits) value = std::min<std::int32_t>(value * 10 + (c - '0'), 100000);
    if (value > 1023) {
        throw Error::invalidArgument(std::string(name) + " \"" + std::string(text) +
                                     "\" is outside the 10-bit field (0 to 1023)");
    }
    return static_cast<std::int16_t>(value);
}

} // namespace

PrimaryMessage createPrimary(std::int16_t mode, std::string postalCode, std::string_view country,
                             std::string_view serviceClass) {
    PrimaryMessage out;
    if (!std::all_of(postalCode.begin(), postalCode.end(), [](char c) { return c >= '0' && c <= '9'; })) mode = 3;
    if (mode == 3 && postalCode.size() < 6) postalCode.resize(6, ' ');

    BitPacker fields;
    fields.appendBits(tenBitField(serviceClass, "ServiceClass"), 10);
    fields.appendBits(tenBitField(country, "Country"), 10);
    if (mode == 2) {
        if (postalCode.size() > 9) {
            throw Error::invalidArgument("mode 2 postal code \"" + postalCode + "\" has " +
                                         std::to_string(postalCode.size()) + " digits; at most 9");
        }
        fields.appendBits(static_cast<std::int32_t>(postalCode.size()), 6);
        fields.appendBits(roundTo32(numericValue(postalCode)), 30);
        fields.appendBits(2, 4);
    } else {
        for (std::size_t k = 0; k < postalCode.size() && k < 6; ++k) {
            const std::int16_t v = charValue(static_cast<unsigned char>(postalCode[k]), 'A');
            if (v < 0) {
                throw Error::invalidArgument("postal code \"" + postalCode + "\": character " + std::to_string(k + 1) +
                                             " (code " + std::to_string(static_cast<unsigned char>(postalCode[k])) +
                                             ") has no value in code set A");
            }
            fields.appendBits(v, 6);
        }
        fields.appendBits(3, 4);
    }
    // The 60 bits fill codewords 9 down to 0.
    if (fields.size() == 60) {
        for (std::size_t k = 0; k < 10; ++k) out.codewords[9 - k] = fields.codeword(k);
    }
    out.mode = mode;
    out.postalCode = std::move(postalCode);
    return out;
}

} // namespace hexolan::encoding

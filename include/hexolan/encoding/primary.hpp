// SPDX-License-Identifier: MIT
// The primary message of modes 2 and 3: the structured carrier message.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hexolan/basics.hpp"

namespace hexolan::encoding {

// "[)>" RS "01" GS: the header of a structured carrier message.
inline constexpr std::string_view kCarrierHeader{"[)>\x1e"
                                                 "01\x1d",
                                                 7};
inline constexpr char kGroupSeparator = '\x1d';

// Postal code, country and class of service, as text.
struct HEXOLAN_API CarrierFields {
    std::string postalCode;
    std::string country;
    std::string serviceClass;
};

// What stays in front of the carrier fields when a message starts with the header.
enum class HeaderRule {
    // The seven header characters alone, as extractPrimaryData keeps them.
    Bare,
    // The header and the two characters after it (the year of the format, "[)>" RS "01" GS
    // "96"). Readers put the fields back after these nine characters, so a symbol drawn with
    // this rule decodes to the text that went in.
    WithYear,
};

// Takes the three fields from the front of `data` (after the header, which stays in front):
// characters up to the first, second and third group separator are appended to
// `fields.postalCode`, `country` and `serviceClass`. Returns the header (when present)
// followed by what comes after the third separator; if the text ends first, only the header.
// When `complete` is given, it says whether all three fields were there.
HEXOLAN_API std::string extractPrimaryData(std::string_view data, CarrierFields& fields,
                                           HeaderRule rule = HeaderRule::Bare, bool* complete = nullptr);

// The ten primary codewords, with the mode and postal code as packing left them.
struct HEXOLAN_API PrimaryMessage {
    std::array<Codeword, 20> codewords{}; // 0-9 primary data, 10-19 always 0
    std::int16_t mode = 0;                // 3 when the postal code was not all digits
    std::string postalCode;               // padded with blanks to six characters in mode 3
};

// Packs the 60-bit field string (class of service 10, country 10, then the mode-2 numeric
// postal code with its length or the mode-3 six characters of set A, then the mode) into
// codewords 9 down to 0. Raises error 5 for a mode-2 postal code over nine digits, a mode-3
// postal code character with no value in set A, and a country or class of service that is
// not a whole number in decimal digits (blanks around it allowed) from 0 to 1023.
HEXOLAN_API PrimaryMessage createPrimary(std::int16_t mode, std::string postalCode, std::string_view country,
                                         std::string_view serviceClass);

} // namespace hexolan::encoding

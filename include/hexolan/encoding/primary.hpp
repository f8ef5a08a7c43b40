// SPDX-License-Identifier: MIT
// The primary message of modes 2 and 3: the structured carrier message.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hexolan/basics.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::encoding {

// "[)>" RS "01" GS: the header of a structured carrier message (symbology.hpp).
using symbology::kCarrierHeader;
inline constexpr char kGroupSeparator = '\x1d';

// The header and the year `year` of the format in its two digits ("[)>" RS "01" GS "96"),
// symbology::kCarrierHeaderWithYearLength characters. Raises error 5 for a year outside 0 to 99.
HEXOLAN_API std::string carrierHeaderWithYear(std::int16_t year);
// The year as typed: exactly two digits, "00" to "99"; nullopt for anything else.
HEXOLAN_API std::optional<std::int16_t> parseCarrierYear(std::string_view text) noexcept;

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
// When `complete` is given, it says whether all three fields were there; `ended`, how many
// fields a group separator ended (0 to 3), the last one short of three still being read.
HEXOLAN_API std::string extractPrimaryData(std::string_view data, CarrierFields& fields,
                                           HeaderRule rule = HeaderRule::Bare, bool* complete = nullptr,
                                           std::size_t* ended = nullptr);

// The same over a text of code points (a tilde escape's byte as encoding::kRawByte + the
// byte), by HeaderRule::WithYear: the fields are found in a byte image of the text in which a
// character beyond ISO-8859-1 is a byte that separates nothing, and `text` becomes the header
// and its year (when it starts with them) followed by what comes after the third separator.
// Returns the code points the three fields and their separators took, for the caller to check
// as ISO-8859-1 text.
HEXOLAN_API std::u32string extractPrimaryText(std::u32string& text, CarrierFields& fields, bool* complete = nullptr,
                                              std::size_t* ended = nullptr);

// Error 5 for a message that starts with a format header other than the carrier message's
// ("[)>" RS "02" GS ...): its fields are not the postal code, country and class of service
// readers take from the front, and would be refused as a shifted field would. `front` is the
// start of the message as bytes (a character beyond ISO-8859-1 any byte that is not GS).
HEXOLAN_API void checkCarrierFormat(std::string_view front);

// Error 5 for the fields a message ended before all three were there: a faulty postal code
// or country among the `ended` fields (0 to 2) is named with its value and rule as when more
// follows; otherwise the message names what it ends with. Carrier fields are said neutrally
// ("postal code", "country"), for a host to name its own settings where it has them.
[[noreturn]] HEXOLAN_API void refuseIncompleteFields(std::int16_t mode, const CarrierFields& fields, std::size_t ended);

// Where a carrier field's text comes from: a property the host set, or the front of the
// message (where a control character would change how readers split the fields).
enum class FieldSource { Property, Message };

// A country or class of service as the number its 10-bit field carries: a whole number in
// decimal digits, 0 to 1023; blanks (and, in a property, tabs) around it are allowed.
// `name` ("country", "class of service") names the field in the error. Raises error 5 for
// anything else ("USA", "84O", "1e2", "8.6", "" and "-1" are not read for what they start
// with), and for a field from the message with a control character, naming it and its
// position.
HEXOLAN_API std::int16_t carrierNumber(std::string_view text, std::string_view name,
                                       FieldSource source = FieldSource::Property);

// The country code whose five-digit postal codes carriers expect as nine (ZIP+4).
inline constexpr std::int16_t kUnitedStates = 840;

// What the carrier message makes of a postal code, checked before anything is packed.
struct HEXOLAN_API CarrierPlan {
    std::int16_t mode = 0;      // 3 when the postal code has a character that is not a digit
    std::string postalCode;     // as packed: mode 3 padded with blanks to six, ZIP fill applied
    std::size_t notDigit = 0;   // with `switched`: the position (from 0) of the first non-digit
    bool switched = false;      // a mode-2 postal code made a mode-3 symbol
    bool usFiveDigits = false;  // mode 2, country 840, five digits (before any fill)
    bool usOtherLength = false; // mode 2, country 840, neither five nor nine digits
    bool filled = false;        // "0000" was added (zipFill)
};

// Checks a postal code for `mode` (2 or 3) and says how it is packed. Raises error 5 for a
// control character (codes 0-31 and 127) anywhere, naming it and its position; an empty
// mode-2 postal code (readers read it as "0"); a mode-3 postal code with a lower-case letter
// ("mode 3 postal codes are upper case: K1A0B1", when upper case is what it would be); a mode-3
// postal code longer than six characters ("mode 3 holds 6 characters; \"K1A 0B1\" has 7 —
// without the blank: K1A0B1"); a mode-2 postal code of more than nine digits; and a mode-3
// character with no value in code set A. With `zipFill`, a five-digit mode-2 postal code of
// country 840 gets "0000" (the +4 unknown), as carriers expect.
HEXOLAN_API CarrierPlan planCarrier(std::int16_t mode, std::string_view postalCode, std::int16_t country,
                                    bool zipFill = false);

// The ten primary codewords, with the mode and postal code as packing left them.
struct HEXOLAN_API PrimaryMessage {
    std::array<Codeword, 20> codewords{}; // 0-9 primary data, 10-19 always 0
    std::int16_t mode = 0;                // 3 when the postal code was not all digits
    std::string postalCode;               // padded with blanks to six characters in mode 3
};

// Packs the 60-bit field string (class of service 10, country 10, then the mode-2 numeric
// postal code with its length or the mode-3 six characters of set A, then the mode) into
// codewords 9 down to 0. The postal code is checked and packed by planCarrier, the country and
// class of service by carrierNumber (error 5 for what either refuses).
HEXOLAN_API PrimaryMessage createPrimary(std::int16_t mode, std::string postalCode, std::string_view country,
                                         std::string_view serviceClass, bool zipFill = false,
                                         FieldSource source = FieldSource::Property);

} // namespace hexolan::encoding

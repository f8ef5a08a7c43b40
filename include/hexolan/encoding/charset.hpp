// SPDX-License-Identifier: MIT
// The character table of the five code sets and its lookups.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace hexolan::encoding {

// One row of the character table: a character code (0-255, ISO-8859-1), the code set in
// which `value` stands for it ('A' to 'E'), and the value (0-63).
struct HEXOLAN_API CharRow {
    std::int16_t code;
    char set;
    std::int16_t value;
};

inline constexpr std::size_t kCharRows = 277;

// The table in its fixed row order: non-decreasing code; the first row of a code decides
// `getCharSet`. Built once at compile time.
HEXOLAN_API const std::array<CharRow, kCharRows>& characterTable() noexcept;

// Value of the character with code `code` in set `set`, or -1 when it has none. The scan
// starts at row code - 1, which the row order makes safe (no row lies more than 21 ahead of
// its code).
HEXOLAN_API std::int16_t charValue(unsigned char code, char set) noexcept;

// The value of every code (0-255) in each set A-E (index 0-4), -1 where it has none: the
// same answers as charValue, made from the rows at compile time for the encoder's many lookups.
using ValueTable = std::array<std::array<std::int8_t, 5>, 256>;
HEXOLAN_API const ValueTable& valueTable() noexcept;

// charSet(ca, cs): value of the first character of `ca` in set `cs` (exactly one of the
// capitals "A"-"E"; anything else matches nothing), or -1; empty `ca` gives -1.
HEXOLAN_API std::int16_t charSet(std::string_view ca, std::string_view cs) noexcept;

// The set letter of the first row of code `c`, or ' ' for a code outside 0-255.
HEXOLAN_API char getCharSet(std::int32_t c) noexcept;

// True when `c` compares between "0" and "9" inclusive, ordinally (empty text is false).
HEXOLAN_API bool isDigit(std::string_view c) noexcept;

} // namespace hexolan::encoding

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

} // namespace hexolan::encoding

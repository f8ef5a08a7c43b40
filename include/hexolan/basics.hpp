// SPDX-License-Identifier: MIT
// Small value types and the checked arithmetic shared by every subsystem.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hexolan {

// A host colour, 0x00BBGGRR.
using Colour = std::uint32_t;

// A six-bit symbol character, 0 to 63.
using Codeword = std::uint8_t;

// The 144 codewords of one symbol, in the index order of the error-correction layout:
// primary data 0-9, primary check 10-19, secondary data from 20, interleaved checks last.
using SymbolCodewords = std::array<Codeword, 144>;

// Rounds to the nearest integer, an exact half going to the even neighbour (3.5 -> 4,
// 4.5 -> 4), on the 64-bit value. Every float-to-integer conversion uses it.
HEXOLAN_API double roundHalfEven(double value) noexcept;

// Raises the overflow error (6) for `value`, which does not fit 16 bits.
[[noreturn]] HEXOLAN_API void throwOverflow16(long long value);

// Converts a whole number to 16 bits, raising the overflow error (6) outside
// -32768..32767 instead of wrapping.
inline std::int16_t checked16(long long value) {
    if (value < -32768 || value > 32767) throwOverflow16(value);
    return static_cast<std::int16_t>(value);
}

// Rounds half to even, then converts to 16 or 32 bits with the overflow check.
HEXOLAN_API std::int16_t roundTo16(double value);
HEXOLAN_API std::int32_t roundTo32(double value);

// The numeric value of text, as a host's text-to-number conversion reads it: blanks
// (space, tab, line feed) anywhere are skipped, then an optional sign, decimal digits and
// an optional "." with a fraction are read; reading stops at the first character that
// cannot continue the number, and text that starts with no number is 0.
HEXOLAN_API double numericValue(std::string_view text) noexcept;

// Strict conversion of a whole text to a number, as a host converts a stored text value:
// optional blanks around an optional sign, digits and optional fraction. Returns false
// for anything else (the caller raises the type-mismatch error).
HEXOLAN_API bool parseNumber(std::string_view text, double& out) noexcept;

} // namespace hexolan

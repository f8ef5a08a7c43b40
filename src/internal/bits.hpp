// SPDX-License-Identifier: MIT
// The fixed interface's bit strings as "0"/"1" text and its zero-based substring, which
// hosts do not need. Internal (not installed, not exported): the control's members of the
// same names and the encoder call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hexolan/encoding/bits.hpp"

namespace hexolan::encoding {

// Binary numeral of n without leading zeros ("0" for 0). A negative n is spelt digit by
// digit with the sign of each remainder: -1 gives "-1", -3 gives "-1-1".
std::string intToBin(std::int32_t n);

// A field of exactly `width` characters: intToBin(c) filled with "0" in front, or cut to
// its rightmost `width` characters (so c mod 2^width for c >= 0; -1 in width 3 is "0-1").
// A negative width raises the invalid-argument error (5).
BitString getBits(std::int32_t c, std::int16_t width);

// The codeword of the first six characters: weights 32, 16, 8, 4, 2, 1 for each character
// that is exactly "1"; anything else, and positions past the end, add nothing.
std::uint8_t parseBits(std::string_view bits) noexcept;

// The `length` characters of `s` from zero-based `start`, fewer when `s` ends first, empty
// when `start` is at or past the end. A negative start or length raises error 5.
std::string myMid(std::string_view s, std::int16_t start, std::int16_t length);

} // namespace hexolan::encoding

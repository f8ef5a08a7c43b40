// SPDX-License-Identifier: MIT
// Bit strings ("0"/"1" text, most significant bit first) and the zero-based substring.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace hexolan::encoding {

using BitString = std::string;

// Binary numeral of n without leading zeros ("0" for 0). A negative n is spelt digit by
// digit with the sign of each remainder: -1 gives "-1", -3 gives "-1-1".
HEXOLAN_API std::string intToBin(std::int32_t n);

// A field of exactly `width` characters: intToBin(c) filled with "0" in front, or cut to
// its rightmost `width` characters (so c mod 2^width for c >= 0; -1 in width 3 is "0-1").
// A negative width raises the invalid-argument error (5).
HEXOLAN_API BitString getBits(std::int32_t c, std::int16_t width);

// The codeword of the first six characters: weights 32, 16, 8, 4, 2, 1 for each character
// that is exactly "1"; anything else, and positions past the end, add nothing.
HEXOLAN_API std::uint8_t parseBits(std::string_view bits) noexcept;

// Bit fields packed into an integer, most significant first: what joining getBits fields and
// reading them six at a time with parseBits gives, without building the text. Holds up to
// 64 bits.
class HEXOLAN_API BitPacker {
  public:
    // Appends the `width` bits that getBits(value, width) spells (value mod 2^width for a value
    // of 0 or more). A negative width raises error 5, more than 64 bits in all error 9.
    void appendBits(std::int32_t value, std::int16_t width);
    // The codeword of bits 6k to 6k + 5; bits past the end read as 0, as parseBits reads them.
    std::uint8_t codeword(std::size_t k) const noexcept;
    std::size_t size() const noexcept { return size_; }

  private:
    std::uint64_t bits_ = 0; // bit 63 is the first appended
    std::size_t size_ = 0;
};

// The `length` characters of `s` from zero-based `start`, fewer when `s` ends first, empty
// when `start` is at or past the end. A negative start or length raises error 5.
HEXOLAN_API std::string myMid(std::string_view s, std::int16_t start, std::int16_t length);

} // namespace hexolan::encoding

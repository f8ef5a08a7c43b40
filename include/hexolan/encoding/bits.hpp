// SPDX-License-Identifier: MIT
// Bit strings ("0"/"1" text, most significant bit first) and the zero-based substring.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace hexolan::encoding {

using BitString = std::string;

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

} // namespace hexolan::encoding

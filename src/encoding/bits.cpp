// SPDX-License-Identifier: MIT
#include "hexolan/encoding/bits.hpp"

#include "hexolan/error.hpp"
#include "internal/bits.hpp"

namespace hexolan::encoding {

// Converts numbers to bit fields, either as text or packed into one 64-bit word. Text digits come
// from remainders, lowest first, so a negative number carries "-1" digits: -5 becomes "-10-1".
// BitPacker fills its word from the top bit down and reads it back six bits at a time, spelling
// negative values through getBits so that both forms agree.
std::string intToBin(std::int32_t n) {
    std::string text;
    do {
        const std::int32_t r = n % 2; // C++ keeps the sign of n, as the digits need
        text.insert(0, r == -1 ? "-1" : (r == 1 ? "1" : "0"));
        n /= 2;
    } while (n != 0);
    return text;
}

// Pads with zeros on the left or keeps the last characters: 5 gives "000101" at width 6 and "01"
// at width 2.
BitString getBits(std::int32_t c, std::int16_t width) {
    if (width < 0) throw Error::invalidArgument("negative bit field width " + std::to_string(width));
    std::string s = intToBin(c);
    const auto w = static_cast<std::size_t>(width);
    if (s.size() < w) return std::string(w - s.size(), '0') + s;
    return s.substr(s.size() - w);
}

// The first character weighs 32, and missing ones count as zeros on the right, so "11" gives 48.
std::uint8_t parseBits(std::string_view bits) noexcept {
    std::uint8_t value = 0;
    for (std::size_t k = 0; k < 6 && k < bits.size(); ++k) {
        if (bits[k] == '1') value = static_cast<std::uint8_t>(value | (32u >> k));
    }
    return value;
}

void BitPacker::appendBits(std::int32_t value, std::int16_t width) {
    if (width < 0) throw Error::invalidArgument("negative bit field width " + std::to_string(width));
    const auto w = static_cast<std::size_t>(width);
    if (size_ + w > 64)
        throw Error::subscriptOutOfRange("bit field of " + std::to_string(size_ + w) + " bits; at most 64");
    // In an empty packer a zero width would make the final shift 64, which C++ leaves undefined.
    if (w == 0) return;
    std::uint64_t field = 0;
    if (value >= 0) {
        field = static_cast<std::uint64_t>(value) & (w == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << w) - 1);
    } else {
        // A negative value is spelt with "-1" digits; only its "1" characters are set bits.
        for (const char c : getBits(value, width)) field = (field << 1) | (c == '1' ? 1u : 0u);
    }
    bits_ |= field << (64 - size_ - w);
    size_ += w;
}

std::uint8_t BitPacker::codeword(std::size_t k) const noexcept {
    if (6 * k >= 64) return 0;
    const std::size_t shift = 64 - 6 * k; // bits of codeword k end just above this
    // Codeword 10 has just four bits left in the word; they move up by two and zeros fill the
    // rest.
    const std::uint64_t v = shift >= 6 ? (bits_ >> (shift - 6)) : (bits_ << (6 - shift));
    return static_cast<std::uint8_t>(v & 63);
}

std::string myMid(std::string_view s, std::int16_t start, std::int16_t length) {
    if (start < 0 || length < 0) throw Error::invalidArgument("negative substring start or length");
    const auto b = static_cast<std::size_t>(start);
    if (b >= s.size()) return {};
    return std::string(s.substr(b, static_cast<std::size_t>(length)));
}

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
// The secondary message encoder: text to codewords in code sets A-E with numeric compaction.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/basics.hpp"

namespace hexolan::encoding {

// Codewords with a function of their own in the secondary message.
namespace cw {
inline constexpr Codeword kEci = 27;               // any set: an ECI number follows in 1 to 4 codewords
inline constexpr Codeword kNumericCompaction = 31; // any set: five codewords of nine digits follow
inline constexpr Codeword kPad = 33;               // after the closing codeword
inline constexpr Codeword kPadE = 28;              // in E: a pad, after a message that ends in E
inline constexpr Codeword kShiftTwoA = 56;         // in B: two values of set A follow
inline constexpr Codeword kShiftThreeA = 57;       // in B: three values of set A follow
inline constexpr Codeword kLatchA = 58;            // in C, D, E: set A from here on
inline constexpr Codeword kShiftAB = 59;           // in A: one value of B; in B: one value of A
inline constexpr Codeword kShiftC = 60;            // twice: latch C
inline constexpr Codeword kShiftD = 61;            // twice: latch D
inline constexpr Codeword kShiftE = 62;            // twice: latch E
inline constexpr Codeword kLatchAB = 63;           // in A, C, D, E: latch B; in B: latch A; also the closing codeword
inline constexpr Codeword kStructuredAppend = 33;  // first codeword of a structured-append pair
} // namespace cw

// What `encode` produces: 144 codewords (the message's own, the closing 63, then pads 33),
// how many of them are the message's own (0 to 143), and the set in force at its end.
struct HEXOLAN_API SecondaryMessage {
    std::array<Codeword, 144> codewords{};
    std::int16_t length = 0;
    char codeSet = 'A';
};

// Encodes `data` (bytes are ISO-8859-1 character codes) by the fixed rule order: nine
// digits as numeric compaction first, then the current set, shifts and latches by look-ahead.
// Raises error 9 when a codeword would pass index 143 (at most 143 message codewords fit,
// the closing codeword needs one more index) and error 6 for text over 32,767 characters.
HEXOLAN_API SecondaryMessage encode(std::string_view data);

// A stretch of the message in one character set: its bytes, and the ECI that says which set
// they are in (none: the set of the segment before, ISO-8859-1 at the start).
struct HEXOLAN_API Segment {
    std::optional<std::int32_t> eci;
    std::string bytes;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// Encodes the segments one after another by the same rules, each segment's ECI designator
// before its first character; a rule looks no further than the end of its segment. One
// segment without an ECI encodes exactly as `encode(bytes)`. The designators count towards
// the 143 codewords; error 5 for an ECI outside 0 to 999999.
HEXOLAN_API SecondaryMessage encode(std::span<const Segment> segments);

// The number of message codewords (designators included, the closing codeword not) that
// `encode(segments)` gives, counted past the 143 that fit: a message too long for any symbol
// says how long it is. Error 5 and 6 as encode.
HEXOLAN_API std::size_t codewordsNeeded(std::span<const Segment> segments);

// The number of message codewords `encode(segments)` gives when they fit (at most
// kMaxMessageCodewords), or nullopt when they do not: the capacity question asked without
// error 9, the count ending where the codewords run out. Error 5 and 6 as encode.
HEXOLAN_API std::optional<std::int16_t> messageLength(std::span<const Segment> segments);

// The most message codewords a symbol holds; the closing codeword takes the next index.
inline constexpr std::size_t kMaxMessageCodewords = 143;

// The largest ECI number a designator carries.
inline constexpr std::int32_t kMaxEci = 999999;

// The ECI codeword and the number after it: one codeword for 0-31, two for 32-1023 (10 bits
// after 0b10), three for 1024-32767 (15 bits after 0b110), four up to 999999 (21 bits after
// 0b111). Error 5 outside 0 to 999999.
HEXOLAN_API std::vector<Codeword> eciDesignator(std::int32_t eci);
// The same without allocating: the first `length` of `codewords`.
struct HEXOLAN_API EciDesignator {
    std::array<Codeword, 5> codewords;
    std::size_t length;
};
HEXOLAN_API EciDesignator eciDesignatorCodewords(std::int32_t eci);
// Its length, 2 to 5 codewords; error 5 as eciDesignator.
HEXOLAN_API std::size_t eciDesignatorLength(std::int32_t eci);

// Packs nine digits (read by their numeric value) as a 30-bit number into five codewords,
// most significant first. Text other than nine decimal digits raises error 5.
HEXOLAN_API std::array<Codeword, 5> encode9Digits(std::string_view s);

// True when the `count` characters from zero-based `pos` all have a value in `cset`;
// positions past the end are in no set; a count of 0 or less is true; a negative `pos`
// raises error 5.
HEXOLAN_API bool nextIn(std::string_view data, std::int16_t pos, std::int16_t count, std::string_view cset);

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
// Inside the encoding: the character sets of eciCharsets by their index, for the segment choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hexolan/encoding/utf8.hpp"

namespace hexolan::encoding {

inline constexpr std::int32_t kLatin1Eci = 3;
inline constexpr std::int32_t kUtf8Eci = 26;
inline constexpr std::int32_t kGb18030Eci = 32;

// How many sets eciCharsets holds.
inline constexpr std::size_t kEciCharsetCount = 24;

// Which sets hold a character that readers read back as it: bit k for eciCharsets()[k].
using Holders = std::uint32_t;
inline constexpr Holders kAll = (Holders{1} << kEciCharsetCount) - 1;
Holders holdersOf(char32_t c);

// The index of the set of `eci` among every set this encoder converts to (eciCharsets by their
// index, then askedOnlyEciCharsets), or a number past them all when it is none.
std::size_t indexOfEci(std::int32_t eci) noexcept;

// A tilde escape's byte in a text of code points.
inline bool isRaw(char32_t c) { return c >= kRawByte && c <= kRawByte + 0xFF; }

} // namespace hexolan::encoding

namespace hexolan::encoding {

// "U+0416": a code point as errors name it.
std::string codePointName(char32_t c);

// The bytes of `c` in eciCharsets()[charset] that readers read back as `c`, or nullopt.
std::optional<std::string> readableCode(char32_t c, std::size_t charset);

} // namespace hexolan::encoding

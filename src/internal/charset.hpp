// SPDX-License-Identifier: MIT
// The fixed interface's character-table lookups on text, which hosts do not need. Internal
// (not installed, not exported): the control's members of the same names and the encoder
// call them.
#pragma once

#include <cstdint>
#include <string_view>

#include "hexolan/encoding/charset.hpp"

namespace hexolan::encoding {

// charSet(ca, cs): value of the first character of `ca` in set `cs` (exactly one of the
// capitals "A"-"E"; anything else matches nothing), or -1; empty `ca` gives -1.
std::int16_t charSet(std::string_view ca, std::string_view cs) noexcept;

// The set letter of the first row of code `c`, or ' ' for a code outside 0-255.
char getCharSet(std::int32_t c) noexcept;

// True when `c` compares between "0" and "9" inclusive, ordinally (empty text is false).
bool isDigit(std::string_view c) noexcept;

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
// Tilde escapes in message text.
#pragma once

#include "hexolan/export.hpp"

#include <string>
#include <string_view>

#include "hexolan/encoding/utf8.hpp"

namespace hexolan::encoding {

// Replaces the escapes of `code`: "~~" is one "~"; "~d" or "~D" with three characters NNN
// is the character whose code is the numeric value of NNN (rounded half to even, above 255
// taken as 255); "~" before anything else, or last, is dropped. Produced characters are not
// examined again. A negative NNN raises error 5, one beyond 16 bits error 6.
HEXOLAN_API std::string applyTilde(std::string_view code);
// The same into `out`, which is replaced; its storage is reused. `out` must not be `code`.
HEXOLAN_API void applyTilde(std::string_view code, std::string& out);

// The same escapes over code points: "~~" is "~", "~dNNN" the byte NNN (kRawByte + NNN, as
// over bytes), and a "~" before anything else is dropped; a character beyond ASCII is no digit.
HEXOLAN_API std::u32string applyTilde(std::u32string_view code);

// Text as it is typed with tilde escapes, for showing a message read from a symbol on one
// line: "~" as "~~" and each control character (codes 0 to 31 and 127) as "~dNNN"; every
// other byte as it is. applyTilde gives the text back.
HEXOLAN_API std::string withTildeEscapes(std::string_view text);

} // namespace hexolan::encoding

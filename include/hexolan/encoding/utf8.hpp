// SPDX-License-Identifier: MIT
// Texts as code points: UTF-8 read and written, ISO-8859-1 bytes as UTF-8, and whether texts
// need a Unicode symbol.
#pragma once

#include "hexolan/export.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace hexolan::encoding {

// A tilde escape's byte stands in a text of code points as kRawByte + the byte. With an ECI
// asked for it is that byte of the ECI's set; without one it is the character U+0000 to
// U+00FF of that code (its ISO-8859-1 meaning), in whichever set carries it.
inline constexpr char32_t kRawByte = 0x110000;

// The code points of UTF-8 `text`. Raises error 5 naming `what` and the position (counted in
// characters from 1) of a malformed sequence, an overlong form, a surrogate or a code point
// beyond U+10FFFF.
HEXOLAN_API std::u32string decodeUtf8(std::string_view text, std::string_view what);

// UTF-8 of one code point (kRawByte + b is shown as the byte's ISO-8859-1 character).
HEXOLAN_API std::string utf8Of(char32_t c);

// UTF-8 of ISO-8859-1 bytes: each byte is the character U+0000 to U+00FF of its code.
HEXOLAN_API std::string latin1ToUtf8(std::string_view bytes);

// A library message for a person: as it is when it is UTF-8, else its ISO-8859-1 bytes (a
// field quoted as the symbol carries it) in UTF-8.
HEXOLAN_API std::string printable(std::string_view text);

// True when UTF-8 `text` holds only characters U+0000 to U+00FF, the ones ISO-8859-1 has.
// Raises error 5 as decodeUtf8 does (naming "text") for text that is not UTF-8.
HEXOLAN_API bool holdsLatin1(std::string_view text);

// Whether a symbol of the UTF-8 texts `texts` (its message and carrier fields) is made as a
// Unicode symbol (SymbolSettings::unicode, every text UTF-8) rather than of ISO-8859-1 bytes:
// when the message goes in the set of an ECI asked for (`eciForText`: an ECI converts text, so
// it needs the text's characters), or when one of the texts holds a character beyond
// ISO-8859-1. Error 5 as holdsLatin1 for a text that is not UTF-8.
HEXOLAN_API bool needsUnicode(std::initializer_list<std::string_view> texts, bool eciForText = false);

} // namespace hexolan::encoding

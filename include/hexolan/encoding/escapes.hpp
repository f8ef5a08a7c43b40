// SPDX-License-Identifier: MIT
// Escapes as people type them in message text, checked and put in the tilde form.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hexolan::encoding {

// How escapes are written in a message a person typed.
//  Tilde: "~~" is "~", "~dNNN" (or "~DNNN", NNN three digits 000 to 255) the code NNN.
//  Zint:  as zint's --esc: \0 \E \a \b \t \n \v \f \r \e \G \R are the codes 0, 4, 7, 8, 9,
//         10, 11, 12, 13, 27, 29, 30; "\\" is "\"; \dNNN (decimal 000-255), \oNNN (octal
//         000-377) and \xNN (hexadecimal) a code; \uNNNN and \UNNNNNN (hexadecimal, to
//         U+10FFFF, no surrogate) a Unicode character.
//  Caret: as BWIPP's parse: ^NNN (000 to 255) a code, and ^NUL ... ^US the control codes by
//         their ASCII names (^GS 29, ^RS 30, ^EOT 4).
// A code is what "~dNNN" is: the character U+00NN, or with an ECI the byte NNN of its set.
enum class EscapeStyle : std::uint8_t { Tilde, Zint, Caret };

// The style called `name` ("tilde", "zint" or "caret"); nullopt for any other name.
HEXOLAN_API std::optional<EscapeStyle> escapeStyleNamed(std::string_view name);

// The text `typed` (UTF-8, or with `utf8` false ISO-8859-1 bytes) written with the escapes of
// `style`, as the same text in the tilde form that applyTilde reads: applyTilde of the result
// is what the escapes stand for. An escape character that does not begin a whole escape of the
// style (a tilde form "~029", "~x", "~d256", "~dabc", a "~" at the end; in the other styles
// the same mistakes with "\" and "^") raises error 5 naming its position (in characters from
// 1), the escape as typed and what was probably meant; `literalSwitch`, when given, is how the
// host takes "~" literally ("--no-tilde"), said in a tilde-form refusal. Zint's \u and \U need
// UTF-8 text for characters beyond U+00FF, and a code above 127 typed in UTF-8 text must be a
// byte of a UTF-8 character with its neighbours (\xC3\xA9 is "é"), as zint takes them; caret
// text takes no function characters or ECIs (BWIPP's parsefnc).
HEXOLAN_API std::string canonicalEscapes(std::string_view typed, EscapeStyle style, bool utf8 = true,
                                         std::string_view literalSwitch = {});

} // namespace hexolan::encoding

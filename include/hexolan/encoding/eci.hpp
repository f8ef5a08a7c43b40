// SPDX-License-Identifier: MIT
// Text beyond ISO-8859-1: the character sets of the ECI register, and the choice of the
// segments that carry a text in the fewest codewords.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/encoding/utf8.hpp"

namespace hexolan::encoding {

// A character set a message can be carried in: its ECI number and its name.
struct HEXOLAN_API EciCharset {
    std::int32_t eci;
    const char* name;
};

// ISO-8859-1 to 16, Windows-1250 to 1252 and 1256, Shift JIS, Big5, GB 2312, EUC-KR and
// UTF-8, in the order of the ECI register: the sets the automatic choice chooses among.
HEXOLAN_API std::span<const EciCharset> eciCharsets() noexcept;

// UTF-16BE, GB 18030, UTF-16LE, UTF-32BE and UTF-32LE (ECIs 25, 32, 33, 34 and 35): the sets an
// ECI asked for also converts to. The automatic choice never picks them.
HEXOLAN_API std::span<const EciCharset> askedOnlyEciCharsets() noexcept;

// False for UTF-16 and UTF-32 (ECIs 25, 33, 34, 35), whose text has no ASCII bytes; true for
// every other ECI.
HEXOLAN_API bool eciKeepsAscii(std::int32_t eci) noexcept;

// The charset of `eci` among eciCharsets and askedOnlyEciCharsets, or nullptr when it is
// neither. The functions below take the sets of both.
HEXOLAN_API const EciCharset* findEciCharset(std::int32_t eci) noexcept;
// The same, raising error 5 ("ECI N is not a character set this encoder knows") for nullptr.
HEXOLAN_API const EciCharset& eciCharset(std::int32_t eci);

// `text` in the character set of `eci` (error 5 when it is not one of eciCharsets), raw bytes
// as they are; nullopt when a character has no code there that readers read back as it (a
// character whose code iconv gives but readers take for another, such as U+00A5 in Shift
// JIS, is left out of the set). `failed`, when given, gets the position (from 0) of the first
// such character.
HEXOLAN_API std::optional<std::string> convertText(std::u32string_view text, std::int32_t eci,
                                                   std::size_t* failed = nullptr);

// The characters that `bytes` of the set of `eci` stand for, as the C library reads them (error 5
// when `eci` is not one of eciCharsets): the way back from convertText. A byte that starts no
// character of the set reads as U+FFFD, and `invalid`, when given, gets how many did.
HEXOLAN_API std::u32string charactersOf(std::string_view bytes, std::int32_t eci, std::size_t* invalid = nullptr);

// The whole of `text` in ECI `eci` (0 to 999999, else error 5), the designator in front.
// For a set of eciCharsets, characters are converted (error 5 naming the first one the set
// has no code for that readers read back as it) and raw bytes taken as they are; the bytes
// must then be text of the set that readers read back: error 5 names the position (counted
// in elements of `text` from 1) of a byte that starts no character of the set, or that joins
// a character of `text` into another. For any other ECI the bytes go as they are: raw bytes
// and U+0000 to U+007F as their codes, and error 5 for a character beyond U+007F, which would
// need a character set.
HEXOLAN_API Segment eciSegment(std::u32string_view text, std::int32_t eci);

// The segments of a carrier message (modes 2 and 3, the fields taken out of it) in ECI `eci`.
// A message that starts with the carrier header and its year (nine ASCII characters, tilde
// escapes' bytes among them) keeps them in front as ISO-8859-1 without a designator, where
// carriers' readers look for the header, and the rest follows in the segment of eciSegment;
// any other message is the one segment of eciSegment. Readers put the header and the fields
// in front of the text in the set of its designator, so error 5 for an ECI that is not
// eciKeepsAscii; otherwise the errors of eciSegment.
HEXOLAN_API std::vector<Segment> carrierEciSegments(std::u32string_view text, std::int32_t eci);

// `text` as the bytes of one ISO-8859-1 segment, without a designator, into `bytes` (replaced,
// its storage reused) when that set holds all of it: every character is U+0000 to U+00FF or a
// tilde escape's byte (kRawByte), taken as the character of its code. False otherwise, `bytes`
// then unspecified. The segments chooseSegments chooses for such a text without an ECI.
HEXOLAN_API bool latin1Segment(std::u32string_view text, std::string& bytes);

// The segments that carry `text` in the fewest codewords: one segment of ISO-8859-1 bytes
// without a designator when that set holds it all; otherwise the cheapest of every single
// set that holds it all (a designator in front) and of the text cut into stretches, each in
// the set that carries it in the fewest codewords. Raw bytes are the characters of their
// codes (kRawByte). With `eci`, the one segment of eciSegment. Error 9 when no choice fits.
HEXOLAN_API std::vector<Segment> chooseSegments(std::u32string_view text,
                                                std::optional<std::int32_t> eci = std::nullopt);

} // namespace hexolan::encoding

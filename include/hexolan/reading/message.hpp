// SPDX-License-Identifier: MIT
// Corrected codewords to the message they carry: the mode, the structured carrier message of
// modes 2 and 3, and the secondary message in code sets A-E.
#pragma once

#include "hexolan/export.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hexolan/basics.hpp"

namespace hexolan::reading {

// A decoded message.
struct HEXOLAN_API Message {
    std::int16_t mode = 0; // 2 to 6, the low four bits of codeword 0
    // The message as readers report it, one byte a character code: in modes 2 and 3 the postal
    // code, country and class of service in front, each followed by GS (country and class in
    // at least three digits), and, when the secondary message starts with "[)>" RS "01" GS and two more
    // characters (the year of the format), after those nine characters instead.
    std::string bytes;
    // `bytes` as UTF-8: each stretch read in the character set of the ECI in force there
    // (ISO-8859-1 before the first); bytes that are no text of their set read as U+FFFD.
    std::string text;
    // Where each ECI designator stood, as an index into `bytes` (the bytes after it are in its
    // set), and its number 0 to 999999.
    std::vector<std::pair<std::size_t, std::int32_t>> ecis;
    // The first ECI that is not a character set of encoding::eciCharsets or
    // encoding::askedOnlyEciCharsets: its bytes went into `text` as ISO-8859-1.
    std::optional<std::int32_t> unconvertedEci;
    // Modes 2 and 3: the carrier fields. A mode-2 postal code has as many digits as its length
    // field says, a mode-3 one its six characters of code set A, blanks included.
    std::optional<std::string> postalCode;
    std::optional<std::int16_t> country;
    std::optional<std::int16_t> service;
    // Structured append: symbol `position` of `count` (1 of 1 without it).
    bool structuredAppend = false;
    std::int16_t position = 1;
    std::int16_t count = 1;
    // Codewords in the message's data that mean nothing in the set in force (values 55 and 58
    // of set B, 28 and 29 of set E): skipped, as pads are.
    std::int16_t reservedCodewords = 0;

    friend bool operator==(const Message&, const Message&) = default;
};

// The message, or why there is none.
struct HEXOLAN_API MessageResult {
    std::optional<Message> message;
    std::string failure; // empty with a message
};

// Decodes the data codewords of a corrected symbol: codeword 0's mode, in modes 2 and 3 the 60
// bits of codewords 0-9 as the carrier fields, then the secondary message (codewords 1-9 and
// 20 on in modes 4 to 6, 20 on in modes 2 and 3, as many as the mode carries). Nothing raises:
// a mode outside 2 to 6, a carrier field that cannot be (a mode-2 postal code of more than 9
// digits or more digits than its length, a mode-3 value with no character in set A), a
// structured-append position beyond its count, an ECI number above 999999, numeric compaction
// of more than nine digits, or a designator or numeric compaction cut off by the end of the
// data gives a failure with its reason.
HEXOLAN_API MessageResult decodeMessage(const SymbolCodewords& symbol);

// Puts the carrier fields of `m` (postalCode, country, service, all set) into `m.bytes` where
// readers put them: after the header and its year when the bytes start with them, else in
// front; designators at that place or behind it move along, so one right after the year
// counts after the fields (zxing-cpp counts it in front of them: the text is the same, as a
// carrier symbol's ECI keeps ASCII).
HEXOLAN_API void insertCarrierFields(Message& m);

// Sets `m.text` (and `m.unconvertedEci`) from `m.bytes` and `m.ecis`, as decodeMessage does.
HEXOLAN_API void readMessageText(Message& m);

} // namespace hexolan::reading

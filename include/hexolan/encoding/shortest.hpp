// SPDX-License-Identifier: MIT
// The shortest-path encoder: the message in the fewest codewords the code sets allow.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/encoding/secondary.hpp"

namespace hexolan::encoding {

// How a message becomes codewords.
//   Rules:    the fixed rule order of `encode` (look-ahead shifts and latches).
//   Shortest: the encoding with the fewest codewords that every shift, latch, lock-in and
//             numeric compaction of the code sets allows, found by a shortest path over
//             positions and code-set states; for text beyond ISO-8859-1 the character sets and
//             segment boundaries are chosen with it, the designators' cost included.
enum class Encoder : std::uint8_t { Rules, Shortest };

// "rules" or "shortest".
HEXOLAN_API std::string_view encoderName(Encoder encoder) noexcept;
// The encoder of a name ("rules", "shortest"; case ignored), or nullopt.
HEXOLAN_API std::optional<Encoder> encoderNamed(std::string_view name) noexcept;

// Storage the shortest path reuses from call to call, so that encoding a message of a size met
// before allocates nothing. Holds nothing a caller reads.
struct HEXOLAN_API ShortestWorkspace {
    std::vector<std::int32_t> bytes{};  // each character set's bytes of the message; below 0 none
    std::vector<std::uint8_t> sets{};   // the code sets each byte has a value in
    std::vector<std::uint8_t> digits{}; // how many digits run from each byte, at most nine
    std::vector<std::int32_t> starts{}; // where each character starts in each set's bytes
    std::vector<std::int32_t> laneAt{}; // where each set's bytes start
    // The fewest codewords to each position in each code set, and the same once the latches
    // there are taken: eight to a position, in 16 bits for most messages, in 32 for long ones.
    std::vector<std::array<std::int16_t, 8>> cost16{}, latched16{};
    std::vector<std::array<std::int32_t, 8>> cost32{}, latched32{};
    std::vector<std::int32_t> laneEci{}; // the character sets taking part, by ECI
    std::u32string characters{};         // a text's distinct characters
    std::vector<std::uint64_t> codes{};  // their codes in each character set
    struct ShapeNode {
        std::int32_t least;
        std::uint16_t shape;
        std::uint64_t ways;
    };
    std::vector<ShapeNode> shapeNodes{}; // a message without designators, by the shapes of its nodes
};

// The segments (each one's designator before its first character, as `encode(segments)`)
// in the fewest codewords. The result has the layout of `encode`: the message's own codewords
// (`length` of them, at most 143), then, when the message ends in set C or D, one latch back
// to set A, then pads; a message in set A or B is followed by pads (33) at once, and one in
// set E by set E's own pad (28), which readers read as no text either. Error 9 when the
// message needs more than 143 codewords, 5 and 6 as `encode`.
HEXOLAN_API SecondaryMessage encodeShortest(std::span<const Segment> segments, ShortestWorkspace& workspace);
HEXOLAN_API SecondaryMessage encodeShortest(std::string_view data, ShortestWorkspace& workspace);

// The number of message codewords of the shortest encoding, however many.
HEXOLAN_API std::size_t shortestLength(std::span<const Segment> segments, ShortestWorkspace& workspace);

// Text of code points beyond ISO-8859-1 (raw bytes of tilde escapes are the characters of
// their codes) in the fewest codewords over every split into stretches of the character sets
// of eciCharsets, each stretch's designator included (ISO-8859-1 in force at the start needs
// none). With TextSplit::None the whole text is in one set, the cheapest: a carrier symbol's
// readers put the carrier fields in front of the text and then misplace a second designator.
// Error 5 for a character no set holds, 9 when the fewest need more than 143 codewords.
enum class TextSplit : std::uint8_t { Any, None };
HEXOLAN_API SecondaryMessage encodeShortestText(std::u32string_view text, ShortestWorkspace& workspace,
                                                TextSplit split = TextSplit::Any);
// Its length, however many codewords.
HEXOLAN_API std::size_t shortestTextLength(std::u32string_view text, ShortestWorkspace& workspace,
                                           TextSplit split = TextSplit::Any);

} // namespace hexolan::encoding

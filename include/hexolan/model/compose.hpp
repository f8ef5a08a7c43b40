// SPDX-License-Identifier: MIT
// Composing the 144 symbol codewords from the primary and secondary messages.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "hexolan/basics.hpp"
#include "hexolan/encoding/secondary.hpp"

namespace hexolan::model {

// Codewords of the message a mode carries (symbology::messageCapacity).
HEXOLAN_API std::int16_t messageCapacity(std::int16_t mode) noexcept;

// The structured-append codeword, position - 1 in the high three bits and count - 1 in the
// low three, or nothing when `numberOfCodes` is below 2. Raises error 5 for a set of more
// than 8 symbols or a position outside 1 to `numberOfCodes`, and error 6 when position - 1
// or count - 1 leaves 16 bits.
HEXOLAN_API std::optional<Codeword> structuredAppendCodeword(std::int16_t numberOfCodes, std::int16_t positionOfCode);

// A set and a position as a host's caller gives them, where 0 codes is no set: raises error 5
// for codes other than 0 and 2 to 8, a position outside 1 to codes, or a position other than
// 1 without a set, naming the arguments `codesName` and `positionName`. The control's own
// NumberOfCodes takes any number below 2 for no set; a host's caller who typed 1 meant a set.
HEXOLAN_API void checkSet(std::int32_t codes, std::int32_t position, const char* codesName, const char* positionName);

// The complete symbol, check codewords included. Modes 2 and 3 take `carrierPrimary` as
// codewords 0-9; modes 4 to 6 take the mode and the first nine message codewords. With a
// structured-append codeword the message is preceded by 33 and that codeword. Raises
// error 5 for a mode outside 2 to 6 and error 9 when the message's own codewords do not fit
// the mode; the closing codeword and pads are dropped where there is no room for them.
HEXOLAN_API SymbolCodewords composeSymbol(std::int16_t mode, const std::array<Codeword, 10>& carrierPrimary,
                                          const encoding::SecondaryMessage& secondary,
                                          std::optional<Codeword> appendCodeword);

// Raises error 5 unless 2 <= mode <= 6 (modes 0 and 1 are obsolete, 7 to 63 reserved).
HEXOLAN_API void checkMode(std::int16_t mode);

} // namespace hexolan::model

// The model's names are hexolan's own too: hexolan::composeSymbol is hexolan::model::composeSymbol.
namespace hexolan {
using model::checkMode;
using model::composeSymbol;
using model::messageCapacity;
using model::structuredAppendCodeword;
} // namespace hexolan

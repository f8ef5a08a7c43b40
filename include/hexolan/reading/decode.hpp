// SPDX-License-Identifier: MIT
// A sampled module grid to its message: codewords, Reed-Solomon correction, the message.
#pragma once

#include "hexolan/export.hpp"

#include <optional>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/ecc/assembly.hpp"
#include "hexolan/reading/codewords.hpp"
#include "hexolan/reading/message.hpp"
#include "hexolan/reading/sampled.hpp"

namespace hexolan::reading {

// Everything decoding a grid found, whether or not it found a message.
struct HEXOLAN_API DecodedSymbol {
    GridCodewords read;               // the codewords as sampled, their doubt and the fixed modules
    SymbolCodewords codewords{};      // after correction (blocks that were refused as read)
    ecc::SymbolCorrection correction; // per block: errors, erasures, capacity, or the refusal
    std::optional<Message> message;   // when every block was corrected and the data decoded
    std::string failure;              // why there is no message; empty with one

    bool ok() const noexcept { return message.has_value(); }
    // A message whose correction kept too little margin (ecc::SymbolCorrection::doubtful): it
    // may be another symbol's.
    bool doubtful() const noexcept { return ok() && correction.doubtful(); }
};

// Reads the grid's codewords, corrects them with the doubtful codewords as erasures, and
// decodes the message. Raises nothing for a grid that holds no symbol: the failure says which
// step gave up ("primary block: ...", "secondary block (even): ...", or the message's reason).
HEXOLAN_API DecodedSymbol decode(const SampledGrid& grid);

} // namespace hexolan::reading

// SPDX-License-Identifier: MIT
#include "hexolan/reading/decode.hpp"

namespace hexolan::reading {

// Takes a sampled grid to a message in three steps, each needing the one before: codewords, error
// correction helped by the doubt flags, then the message. The first failure ends it with its
// reason, and what was read so far stays in the result.
DecodedSymbol decode(const SampledGrid& grid) {
    DecodedSymbol out;
    out.read = readCodewords(grid);
    out.codewords = out.read.codewords;
    out.correction = ecc::correctSymbol(out.codewords, out.read.doubt);
    const ecc::SymbolCorrection& c = out.correction;
    if (!c.primary.corrected) {
        out.failure = "primary block: " + c.primary.failure;
        return out;
    }
    if (!c.even.corrected) {
        out.failure = "secondary block (even): " + c.even.failure;
        return out;
    }
    if (!c.odd.corrected) {
        out.failure = "secondary block (odd): " + c.odd.failure;
        return out;
    }
    MessageResult m = decodeMessage(out.codewords);
    if (!m.message) {
        out.failure = std::move(m.failure);
        return out;
    }
    out.message = std::move(m.message);
    return out;
}

} // namespace hexolan::reading

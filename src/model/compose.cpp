// SPDX-License-Identifier: MIT
#include "hexolan/model/compose.hpp"

#include <algorithm>
#include <string>

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/encoding/bits.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::model {

// Builds the complete codeword array of a symbol from its mode, its carrier primary, the encoded
// message and an optional place in a set of symbols. The place is first packed into one codeword
// by structuredAppendCodeword, and composeSymbol then puts it ahead of the message, spreads that
// stream over the data positions and has the check symbols added last. The check functions raise
// the invalid-argument error and change nothing.
std::int16_t messageCapacity(std::int16_t mode) noexcept { return symbology::messageCapacity(mode); }

void checkMode(std::int16_t mode) {
    if (mode < 2 || mode > 6) throw Error::invalidArgument("Mode " + std::to_string(mode) + "; Mode must be 2 to 6");
}

void checkSet(std::int32_t codes, std::int32_t position, const char* codesName, const char* positionName) {
    if (codes != 0 && (codes < 2 || codes > 8)) {
        throw Error::invalidArgument(std::string(codesName) + " " + std::to_string(codes) +
                                     " is not the number of symbols in the set, 2 to 8 (0: no set)");
    }
    // Without a set only position 1 passes, so a position given without its count is reported
    // rather than ignored.
    if (codes == 0 && position != 1) {
        throw Error::invalidArgument(std::string(positionName) + " " + std::to_string(position) + " needs " +
                                     codesName + ", the number of symbols in the set");
    }
    if (codes != 0 && (position < 1 || position > codes)) {
        throw Error::invalidArgument(std::string(positionName) + " " + std::to_string(position) +
                                     " is not a position 1 to " + std::to_string(codes));
    }
}

// A count below 2 means no set and gives nullopt whatever the position, so a count of 1 passes
// here although checkSet refuses it.
std::optional<Codeword> structuredAppendCodeword(std::int16_t numberOfCodes, std::int16_t positionOfCode) {
    const std::int16_t position = checked16(std::int32_t{positionOfCode} - 1);
    const std::int16_t count = checked16(std::int32_t{numberOfCodes} - 1);
    if (numberOfCodes < 2) return std::nullopt;
    if (numberOfCodes > 8) {
        throw Error::invalidArgument("NumberOfCodes " + std::to_string(numberOfCodes) +
                                     "; a set holds at most 8 symbols");
    }
    if (positionOfCode < 1 || positionOfCode > numberOfCodes) {
        throw Error::invalidArgument("PositionOfCode " + std::to_string(positionOfCode) + "; it must be 1 to " +
                                     std::to_string(numberOfCodes));
    }
    // Both values are stored less one, so 1 to 8 fits three bits: position 2 of 5 appends 1 and
    // then 4, the bits 001 100.
    encoding::BitPacker bits;
    bits.appendBits(position, 3);
    bits.appendBits(count, 3);
    return bits.codeword(0);
}

SymbolCodewords composeSymbol(std::int16_t mode, const std::array<Codeword, 10>& carrierPrimary,
                              const encoding::SecondaryMessage& secondary, std::optional<Codeword> appendCodeword) {
    checkMode(mode);
    // The secondary stream: the structured-append pair, then the message, closing codeword and pads.
    std::array<Codeword, 146> stream{};
    std::size_t offset = 0;
    if (appendCodeword) {
        stream[0] = encoding::cw::kStructuredAppend;
        stream[1] = *appendCodeword;
        offset = 2;
    }
    std::copy(secondary.codewords.begin(), secondary.codewords.end(),
              stream.begin() + static_cast<std::ptrdiff_t>(offset));

    // The copy above takes the whole array, pads included, so only the length tells whether real
    // codewords would be cut off; an append pair adds two to it.
    const std::int32_t needed = secondary.length + static_cast<std::int32_t>(offset);
    const std::int16_t holds = messageCapacity(mode);
    if (needed > holds) {
        throw Error::subscriptOutOfRange("message needs " + std::to_string(needed) + " codewords; mode " +
                                         std::to_string(mode) + " holds " + std::to_string(holds));
    }

    SymbolCodewords symbol{};
    std::size_t next = 0; // first stream codeword not yet placed
    // Modes 4 to 6 keep the mode in codeword 0 and the first nine stream codewords in 1 to 9, so
    // the secondary part resumes at stream[9]. In modes 2 and 3 the carrier fields fill the
    // primary and the whole stream starts at codeword 20.
    if (mode >= 4) {
        symbol[0] = static_cast<Codeword>(mode);
        for (std::size_t i = 0; i < 9; ++i) symbol[1 + i] = stream[i];
        next = 9;
    } else {
        std::copy(carrierPrimary.begin(), carrierPrimary.end(), symbol.begin());
    }
    const auto data = static_cast<std::size_t>(2 * ecc::secondaryBlockData(mode));
    for (std::size_t i = 0; i < data; ++i) symbol[20 + i] = stream[next + i];
    // Must come after all data is placed, because the check symbols are computed from it.
    ecc::addReedSolomon(symbol, mode);
    return symbol;
}

} // namespace hexolan::model

// SPDX-License-Identifier: MIT
#include "hexolan/ecc/assembly.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "hexolan/ecc/reed6.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::ecc {

// Splits a symbol of 144 codewords into three Reed-Solomon blocks, fills in their check symbols
// for encoding and corrects them after reading. Codewords 0 to 19 are the primary block, ten data
// and ten check; the other 124 alternate between an even and an odd block of 62. The mode decides
// how those 62 divide into data and check symbols. Encoding is given the mode, while correction
// reads it from the repaired primary block, which therefore has to come first.
std::int16_t secondaryBlockData(std::int16_t mode) noexcept { return symbology::secondaryBlockData(mode); }

void addReedSolomon(SymbolCodewords& symbol, std::int16_t mode) {
    std::array<std::int16_t, 20> primary{};
    for (std::size_t i = 0; i < 10; ++i) primary[i] = symbol[i];
    std::array<std::int16_t, 62> even{};
    std::array<std::int16_t, 62> odd{};
    // Column c = 0 takes codewords 20 and 21, and c = 61 takes 142 and 143, the last two.
    for (std::size_t c = 0; c < 62; ++c) {
        even[c] = symbol[20 + 2 * c];
        odd[c] = symbol[21 + 2 * c];
    }
    const std::int16_t k = secondaryBlockData(mode);
    // Data and check symbols share the 62 places, so 20 check symbols go with k = 42 and 28 with k
    // = 34.
    const auto t = static_cast<std::int16_t>(62 - k);

    // The field tables are built once and never change; every block chooses its own
    // generator, so one object serves every call on every thread.
    static const Reed6 rs;
    // checkSymbols raises on a data codeword outside 0 to 63. Nothing has been copied back by
    // then, so the symbol stays as it was.
    rs.checkSymbols(primary, 10, 10);
    rs.checkSymbols(even, k, t);
    rs.checkSymbols(odd, k, t);

    for (std::size_t i = 0; i < 20; ++i) symbol[i] = static_cast<Codeword>(primary[i]);
    for (std::size_t i = 0; i < 62; ++i) {
        symbol[20 + 2 * i] = static_cast<Codeword>(even[i]);
        symbol[21 + 2 * i] = static_cast<Codeword>(odd[i]);
    }
}

namespace {

// One block by the rule of correctSymbol: with its erasures where they leave the reserve, else
// without them.
BlockCorrection correctCautiously(std::span<Codeword> block, std::int16_t checkSymbols,
                                  std::span<const std::uint8_t> erased) {
    std::array<Codeword, 63> received{};
    std::copy(block.begin(), block.end(), received.begin());
    // Correction works on this copy, so a block that cannot be corrected keeps its received
    // codewords.
    const std::span<Codeword> trial(received.data(), block.size());
    const bool anyErased = std::any_of(erased.begin(), erased.end(), [](std::uint8_t e) { return e != 0; });
    std::string withErasures;
    if (anyErased) {
        BlockCorrection r = correctBlock(trial, checkSymbols, erased);
        if (r.corrected && r.unused() >= kErasureReserve) {
            std::copy(trial.begin(), trial.end(), block.begin());
            return r;
        }
        withErasures = r.corrected ? "its " + std::to_string(r.erasures) + " erasures and " + std::to_string(r.errors) +
                                         " errors leave " + std::to_string(r.unused()) +
                                         " check symbols to confirm the correction, fewer than " +
                                         std::to_string(kErasureReserve)
                                   : r.failure;
        // The second attempt has to start from the received codewords, not from what the first
        // left in the copy.
        std::copy(block.begin(), block.end(), received.begin());
    }
    BlockCorrection r = correctBlock(trial, checkSymbols);
    if (r.corrected) {
        std::copy(trial.begin(), trial.end(), block.begin());
    } else if (anyErased) {
        r.failure = "with erasures, " + withErasures + "; without them, " + r.failure;
    }
    return r;
}

} // namespace

// Names just the first block short of the reserve, in the order primary, even, odd. The odd block
// is reached by elimination, relying on doubtful() for one of the three being short.
std::string SymbolCorrection::doubt() const {
    if (!doubtful()) return {};
    const auto spent = [](const char* name, const BlockCorrection& b) {
        return std::string("the ") + name + " block's correction leaves " + std::to_string(b.unused()) + " of its " +
               std::to_string(b.checkSymbols) + " check symbols to confirm it";
    };
    if (primary.unused() < kErasureReserve) return spent("primary", primary);
    return even.unused() < kErasureReserve ? spent("even", even) : spent("odd", odd);
}

SymbolCorrection correctSymbol(SymbolCodewords& symbol, const std::array<std::uint8_t, 144>& erased) {
    SymbolCorrection out;
    out.primary =
        correctCautiously(std::span<Codeword>(symbol.data(), 20), 10, std::span<const std::uint8_t>(erased.data(), 20));
    // Without the primary block the mode is unknown, and with it the split of the other two.
    if (!out.primary.corrected) return out;
    // The mode is the low four bits: a codeword of 0x34 gives mode 4.
    out.mode = static_cast<std::int16_t>(symbol[0] & 0x0F);
    const std::int16_t k = secondaryBlockData(out.mode);
    const auto t = static_cast<std::int16_t>(62 - k);
    // The two blocks interleaved as addReedSolomon lays them out: even and odd offsets from 20.
    for (std::size_t parity = 0; parity < 2; ++parity) {
        std::array<Codeword, 62> block{};
        std::array<std::uint8_t, 62> flags{};
        for (std::size_t c = 0; c < 62; ++c) {
            block[c] = symbol[20 + 2 * c + parity];
            flags[c] = erased[20 + 2 * c + parity];
        }
        BlockCorrection& result = parity == 0 ? out.even : out.odd;
        result = correctCautiously(block, t, flags);
        // After a failed correction this writes back the values just read. The odd block is still
        // tried when the even one fails.
        for (std::size_t c = 0; c < 62; ++c) symbol[20 + 2 * c + parity] = block[c];
    }
    return out;
}

} // namespace hexolan::ecc

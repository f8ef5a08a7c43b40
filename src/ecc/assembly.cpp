// SPDX-License-Identifier: MIT
#include "hexolan/ecc/assembly.hpp"

#include <array>

#include "hexolan/ecc/reed6.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::ecc {

std::int16_t secondaryBlockData(std::int16_t mode) noexcept { return symbology::secondaryBlockData(mode); }

void addReedSolomon(SymbolCodewords& symbol, std::int16_t mode) {
    std::array<std::int16_t, 20> primary{};
    for (std::size_t i = 0; i < 10; ++i) primary[i] = symbol[i];
    std::array<std::int16_t, 62> even{};
    std::array<std::int16_t, 62> odd{};
    for (std::size_t c = 0; c < 62; ++c) {
        even[c] = symbol[20 + 2 * c];
        odd[c] = symbol[21 + 2 * c];
    }
    const std::int16_t k = secondaryBlockData(mode);
    const auto t = static_cast<std::int16_t>(62 - k);

    // The field tables are built once and never change; every block chooses its own
    // generator, so one object serves every call on every thread.
    static const Reed6 rs;
    rs.checkSymbols(primary, 10, 10);
    rs.checkSymbols(even, k, t);
    rs.checkSymbols(odd, k, t);

    for (std::size_t i = 0; i < 20; ++i) symbol[i] = static_cast<Codeword>(primary[i]);
    for (std::size_t i = 0; i < 62; ++i) {
        symbol[20 + 2 * i] = static_cast<Codeword>(even[i]);
        symbol[21 + 2 * i] = static_cast<Codeword>(odd[i]);
    }
}

SymbolCorrection correctSymbol(SymbolCodewords& symbol, const std::array<std::uint8_t, 144>& erased) {
    SymbolCorrection out;
    out.primary =
        correctBlock(std::span<Codeword>(symbol.data(), 20), 10, std::span<const std::uint8_t>(erased.data(), 20));
    if (!out.primary.corrected) return out;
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
        result = correctBlock(block, t, flags);
        for (std::size_t c = 0; c < 62; ++c) symbol[20 + 2 * c + parity] = block[c];
    }
    return out;
}

} // namespace hexolan::ecc

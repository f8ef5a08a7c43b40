// SPDX-License-Identifier: MIT
#include "hexolan/model/modules.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "hexolan/error.hpp"

namespace hexolan::model {

namespace {

// kBitBytes[v][k] is bit k of the codeword value v, 0 or 1.
constexpr auto kBitBytes = [] {
    std::array<std::array<std::uint8_t, 8>, 64> table{};
    for (std::size_t v = 0; v < 64; ++v) {
        for (std::size_t k = 0; k < 6; ++k) table[v][k] = static_cast<std::uint8_t>((v >> k) & 1);
    }
    return table;
}();

} // namespace

void spreadBits(const SymbolCodewords& symbol, SymbolBits& bits) noexcept {
    // Eight bytes a codeword from a table: a copy each instead of six shifts and masks.
    for (std::size_t c = 0; c < symbol.size(); ++c) std::memcpy(&bits[8 * c], kBitBytes[symbol[c] & 63].data(), 8);
    bits[kAlwaysDarkBit] = 1;
    bits[kNeverDarkBit] = 0;
}

ModuleMatrix::ModuleMatrix(const SymbolCodewords& symbol, const ModuleGrid& grid) {
    SymbolBits bits;
    spreadBits(symbol, bits);
    const auto& cells = grid.cells();
    for (std::size_t i = 0; i < cells.size(); ++i) dark_[i] = bits[moduleBit(cells[i])];
}

bool ModuleMatrix::dark(std::int16_t row, std::int16_t column) const {
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) {
        throw Error::subscriptOutOfRange("module (" + std::to_string(row) + ", " + std::to_string(column) +
                                         ") is outside 33 x 30");
    }
    return dark_[static_cast<std::size_t>(row * kGridColumns + column)] != 0;
}

std::size_t ModuleMatrix::darkCount() const noexcept {
    return static_cast<std::size_t>(std::count(dark_.begin(), dark_.end(), std::uint8_t{1}));
}

} // namespace hexolan::model

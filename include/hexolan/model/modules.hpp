// SPDX-License-Identifier: MIT
// Which modules of a symbol are dark: the one rule, and the 33 x 30 matrix it gives.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "hexolan/basics.hpp"
#include "hexolan/model/grid.hpp"

namespace hexolan::model {

// Where cell value n (1-864) of the module grid lies in the symbol: the codeword, and the
// mask of its bit (cells 1-6 are the six bits of codeword 0, most significant first).
struct HEXOLAN_API CodewordBit {
    std::size_t index;
    Codeword mask;
};
constexpr CodewordBit codewordBit(std::int16_t n) noexcept {
    return {static_cast<std::size_t>((n - 1) / 6), static_cast<Codeword>(32 >> ((n - 1) % 6))};
}

// The symbol's bits one to a byte, for looking a module up with one load: byte 8 * i + k is
// bit k (0 = least significant) of codeword i, kAlwaysDarkBit is 1 and kNeverDarkBit is 0.
inline constexpr std::uint16_t kAlwaysDarkBit = 8 * 144;
inline constexpr std::uint16_t kNeverDarkBit = kAlwaysDarkBit + 1;
using SymbolBits = std::array<std::uint8_t, kNeverDarkBit + 1>;
HEXOLAN_API void spreadBits(const SymbolCodewords& symbol, SymbolBits& bits) noexcept;

// THE rule of a module: which byte of SymbolBits says whether the module of grid cell value
// `cell` is dark. A cell holding 1-864 shows its codeword bit; a fixed dark cell is always
// dark; a fixed light cell, an empty cell or any other value is never dark.
constexpr std::uint16_t moduleBit(std::int16_t cell) noexcept {
    if (cell == kFixedDark) return kAlwaysDarkBit;
    if (cell < 1 || cell > 864) return kNeverDarkBit;
    const CodewordBit b = codewordBit(cell);
    std::uint16_t k = 0;
    while ((b.mask >> k) != 1) ++k;
    return static_cast<std::uint16_t>(8 * b.index + k);
}

// The dark and light modules of a symbol: rows 0-32, columns 0-29, row 0 at the top; odd
// rows are drawn half a module to the right and have no module in column 29 (always light).
class HEXOLAN_API ModuleMatrix {
  public:
    // All light.
    ModuleMatrix() { dark_.fill(0); }
    // The modules of `symbol` laid out by `grid` under the rule of moduleBit.
    ModuleMatrix(const SymbolCodewords& symbol, const ModuleGrid& grid);

    // Raises error 9 for a position outside rows 0-32, columns 0-29.
    bool dark(std::int16_t row, std::int16_t column) const;
    // Dark modules in all, fixed ones included.
    std::size_t darkCount() const noexcept;

    friend bool operator==(const ModuleMatrix&, const ModuleMatrix&) = default;

  private:
    std::array<std::uint8_t, kGridRows * kGridColumns> dark_;
};

} // namespace hexolan::model

// The model's names are hexolan's own too: hexolan::ModuleMatrix is hexolan::model::ModuleMatrix.
namespace hexolan {
using model::codewordBit;
using model::CodewordBit;
using model::kAlwaysDarkBit;
using model::kNeverDarkBit;
using model::moduleBit;
using model::ModuleMatrix;
using model::spreadBits;
using model::SymbolBits;
} // namespace hexolan

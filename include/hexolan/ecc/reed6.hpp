// SPDX-License-Identifier: MIT
// Reed-Solomon check symbols over GF(64).
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace hexolan::ecc {

// GF(2^6) on the primitive polynomial x^6 + x + 1 (alpha = 2), with the generators
// g(x) = (x - alpha^1)...(x - alpha^t) for t = 10, 20 and 28 check symbols, stored as their t
// coefficients below the leading 1, highest degree first; the generator of any other count
// from 1 to 62 is made by the product rule when a block asks for it. The tables are immutable after
// construction and an object holds no other state, so one const object serves any thread.
class HEXOLAN_API Reed6 {
  public:
    Reed6();

    // The field product of two elements 0-63.
    std::int16_t mult(std::int16_t a, std::int16_t b) const;

    // The most check symbols a block of GF(64) can have: 62, with one data symbol.
    static constexpr std::int16_t kMaxCheckSymbols = 62;

    // Writes the t2 check symbols of block[0..k-1] into block[k..k+t2-1], highest degree
    // first, so that the block polynomial vanishes at alpha^1..alpha^t2. Raises error 5 when
    // t2 is outside 1 to 62, and error 9 when a data symbol is outside 0-63 or the block is
    // shorter than k + t2; then nothing is written. The counts of the symbol (10, 20, 28)
    // take the fast register; other counts build their generator on each call.
    void checkSymbols(std::span<std::int16_t> block, std::int16_t k, std::int16_t t2) const;

    const std::array<std::int16_t, 64>& expTable() const noexcept { return expTable_; }
    const std::array<std::int16_t, 64>& logTable() const noexcept { return logTable_; }

    // The stored generators.
    static const std::array<std::int16_t, 10> poly10;
    static const std::array<std::int16_t, 20> poly20;
    static const std::array<std::int16_t, 28> poly28;

    // The generator for t check symbols by the product rule, coefficients below the leading 1.
    std::vector<std::int16_t> generatorByProduct(int t) const;

  private:
    std::array<std::int16_t, 64> expTable_{};
    std::array<std::int16_t, 64> logTable_{};
    std::int16_t logModulus_ = 63;
    // For the shift register: the product f * g[d] of every feedback value f with every
    // coefficient of each generator, byte d of the 32 held in four words (byte 0 lowest),
    // zero past the generator's last coefficient. With them a register step is a few word
    // operations instead of a loop of t field products.
    using ProductTable = std::array<std::array<std::uint64_t, 4>, 64>;
    ProductTable products10_{}, products20_{}, products28_{};
};

} // namespace hexolan::ecc

// SPDX-License-Identifier: MIT
// The fixed interface's arithmetic class with its generator selection, which hosts do not
// need (they take ecc::Reed6::checkSymbols). Internal: not installed, not exported.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hexolan/ecc/reed6.hpp"

namespace hexolan::detail {

// The arithmetic class of the fixed interface: the field and check symbols of ecc::Reed6,
// with the generator selection that setPoly and calcRS leave in `poly`.
class Reed6 : public ecc::Reed6 {
  public:
    // Selects a stored generator into `poly`: poly20 for 20, poly28 for 28, poly10 for any
    // other value. Returns nothing.
    void setPoly(std::int16_t t2);

    // Writes the t2 check symbols of block[0..k-1] into block[k..k+t2-1], highest degree
    // first, so that the block polynomial vanishes at alpha^1..alpha^t2, and leaves the
    // generator of t2 in `poly` (setPoly's for 10, 20 and 28, the product rule's for other
    // counts). Raises error 5 when t2 is outside 1 to 62, and error 9 when a data symbol is
    // outside 0-63 or the block is shorter than k + t2; then nothing is written and `poly`
    // stays as it was.
    void calcRS(std::span<std::int16_t> block, std::int16_t k, std::int16_t t2);

    std::span<const std::int16_t> poly() const noexcept { return poly_; }

  private:
    std::vector<std::int16_t> poly_;
};

} // namespace hexolan::detail

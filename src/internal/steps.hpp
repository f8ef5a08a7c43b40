// SPDX-License-Identifier: MIT
// The step functions of the control's fixed interface that hosts do not need, behind the
// façade: the control's members of the same names call them, the encoder and the grid are
// built from them, and the tests check each one. Not installed; the library exports none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/ecc/reed6.hpp"
#include "hexolan/encoding/bits.hpp"
#include "hexolan/model/grid.hpp"

namespace hexolan::encoding {

// Binary numeral of n without leading zeros ("0" for 0). A negative n is spelt digit by
// digit with the sign of each remainder: -1 gives "-1", -3 gives "-1-1".
std::string intToBin(std::int32_t n);

// A field of exactly `width` characters: intToBin(c) filled with "0" in front, or cut to
// its rightmost `width` characters (so c mod 2^width for c >= 0; -1 in width 3 is "0-1").
// A negative width raises the invalid-argument error (5).
BitString getBits(std::int32_t c, std::int16_t width);

// The codeword of the first six characters: weights 32, 16, 8, 4, 2, 1 for each character
// that is exactly "1"; anything else, and positions past the end, add nothing.
std::uint8_t parseBits(std::string_view bits) noexcept;

// The `length` characters of `s` from zero-based `start`, fewer when `s` ends first, empty
// when `start` is at or past the end. A negative start or length raises error 5.
std::string myMid(std::string_view s, std::int16_t start, std::int16_t length);

// charSet(ca, cs): value of the first character of `ca` in set `cs` (exactly one of the
// capitals "A"-"E"; anything else matches nothing), or -1; empty `ca` gives -1.
std::int16_t charSet(std::string_view ca, std::string_view cs) noexcept;

// The set letter of the first row of code `c`, or ' ' for a code outside 0-255.
char getCharSet(std::int32_t c) noexcept;

// True when `c` compares between "0" and "9" inclusive, ordinally (empty text is false).
bool isDigit(std::string_view c) noexcept;

} // namespace hexolan::encoding

namespace hexolan::model {

// Writes the six bits of codeword c (counting from 1) as a block two columns wide and three
// rows high, top-left at row y, column x: bits 2 1 / 4 3 / 6 5. Error 9 off the grid,
// error 6 when the bit number leaves 16 bits.
void layoutHexagon(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c);

// The right-edge shape, four rows high: bit 1 / bits 3 2 / bit 4 / bits 6 5, the right
// column only on the second and fourth rows.
void layoutHexagon2(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c);

// Places codewords pstart, pstart +- 1, ... up to but not including pend as standard
// blocks side by side from column x in the rows from y; x ends two columns per block further.
void hexagonList(ModuleGrid& grid, std::int16_t pstart, std::int16_t pend, std::int16_t& x, std::int16_t y);

} // namespace hexolan::model

namespace hexolan::drawing {

// Computes the geometry for `resolution` dots per inch and a nominal width of `pl` mm into
// `g`: module width Round(Round(pixelsPerMm * pl) / 29), then its other neighbour when the
// symbol (29 W wide, 32 row pitches high) falls outside 24-27 mm by 22.9-25.8 mm. Returns
// true when one of the two tries is within that tolerance. When neither is, every value
// comes from the second try (a consistent symbol, only off the nominal size), the finder
// radii follow the module width drawn rather than the millimetres, and the result is false. Raises error 5 for a
// resolution of 0 or below and error 6 when a pixel value leaves 16 bits; `g` is unchanged after an error.
bool setL(Geometry& g, std::int16_t resolution, double pl);

} // namespace hexolan::drawing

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

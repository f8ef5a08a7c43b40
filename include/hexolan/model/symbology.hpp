// SPDX-License-Identifier: MIT
// The symbology's fixed quantities, each stated once: the nominal sizes, the size tolerance,
// the finder, the message capacity of each mode and the header of a structured carrier
// message. Every module that needs one of them reads it here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hexolan::symbology {

// ---- Sizes, in millimetres ----

// X, the nominal module width: the pitch of the modules in a row.
inline constexpr double kNominalModuleMm = 0.88;
// The nominal width of 29 module widths with which the control sizes its symbol on creation.
inline constexpr double kNominalSymbolWidthMm = 25.5;
// The size tolerance of a symbol of 29 module pitches by 32 row pitches, bounds included.
inline constexpr double kMinWidthMm = 24.0;
inline constexpr double kMaxWidthMm = 27.0;
inline constexpr double kMinHeightMm = 22.9;
inline constexpr double kMaxHeightMm = 25.8;

// ---- The finder and the gap ----

// What a hexagon is drawn narrower than the module pitch, at X = kNominalModuleMm.
inline constexpr double kNominalGapMm = 0.12;
// The six finder circles at X = kNominalModuleMm, smallest first: the standard's radii, which
// drawings at any module width scale by X / kNominalModuleMm.
inline constexpr std::array<double, 6> kNominalFinderRadiusMm = {0.508, 1.176, 1.853, 2.521, 3.188, 3.856};
// The same circles as the control's geometry sizes them (setL): the radii to the hundredth that
// its contract fixes, multiplied by its pixels per millimetre. They are not the nominal radii
// rounded (1.853 would be 1.85): at 600 dpi the third circle is 45 pixels from these and 44
// from the nominal ones, and the control's pixels stay as they are specified.
inline constexpr std::array<double, 6> kControlFinderRadiusMm = {0.51, 1.18, 1.86, 2.53, 3.2, 3.87};

// ---- Capacity ----

// Secondary data codewords in each of the two interleaved blocks: 34 in mode 5 (enhanced error
// correction), 42 in the others.
constexpr std::int16_t secondaryBlockData(std::int16_t mode) noexcept { return mode == 5 ? 34 : 42; }

// Codewords of the message a mode carries: 84 in modes 2 and 3, 9 + 84 = 93 in modes 4 and 6,
// 9 + 68 = 77 in mode 5 (the nine in front travel in the primary message).
constexpr std::int16_t messageCapacity(std::int16_t mode) noexcept {
    const auto blocks = static_cast<std::int16_t>(2 * secondaryBlockData(mode));
    return static_cast<std::int16_t>(mode >= 4 ? 9 + blocks : blocks);
}

// ---- The structured carrier message ----

// The country and the class of service travel in 10-bit fields: 0 to 1023.
inline constexpr std::int16_t kMaxCarrierNumber = 1023;

// "[)>" RS "01" GS: the header of a structured carrier message.
inline constexpr std::string_view kCarrierHeader{"[)>\x1e"
                                                 "01\x1d",
                                                 7};
// The header is followed by the year of the format in two digits ("96").
inline constexpr std::size_t kCarrierYearDigits = 2;
// The header with its year: readers put the carrier fields back after these characters.
inline constexpr std::size_t kCarrierHeaderWithYearLength = kCarrierHeader.size() + kCarrierYearDigits;

} // namespace hexolan::symbology

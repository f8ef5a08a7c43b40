// SPDX-License-Identifier: MIT
// Codewords read back from any encoder's modules, and the length of the message they carry,
// counted one way for every encoder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/ecc/assembly.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/model/grid.hpp"
#include "hexolan/model/modules.hpp"

namespace hexolan::bench {

// The 144 codewords whose bits the modules show, read through our grid: `dark(row, column)`
// for rows 0-32 and columns 0-29 as the symbology draws them (odd rows half a module right).
inline SymbolCodewords codewordsOf(const std::function<bool(int, int)>& dark) {
    SymbolCodewords out{};
    const model::ModuleGrid& grid = model::standardGrid();
    for (std::int16_t row = 0; row < model::kGridRows; ++row) {
        for (std::int16_t column = 0; column < model::kGridColumns; ++column) {
            const std::int16_t cell = grid.at(row, column);
            if (cell < 1 || cell > 864 || !dark(row, column)) continue;
            const model::CodewordBit bit = model::codewordBit(cell);
            out[bit.index] = static_cast<Codeword>(out[bit.index] | bit.mask);
        }
    }
    return out;
}

// True when the check codewords are those of the data codewords for the mode in codeword 0
// (modes 4 to 6, whose primary message holds the mode): a reading that went wrong, or a grid
// that is not the encoder's, fails this.
inline bool checksAgree(const SymbolCodewords& symbol) {
    const auto mode = static_cast<std::int16_t>(symbol[0] & 0x0F);
    if (mode < 4 || mode > 6) return false;
    SymbolCodewords again = symbol;
    ecc::addReedSolomon(again, mode);
    return again == symbol;
}

// What counting the message of a symbol found.
struct MessageCount {
    std::optional<std::size_t> length; // codewords of the message; nullopt when unreadable
    std::string problem;               // why not
};

// The number of message codewords in the secondary stream of a mode 4 to 6 symbol (codewords
// 1-9, then the secondary data), read as a reader does: through ECI designators, numeric
// compaction, shifts and latches, up to the first pad in set A or B. The message's last
// codeword, when it is a latch (before the pads, or in the last place of a full symbol), is
// not counted, so that an encoder that closes with a latch and one that need not are counted
// alike.
inline MessageCount messageLength(const SymbolCodewords& symbol) {
    namespace cw = encoding::cw;
    const auto mode = static_cast<std::int16_t>(symbol[0] & 0x0F);
    if (mode < 4 || mode > 6) return {std::nullopt, "mode " + std::to_string(mode) + " carries no message of its own"};
    Codeword stream[143];
    std::size_t n = 0;
    for (std::size_t i = 1; i < 10; ++i) stream[n++] = symbol[i];
    const auto data = static_cast<std::size_t>(2 * ecc::secondaryBlockData(mode));
    for (std::size_t i = 0; i < data; ++i) stream[n++] = symbol[20 + i];

    char set = 'A';
    std::size_t i = 0;
    bool endsInLatch = false;
    const auto extended = [](Codeword c) { return static_cast<char>('C' + (c - cw::kShiftC)); };
    while (i < n) {
        const Codeword c = stream[i];
        if ((set == 'A' || set == 'B') && c == cw::kPad) break;
        if (set == 'E' && c == cw::kPadE) break; // set E's own pad
        endsInLatch = false;
        if (c == cw::kEci) {
            if (i + 1 >= n) return {std::nullopt, "ECI designator cut off"};
            const Codeword first = stream[i + 1];
            i += 2 + (first < 32 ? 0 : first < 48 ? 1 : first < 56 ? 2 : 3);
        } else if (c == cw::kNumericCompaction) {
            i += 6;
        } else if (c >= cw::kShiftC && c <= cw::kShiftE) {
            // Twice in a row: a latch; once: the next codeword is in that set.
            if (i + 1 < n && stream[i + 1] == c) {
                set = extended(c);
                i += 2;
            } else {
                i += 2;
            }
        } else if (c == cw::kLatchAB) {
            set = set == 'B' ? 'A' : 'B';
            ++i;
            endsInLatch = true;
        } else if (set == 'A' && c == cw::kShiftAB) {
            i += 2;
        } else if (set == 'B' && (c == cw::kShiftAB || c == cw::kShiftTwoA || c == cw::kShiftThreeA)) {
            i += c == cw::kShiftAB ? 2 : c == cw::kShiftTwoA ? 3 : 4;
        } else if (set >= 'C' && c == cw::kLatchA) {
            set = 'A';
            ++i;
            endsInLatch = true;
        } else {
            ++i; // a character of the set in force
        }
    }
    if (i > n) return {std::nullopt, "the last codewords run past the end of the message"};
    std::size_t length = i;
    // A latch as the last codeword, before the pads or in the last place, carries nothing.
    if (endsInLatch) --length;
    return {length, {}};
}

} // namespace hexolan::bench

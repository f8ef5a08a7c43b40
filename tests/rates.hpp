// SPDX-License-Identifier: MIT
// The degradation table: symbols of a few messages drawn by us and by zint at 200 to 600 dpi,
// each degraded one way (turned, scaled, blurred, noisy, compressed, unevenly lit, tilted,
// spread, set on a label), and what a reader must give back to count as reading it exactly.
// Also pictures that hold no symbol of ours, on which nothing may be read. Shared by the
// reading tests (a few pictures of each row) and the bench (the full table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/image.hpp"
#include "hexolan/reading/message.hpp"
#include "hexolan/reading/read.hpp"

namespace hexolan::testkit {

// A message of the table: the settings it is encoded with, and what a reader must report.
struct RateMessage {
    const char* note;
    SymbolSettings settings; // ISO-8859-1 bytes, no ECI
    // What comes back: in modes 2 and 3 the carrier fields in front of the message, each
    // followed by GS, as Message::bytes has them.
    std::string bytes;
    std::optional<std::string> postalCode;
    std::optional<std::int16_t> country, service;
};
const std::vector<RateMessage>& rateMessages();

// Who drew the symbol.
enum class Encoder { Hexolan, Zint, Bwipjs };
const char* nameOf(Encoder encoder);

// The module width of the table's symbols at `dpi`, in pixels: 0.88 mm.
double modulePixels(int dpi);

// `message` drawn by us or by zint at about `dpi` (modules of 0.88 mm) with at least two modules
// of quiet zone; an empty picture for zint where the tests were built without it, for bwip-js
// always (its pictures come from files the bench has it write).
reading::GreyImage drawSymbol(Encoder encoder, const RateMessage& message, int dpi);

// The rows of the table.
enum class Degradation { Clean, Turned, Scaled, Blurred, Noisy, Jpeg, Gradient, Tilted, Spread, OnLabel };
inline constexpr Degradation kDegradations[] = {
    Degradation::Clean, Degradation::Turned,   Degradation::Scaled, Degradation::Blurred, Degradation::Noisy,
    Degradation::Jpeg,  Degradation::Gradient, Degradation::Tilted, Degradation::Spread,  Degradation::OnLabel,
};
// The row as the table names it, with its strength.
const char* nameOf(Degradation degradation);

// One picture of a row: `drawn` (a symbol with modules of `module` pixels, upright) degraded
// the row's way. Every row but Clean turns the symbol by `degrees` clockwise as well; `variant`
// picks among a row's strengths (the scale factor, the blur) and seeds its noise and its label.
reading::GreyImage degrade(Degradation degradation, const reading::GreyImage& drawn, double module, double degrees,
                           std::uint32_t variant);

// How a reading of a picture of `expected` went.
enum class Outcome {
    Exact, // one symbol read, and it is what went in: bytes, mode, carrier fields
    Wrong, // a symbol read that is not what went in (a wrong read is worse than none)
    None,  // nothing read
};
Outcome judge(const reading::PictureRead& read, const RateMessage& expected);
// The same for another reader's result: its bytes and its mode ("2" to "6"); `valid` false
// when it read nothing.
Outcome judge(bool valid, const std::string& bytes, const std::string& mode, const RateMessage& expected);

// A picture without any symbol of ours, from `seed`: noise, text, lines, random blocks, and
// zint's QR Code, Code 128, Data Matrix, Aztec and PDF417 at various scales. Its sides are a
// third of `largest` to `largest` pixels (more where another symbology's symbol needs it).
reading::GreyImage withoutSymbol(std::uint32_t seed, int largest = 900);

// A tally of a row.
struct Tally {
    int pictures = 0, exact = 0, wrong = 0;
    void add(Outcome o) {
        ++pictures;
        exact += o == Outcome::Exact ? 1 : 0;
        wrong += o == Outcome::Wrong ? 1 : 0;
    }
    double rate() const { return pictures > 0 ? static_cast<double>(exact) / pictures : 0; }
};

} // namespace hexolan::testkit

// SPDX-License-Identifier: MIT
// Sampled grids to messages: any grid, any doubt, never a crash or a read out of bounds, and a
// message decoded is one the symbol really holds (its blocks check, its clean grid decodes the
// same) and, where the encoder can carry it, one that encodes to a symbol decoding the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/grid.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/decode.hpp"

using namespace hexolan;

namespace {

reading::SampledGrid gridOf(const SymbolCodewords& codewords) {
    return reading::sampledFrom(model::ModuleMatrix(codewords, model::standardGrid()));
}

void check(const reading::DecodedSymbol& d) {
    if (!d.ok()) {
        if (d.failure.empty()) __builtin_trap();
        return;
    }
    const reading::Message& m = *d.message;
    if (m.mode < 2 || m.mode > 6 || m.position < 1 || m.position > 8 || m.count < 1 || m.count > 8) __builtin_trap();
    for (const auto& [at, eci] : m.ecis) {
        if (at > m.bytes.size() || eci < 0 || eci > 999999) __builtin_trap();
    }
    try {
        encoding::decodeUtf8(m.text, "text");
    } catch (const Error&) {
        __builtin_trap(); // the text is always UTF-8
    }
    // The corrected codewords are a symbol: its check codewords are those of its data.
    SymbolCodewords again = d.codewords;
    ecc::addReedSolomon(again, m.mode);
    if (again != d.codewords) __builtin_trap();
    // Read from a clean grid, they give the same message with nothing to correct.
    const reading::DecodedSymbol clean = reading::decode(gridOf(d.codewords));
    if (!clean.ok() || *clean.message != m || clean.correction.primary.errors || clean.correction.even.errors ||
        clean.correction.odd.errors)
        __builtin_trap();
    // A plain message of modes 4 to 6 encoded again reads back the same, when it fits.
    if (m.mode >= 4 && m.ecis.empty() && !m.structuredAppend) {
        SymbolSettings s;
        s.mode = m.mode;
        s.message = m.bytes;
        s.processTilde = false;
        s.encoder = Encoder::Shortest;
        try {
            const Symbol symbol = makeSymbol(s);
            const reading::DecodedSymbol back = reading::decode(reading::sampledFrom(symbol.modules));
            if (!back.ok() || back.message->bytes != m.bytes) __builtin_trap();
        } catch (const Error& e) {
            if (e.number() != Error::kSubscriptOutOfRange) __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    reading::SampledGrid grid;
    if (in.ConsumeBool()) {
        // Codewords, made consistent or not, then modules flipped and doubted: the way into
        // the message decoder past the checks.
        SymbolCodewords codewords{};
        for (Codeword& c : codewords) c = static_cast<Codeword>(in.ConsumeIntegral<std::uint8_t>() & 63);
        if (in.ConsumeBool()) ecc::addReedSolomon(codewords, static_cast<std::int16_t>(codewords[0] & 15));
        grid = gridOf(codewords);
        const auto damaged = in.ConsumeIntegralInRange<int>(0, 40);
        for (int k = 0; k < damaged; ++k) {
            const auto at = in.ConsumeIntegralInRange<std::size_t>(0, grid.dark.size() - 1);
            if (in.ConsumeBool()) grid.dark[at] = grid.dark[at] ? 0 : 1;
            if (in.ConsumeBool()) grid.doubt[at] = 1;
        }
    } else {
        // Any grid: dark and doubt bytes as they come, any value.
        for (std::size_t i = 0; i < grid.dark.size() && in.remaining_bytes() > 0; ++i) {
            const auto b = in.ConsumeIntegral<std::uint8_t>();
            grid.dark[i] = static_cast<std::uint8_t>((b & 1) ? (b | 1) : 0);
            grid.doubt[i] = static_cast<std::uint8_t>((b & 0x0E) == 0x0E ? (b >> 4) | 1 : 0);
        }
    }
    check(reading::decode(grid));
    return 0;
}

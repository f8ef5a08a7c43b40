// SPDX-License-Identifier: MIT
// UTF-8 text through the choice of character sets and the encoder: a symbol or a numbered
// error, the same symbol however it is asked for, nothing else.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <string>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"

namespace {

bool expected(const hexolan::Error& e) {
    return e.number() == hexolan::Error::kInvalidArgument || e.number() == hexolan::Error::kOverflow ||
           e.number() == hexolan::Error::kSubscriptOutOfRange;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hexolan::SymbolSettings settings;
    settings.unicode = true;
    settings.mode = in.ConsumeIntegralInRange<std::int16_t>(2, 6);
    settings.processTilde = in.ConsumeBool();
    if (in.ConsumeBool()) {
        // Mostly a set the encoder converts to (of the automatic choice, or one only asked for);
        // now and then any number, in range or not.
        const std::span<const hexolan::encoding::EciCharset> sets =
            in.ConsumeBool() ? hexolan::encoding::eciCharsets() : hexolan::encoding::askedOnlyEciCharsets();
        settings.eci = in.ConsumeBool() ? sets[in.ConsumeIntegralInRange<std::size_t>(0, sets.size() - 1)].eci
                                        : in.ConsumeIntegralInRange<std::int32_t>(-2, 1'000'001);
    }
    settings.message = in.ConsumeRemainingBytesAsString();

    hexolan::Symbol symbol;
    try {
        symbol = hexolan::makeSymbol(settings);
    } catch (const hexolan::Error& e) {
        if (!expected(e)) __builtin_trap();
        return 0;
    }
    if (symbol.mode < 2 || symbol.mode > 6) __builtin_trap();
    for (hexolan::Codeword c : symbol.codewords) {
        if (c > 63) __builtin_trap();
    }
    if ((symbol.codewords[0] & 15) != symbol.mode) __builtin_trap();
    // The encoder with a reused workspace gives the same codewords as the whole symbol.
    hexolan::SymbolWorkspace workspace;
    if (hexolan::encodeSymbol(settings, workspace).codewords != symbol.codewords) __builtin_trap();
    if (hexolan::encodeSymbol(settings, workspace).codewords != symbol.codewords) __builtin_trap();
    return 0;
}

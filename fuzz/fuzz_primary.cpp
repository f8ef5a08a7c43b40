// SPDX-License-Identifier: MIT
// Carrier fields taken from any message and packed in any mode.
#include <fuzzer/FuzzedDataProvider.h>

#include "hexolan/encoding/primary.hpp"
#include "hexolan/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto mode = in.ConsumeIntegral<std::int16_t>();
    const bool withYear = in.ConsumeBool();
    const std::string message = in.ConsumeRemainingBytesAsString();
    hexolan::encoding::CarrierFields fields;
    // Fills fields through the reference and returns the remaining message. It stands outside the
    // try, so an error of any number raised here is a failure, unlike those of createPrimary.
    const std::string rest = hexolan::encoding::extractPrimaryData(
        message, fields, withYear ? hexolan::encoding::HeaderRule::WithYear : hexolan::encoding::HeaderRule::Bare);
    if (rest.size() > message.size()) __builtin_trap();
    try {
        const hexolan::encoding::PrimaryMessage p =
            hexolan::encoding::createPrimary(mode, fields.postalCode, fields.country, fields.serviceClass);
        for (std::size_t k = 0; k < 20; ++k) {
            // Positions 0 to 9 may hold 0 to 63. Positions 10 to 19 belong to the check codewords
            // and must still be zero at this stage, so a 5 at position 12 traps although it fits
            // six bits.
            if (p.codewords[k] > 63 || (k >= 10 && p.codewords[k] != 0)) __builtin_trap();
        }
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 6) __builtin_trap();
    }
    return 0;
}

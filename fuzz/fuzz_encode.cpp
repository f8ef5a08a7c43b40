// SPDX-License-Identifier: MIT
// Any bytes through the secondary encoder: codewords or a numbered error, nothing else.
#include <cstdint>
#include <string_view>

#include "hexolan/encoding/secondary.hpp"
#include "hexolan/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const hexolan::encoding::SecondaryMessage m = hexolan::encoding::encode(text);
        if (m.length < 0 || m.length > 143 || m.codewords[static_cast<std::size_t>(m.length)] != 63) __builtin_trap();
        for (hexolan::Codeword c : m.codewords) {
            if (c > 63) __builtin_trap();
        }
    } catch (const hexolan::Error& e) {
        if (e.number() != 9 && e.number() != 6) __builtin_trap();
    }
    return 0;
}

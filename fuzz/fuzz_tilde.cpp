// SPDX-License-Identifier: MIT
// Any bytes through the tilde escapes: text no longer than the input, or error 5 or 6.
#include <cstdint>
#include <string_view>

#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (hexolan::encoding::applyTilde(text).size() > text.size()) __builtin_trap();
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 6) __builtin_trap();
    }
    return 0;
}

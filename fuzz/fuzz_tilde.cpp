// SPDX-License-Identifier: MIT
// Any bytes through the tilde escapes: text no longer than the input, or error 5 or 6. Through
// each escape style: error 5, or tilde text that the tilde rule takes as it stands.
#include <cstdint>
#include <string>
#include <string_view>

#include "hexolan/encoding/escapes.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (hexolan::encoding::applyTilde(text).size() > text.size()) __builtin_trap();
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 6) __builtin_trap();
    }
    using hexolan::encoding::EscapeStyle;
    for (const EscapeStyle style : {EscapeStyle::Tilde, EscapeStyle::Zint, EscapeStyle::Caret}) {
        for (const bool utf8 : {true, false}) {
            std::string tilde;
            try {
                tilde = hexolan::encoding::canonicalEscapes(text, style, utf8);
            } catch (const hexolan::Error& e) {
                if (e.number() != 5) __builtin_trap();
                continue;
            }
            if (hexolan::encoding::canonicalEscapes(tilde, EscapeStyle::Tilde, utf8) != tilde) __builtin_trap();
        }
    }
    return 0;
}

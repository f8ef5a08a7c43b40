// SPDX-License-Identifier: MIT
#include "hexolan/encoding/tilde.hpp"

#include <algorithm>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

std::string applyTilde(std::string_view code) {
    std::string out;
    applyTilde(code, out);
    return out;
}

void applyTilde(std::string_view code, std::string& out) {
    out.clear();
    out.reserve(code.size());
    std::size_t i = 0;
    while (i < code.size()) {
        if (code[i] != '~') {
            // Ordinary text up to the next "~" is copied as it stands.
            const std::size_t tilde = std::min(code.find('~', i), code.size());
            out.append(code.substr(i, tilde - i));
            i = tilde;
            continue;
        }
        if (i + 1 >= code.size()) break; // a closing "~" is dropped
        const char next = code[i + 1];
        if (next == '~') {
            out += '~';
            i += 2;
        } else if ((next == 'd' || next == 'D') && i + 4 < code.size()) {
            const std::string_view digits = code.substr(i + 2, 3);
            const std::int16_t value = roundTo16(numericValue(digits));
            if (value < 0) {
                throw Error::invalidArgument("tilde escape ~" + std::string(1, next) + std::string(digits) +
                                             " gives a negative character code");
            }
            out += static_cast<char>(static_cast<unsigned char>(value > 255 ? 255 : value));
            i += 5;
        } else {
            ++i; // the "~" is dropped; the next character is ordinary text
        }
    }
}

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
#include "hexolan/encoding/tilde.hpp"

#include <algorithm>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

namespace {

// The byte "~" `letter` `digits` stands for: the numeric value of the three characters,
// rounded half to even, above 255 taken as 255. A character that is not ASCII is no digit.
unsigned char escapedByte(char letter, std::string_view digits) {
    const std::int16_t value = roundTo16(numericValue(digits));
    if (value < 0) {
        throw Error::invalidArgument("tilde escape ~" + std::string(1, letter) + std::string(digits) +
                                     " gives a negative character code");
    }
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

char asciiOf(char c) { return c; }
char asciiOf(char32_t c) { return c < 0x80 ? static_cast<char>(c) : '\x01'; }

// The escapes of `code` replaced into `out`, over bytes or over code points alike; `byte`
// gives what an escaped byte becomes in `out`.
template <class Char, class Byte>
void replaceEscapes(std::basic_string_view<Char> code, std::basic_string<Char>& out, Byte byte) {
    out.clear();
    out.reserve(code.size());
    std::size_t i = 0;
    while (i < code.size()) {
        if (code[i] != Char('~')) {
            // Ordinary text up to the next "~" is copied as it stands.
            const std::size_t tilde = std::min(code.find(Char('~'), i), code.size());
            out.append(code.substr(i, tilde - i));
            i = tilde;
            continue;
        }
        if (i + 1 >= code.size()) break; // a closing "~" is dropped
        const Char next = code[i + 1];
        if (next == Char('~')) {
            out += Char('~');
            i += 2;
        } else if ((next == Char('d') || next == Char('D')) && i + 4 < code.size()) {
            const char digits[3] = {asciiOf(code[i + 2]), asciiOf(code[i + 3]), asciiOf(code[i + 4])};
            out += byte(escapedByte(asciiOf(next), std::string_view(digits, 3)));
            i += 5;
        } else {
            ++i; // the "~" is dropped; the next character is ordinary text
        }
    }
}

} // namespace

std::string applyTilde(std::string_view code) {
    std::string out;
    applyTilde(code, out);
    return out;
}

void applyTilde(std::string_view code, std::string& out) {
    replaceEscapes(code, out, [](unsigned char b) { return static_cast<char>(b); });
}

std::u32string applyTilde(std::u32string_view code) {
    std::u32string out;
    replaceEscapes(code, out, [](unsigned char b) { return kRawByte + b; });
    return out;
}

std::string withTildeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '~') {
            out += "~~";
        } else if (code < 32 || code == 127) {
            const char digits[] = {'~', 'd', static_cast<char>('0' + code / 100),
                                   static_cast<char>('0' + code / 10 % 10), static_cast<char>('0' + code % 10)};
            out.append(digits, sizeof digits);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace hexolan::encoding

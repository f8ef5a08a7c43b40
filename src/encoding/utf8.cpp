// SPDX-License-Identifier: MIT
#include "hexolan/encoding/utf8.hpp"

#include <algorithm>

#include "hexolan/error.hpp"

namespace hexolan::encoding {

namespace {

// The range of c alone picks the length, and each continuation byte carries six bits: U+00E9
// becomes C3 A9. Surrogates and values past U+10FFFF are not checked here.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u32string decodeUtf8(std::string_view text, std::string_view what) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t position = 0; // characters so far
    for (std::size_t i = 0; i < text.size();) {
        // Counted before decoding, so the error gives a place in characters from 1, not a byte
        // offset: C3 A9 FF fails at character 2.
        ++position;
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 0;
        if (b < 0x80) {
            cp = b;
            length = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            length = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            length = 4;
        }
        // The length is still 0 for a stray continuation byte or a lead of F8 and above. The
        // bounds test keeps the loop below from reading past a cut-off sequence.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            // E2 82 AC builds up as 2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
        if (valid && ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
                      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            throw Error::invalidArgument(std::string(what) + ": invalid UTF-8 at character " +
                                         std::to_string(position));
        }
        out += cp;
        i += length;
    }
    return out;
}

std::string utf8Of(char32_t c) {
    std::string out;
    // The values applyTilde gives escaped bytes go back to U+0000 to U+00FF, so raw byte E9 comes
    // out as the two bytes C3 A9.
    appendUtf8(out, c >= kRawByte && c <= kRawByte + 0xFF ? c - kRawByte : c);
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Without the cast, a signed char above 7F would turn into a huge code point.
    for (const char b : bytes) appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

std::string printable(std::string_view text) {
    try {
        // Called only for its throw; one bad sequence makes the whole text be read as Latin-1.
        decodeUtf8(text, "text");
        return std::string(text);
    } catch (const Error&) {
        return latin1ToUtf8(text);
    }
}

// Invalid UTF-8 throws rather than giving false; empty text gives true.
bool holdsLatin1(std::string_view text) {
    const std::u32string points = decodeUtf8(text, "text");
    return std::all_of(points.begin(), points.end(), [](char32_t c) { return c <= 0xFF; });
}

bool needsUnicode(std::initializer_list<std::string_view> texts, bool eciForText) {
    // When eciForText is set, the texts are not decoded, so invalid UTF-8 in them does not throw
    // here.
    return eciForText || std::any_of(texts.begin(), texts.end(), [](std::string_view t) { return !holdsLatin1(t); });
}

} // namespace hexolan::encoding

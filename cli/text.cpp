// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "cli.hpp"
#include "hexolan/encoding/eci.hpp"

namespace hexolan::cli {

std::ifstream openInput(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw Error(Error::kPathFileAccess, path + ": is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == EACCES || errno == EPERM) throw Error(Error::kPermissionDenied, path + ": Permission denied");
        throw Error(Error::kFileNotFound, path + ": File not found");
    }
    return in;
}

std::string readAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

std::string readBounded(std::istream& in, std::size_t limit, const std::string& what) {
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) {
        throw Error::overflow(what + " is longer than " + std::to_string(limit) + " bytes");
    }
    return text;
}

std::optional<long long> parseDecimal(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = 10 * value + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string utf8ToLatin1(std::string_view text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0; // characters so far
    for (std::size_t i = 0; i < text.size();) {
        ++position;
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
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
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
        if (valid && ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
                      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            throw Error::invalidArgument(std::string(what) + ": invalid UTF-8 at character " +
                                         std::to_string(position) + "; use --latin1 to pass bytes as they are");
        }
        if (cp > 0xFF) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
            throw Error::invalidArgument(std::string(what) + ": character " + name + " '" +
                                         std::string(text.substr(i, length)) + "' at position " +
                                         std::to_string(position) + " has no ISO-8859-1 code");
        }
        out += static_cast<char>(cp);
        i += length;
    }
    return out;
}

void checkUtf8(std::string_view text, std::string_view what) {
    try {
        encoding::decodeUtf8(text, what);
    } catch (const Error& e) {
        throw Error(e.number(), e.detail() + "; use --latin1 to pass bytes as they are");
    }
}

bool holdsLatin1(std::string_view text) {
    const std::u32string points = encoding::decodeUtf8(text, "text");
    return std::all_of(points.begin(), points.end(), [](char32_t c) { return c <= 0xFF; });
}

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<Colour> parseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        rgb = (rgb << 4) | static_cast<std::uint32_t>(v);
    }
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (b << 16) | (g << 8) | r;
}

} // namespace hexolan::cli

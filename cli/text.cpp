// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "cli.hpp"
#include "hexolan/encoding/eci.hpp"

namespace hexolan::cli {

// Opens and reads input as raw bytes, and turns text into numbers or ISO-8859-1. Failures raise
// Error with a message naming the input, except in parseDecimal, which returns an empty result.
std::ifstream openInput(const std::string& path) {
    std::error_code ec;
    // Tested first because some platforms open a directory as a stream and fail only on reading.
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
    // One byte more than allowed shows an overlong input without reading the rest: with a limit of
    // 4, a fifth byte is enough to refuse.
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
    // Eighteen digits always fit a long long, so the loop needs no overflow test. Leading zeros
    // count, and a lone sign is refused.
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = 10 * value + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string utf8ToLatin1(std::string_view text, std::string_view what) {
    // Comes before the decoding so that malformed UTF-8 gets the message with the --latin1 hint.
    checkUtf8(text, what);
    const std::u32string points = encoding::decodeUtf8(text, what);
    std::size_t failed = 0;
    if (std::optional<std::string> bytes = encoding::convertText(points, 3, &failed)) return std::move(*bytes);
    char name[16];
    // The position counts characters from 1, not bytes: in "é€" the euro sign is U+20AC at
    // position 2.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(points[failed]));
    throw Error::invalidArgument(std::string(what) + ": character " + name + " '" + encoding::utf8Of(points[failed]) +
                                 "' at position " + std::to_string(failed + 1) + " has no ISO-8859-1 code");
}

void checkUtf8(std::string_view text, std::string_view what) {
    try {
        encoding::decodeUtf8(text, what);
    } catch (const Error& e) {
        throw Error(e.number(), e.detail() + "; use --latin1 to pass bytes as they are");
    }
}

} // namespace hexolan::cli

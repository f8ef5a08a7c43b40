// SPDX-License-Identifier: MIT
#include "hexolan/encoding/eci.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

namespace {

constexpr std::int32_t kLatin1 = 3;
constexpr std::int32_t kUtf8 = 26;

constexpr EciCharset kCharsets[] = {
    {3, "ISO-8859-1"},   {4, "ISO-8859-2"},   {5, "ISO-8859-3"},   {6, "ISO-8859-4"},   {7, "ISO-8859-5"},
    {8, "ISO-8859-6"},   {9, "ISO-8859-7"},   {10, "ISO-8859-8"},  {11, "ISO-8859-9"},  {12, "ISO-8859-10"},
    {13, "ISO-8859-11"}, {15, "ISO-8859-13"}, {16, "ISO-8859-14"}, {17, "ISO-8859-15"}, {18, "ISO-8859-16"},
    {20, "SHIFT_JIS"},   {21, "CP1250"},      {22, "CP1251"},      {23, "CP1252"},      {24, "CP1256"},
    {26, "UTF-8"},       {28, "BIG5"},        {29, "GB2312"},      {30, "EUC-KR"},
};
constexpr std::size_t kCharsetCount = std::size(kCharsets);
static_assert(kCharsetCount <= 32, "one bit a charset in a Holders mask");

bool isRaw(char32_t c) { return c >= kRawByte && c <= kRawByte + 0xFF; }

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

struct CloseConverter {
    void operator()(void* cd) const noexcept { ::iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, CloseConverter>;

// The C library's converter from code points to a set, one a thread for each set (a
// converter holds state, so threads do not share one).
iconv_t converterTo(std::size_t charset) {
    thread_local std::array<Converter, kCharsetCount> open;
    if (!open[charset]) {
        const char* from = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
        const iconv_t cd = ::iconv_open(kCharsets[charset].name, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw Error::internal(std::string("the C library cannot convert to ") + kCharsets[charset].name);
        }
        open[charset].reset(cd);
    }
    return static_cast<iconv_t>(open[charset].get());
}

// The bytes of code point `c` in `charset`, or nullopt when it has none there.
std::optional<std::string> codeOf(char32_t c, std::size_t charset) {
    const std::int32_t eci = kCharsets[charset].eci;
    if (eci == kLatin1)
        return c <= 0xFF ? std::optional<std::string>(std::string(1, static_cast<char>(c))) : std::nullopt;
    if (eci == kUtf8) {
        std::string out;
        appendUtf8(out, c);
        return out;
    }
    const iconv_t cd = converterTo(charset);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    char in[4];
    std::memcpy(in, &c, sizeof in);
    char out[16];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // A stateful set may need its shift back to the initial state after the character.
    if (::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, outPtr);
}

std::size_t indexOfEci(std::int32_t eci) {
    for (std::size_t k = 0; k < kCharsetCount; ++k) {
        if (kCharsets[k].eci == eci) return k;
    }
    return kCharsetCount;
}

// Which charsets hold a character: bit k for kCharsets[k]. Remembered by each thread.
using Holders = std::uint32_t;
constexpr Holders kAll = (Holders{1} << kCharsetCount) - 1;

Holders holdersOf(char32_t c) {
    if (isRaw(c)) return kAll;
    thread_local std::unordered_map<char32_t, Holders> known;
    if (const auto found = known.find(c); found != known.end()) return found->second;
    Holders h = 0;
    for (std::size_t k = 0; k < kCharsetCount; ++k) {
        if (codeOf(c, k)) h |= Holders{1} << k;
    }
    // The euro, drachma and ypogegrammeni signs came to ISO-8859-7 in its 2003 edition; a
    // reader with the earlier table shows them as unknown (zxing-cpp 1.4 does), so they are
    // not chosen there unless the ECI is asked for.
    if (c == 0x20AC || c == 0x20AF || c == 0x037A) h &= ~(Holders{1} << indexOfEci(9));
    if (known.size() < 65536) known.emplace(c, h);
    return h;
}

std::string describe(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return std::string(name) + " '" + utf8Of(c) + "'";
}

// The length of the message the segments make, or nullopt when they do not fit 143 codewords.
std::optional<std::int16_t> lengthOf(const std::vector<Segment>& segments) {
    try {
        return encode(std::span<const Segment>(segments)).length;
    } catch (const Error& e) {
        if (e.number() == Error::kSubscriptOutOfRange) return std::nullopt;
        throw;
    }
}

Segment segmentIn(std::u32string_view text, std::size_t charset, bool first) {
    const std::int32_t eci = kCharsets[charset].eci;
    std::string bytes = *convertText(text, eci);
    // ISO-8859-1 is the set in force at the start, so a first segment in it needs no designator.
    return {first && eci == kLatin1 ? std::nullopt : std::optional<std::int32_t>(eci), std::move(bytes)};
}

} // namespace

std::span<const EciCharset> eciCharsets() noexcept { return kCharsets; }

const EciCharset* findEciCharset(std::int32_t eci) noexcept {
    const std::size_t k = indexOfEci(eci);
    return k == kCharsetCount ? nullptr : &kCharsets[k];
}

const EciCharset& eciCharset(std::int32_t eci) {
    const EciCharset* charset = findEciCharset(eci);
    if (!charset)
        throw Error::invalidArgument("ECI " + std::to_string(eci) + " is not a character set this encoder knows");
    return *charset;
}

std::u32string decodeUtf8(std::string_view text, std::string_view what) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t position = 0; // characters so far
    for (std::size_t i = 0; i < text.size();) {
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
                                         std::to_string(position));
        }
        out += cp;
        i += length;
    }
    return out;
}

std::string utf8Of(char32_t c) {
    std::string out;
    appendUtf8(out, isRaw(c) ? c - kRawByte : c);
    return out;
}

std::u32string applyTilde(std::u32string_view code) {
    // The same escapes as over bytes: the escapes are ASCII, so the byte form decides.
    std::u32string out;
    out.reserve(code.size());
    for (std::size_t i = 0; i < code.size();) {
        if (code[i] != U'~') {
            out += code[i++];
            continue;
        }
        if (i + 1 >= code.size()) break; // a closing "~" is dropped
        const char32_t next = code[i + 1];
        if (next == U'~') {
            out += U'~';
            i += 2;
        } else if ((next == U'd' || next == U'D') && i + 4 < code.size()) {
            std::string escape = "~";
            for (std::size_t k = 1; k < 5; ++k) {
                const char32_t c = code[i + k];
                escape += c < 0x80 ? static_cast<char>(c) : '\x01'; // not a digit
            }
            const std::string byte = encoding::applyTilde(std::string_view(escape));
            out += kRawByte + static_cast<unsigned char>(byte.empty() ? 0 : byte[0]);
            i += 5;
        } else {
            ++i; // the "~" is dropped; the next character is ordinary text
        }
    }
    return out;
}

std::optional<std::string> convertText(std::u32string_view text, std::int32_t eci, std::size_t* failed) {
    const auto charset = static_cast<std::size_t>(&eciCharset(eci) - kCharsets);
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (isRaw(text[k])) {
            out += static_cast<char>(text[k] - kRawByte);
            continue;
        }
        const std::optional<std::string> code = codeOf(text[k], charset);
        if (!code) {
            if (failed) *failed = k;
            return std::nullopt;
        }
        out += *code;
    }
    return out;
}

std::vector<Segment> chooseSegments(std::u32string_view text, std::optional<std::int32_t> eci) {
    if (eci) {
        const EciCharset& charset = eciCharset(*eci);
        std::size_t failed = 0;
        std::optional<std::string> bytes = convertText(text, *eci, &failed);
        if (!bytes) {
            throw Error::invalidArgument("character " + describe(text[failed]) + " at position " +
                                         std::to_string(failed + 1) + " has no code in " + charset.name + " (ECI " +
                                         std::to_string(*eci) + ")");
        }
        return {Segment{*eci, std::move(*bytes)}};
    }

    std::vector<Holders> holders(text.size());
    Holders common = kAll;
    for (std::size_t k = 0; k < text.size(); ++k) common &= holders[k] = holdersOf(text[k]);
    const Holders latin1 = Holders{1} << indexOfEci(kLatin1);
    if (common & latin1) return {segmentIn(text, indexOfEci(kLatin1), true)};

    std::vector<Segment> best;
    std::int16_t bestLength = 0x7FFF;
    const auto consider = [&](std::vector<Segment> candidate) {
        const std::optional<std::int16_t> length = lengthOf(candidate);
        if (length && *length < bestLength) {
            bestLength = *length;
            best = std::move(candidate);
        }
    };
    // One set for the whole text.
    for (std::size_t c = 0; c < kCharsetCount; ++c) {
        if (common & (Holders{1} << c)) consider({segmentIn(text, c, true)});
    }
    // Stretches as long as some set holds them all, each in its cheapest set; a stretch of
    // raw bytes and characters that every set holds joins the stretch it stands in.
    std::vector<Segment> cut;
    for (std::size_t from = 0; from < text.size();) {
        Holders run = holders[from];
        std::size_t to = from + 1;
        while (to < text.size() && (run & holders[to])) run &= holders[to++];
        const std::u32string_view stretch = text.substr(from, to - from);
        std::optional<Segment> cheapest;
        std::int16_t cheapestLength = 0x7FFF;
        for (std::size_t c = 0; c < kCharsetCount; ++c) {
            if (!(run & (Holders{1} << c))) continue;
            Segment s = segmentIn(stretch, c, cut.empty());
            const std::optional<std::int16_t> length = lengthOf({s});
            if (!cheapest || (length && *length < cheapestLength)) {
                cheapestLength = length.value_or(0x7FFF);
                cheapest = std::move(s);
            }
        }
        // Two stretches in one set need no second designator.
        if (!cut.empty() && cheapest->eci == cut.back().eci.value_or(kLatin1)) {
            cut.back().bytes += cheapest->bytes;
        } else {
            cut.push_back(std::move(*cheapest));
        }
        from = to;
    }
    if (cut.size() > 1) consider(std::move(cut));
    if (best.empty()) {
        throw Error::subscriptOutOfRange("message needs more than 143 codewords in every character set that holds it");
    }
    return best;
}

} // namespace hexolan::encoding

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

constexpr const char* kCodePoints = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// The C library's converters between code points and a set, one a thread for each set and
// direction (a converter holds state, so threads do not share one).
iconv_t converter(std::size_t charset, bool toCharset) {
    thread_local std::array<Converter, 2 * kCharsetCount> open;
    Converter& slot = open[2 * charset + (toCharset ? 1 : 0)];
    if (!slot) {
        const char* name = kCharsets[charset].name;
        const iconv_t cd = toCharset ? ::iconv_open(name, kCodePoints) : ::iconv_open(kCodePoints, name);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw Error::internal(std::string("the C library cannot convert ") + (toCharset ? "to " : "from ") + name);
        }
        slot.reset(cd);
    }
    return static_cast<iconv_t>(slot.get());
}

// The bytes iconv gives code point `c` in `charset`, or nullopt when it has none there.
std::optional<std::string> iconvCodeOf(char32_t c, std::size_t charset) {
    const std::int32_t eci = kCharsets[charset].eci;
    if (eci == kLatin1)
        return c <= 0xFF ? std::optional<std::string>(std::string(1, static_cast<char>(c))) : std::nullopt;
    if (eci == kUtf8) {
        std::string out;
        appendUtf8(out, c);
        return out;
    }
    const iconv_t cd = converter(charset, true);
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
    // The C library drops some characters (the tags U+E0000 to U+E007F) instead of converting
    // them: a character without bytes has no code.
    if (outPtr == out) return std::nullopt;
    return std::string(out, outPtr);
}

std::size_t indexOfEci(std::int32_t eci) {
    for (std::size_t k = 0; k < kCharsetCount; ++k) {
        if (kCharsets[k].eci == eci) return k;
    }
    return kCharsetCount;
}

// Which charsets hold a character: bit k for kCharsets[k].
using Holders = std::uint32_t;
constexpr Holders kAll = (Holders{1} << kCharsetCount) - 1;

// The sets whose readers take iconv's bytes of a character for another character (or for
// none), from the table scripts/eci_misread.py makes by reading iconv's bytes of every
// character of every set with two independent decoders. Built once.
Holders misreadIn(char32_t c) {
    struct Range {
        std::int32_t eci;
        char32_t first, last;
    };
    static constexpr Range kMisread[] = {
#include "eci_misread.inc"
    };
    static const std::unordered_map<char32_t, Holders> table = [] {
        std::unordered_map<char32_t, Holders> out;
        for (const Range& r : kMisread) {
            for (char32_t c = r.first; c <= r.last; ++c) out[c] |= Holders{1} << indexOfEci(r.eci);
        }
        return out;
    }();
    const auto found = table.find(c);
    return found == table.end() ? 0 : found->second;
}

enum class Code { Readable, Missing, Misread };

// The bytes of code point `c` in `charset` that readers read back as `c`; nullopt with
// `why` Missing when the set has no code for it, Misread when readers take its code for
// another character.
std::optional<std::string> codeOf(char32_t c, std::size_t charset, Code* why = nullptr) {
    std::optional<std::string> code = iconvCodeOf(c, charset);
    Code verdict = Code::Readable;
    if (!code) {
        verdict = Code::Missing;
    } else if (misreadIn(c) & (Holders{1} << charset)) {
        verdict = Code::Misread;
        code.reset();
    }
    if (why) *why = verdict;
    return code;
}

// Remembered by each thread.
Holders holdersOf(char32_t c) {
    thread_local std::unordered_map<char32_t, Holders> known;
    if (const auto found = known.find(c); found != known.end()) return found->second;
    Holders h = 0;
    for (std::size_t k = 0; k < kCharsetCount; ++k) {
        if (codeOf(c, k)) h |= Holders{1} << k;
    }
    if (known.size() < 65536) known.emplace(c, h);
    return h;
}

std::string describe(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return std::string(name) + " '" + utf8Of(c) + "'";
}

// An element of a text for an error: a tilde escape's byte, or a character.
std::string describeElement(char32_t c) {
    return isRaw(c) ? "byte " + std::to_string(c - kRawByte) : "character " + describe(c);
}

std::string nameOf(std::size_t charset) {
    return std::string(kCharsets[charset].name) + " (ECI " + std::to_string(kCharsets[charset].eci) + ")";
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

// The first character `bytes` hold from `at` in `charset`, read back by iconv, and how many
// bytes it takes; nullopt when they start no character.
std::optional<std::pair<char32_t, std::size_t>> firstCharacter(std::string_view bytes, std::size_t at,
                                                               std::size_t charset) {
    const iconv_t cd = converter(charset, false);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data() + at);
    std::size_t inLeft = bytes.size() - at;
    char out[4];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Room for one code point: a conversion that stops for want of room has made exactly one.
    ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (outLeft != 0) return std::nullopt;
    char32_t c = 0;
    std::memcpy(&c, out, sizeof c);
    return std::pair{c, static_cast<std::size_t>(in - bytes.data()) - at};
}

// Raises error 5 unless `bytes`, made from `text` (byte k from element from[k]), are text of
// `charset` that readers read back: each character in them is one whose code readers read as
// it, and each character of `text` stands for itself (no byte of an escape joins it into
// another character).
void checkReadable(std::u32string_view text, std::string_view bytes, const std::vector<std::size_t>& from,
                   std::size_t charset) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t element = from[at];
        const auto where = [&] {
            return describeElement(text[element]) + " at position " + std::to_string(element + 1) +
                   " is not valid text in " + nameOf(charset);
        };
        const auto read = firstCharacter(bytes, at, charset);
        if (!read) throw Error::invalidArgument(where());
        const auto [c, length] = *read;
        if (codeOf(c, charset) != bytes.substr(at, length)) {
            throw Error::invalidArgument(where() + ": it is " + describe(c) +
                                         " to the C library and another character to readers");
        }
        // A character of the text among these bytes must be all of them.
        for (std::size_t k = at; k < at + length; ++k) {
            const std::size_t e = from[k];
            if (isRaw(text[e])) continue;
            const bool whole =
                from[at] == e && from[at + length - 1] == e && (at + length == bytes.size() || from[at + length] != e);
            if (!whole) {
                throw Error::invalidArgument(where() + ": with " + describeElement(text[e]) + " at position " +
                                             std::to_string(e + 1) + " it makes " + describe(c));
            }
            break;
        }
        at += length;
    }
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

Segment eciSegment(std::u32string_view text, std::int32_t eci) {
    eciDesignator(eci); // raises outside 0 to 999999
    std::string bytes;
    bytes.reserve(text.size());
    const std::size_t charset = indexOfEci(eci);
    if (charset == kCharsetCount) {
        // Not a set this encoder converts to: the bytes go as they are, and text that needs
        // converting cannot.
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char32_t c = text[k];
            if (!isRaw(c) && c >= 0x80) {
                throw Error::invalidArgument("character " + describe(c) + " at position " + std::to_string(k + 1) +
                                             " needs converting to a character set, and ECI " + std::to_string(eci) +
                                             " is not one this encoder converts to: give the message as bytes "
                                             "(--latin1 in the tool)");
            }
            bytes += static_cast<char>(isRaw(c) ? c - kRawByte : c);
        }
        return {eci, std::move(bytes)};
    }
    std::vector<std::size_t> from; // the element each byte comes from
    bool escapes = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (isRaw(text[k])) {
            bytes += static_cast<char>(text[k] - kRawByte);
            from.push_back(k);
            escapes = true;
            continue;
        }
        Code why = Code::Readable;
        const std::optional<std::string> code = codeOf(text[k], charset, &why);
        if (!code) {
            throw Error::invalidArgument("character " + describe(text[k]) + " at position " + std::to_string(k + 1) +
                                         " has no code in " + nameOf(charset) +
                                         (why == Code::Misread ? " that readers read back as that character" : ""));
        }
        bytes += *code;
        from.insert(from.end(), code->size(), k);
    }
    // Codes of characters are text of the set; bytes given as they are may not be.
    if (escapes && kCharsets[charset].eci != kLatin1) checkReadable(text, bytes, from, charset);
    return {eci, std::move(bytes)};
}

std::vector<Segment> chooseSegments(std::u32string_view given, std::optional<std::int32_t> eci) {
    if (eci) return {eciSegment(given, *eci)};

    // Without an ECI asked for, a tilde escape's byte is the ISO-8859-1 character of that code,
    // carried in whichever set carries the text around it.
    std::u32string characters(given);
    for (char32_t& c : characters) {
        if (isRaw(c)) c -= kRawByte;
    }
    const std::u32string_view text = characters;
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
    // Stretches as long as some set holds them all, each in its cheapest set; characters that
    // every set holds join the stretch they stand in.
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

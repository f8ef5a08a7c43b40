// SPDX-License-Identifier: MIT
// The character sets of the ECI register this encoder converts to: the C library's converters,
// each set's repertoire as readers read it back, and one segment in one ECI.
#include "eci_charsets.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::encoding {

namespace {

constexpr EciCharset kCharsets[] = {
    {3, "ISO-8859-1"},   {4, "ISO-8859-2"},   {5, "ISO-8859-3"},   {6, "ISO-8859-4"},   {7, "ISO-8859-5"},
    {8, "ISO-8859-6"},   {9, "ISO-8859-7"},   {10, "ISO-8859-8"},  {11, "ISO-8859-9"},  {12, "ISO-8859-10"},
    {13, "ISO-8859-11"}, {15, "ISO-8859-13"}, {16, "ISO-8859-14"}, {17, "ISO-8859-15"}, {18, "ISO-8859-16"},
    {20, "SHIFT_JIS"},   {21, "CP1250"},      {22, "CP1251"},      {23, "CP1252"},      {24, "CP1256"},
    {26, "UTF-8"},       {28, "BIG5"},        {29, "GB2312"},      {30, "EUC-KR"},
};
static_assert(std::size(kCharsets) == kEciCharsetCount);
static_assert(kEciCharsetCount <= 32, "one bit a charset in a Holders mask");

// The sets only an ECI asked for converts to: the automatic choice never picks them, so the
// symbols it makes stay as they are.
constexpr EciCharset kAskedOnly[] = {
    {25, "UTF-16BE"}, {32, "GB18030"}, {33, "UTF-16LE"}, {34, "UTF-32BE"}, {35, "UTF-32LE"},
};

// Every set by its index: those of the automatic choice first, so that their indices are the
// bits of a Holders mask.
constexpr std::size_t kCharsetCount = kEciCharsetCount + std::size(kAskedOnly);
constexpr std::array<EciCharset, kCharsetCount> kEverySet = [] {
    std::array<EciCharset, kCharsetCount> all{};
    std::size_t k = 0;
    for (const EciCharset& set : kCharsets) all[k++] = set;
    for (const EciCharset& set : kAskedOnly) all[k++] = set;
    return all;
}();
static_assert(kCharsetCount <= 32, "readableCode keys a set in five bits");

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
        const char* name = kEverySet[charset].name;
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
    const std::int32_t eci = kEverySet[charset].eci;
    if (eci == kLatin1Eci)
        return c <= 0xFF ? std::optional<std::string>(std::string(1, static_cast<char>(c))) : std::nullopt;
    if (eci == kUtf8Eci) return utf8Of(c);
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

// The sets whose readers take iconv's bytes of a character for another character (or for
// none), from the table scripts/eci_misread.py makes by reading iconv's bytes of every
// character of every set with two independent decoders. The table is a few dozen ranges, so
// a scan of it costs less than building a map of its code points, which a one-off call of
// the tool would pay for in full; characters below the lowest range (ASCII) skip the scan.
Holders misreadIn(char32_t c) {
    struct Range {
        std::int32_t eci;
        char32_t first, last;
    };
    static constexpr Range kMisread[] = {
#include "eci_misread.inc"
    };
    static constexpr char32_t kLowest = std::ranges::min(kMisread, {}, &Range::first).first;
    if (c < kLowest) return 0;
    Holders out = 0;
    for (const Range& r : kMisread) {
        if (c >= r.first && c <= r.last) out |= Holders{1} << indexOfEci(r.eci);
    }
    return out;
}

// The characters whose GB 18030 bytes the editions of that standard read differently (the
// vertical forms, U+1E3F, and the characters that left the private use area, each with the
// code the other held): iconv converts them by the later edition, Python's codecs read them by
// the first, so a reader may take either.
bool gb18030EditionsDiffer(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kDiffer[] = {
        {0x1E3F, 0x1E3F},   {0x9FB4, 0x9FBB},   {0xE7C7, 0xE7C7},   {0xFE10, 0xFE19},   {0x20087, 0x20087},
        {0x20089, 0x20089}, {0x200CC, 0x200CC}, {0x215D7, 0x215D7}, {0x2298F, 0x2298F}, {0x241FE, 0x241FE},
    };
    return std::ranges::any_of(kDiffer, [c](const Range& r) { return c >= r.first && c <= r.last; });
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
    } else if ((misreadIn(c) & (Holders{1} << charset)) ||
               (kEverySet[charset].eci == kGb18030Eci && gb18030EditionsDiffer(c))) {
        verdict = Code::Misread;
        code.reset();
    }
    if (why) *why = verdict;
    return code;
}

std::string describe(char32_t c) { return codePointName(c) + " '" + utf8Of(c) + "'"; }

// An element of a text for an error: a tilde escape's byte, or a character.
std::string describeElement(char32_t c) {
    return isRaw(c) ? "byte " + std::to_string(c - kRawByte) : "character " + describe(c);
}

std::string nameOf(std::size_t charset) {
    return std::string(kEverySet[charset].name) + " (ECI " + std::to_string(kEverySet[charset].eci) + ")";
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

std::size_t indexOfEci(std::int32_t eci) noexcept {
    for (std::size_t k = 0; k < kCharsetCount; ++k) {
        if (kEverySet[k].eci == eci) return k;
    }
    return kCharsetCount;
}

// Remembered by each thread, as holdersOf is: a text's characters are met again and again.
std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::optional<std::string> readableCode(char32_t c, std::size_t charset) {
    thread_local std::unordered_map<std::uint64_t, std::optional<std::string>> known;
    const std::uint64_t key = (std::uint64_t{c} << 5) | charset;
    if (const auto found = known.find(key); found != known.end()) return found->second;
    std::optional<std::string> code = codeOf(c, charset);
    if (known.size() < 262144) known.emplace(key, code);
    return code;
}

// Remembered by each thread.
Holders holdersOf(char32_t c) {
    thread_local std::unordered_map<char32_t, Holders> known;
    if (const auto found = known.find(c); found != known.end()) return found->second;
    Holders h = 0;
    for (std::size_t k = 0; k < kEciCharsetCount; ++k) {
        if (codeOf(c, k)) h |= Holders{1} << k;
    }
    if (known.size() < 65536) known.emplace(c, h);
    return h;
}

std::span<const EciCharset> eciCharsets() noexcept { return kCharsets; }

std::span<const EciCharset> askedOnlyEciCharsets() noexcept { return kAskedOnly; }

bool eciKeepsAscii(std::int32_t eci) noexcept { return eci != 25 && (eci < 33 || eci > 35); }

const EciCharset* findEciCharset(std::int32_t eci) noexcept {
    const std::size_t k = indexOfEci(eci);
    return k == kCharsetCount ? nullptr : &kEverySet[k];
}

const EciCharset& eciCharset(std::int32_t eci) {
    const EciCharset* charset = findEciCharset(eci);
    if (!charset)
        throw Error::invalidArgument("ECI " + std::to_string(eci) + " is not a character set this encoder knows");
    return *charset;
}

std::optional<std::string> convertText(std::u32string_view text, std::int32_t eci, std::size_t* failed) {
    const auto charset = static_cast<std::size_t>(&eciCharset(eci) - kEverySet.data());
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

std::u32string charactersOf(std::string_view bytes, std::int32_t eci, std::size_t* invalid) {
    const auto charset = static_cast<std::size_t>(&eciCharset(eci) - kEverySet.data());
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t bad = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (eci == kLatin1Eci) {
            out += static_cast<char32_t>(static_cast<unsigned char>(bytes[at++]));
            continue;
        }
        const auto read = firstCharacter(bytes, at, charset);
        if (!read || read->second == 0) {
            out += U'\uFFFD';
            ++bad;
            ++at;
            continue;
        }
        out += read->first;
        at += read->second;
    }
    if (invalid) *invalid = bad;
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
    if (escapes && kEverySet[charset].eci != kLatin1Eci) checkReadable(text, bytes, from, charset);
    return {eci, std::move(bytes)};
}

std::vector<Segment> carrierEciSegments(std::u32string_view text, std::int32_t eci) {
    if (!eciKeepsAscii(eci)) {
        const std::size_t charset = indexOfEci(eci);
        const std::string name = charset < kCharsetCount ? nameOf(charset) : "ECI " + std::to_string(eci);
        throw Error::invalidArgument(
            "readers read a carrier symbol's fields and header in the character set of its ECI, where they must be "
            "ASCII: " +
            name + " is not ASCII-compatible; carry the message in one that is, such as UTF-8 (ECI 26)");
    }
    constexpr std::size_t front = symbology::kCarrierHeaderWithYearLength;
    std::string header;
    for (std::size_t k = 0; k < std::min(front, text.size()); ++k) {
        const char32_t c = isRaw(text[k]) ? text[k] - kRawByte : text[k];
        if (c >= 0x80) break;
        header += static_cast<char>(c);
    }
    if (header.size() != front || !header.starts_with(symbology::kCarrierHeader)) return {eciSegment(text, eci)};
    return {Segment{std::nullopt, std::move(header)}, eciSegment(text.substr(front), eci)};
}

} // namespace hexolan::encoding

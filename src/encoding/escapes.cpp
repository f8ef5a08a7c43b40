// SPDX-License-Identifier: MIT
#include "hexolan/encoding/escapes.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

namespace {

// Brings text typed with tilde, zint or caret escapes to one tilde form, in which ~~ is a tilde
// and ~dNNN a code, or refuses it with an error that names the character. canonicalEscapes picks
// the path by style: fromZint and fromCaret build a new string, while checkTilde only checks text
// that is in the tilde form as typed. These three hold a Reader over the typed text, which turns a
// byte offset into a character position and throws. The two converters double a typed tilde, so
// that it cannot start an escape in their result.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `digits` in `base` (8, 10 or 16); nullopt when one is no digit of it.
std::optional<unsigned> valueOf(std::string_view digits, unsigned base) {
    // Digits are taken from the left: "1F" in base 16 is 1 * 16 + 15 = 31. An empty text gives 0,
    // not nullopt, so callers compare the length first; they pass at most six digits, which cannot
    // overflow.
    unsigned v = 0;
    for (const char c : digits) {
        unsigned d = 0;
        if (isDigit(c)) {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Letters are read as hexadecimal digits whatever the base, so this line is what refuses
        // "a" in base 10 (10 >= 10) and "8" in base 8.
        if (d >= base) return std::nullopt;
        v = v * base + d;
    }
    return v;
}

// Needs a code of at most 999, since a larger one would push the first character past '9'. 29
// gives "029": 29 / 100 is 0, 29 / 10 % 10 is 2, 29 % 10 is 9.
std::string threeDigits(unsigned code) {
    return {static_cast<char>('0' + code / 100), static_cast<char>('0' + code / 10 % 10),
            static_cast<char>('0' + code % 10)};
}

// The controls people name in carriers' messages, else nothing.
const char* controlName(unsigned code) {
    switch (code) {
    case 4: return "end of transmission";
    case 28: return "the file separator";
    case 29: return "the group separator";
    case 30: return "the record separator";
    // The caller has to test for null before it makes a string of the name.
    default: return nullptr;
    }
}

// The text being read: where each character starts, so a refusal can name the character an
// escape begins at and quote it whole.
class Reader {
  public:
    // Keeps a view, not a copy: the text must outlive the Reader.
    Reader(std::string_view text, bool utf8) : text_(text), utf8_(utf8) {}

    // The byte after the character at byte `i`.
    std::size_t next(std::size_t i) const {
        // Moves at least one byte, so loops built on it end even in malformed text. In UTF-8 it
        // then passes the continuation bytes (10xxxxxx); in other text each byte is a character.
        ++i;
        if (utf8_) {
            while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
        }
        return i;
    }
    // The character position (from 1) of byte `i`.
    std::size_t position(std::size_t i) const {
        // Counts from the start of the text each time, which is cheap enough as only refuse asks
        // for it. In UTF-8 "é~" the tilde is byte 2 but character 2 as well: one step covers both
        // bytes of "é".
        std::size_t p = 1;
        for (std::size_t j = 0; j < i; j = next(j)) ++p;
        return p;
    }
    // Up to `count` whole characters from byte `i`.
    std::string_view quote(std::size_t i, std::size_t count) const {
        std::size_t end = i;
        for (std::size_t k = 0; k < count && end < text_.size(); ++k) end = next(end);
        return text_.substr(i, end - i);
    }
    // Never returns, so the code after a call may rely on the refused case being gone. `quoted` is
    // passed in because callers cut known ASCII by bytes, but use quote where a longer character
    // could be split.
    [[noreturn]] void refuse(std::size_t i, std::string_view quoted, const std::string& meant) const {
        throw Error::invalidArgument("\"" + std::string(quoted) + "\" at character " + std::to_string(position(i)) +
                                     " is not an escape: " + meant);
    }

  private:
    std::string_view text_;
    bool utf8_;
};

// A code 0 to 255 in the tilde form: a control as ~dNNN (so it shows in saved settings), a
// code above 127 of UTF-8 text as ~dNNN too (the character U+00NN, as the tilde form reads it).
void appendCode(std::string& out, unsigned code) {
    // The tilde is tested first because it lies in the printable range and would otherwise be
    // written bare, opening an escape. So 126 gives "~~", 29 gives "~d029" and 65 gives "A".
    if (code == '~') {
        out += "~~";
    } else if (code < 32 || code >= 127) {
        out += "~d" + threeDigits(code);
    } else {
        out += static_cast<char>(code);
    }
}

// Jumps from tilde to tilde and leaves the other characters unexamined; a text without a tilde
// passes. It returns normally only when each tilde belongs to ~~ or to ~dNNN with a code to 255.
void checkTilde(std::string_view text, bool utf8, std::string_view literalSwitch) {
    const Reader reader(text, utf8);
    const std::string tail =
        "; ~~ is a tilde" +
        (literalSwitch.empty() ? std::string() : "; " + std::string(literalSwitch) + " takes ~ literally");
    for (std::size_t i = text.find('~'); i != std::string_view::npos; i = text.find('~', i)) {
        // Also guards the read of text[i + 1] below.
        if (i + 1 == text.size()) reader.refuse(i, "~", "the text ends in a lone ~" + tail);
        const char letter = text[i + 1];
        if (letter == '~') {
            // Passing both tildes at once keeps the second from opening an escape: "~~d999" is a
            // tilde and the plain text "d999".
            i += 2;
            continue;
        }
        if (letter == 'd' || letter == 'D') {
            // i + 2 is at most the text's size, where substr gives an empty view instead of
            // throwing. Near the end fewer than three bytes come back, which the size test below
            // catches.
            const std::string_view digits = text.substr(i + 2, 3);
            const auto code = digits.size() == 3 && isDigit(digits[0]) ? valueOf(digits, 10) : std::nullopt;
            if (code && *code <= 255) {
                i += 5;
                continue;
            }
            // Three digits were read here, as in "~d300", so cutting five bytes splits no
            // character. In the refusal after it the text may hold anything, hence quote.
            if (code) reader.refuse(i, text.substr(i, 5), "~dNNN takes a code 000 to 255" + tail);
            reader.refuse(i, reader.quote(i, 5), "~d takes three digits, a code 000 to 255" + tail);
        }
        if (isDigit(letter)) {
            // "~029": the "d" left out, as carriers' documents write it.
            std::size_t n = 1;
            while (n < 3 && i + 1 + n < text.size() && isDigit(text[i + 1 + n])) ++n;
            const std::string_view quoted = text.substr(i, 1 + n);
            // The view holds one to three digits, so valueOf has a value. "~029" gives n = 3 and
            // code 29, and the error offers "~d029"; "~29" gives n = 2 and gets the general rule.
            const unsigned code = *valueOf(quoted.substr(1), 10);
            if (n == 3 && code <= 255) {
                const char* name = controlName(code);
                std::string meant = name ? std::string(name) : "code " + threeDigits(code);
                meant += " is ~d";
                meant += threeDigits(code);
                meant += tail;
                reader.refuse(i, quoted, meant);
            }
            reader.refuse(i, quoted, "~dNNN is the character of code NNN (000 to 255)" + tail);
        }
        reader.refuse(i, reader.quote(i, 2), "~dNNN is the character of code NNN (000 to 255)" + tail);
    }
}

// One of zint's escapes of a single letter: the code, or nullopt.
std::optional<unsigned> zintLetter(char letter) {
    // Case matters: 'e' is 27 and 'E' is 4, 'r' is 13 and 'R' is 30. '0' stands alone and takes no
    // further digits, so "\012" is code 0 followed by the text "12".
    constexpr std::array<std::pair<char, unsigned>, 12> kLetters{{{'0', 0},
                                                                  {'E', 4},
                                                                  {'a', 7},
                                                                  {'b', 8},
                                                                  {'t', 9},
                                                                  {'n', 10},
                                                                  {'v', 11},
                                                                  {'f', 12},
                                                                  {'r', 13},
                                                                  {'e', 27},
                                                                  {'G', 29},
                                                                  {'R', 30}}};
    for (const auto& [l, code] : kLetters) {
        if (l == letter) return code;
    }
    return std::nullopt;
}

// Where a code above 127 of UTF-8 text was typed, to name it when the bytes make no character.
struct RawByte {
    std::size_t out = 0; // its place in the result
    std::size_t at = 0;  // and in the text
    std::size_t length = 0;
};

// The byte length of the UTF-8 character at `i` of `s`, or 0 when none starts there.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    try {
        // `i` must lie inside `s`. The lead byte gives the length, 0xC3 for example 2, and
        // decodeUtf8 decides whether the bytes really make a character. ASCII gives 0 here too, so
        // the caller has to deal with it beforehand.
        const std::size_t lead = static_cast<unsigned char>(s[i]);
        const std::size_t n = lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return 0;
        decodeUtf8(s.substr(i, n), "text");
        return n;
    } catch (const Error&) {
        return 0;
    }
}

// Works in two passes: the first rewrites the escapes, the second checks the result as UTF-8, but
// only if an escape put a single byte above 127 into it.
std::string fromZint(std::string_view text, bool utf8) {
    const Reader reader(text, utf8);
    const std::string tail = "; \\\\ is a backslash";
    std::string out;
    out.reserve(text.size());
    std::vector<RawByte> raw;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '~') {
            out += "~~";
            ++i;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 == text.size()) reader.refuse(i, "\\", "the text ends in a lone \\" + tail);
        const char letter = text[i + 1];
        if (letter == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        // Letters with a fixed code are looked up before the numeric escapes. The two sets share
        // no letter, and a new one must keep it so.
        if (const auto code = zintLetter(letter)) {
            appendCode(out, *code);
            i += 2;
            continue;
        }
        struct Numeric {
            char letter;
            unsigned base;
            std::size_t digits;
            unsigned max;
            const char* rule;
        };
        constexpr Numeric kNumeric[] = {
            {'d', 10, 3, 255, "\\dNNN takes three decimal digits, a code 000 to 255"},
            {'o', 8, 3, 255, "\\oNNN takes three octal digits, a code 000 to 377"},
            {'x', 16, 2, 255, "\\xNN takes two hexadecimal digits, 00 to FF"},
            {'u', 16, 4, 0xFFFF, "\\uNNNN takes four hexadecimal digits, a character that is no surrogate"},
            {'U', 16, 6, 0x10FFFF,
             "\\UNNNNNN takes six hexadecimal digits, a character to 10FFFF that is no surrogate"},
        };
        const Numeric* numeric = nullptr;
        for (const Numeric& n : kNumeric) {
            if (n.letter == letter) numeric = &n;
        }
        if (!numeric) {
            reader.refuse(i, reader.quote(i, 2),
                          "zint's escapes are \\G (the group separator), \\R (the record separator), \\E (end of "
                          "transmission), \\0 \\a \\b \\t \\n \\v \\f \\r \\e, and \\dNNN \\oNNN \\xNN \\uNNNN "
                          "\\UNNNNNN for codes" +
                              tail);
        }
        const std::size_t length = 2 + numeric->digits;
        const std::string_view digits = text.substr(i + 2, numeric->digits);
        const auto code = digits.size() == numeric->digits ? valueOf(digits, numeric->base) : std::nullopt;
        if (!code || *code > numeric->max || (*code >= 0xD800 && *code <= 0xDFFF)) {
            reader.refuse(i, reader.quote(i, length), numeric->rule + tail);
        }
        if (letter == 'u' || letter == 'U') {
            if (!utf8 && *code > 0xFF) {
                reader.refuse(i, text.substr(i, length),
                              "ISO-8859-1 text holds characters to U+00FF; a character beyond it needs UTF-8 text" +
                                  tail);
            }
            if (utf8 && *code >= 0x80) {
                out += utf8Of(*code);
            } else {
                appendCode(out, *code);
            }
        } else if (*code >= 0x80 && utf8) {
            // zint reads its escapes before the text's UTF-8: this is one byte of a character.
            raw.push_back({out.size(), i, length});
            // Written bare, not as ~dNNN, so that it can join its neighbours: \xC3\xA9 leaves the
            // bytes C3 A9, one character. Its place was noted before it was added, so RawByte::out
            // points at this byte.
            out += static_cast<char>(*code);
        } else {
            appendCode(out, *code);
        }
        i += length;
    }
    // The bytes typed as escapes must make UTF-8 characters with what stands around them.
    std::size_t j = 0;
    // Walks the result character by character. Without typed bytes the walk is skipped and
    // malformed text passes through as it came.
    while (!raw.empty() && j < out.size()) {
        const std::size_t n = static_cast<unsigned char>(out[j]) < 0x80 ? 1 : utf8Length(out, j);
        if (n != 0) {
            j += n;
            continue;
        }
        // `raw` is in the order of the result, so this finds the first typed byte at or after the
        // failure. It may lie after it when a lead byte of the text itself is followed by a typed
        // byte that does not fit. If none follows, the fault is in the text and no escape can be
        // named.
        const auto r = std::find_if(raw.begin(), raw.end(), [&](const RawByte& b) { return b.out >= j; });
        if (r == raw.end()) throw Error::invalidArgument("the text is not UTF-8");
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(static_cast<unsigned char>(out[r->out])));
        reader.refuse(r->at, text.substr(r->at, r->length),
                      std::string("in UTF-8 text a code above 127 is a byte of a UTF-8 character (\\xC3\\xA9 is "
                                  "U+00E9); for U+") +
                          hex + " write \\u" + hex + tail);
    }
    return out;
}

// BWIPP's names of the control codes, by code (SO and SI have none).
constexpr std::array<const char*, 32> kControlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",  "FF", "CR", "",   "",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US"};

// The code of the control named at the start of `s`, three letters tried before two; and the
// name's length.
std::optional<std::pair<unsigned, std::size_t>> controlNamed(std::string_view s) {
    for (const std::size_t length : {std::size_t{3}, std::size_t{2}}) {
        for (std::size_t code = 0; code < kControlNames.size(); ++code) {
            const std::string_view name = kControlNames[code];
            // The empty entries have length 0 and so never match. Only the start of `s` counts:
            // "GSX" gives code 29 with length 2, and the X stays text.
            if (name.size() == length && s.starts_with(name)) return std::pair{static_cast<unsigned>(code), length};
        }
    }
    return std::nullopt;
}

// Codes are written as ~dNNN even when printable: ^065 becomes "~d065". No byte above 127 is added
// bare, so the UTF-8 check of fromZint has no counterpart here.
std::string fromCaret(std::string_view text, bool utf8) {
    const Reader reader(text, utf8);
    const std::string tail = "; ^094 is a caret";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '~') {
            out += "~~";
            ++i;
            continue;
        }
        if (c != '^') {
            out += c;
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        // Exactly three digits are taken: "^0291" is code 29 followed by the text "1".
        if (rest.size() >= 3 && isDigit(rest[0]) && isDigit(rest[1]) && isDigit(rest[2])) {
            const unsigned code = *valueOf(rest.substr(0, 3), 10);
            if (code > 255) reader.refuse(i, text.substr(i, 4), "^NNN takes a code 000 to 255" + tail);
            out += "~d" + threeDigits(code);
            i += 4;
            continue;
        }
        // One or two digits are left to this case, so the quote shows what was typed: "^29A" is
        // quoted as "^29".
        if (!rest.empty() && isDigit(rest[0])) {
            std::size_t n = 1;
            while (n < rest.size() && n < 3 && isDigit(rest[n])) ++n;
            reader.refuse(i, text.substr(i, 1 + n), "^NNN takes three digits, a code 000 to 255" + tail);
        }
        if (const auto control = controlNamed(rest)) {
            out += "~d" + threeDigits(control->first);
            // The caret and the name: "^GS" moves 3 bytes, "^EOT" 4.
            i += 1 + control->second;
            continue;
        }
        if (rest.starts_with("FNC") || rest.starts_with("ECI")) {
            // The quote has room for a whole "^FNC1" or "^ECI" with six digits; near the end of
            // the text it is shorter.
            reader.refuse(i, reader.quote(i, rest.starts_with("FNC") ? 5 : 10),
                          "function characters and ECIs are not taken in the text (the ECI setting carries the "
                          "whole message in a character set)" +
                              tail);
        }
        reader.refuse(i, reader.quote(i, rest.empty() ? 1 : 2),
                      "^NNN is the character of code NNN (000 to 255), ^GS the group separator, ^RS the record "
                      "separator, ^EOT end of transmission" +
                          tail);
    }
    return out;
}

} // namespace

// Names match exactly, lower case included; the caller has to handle nullopt for others.
std::optional<EscapeStyle> escapeStyleNamed(std::string_view name) {
    if (name == "tilde") return EscapeStyle::Tilde;
    if (name == "zint") return EscapeStyle::Zint;
    if (name == "caret") return EscapeStyle::Caret;
    return std::nullopt;
}

// `literalSwitch` reaches only the tilde check, as only there can a typed tilde be an unwanted
// escape. With it empty, the errors leave the hint out.
std::string canonicalEscapes(std::string_view typed, EscapeStyle style, bool utf8, std::string_view literalSwitch) {
    switch (style) {
    case EscapeStyle::Zint: return fromZint(typed, utf8);
    case EscapeStyle::Caret: return fromCaret(typed, utf8);
    case EscapeStyle::Tilde: break;
    }
    checkTilde(typed, utf8, literalSwitch);
    return std::string(typed);
}

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
#include "hexolan/basics.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "hexolan/error.hpp"

namespace hexolan {

// Splits value into its floor and the remainder and looks only at the remainder, so the result
// does not depend on the rounding mode. 2.5 gives floor 2, which is even, so 2; 3.5 gives floor 3,
// so 4. NaN fails both comparisons and comes out as NaN, and an infinity stays infinite; roundTo16
// and roundTo32 reject both.
double roundHalfEven(double value) noexcept {
    // nearbyint honours the current rounding mode, which is to-nearest-even by default;
    // spelling it out keeps the result right even if a host changed the mode.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    // For a tie below zero fmod returns -1 for an odd floor, so the test is against 0, not 1: -2.5
    // has floor -3 and becomes -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

void throwOverflow16(long long value) { throw Error::overflow(std::to_string(value) + " does not fit 16 bits"); }

namespace {

[[noreturn]] void throwOverflow(double value, int bits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    throw Error::overflow(std::string(text) + " does not fit " + std::to_string(bits) + " bits");
}

} // namespace

std::int16_t roundTo16(double value) {
    const double r = roundHalfEven(value);
    // Written as a negated range so that NaN, which fails every comparison, overflows too. The
    // rounded value is tested: 32767.4 passes as 32767, while 32767.5 rounds to 32768 and throws.
    if (!(r >= -32768.0 && r <= 32767.0)) throwOverflow(r, 16);
    return static_cast<std::int16_t>(r);
}

std::int32_t roundTo32(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throwOverflow(r, 32);
    return static_cast<std::int32_t>(r);
}

namespace {

bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n'; }
bool isDecimal(char c) noexcept { return c >= '0' && c <= '9'; }

} // namespace

// Reads the number at the start of the text and ignores what follows it: "1 2.5.7" gives 12.5 and
// "-3abc" gives -3. Text with no leading number gives 0, not an error; parseNumber is the strict
// counterpart.
double numericValue(std::string_view text) noexcept {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits are collected into a plain decimal literal so that strtod does the exact
    // conversion; blanks between digits are skipped as the host conversion does.
    std::string literal;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) continue;
        if (isDecimal(c)) {
            literal += c;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            literal += c;
        } else {
            break;
        }
    }
    if (literal.empty() || literal == ".") return 0.0;
    const double magnitude = std::strtod(literal.c_str(), nullptr);
    return negative ? -magnitude : magnitude;
}

// Accepts the text only if, once outer blanks are trimmed, it is wholly an optional sign, digits
// and at most one point. "5." and ".5" pass; "1 2", "- 5" and "1e3" do not. On false, out is left
// untouched.
bool parseNumber(std::string_view text, double& out) noexcept {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    bool seenPoint = false;
    for (; i < t.size(); ++i) {
        if (isDecimal(t[i])) {
            ++digits;
        } else if (t[i] == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    // Refuses empty text, a lone sign and a lone point, which numericValue would turn into 0.
    if (digits == 0) return false;
    out = numericValue(t);
    return true;
}

} // namespace hexolan

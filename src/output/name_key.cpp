// SPDX-License-Identifier: MIT
// The key batches compare file names by: what a case-insensitive, normalising file system
// takes for one name. Unicode simple case folding in canonical composition (NFC).
#include "hexolan/output/output.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace hexolan::output {

namespace {

struct FoldRun {
    std::uint32_t first;
    std::uint16_t count;
    std::int32_t delta;
    std::uint8_t step;
};
struct Decomposition {
    std::uint32_t code, first, second;
};
struct Composition {
    std::uint32_t first, second, composed;
};
struct CombiningRun {
    std::uint32_t first, last;
    std::uint8_t combiningClass;
};

#include "name_key.inc"

// A byte that is not part of valid UTF-8 stays itself: it is carried as a value past the
// last code point, which no table holds, and written back as the byte.
constexpr std::uint32_t kRawByte = 0x110000;

constexpr std::uint32_t kHangulFirst = 0xAC00, kLeadFirst = 0x1100, kVowelFirst = 0x1161, kTrailFirst = 0x11A7;
constexpr std::uint32_t kLeads = 19, kVowels = 21, kTrails = 28, kVowelsTrails = kVowels * kTrails,
                        kSyllables = kLeads * kVowelsTrails;

std::vector<std::uint32_t> decodeUtf8(const std::string& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k])); };
    for (std::size_t k = 0; k < s.size();) {
        const std::uint32_t b = byte(k);
        std::size_t length = 0;
        std::uint32_t c = 0, least = 0;
        if (b < 0x80) {
            length = 1, c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, least = 0x10000;
        }
        bool valid = length != 0 && k + length <= s.size();
        for (std::size_t j = 1; valid && j < length; ++j) {
            const std::uint32_t next = byte(k + j);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        valid = valid && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!valid) {
            out.push_back(kRawByte + b);
            ++k;
            continue;
        }
        out.push_back(c);
        k += length;
    }
    return out;
}

void encodeUtf8(std::uint32_t c, std::string& out) {
    const auto put = [&](std::uint32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
    if (c >= kRawByte) {
        put(c - kRawByte);
    } else if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
}

std::uint8_t combiningClassOf(std::uint32_t c) {
    const auto* const end = std::end(kCombiningRuns);
    const auto* it = std::upper_bound(std::begin(kCombiningRuns), end, c,
                                      [](std::uint32_t v, const CombiningRun& r) { return v < r.first; });
    if (it == std::begin(kCombiningRuns)) return 0;
    --it;
    return c <= it->last ? it->combiningClass : 0;
}

std::uint32_t foldOf(std::uint32_t c) {
    const auto* it = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                      [](std::uint32_t v, const FoldRun& r) { return v < r.first; });
    if (it == std::begin(kFoldRuns)) return c;
    --it;
    const std::uint32_t offset = c - it->first;
    if (offset % it->step != 0 || offset / it->step >= it->count) return c;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + it->delta);
}

void decomposeInto(std::uint32_t c, std::vector<std::uint32_t>& out) {
    if (c >= kHangulFirst && c < kHangulFirst + kSyllables) {
        const std::uint32_t s = c - kHangulFirst;
        out.push_back(kLeadFirst + s / kVowelsTrails);
        out.push_back(kVowelFirst + (s % kVowelsTrails) / kTrails);
        if (s % kTrails != 0) out.push_back(kTrailFirst + s % kTrails);
        return;
    }
    const auto* it = std::lower_bound(std::begin(kDecompositions), std::end(kDecompositions), c,
                                      [](const Decomposition& d, std::uint32_t v) { return d.code < v; });
    if (it == std::end(kDecompositions) || it->code != c) {
        out.push_back(c);
        return;
    }
    decomposeInto(it->first, out);
    if (it->second != 0) decomposeInto(it->second, out);
}

// The full canonical decomposition of `text`, its marks in canonical order.
std::vector<std::uint32_t> decomposed(const std::vector<std::uint32_t>& text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size() + 4);
    for (const std::uint32_t c : text) decomposeInto(c, out);
    // Each run of marks (non-zero classes) sorted by class, stably: the run is short.
    for (std::size_t k = 0; k < out.size();) {
        if (combiningClassOf(out[k]) == 0) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < out.size() && combiningClassOf(out[end]) != 0) ++end;
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(k), out.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::uint32_t a, std::uint32_t b) { return combiningClassOf(a) < combiningClassOf(b); });
        k = end;
    }
    return out;
}

// The character `first` and `second` compose into, or 0.
std::uint32_t composed(std::uint32_t first, std::uint32_t second) {
    if (first >= kLeadFirst && first < kLeadFirst + kLeads && second >= kVowelFirst && second < kVowelFirst + kVowels) {
        return kHangulFirst + ((first - kLeadFirst) * kVowels + (second - kVowelFirst)) * kTrails;
    }
    if (first >= kHangulFirst && first < kHangulFirst + kSyllables && (first - kHangulFirst) % kTrails == 0 &&
        second > kTrailFirst && second < kTrailFirst + kTrails) {
        return first + (second - kTrailFirst);
    }
    const auto before = [](const Composition& p, std::pair<std::uint32_t, std::uint32_t> v) {
        return p.first < v.first || (p.first == v.first && p.second < v.second);
    };
    const auto* it =
        std::lower_bound(std::begin(kCompositions), std::end(kCompositions), std::pair{first, second}, before);
    return it != std::end(kCompositions) && it->first == first && it->second == second ? it->composed : 0;
}

// Canonical composition of a decomposed text, in place.
void compose(std::vector<std::uint32_t>& text) {
    if (text.empty()) return;
    std::size_t starter = 0, kept = 1;
    // A text that opens with a mark has no starter to compose with until the next starter.
    int lastClass = combiningClassOf(text[0]) == 0 ? 0 : 256;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const std::uint32_t c = text[k];
        const int cls = combiningClassOf(c);
        const std::uint32_t both = lastClass == 256 ? 0 : composed(text[starter], c);
        if (both != 0 && (lastClass < cls || lastClass == 0)) {
            text[starter] = both;
            continue;
        }
        if (cls == 0) starter = kept;
        lastClass = cls;
        text[kept++] = c;
    }
    text.resize(kept);
}

} // namespace

std::string batchFileKey(std::string path) {
    if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char& c : path) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return path;
    }
    // Folded between decompositions: a fold may give a character that decomposes or a mark of
    // another class, and NFC of the result is the same for every spelling of the name.
    std::vector<std::uint32_t> text = decomposed(decodeUtf8(path));
    for (std::uint32_t& c : text) c = foldOf(c);
    text = decomposed(text);
    compose(text);
    std::string out;
    out.reserve(path.size());
    for (const std::uint32_t c : text) encodeUtf8(c, out);
    return out;
}

} // namespace hexolan::output

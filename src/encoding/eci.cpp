// SPDX-License-Identifier: MIT
// The choice of the segments that carry a text of code points in the fewest codewords.
#include "hexolan/encoding/eci.hpp"

#include <optional>
#include <string>
#include <vector>

#include "eci_charsets.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

namespace {

// The length of the message the segments make, or nullopt when they do not fit 143 codewords.
std::optional<std::int16_t> lengthOf(const std::vector<Segment>& segments) {
    return messageLength(std::span<const Segment>(segments));
}

Segment segmentIn(std::u32string_view text, std::size_t charset, bool first) {
    const std::int32_t eci = eciCharsets()[charset].eci;
    std::string bytes = *convertText(text, eci);
    // ISO-8859-1 is the set in force at the start, so a first segment in it needs no designator.
    return {first && eci == kLatin1Eci ? std::nullopt : std::optional<std::int32_t>(eci), std::move(bytes)};
}

} // namespace

bool latin1Segment(std::u32string_view text, std::string& bytes) {
    bytes.resize(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char32_t c = isRaw(text[k]) ? text[k] - kRawByte : text[k];
        if (c > 0xFF) return false;
        bytes[k] = static_cast<char>(c);
    }
    return true;
}

std::vector<Segment> chooseSegments(std::u32string_view given, std::optional<std::int32_t> eci) {
    if (eci) return {eciSegment(given, *eci)};
    if (std::string bytes; latin1Segment(given, bytes)) return {Segment{std::nullopt, std::move(bytes)}};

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
    for (std::size_t c = 0; c < kEciCharsetCount; ++c) {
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
        for (std::size_t c = 0; c < kEciCharsetCount; ++c) {
            if (!(run & (Holders{1} << c))) continue;
            Segment s = segmentIn(stretch, c, cut.empty());
            const std::optional<std::int16_t> length = lengthOf({s});
            if (!cheapest || (length && *length < cheapestLength)) {
                cheapestLength = length.value_or(0x7FFF);
                cheapest = std::move(s);
            }
        }
        // Two stretches in one set need no second designator.
        if (!cut.empty() && cheapest->eci == cut.back().eci.value_or(kLatin1Eci)) {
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

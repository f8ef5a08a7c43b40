// SPDX-License-Identifier: MIT
// Any bytes through both encoders: codewords or a numbered error, nothing else; the shortest
// path never longer than the rule order, and its two searches (by node shapes for bytes alone,
// by the counts themselves after a designator) agreeing on the count.
#include <cstdint>
#include <string_view>

#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/shortest.hpp"
#include "hexolan/error.hpp"

namespace {

void checkCodewords(const hexolan::encoding::SecondaryMessage& m) {
    if (m.length < 0 || m.length > 143) __builtin_trap();
    for (hexolan::Codeword c : m.codewords) {
        if (c > 63) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t rules = -1;
    try {
        const hexolan::encoding::SecondaryMessage m = hexolan::encoding::encode(text);
        checkCodewords(m);
        if (m.codewords[static_cast<std::size_t>(m.length)] != 63) __builtin_trap();
        rules = m.length;
    } catch (const hexolan::Error& e) {
        if (e.number() != 9 && e.number() != 6) __builtin_trap();
    }
    thread_local hexolan::encoding::ShortestWorkspace workspace;
    try {
        const hexolan::encoding::SecondaryMessage m = hexolan::encoding::encodeShortest(text, workspace);
        checkCodewords(m);
        if (rules >= 0 && m.length > rules) __builtin_trap();
        const hexolan::encoding::Segment plain{std::nullopt, std::string(text)};
        const hexolan::encoding::Segment designated{3, std::string(text)};
        const std::size_t byShapes = hexolan::encoding::shortestLength(std::span(&plain, 1), workspace);
        const std::size_t byCounts = hexolan::encoding::shortestLength(std::span(&designated, 1), workspace);
        if (byShapes != static_cast<std::size_t>(m.length) || byCounts != byShapes + 2) __builtin_trap();
    } catch (const hexolan::Error& e) {
        if (e.number() != 9 && e.number() != 6) __builtin_trap();
    }
    return 0;
}

// SPDX-License-Identifier: MIT
#include "hexolan/encoding/shortest.hpp"

#include <algorithm>
#include <cctype>

namespace hexolan::encoding {

std::string_view encoderName(Encoder encoder) noexcept { return encoder == Encoder::Shortest ? "shortest" : "rules"; }

std::optional<Encoder> encoderNamed(std::string_view name) noexcept {
    const auto is = [&](std::string_view want) {
        return std::equal(name.begin(), name.end(), want.begin(), want.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (is("rules")) return Encoder::Rules;
    if (is("shortest")) return Encoder::Shortest;
    return std::nullopt;
}

} // namespace hexolan::encoding

#include "hexolan/encoding/bits.hpp"

#include "hexolan/error.hpp"

namespace hexolan::encoding {

std::string intToBin(std::int32_t n) {
    std::string text;
    do {
        const std::int32_t r = n % 2; // C++ keeps the sign of n, as the digits need
        text.insert(0, r == -1 ? "-1" : (r == 1 ? "1" : "0"));
        n /= 2;
    } while (n != 0);
    return text;
}

BitString getBits(std::int32_t c, std::int16_t width) {
    if (width < 0) throw Error::invalidArgument("negative bit field width " + std::to_string(width));
    std::string s = intToBin(c);
    const auto w = static_cast<std::size_t>(width);
    if (s.size() < w) return std::string(w - s.size(), '0') + s;
    return s.substr(s.size() - w);
}

std::uint8_t parseBits(std::string_view bits) noexcept {
    std::uint8_t value = 0;
    for (std::size_t k = 0; k < 6 && k < bits.size(); ++k) {
        if (bits[k] == '1') value = static_cast<std::uint8_t>(value | (32u >> k));
    }
    return value;
}

std::string myMid(std::string_view s, std::int16_t start, std::int16_t length) {
    if (start < 0 || length < 0) throw Error::invalidArgument("negative substring start or length");
    const auto b = static_cast<std::size_t>(start);
    if (b >= s.size()) return {};
    return std::string(s.substr(b, static_cast<std::size_t>(length)));
}

} // namespace hexolan::encoding

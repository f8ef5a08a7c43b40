// SPDX-License-Identifier: MIT
// The reader's own text decoding, for scripts/eci_misread.py: each input line "ECI HEX" (the
// bytes in hexadecimal) gives one output line, the hexadecimal UTF-8 that zxing-cpp makes of
// those bytes in the character set of that ECI.
#include <ZXing/Content.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t space = line.find(' ');
        ZXing::Content content;
        content.switchEncoding(static_cast<ZXing::ECI>(std::stoi(line.substr(0, space))));
        for (std::size_t k = space + 1; k + 1 < line.size(); k += 2)
            content.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(k, 2), nullptr, 16)));
        for (const char c : content.utf8()) std::printf("%02x", static_cast<unsigned char>(c));
        std::printf("\n");
    }
}

// SPDX-License-Identifier: MIT
// A program that uses an installed Hexolan: one symbol as a PNG file, from the pure model.
#include <cstdio>
#include <fstream>

#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/version.hpp"

// Draws one symbol with the library alone and writes it as a PNG to the path given. A wrong
// argument count returns 2 and a library error returns 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    try {
        hexolan::SymbolSettings settings;
        settings.message = "INSTALLED HEXOLAN ";
        settings.message += hexolan::version();
        const std::vector<std::uint8_t> png = hexolan::output::encode(
            hexolan::makeSymbol(settings), hexolan::output::Layout{}, hexolan::output::Format::Png);
        // The stream is a temporary, so the file is closed at the end of this statement, before
        // the size is printed. Binary mode keeps newline bytes in the PNG from being translated.
        std::ofstream(argv[1], std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::printf("hexolan %s: %zu bytes\n", hexolan::version(), png.size());
    } catch (const hexolan::Error& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.what());
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// Any text as a settings file: restored, or refused with a numbered error.
#include <cstdint>
#include <string>

#include "cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hexolan::cli::Canvas canvas;
    try {
        canvas.restore(
            hexolan::cli::parseSettings(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json"));
        canvas.read();
    } catch (const hexolan::Error& e) {
        if (e.number() <= 0) __builtin_trap();
    }
    return 0;
}

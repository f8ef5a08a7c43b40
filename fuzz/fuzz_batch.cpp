// SPDX-License-Identifier: MIT
// Any bytes as a batch file, CSV or JSON Lines: records, or a header refused with error 5.
#include <cstdint>
#include <sstream>
#include <string>

#include "cli.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool jsonLines = data[0] & 1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        hexolan::cli::RecordReader reader(in, jsonLines);
        hexolan::cli::Record record;
        std::size_t previous = 0;
        while (reader.next(record)) {
            if (record.number != previous + 1 || record.line < 1) __builtin_trap();
            previous = record.number;
            for (const auto& [key, value] : record.fields) {
                if (!hexolan::cli::knownColumn(key)) __builtin_trap();
            }
        }
    } catch (const hexolan::Error& e) {
        if (e.number() != 5) __builtin_trap();
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// The C interface's structs as the C++ library's values: one place that reads each field.
#pragma once

#include <optional>

#include "hexolan.h"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/output.hpp"

namespace hexolan::c_interface {

// Raises error 5 "WHAT is a null pointer" when `pointer` is NULL.
void requireArgument(const void* pointer, const char* what);

// The settings of a hexolan_settings. Raises error 5 for a NULL pointer, a size this library
// does not take, a NULL message with a length, an unknown encoder; error 6 for a number
// beyond 16 bits. The values themselves are checked when the symbol is made.
SymbolSettings settingsOf(const hexolan_settings* c);
// hexolan_settings.strict of settings settingsOf takes; off for a caller whose struct ends
// before it.
bool strictOf(const hexolan_settings* c);

// The layout and format of a hexolan_output. Raises error 5 for a NULL pointer, a size this
// library does not take, an unknown format. The layout is checked when the file is drawn.
struct FileOf {
    output::Layout layout;
    output::Format format;
    bool verify = false; // off for a caller whose struct ends before hexolan_output.verify
};
FileOf fileOf(const hexolan_output* c);

// HEXOLAN_FORMAT_... of a format, HEXOLAN_ENCODER_... of an encoder.
int formatNumber(output::Format format) noexcept;
int encoderNumber(std::optional<Encoder> encoder) noexcept;

} // namespace hexolan::c_interface

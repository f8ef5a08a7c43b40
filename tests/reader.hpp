// SPDX-License-Identifier: MIT
// The real reader in the tests: zxing-cpp decoding a picture drawn by the control.
#pragma once

#include <string>

#include "hexolan/host/surface.hpp"

namespace hexolan::testkit {

struct Decoded {
    bool valid = false;
    std::string error; // the reader's complaint when not valid
    std::string bytes; // decoded message, one byte per ISO-8859-1 character
    std::string text;  // the message as UTF-8, read through the ECI designators it holds
    std::string mode;  // the reader's error-correction level: the symbol mode
    int sequenceIndex = -1;
    int sequenceSize = -1;
};

Decoded decode(const host::ImageView& picture);

} // namespace hexolan::testkit

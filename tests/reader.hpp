// SPDX-License-Identifier: MIT
// The real reader in the tests: zxing-cpp decoding a picture drawn by the control.
#pragma once

#include <string>

#include "hexolan/host/surface.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/image.hpp"

namespace hexolan::testkit {

struct Decoded {
    bool valid = false;
    std::string error;    // the reader's complaint when not valid
    std::string bytes;    // decoded message, one byte per ISO-8859-1 character
    std::string text;     // the message as UTF-8, read through the ECI designators it holds
    std::string bytesEci; // the message with each ECI designator as "\\" and six digits, "\\" doubled
    bool hasEci = false;  // an ECI designator was read
    std::string mode;     // the reader's error-correction level: the symbol mode
    int sequenceIndex = -1;
    int sequenceSize = -1;
};

Decoded decode(const host::ImageView& picture);

// How the reader is told to look.
enum class Search {
    Pure,  // the picture is the symbol alone, upright: its fast path (isPure)
    Normal // any picture: formats MaxiCode, tryHarder, tryRotate and tryDownscale at their defaults (on)
};

// A grey picture decoded by the reader looking `search`'s way.
Decoded decode(const reading::GreyImageView& picture, Search search);

// `symbol` drawn by the raster output at `dpi`, then decoded.
Decoded decode(const Symbol& symbol, std::int16_t dpi = 200);

} // namespace hexolan::testkit

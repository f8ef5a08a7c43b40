// SPDX-License-Identifier: MIT
// Reading a picture: every symbol found in it, decoded.
#pragma once

#include "hexolan/export.hpp"

#include <cstddef>
#include <vector>

#include "hexolan/reading/decode.hpp"
#include "hexolan/reading/detect.hpp"
#include "hexolan/reading/image.hpp"

namespace hexolan::reading {

// A symbol read from a picture: where it is and what it holds.
struct HEXOLAN_API ReadSymbol {
    Candidate found;       // its place, rotation, module size, and the modules as sampled
    DecodedSymbol decoded; // its codewords, the correction used per block, and its message
};

// What a picture holds.
struct HEXOLAN_API PictureRead {
    std::vector<ReadSymbol> symbols; // decoded, best finder score first
    // Symbols found whose modules did not decode, with their decoding's failure.
    std::vector<ReadSymbol> unread;
    // Places that looked like a finder and were not tried: only the 512 seen most are, so a
    // picture of more symbols than that (or of noise) may hold symbols not found. 0 when every
    // place was tried.
    std::size_t untried = 0;
};

// Finds every symbol in `image` (findSymbols) and decodes each one (decode).
HEXOLAN_API PictureRead readPicture(const GreyImageView& image);

} // namespace hexolan::reading

// SPDX-License-Identifier: MIT
// Any bytes as a picture file: a grey picture of the size its header gives, or error 5 (a
// damaged picture), 7 (beyond the pixel limit) or 13 (no picture format), nothing else; and
// the finder run over every picture read, which must neither fail nor read outside it.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hexolan/error.hpp"
#include "hexolan/reading/detect.hpp"
#include "image_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hexolan::reading::GreyImage picture;
    try {
        picture = hexolan::cli::decodeImage(std::span<const std::uint8_t>(data, size), "fuzz");
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 7 && e.number() != 13) std::abort();
        return 0;
    }
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        std::abort();
    }
    // The finder on pictures small enough to keep the fuzzer fast.
    if (picture.pixels.size() <= 256 * 256) {
        for (const hexolan::reading::Candidate& c : hexolan::reading::findSymbols(picture.view())) {
            if (!(c.score >= 0 && c.score <= 1)) std::abort();
        }
    }
    return 0;
}

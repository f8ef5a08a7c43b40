// SPDX-License-Identifier: MIT
// Any bytes as a picture file: a grey picture of the size its header gives, or error 5 (a
// damaged picture), 7 (beyond the pixel limit) or 13 (no picture format), nothing else; and
// the finder run over every picture read, which must neither fail nor read outside it. A
// file counts at least one picture, and a TIFF's further pages read as its first does.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hexolan/error.hpp"
#include "hexolan/reading/detect.hpp"
#include "image_file.hpp"

namespace {

// The picture on `page`, checked; false when it is refused as it may be.
bool decoded(std::span<const std::uint8_t> bytes, std::size_t page, hexolan::reading::GreyImage& picture) {
    try {
        picture = hexolan::cli::decodeImage(bytes, "fuzz", page);
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 7 && e.number() != 13) std::abort();
        return false;
    }
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        std::abort();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::size_t pages = hexolan::cli::pictureCount(bytes);
    if (pages < 1) std::abort();
    // The second page and the last (a few, to keep the fuzzer fast), and one past them,
    // which is refused.
    hexolan::reading::GreyImage later;
    if (pages > 1) decoded(bytes, 1, later);
    if (pages > 2 && pages <= 64) decoded(bytes, pages - 1, later);
    if (pages <= 64 && decoded(bytes, pages, later)) std::abort();
    hexolan::reading::GreyImage picture;
    if (!decoded(bytes, 0, picture)) return 0;
    // The finder on pictures small enough to keep the fuzzer fast.
    if (picture.pixels.size() <= 256 * 256) {
        for (const hexolan::reading::Candidate& c : hexolan::reading::findSymbols(picture.view())) {
            if (!(c.score >= 0 && c.score <= 1)) std::abort();
        }
    }
    return 0;
}

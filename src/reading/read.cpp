// SPDX-License-Identifier: MIT
#include "hexolan/reading/read.hpp"

#include <utility>

#include "reading/pixels.hpp"

namespace hexolan::reading {

// Splits the found symbols by whether their decoding succeeded, each list keeping the order
// findDecoded gave.
PictureRead readPicture(const GreyImageView& image) {
    PictureRead result;
    for (ReadSymbol& symbol : detail::findDecoded(image, &result.untried)) {
        auto& into = symbol.decoded.ok() ? result.symbols : result.unread;
        // The loop owns the returned vector, so its symbols can be moved out.
        into.push_back(std::move(symbol));
    }
    return result;
}

} // namespace hexolan::reading

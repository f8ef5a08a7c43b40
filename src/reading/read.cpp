// SPDX-License-Identifier: MIT
#include "hexolan/reading/read.hpp"

#include <utility>

namespace hexolan::reading {

PictureRead readPicture(const GreyImageView& image) {
    PictureRead result;
    for (const Candidate& found : findSymbols(image)) {
        DecodedSymbol decoded = decode(found.grid);
        auto& into = decoded.ok() ? result.symbols : result.unread;
        into.push_back(ReadSymbol{found, std::move(decoded)});
    }
    return result;
}

} // namespace hexolan::reading

// Windows bitmap files.
#pragma once

#include <cstdint>
#include <vector>

#include "hexolan/host/surface.hpp"

namespace hexolan::host {

// A 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to
// four bytes, 2835 pixels per metre) of the whole picture.
std::vector<std::uint8_t> encodeBmp(const ImageView& picture);
// The same into `out`, whose capacity is reused.
void encodeBmp(const ImageView& picture, std::vector<std::uint8_t>& out);

} // namespace hexolan::host

// SPDX-License-Identifier: MIT
// Windows bitmap files.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <vector>

#include "hexolan/host/surface.hpp"

namespace hexolan::host {

// A 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to
// four bytes) of the whole picture, with the picture's resolution in pixels per metre (72 dpi
// when it has none).
HEXOLAN_API std::vector<std::uint8_t> encodeBmp(const ImageView& picture);
// The same into `out`, whose capacity is reused.
HEXOLAN_API void encodeBmp(const ImageView& picture, std::vector<std::uint8_t>& out);

} // namespace hexolan::host

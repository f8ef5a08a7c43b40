// SPDX-License-Identifier: MIT
// PNG files of a symbol.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <vector>

#include "hexolan/output/layout.hpp"
#include "hexolan/output/raster.hpp"

namespace hexolan::output {

// The PNG of `raster`, its image data deflated in one pass at a fast level: 1-bit greyscale
// for black bars on white, otherwise a two-entry palette (the light entry transparent when
// `layout.transparent`), with a pHYs chunk giving the raster's resolution in pixels per metre.
// Raises error 7 when the compressor cannot be made.
HEXOLAN_API std::vector<std::uint8_t> encodePng(const BitRaster& raster, const Layout& layout);

} // namespace hexolan::output

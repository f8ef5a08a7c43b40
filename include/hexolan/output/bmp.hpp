// SPDX-License-Identifier: MIT
// BMP files of a symbol.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <vector>

#include "hexolan/output/layout.hpp"
#include "hexolan/output/raster.hpp"

namespace hexolan::output {

// A 1-bit Windows bitmap of `raster` with a two-colour palette (light, then dark) and the
// raster's resolution in pixels per metre. BMP has no transparency: the background is painted.
HEXOLAN_API std::vector<std::uint8_t> encodeBmp(const BitRaster& raster, const Layout& layout);

} // namespace hexolan::output

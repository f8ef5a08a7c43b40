// SPDX-License-Identifier: MIT
// The sizes every picture of the library keeps to: the surfaces' and the output rasters'.
#pragma once

#include <cstdint>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"

namespace hexolan::host {

// A size in host units (pixels) as whole pixels: rounded half to even, below 0 is 0; above a
// million raises error 6.
inline std::int32_t wholePixels(float units) {
    const double r = roundHalfEven(static_cast<double>(units));
    if (!(r >= 0.0)) return 0;
    if (r > 1'000'000.0) throw Error::overflow("surface size of " + std::to_string(r) + " pixels");
    return static_cast<std::int32_t>(r);
}

// 64 M pixels (256 MB at 32 bits) hold a symbol drawn at about 7000 dpi; a larger `what`
// ("surface", "raster") is refused with the runtime's out-of-memory error rather than left
// to exhaust the machine.
inline void checkPixelCount(std::int32_t width, std::int32_t height, const char* what) {
    constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
    if (std::int64_t{width < 0 ? 0 : width} * (height < 0 ? 0 : height) > kMaxPixels) {
        throw Error::outOfMemory(std::string("a ") + what + " of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels is larger than 64 M pixels");
    }
}

} // namespace hexolan::host

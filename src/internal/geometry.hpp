// SPDX-License-Identifier: MIT
// The fixed interface's geometry step, which hosts do not need (they take
// drawing::controlGeometry). Internal (not installed, not exported): the control's setL and
// its resolution calls use it.
#pragma once

#include <cstdint>

#include "hexolan/drawing/geometry.hpp"

namespace hexolan::drawing {

// Computes the geometry for `resolution` dots per inch and a nominal width of `pl` mm into
// `out`: module width Round(Round(pixelsPerMm * pl) / 29), then its other neighbour when the
// symbol (29 W wide, 32 row pitches high) falls outside the size tolerance
// (drawing::withinSizeTolerance). Returns true when one of the two tries is within it. When
// neither is, every value comes from the second try (a consistent symbol, only off the
// nominal size), the finder radii follow the module width drawn rather than the millimetres,
// and the result is false. Raises error 5 for a resolution of 0 or below and error 6 when a
// pixel value leaves 16 bits; `out` is unchanged after an error.
bool setL(Geometry& out, std::int16_t resolution, double pl);

} // namespace hexolan::drawing

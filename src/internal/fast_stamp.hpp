// SPDX-License-Identifier: MIT
// Internal to the raster surface and its tests: whether a hexagon shape has a stamp compiled for it.
#pragma once

#include <cstdint>
#include <span>

namespace hexolan::host {

// True when a hexagon whose dark runs, from the top, have these lengths is stamped by code
// compiled for exactly those runs (the built-in hexagons are; others take the run loop).
bool hasFastStamp(std::span<const std::int32_t> runLengths) noexcept;

} // namespace hexolan::host

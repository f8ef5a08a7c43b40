// SPDX-License-Identifier: MIT
// Pictures of symbols as a reader meets them: drawn by the raster output, then turned,
// scaled, blurred, noisy, compressed, unevenly lit, tilted, spread, inverted, mirrored, or set
// on a label among other marks. Shared by the reading tests and the bench.
#pragma once

#include <cstdint>
#include <string>

#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/image.hpp"

namespace hexolan::testkit {

// `symbol` drawn by the raster output at `dpi` with modules of `moduleMm` and a quiet zone of
// `quietZone` module widths.
reading::GreyImage render(const Symbol& symbol, int dpi, double moduleMm = 0.88, double quietZone = 1.0);

// The picture turned `degrees` clockwise about its centre and scaled by `scale`, on a canvas
// large enough to hold it (light outside), each pixel the mean of 3 x 3 points of the source
// between its pixels.
reading::GreyImage rotateScale(const reading::GreyImage& in, double degrees, double scale);

// The picture seen tilted `degrees` about its vertical axis (the right side further off),
// from a camera `distance` picture widths away: a projective view.
reading::GreyImage tilt(const reading::GreyImage& in, double degrees, double distance = 3.0);

// A Gaussian blur of `sigma` pixels.
reading::GreyImage blur(const reading::GreyImage& in, double sigma);

// Additive Gaussian noise of `sigma` grey levels, from `seed`.
reading::GreyImage noise(const reading::GreyImage& in, double sigma, std::uint32_t seed);

// Through a JPEG file of `quality` (1 to 100) and back.
reading::GreyImage jpeg(const reading::GreyImage& in, int quality);

// Light that falls from full on the left to `right` (0 to 1) of it on the right.
reading::GreyImage gradient(const reading::GreyImage& in, double right);

// Dark ink spread by `pixels` in every direction (a grey dilation of the dark by a disc).
reading::GreyImage spread(const reading::GreyImage& in, double pixels);

reading::GreyImage invert(const reading::GreyImage& in);
// Left for right.
reading::GreyImage mirror(const reading::GreyImage& in);

// A canvas of `width` x `height` light pixels.
reading::GreyImage canvas(std::int32_t width, std::int32_t height);
// `piece` copied onto `onto` with its top-left corner at (x, y), clipped.
void place(reading::GreyImage& onto, const reading::GreyImage& piece, std::int32_t x, std::int32_t y);
// Text-like marks in the rectangle (x, y, width, height): rows of dark blocks the size of
// letters of `letter` pixels, from `seed`.
void text(reading::GreyImage& onto, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
          std::int32_t letter, std::uint32_t seed);
// A dark line from (x0, y0) to (x1, y1), `thickness` pixels wide.
void line(reading::GreyImage& onto, double x0, double y0, double x1, double y1, double thickness);

// A Code 128 or QR Code symbol of `data` drawn by zint at `scale` pixels a module; an empty
// picture where the tests were built without zint.
reading::GreyImage code128(const std::string& data, int scale);
reading::GreyImage qrCode(const std::string& data, int scale);
// Data Matrix, Aztec and PDF417 the same way.
reading::GreyImage dataMatrix(const std::string& data, int scale);
reading::GreyImage aztec(const std::string& data, int scale);
reading::GreyImage pdf417(const std::string& data, int scale);
// One of ours drawn by zint at `scale` (about 10 scale pixels a module): `data` in mode
// `mode`, and in modes 2 and 3 `primary` (postal code, then country and class of service of
// three digits each) as the carrier fields. No quiet zone.
reading::GreyImage zintMaxiCode(const std::string& data, int mode, const std::string& primary, double scale);
bool haveZint();

} // namespace hexolan::testkit

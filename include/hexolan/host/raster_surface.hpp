// SPDX-License-Identifier: MIT
// An in-memory raster surface, the drawing surface of every host in this library.
#pragma once

#include "hexolan/export.hpp"

#include <cstddef>
#include <functional>
#include <vector>

#include "hexolan/host/surface.hpp"

namespace hexolan::host {

// Pixels are 0x00BBGGRR colours in one flat array, row by row. Width and Height are pixels
// (our host unit; fractions round half to even, below 0 is 0). A new surface is 320 x 240
// pixels of white.
//
// Circle rule: a pixel (px, py) belongs to the disc when (px-x)^2 + (py-y)^2 <= r^2. It is
// an outline pixel when that distance^2 is also above (r-1)^2, and interior otherwise; so a
// radius of 0 sets the centre pixel in the outline colour, and the outline is one pixel
// wide. A negative radius raises error 5.
// Line rule: Bresenham from the first point to the second, both ends included.
// Pixels off the surface are clipped silently. A change of size clears to BackColor; a size
// of more than 64 M pixels raises error 7 and leaves the surface as it was.
// The picture (Image) is the pixel array itself: a memory surface has no window apart
// from it, so Image always shows what was drawn, whether AutoRedraw is on or not.
class HEXOLAN_API RasterSurface : public Surface {
  public:
    explicit RasterSurface(std::int32_t width = 320, std::int32_t height = 240);

    void Cls() override;
    Colour BackColor() const override { return backColor_; }
    void setBackColor(Colour colour) override { backColor_ = colour; }
    void setFillStyle(std::int16_t style) override { fillStyle_ = style; }
    void setFillColor(Colour colour) override { fillColor_ = colour; }
    void Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) override;
    void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) override;
    void fillRun(std::int16_t y, std::int16_t x0, std::int16_t x1, Colour colour) override { span(y, x0, x1, colour); }
    void fillRuns(const RunSet& set, std::int16_t x, std::int16_t y, Colour colour) override;
    void fillRunsAt(const RunSet& set, const Origin* origins, std::size_t count, Colour colour) override;
    // Calls the paint handler, when the host has set one.
    void Refresh() override;
    void setAutoRedraw(bool on) override { autoRedraw_ = on; }
    ImageView Image() const override { return {width_, height_, pixels_.data()}; }
    float Width() const override { return static_cast<float>(width_); }
    float Height() const override { return static_cast<float>(height_); }
    void setWidth(float width) override;
    void setHeight(float height) override;
    void checkSize(float width, float height) const override;

    // The host's Paint raiser, run by Refresh.
    void setPaintHandler(std::function<void()> handler) { paintHandler_ = std::move(handler); }

    bool autoRedraw() const noexcept { return autoRedraw_; }
    std::int16_t fillStyle() const noexcept { return fillStyle_; }
    Colour fillColor() const noexcept { return fillColor_; }
    std::int32_t pixelWidth() const noexcept { return width_; }
    std::int32_t pixelHeight() const noexcept { return height_; }
    Colour pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, Colour colour) noexcept {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
                colour;
    }

    // A run of a hexagon as an offset from its top-left pixel, for this width, and a length.
    struct RunOffset {
        std::ptrdiff_t offset;
        std::int32_t length;
    };

  private:
    void resize(std::int32_t width, std::int32_t height);
    void span(std::int32_t y, std::int32_t x0, std::int32_t x1, Colour colour) noexcept;

    std::int32_t width_;
    std::int32_t height_;
    std::vector<Colour> pixels_;
    Colour backColor_ = 0xFFFFFF;
    Colour fillColor_ = 0;
    std::int16_t fillStyle_ = 1;
    bool autoRedraw_ = false;
    std::function<void()> paintHandler_;
    std::vector<RunOffset> runOffsets_; // working storage of fillRunsAt
};

} // namespace hexolan::host

// SPDX-License-Identifier: MIT
// What the control uses of its host: drawing surface, ambient properties, runtime services.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <string>

#include "hexolan/basics.hpp"

namespace hexolan::host {

// A non-owning view of a picture: `height` rows of `width` colours, top row first. Valid
// until the surface it came from is drawn on or resized.
struct HEXOLAN_API ImageView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const Colour* pixels = nullptr;
    // The resolution the picture was drawn for, when the one who hands it on knows it; 0 for
    // unknown (files then say 72 dpi).
    double dotsPerInch = 0;

    Colour at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// A horizontal run of pixels relative to an origin: row dy, columns dx0 to dx1 (included).
struct HEXOLAN_API PixelRun {
    std::int16_t dy, dx0, dx1;
};

// The runs of one hexagon, with the furthest column and row any of them reaches.
struct HEXOLAN_API RunSet {
    const PixelRun* runs = nullptr;
    std::size_t count = 0;
    std::int16_t reachX = 0, reachY = 0;
};

// What the symbol is drawn with, in drawing terms: solid discs and runs of pixels over a
// background. A host's Surface is one, in its own terms; the output module draws its rasters
// on another, one bit a pixel.
class HEXOLAN_API DrawTarget {
  public:
    virtual ~DrawTarget() = default;

    // The colour of the light parts: the light rings of the finder are drawn in it.
    virtual Colour background() const = 0;
    // A solid disc: every pixel within `radius` of (x, y) by the circle rule
    // (hexolan/host/circle_spans.hpp), in `colour`.
    struct Disc {
        std::int16_t x, y, radius;
        Colour colour;
    };
    // Draws the discs in order, each over those before it. The finder is its six discs,
    // largest first, in one call.
    virtual void fillDiscs(const Disc* discs, std::size_t count) = 0;
    // Fills the runs at every origin; the caller has checked that they stay within 16-bit
    // coordinates. The control stamps all dark modules of a symbol in one call.
    struct Origin {
        std::int16_t x, y;
    };
    virtual void fillRunsAt(const RunSet& set, const Origin* origins, std::size_t count, Colour colour) = 0;
};

// The control's drawing surface. Coordinates and radii are pixels; Width and Height are the
// host's size units. Operations that fail raise hexolan::Error.
class HEXOLAN_API Surface : public DrawTarget {
  public:
    virtual Colour BackColor() const = 0;
    // 0: later circles are filled solid with FillColor; 1: transparent (outline only).
    virtual void setFillStyle(std::int16_t style) = 0;
    virtual void setFillColor(Colour colour) = 0;
    // A disc centred on (x, y): outline in `colour`, interior in FillColor.
    virtual void Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) = 0;
    // Clears the whole surface to BackColor.
    virtual void Cls() = 0;
    virtual void setBackColor(Colour colour) = 0;
    // A line; from a point to itself it sets exactly that pixel.
    virtual void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) = 0;
    // Sets pixels x0..x1 (both included) of row y, as Line from each to itself would. Hosts
    // with direct pixel access override it; the control stamps modules with it.
    virtual void fillRun(std::int16_t y, std::int16_t x0, std::int16_t x1, Colour colour) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            const auto px = static_cast<std::int16_t>(x);
            Line(px, y, px, y, colour);
        }
    }
    // Fills every run of `runs` at the origin (x, y); the caller has checked that the runs
    // stay within 16-bit coordinates. One call per hexagon, so hosts can stamp it in one go.
    virtual void fillRuns(const RunSet& set, std::int16_t x, std::int16_t y, Colour colour) {
        for (std::size_t k = 0; k < set.count; ++k) {
            const PixelRun& run = set.runs[k];
            fillRun(static_cast<std::int16_t>(y + run.dy), static_cast<std::int16_t>(x + run.dx0),
                    static_cast<std::int16_t>(x + run.dx1), colour);
        }
    }
    // The drawing terms in the surface's own: the background is BackColor, and the discs are
    // circles filled solid (FillStyle 0) with their colour as FillColor.
    Colour background() const override { return BackColor(); }
    void fillDiscs(const Disc* discs, std::size_t count) override {
        setFillStyle(0);
        for (std::size_t k = 0; k < count; ++k) {
            setFillColor(discs[k].colour);
            Circle(discs[k].x, discs[k].y, discs[k].radius, discs[k].colour);
        }
    }
    // Hosts without a faster way stamp each hexagon with fillRuns.
    void fillRunsAt(const RunSet& set, const Origin* origins, std::size_t count, Colour colour) override {
        for (std::size_t k = 0; k < count; ++k) fillRuns(set, origins[k].x, origins[k].y, colour);
    }
    // Asks the host to raise Paint on the control.
    virtual void Refresh() = 0;
    // While true, what is drawn is also kept in Image.
    virtual void setAutoRedraw(bool on) = 0;
    virtual ImageView Image() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    virtual void setWidth(float width) = 0;
    virtual void setHeight(float height) = 0;
    // Raises the error setting this size would raise (7 for a surface too large to hold),
    // changing nothing; hosts without a limit accept every size.
    virtual void checkSize(float width, float height) const {
        (void)width;
        (void)height;
    }
};

// Ambient properties of the container.
class HEXOLAN_API Ambient {
  public:
    virtual ~Ambient() = default;
    // True while an application runs, false in a designer.
    virtual bool UserMode() const = 0;
};

// Runtime services.
class HEXOLAN_API Runtime {
  public:
    virtual ~Runtime() = default;
    // Writes the picture to `path` as a Windows bitmap file; raises a file error (52, 61, 70,
    // 75, 76) on failure, leaving no partial file and any existing file untouched.
    virtual void SavePicture(const ImageView& picture, const std::string& path) = 0;
    // Shows a modal message with an OK button.
    virtual void MsgBox(const std::string& text) = 0;
};

// Everything a control needs of its container, held by reference: the host outlives it.
struct HEXOLAN_API Site {
    Surface& surface;
    const Ambient& ambient;
    Runtime& runtime;
};

} // namespace hexolan::host

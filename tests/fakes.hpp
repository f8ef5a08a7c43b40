// SPDX-License-Identifier: MIT
// Test doubles of the host layer, and a fixture that owns a control with its host.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hexolan/hexolan.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/host/raster_surface.hpp"

namespace hexolan::testkit {

// A raster surface that counts repaint requests instead of raising Paint.
class RecordingSurface : public host::RasterSurface {
  public:
    using RasterSurface::RasterSurface;
    void Refresh() override { ++refreshes; }
    void Circle(std::int16_t x, std::int16_t y, std::int16_t r, Colour colour) override {
        circles.push_back({x, y, r, colour, fillColor()});
        RasterSurface::Circle(x, y, r, colour);
    }
    void setHeight(float h) override {
        sizeCalls.push_back("Height " + std::to_string(static_cast<int>(h)));
        RasterSurface::setHeight(h);
    }
    void setWidth(float w) override {
        sizeCalls.push_back("Width " + std::to_string(static_cast<int>(w)));
        RasterSurface::setWidth(w);
    }

    struct CircleCall {
        std::int16_t x, y, radius;
        Colour outline, fill;
    };
    int refreshes = 0;
    std::vector<CircleCall> circles;
    std::vector<std::string> sizeCalls;
};

struct FixedAmbient : host::Ambient {
    bool userMode = true;
    bool UserMode() const override { return userMode; }
};

// Keeps the message box texts; saves pictures as real files through the console runtime.
class RecordingRuntime : public host::Runtime {
  public:
    void SavePicture(const host::ImageView& picture, const std::string& path) override {
        savedPaths.push_back(path);
        real.SavePicture(picture, path);
    }
    void MsgBox(const std::string& text) override { messages.push_back(text); }

    std::vector<std::string> messages;
    std::vector<std::string> savedPaths;
    host::ConsoleRuntime real;
};

// A control on a recording host, created as a running application would create it.
struct Host {
    explicit Host(bool userMode = true) { ambient.userMode = userMode; }
    RecordingSurface surface;
    FixedAmbient ambient;
    RecordingRuntime runtime;
    Hexolan control{{surface, ambient, runtime}};

    // A control that asks for no repaints, in `mode`.
    Hexolan& standAloneIn(std::int16_t mode) {
        control.setStandAlone(true);
        control.setMode(mode);
        return control;
    }

    // Sizes the surface to the symbol and paints.
    void paintSized() {
        control.setSize(control.PreferredWidth(), control.PreferredHeight());
        control.paintBarcode();
    }
};

// The exact pixels of a surface, for comparing two paints.
inline std::vector<Colour> pixelsOf(const host::ImageView& image) {
    return {image.pixels,
            image.pixels + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)};
}

// The positions of the pixels of colour `c`.
inline std::set<std::pair<int, int>> darkPixels(const host::RasterSurface& s, Colour c) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < s.pixelHeight(); ++y)
        for (int x = 0; x < s.pixelWidth(); ++x)
            if (s.pixel(x, y) == c) out.insert({x, y});
    return out;
}

} // namespace hexolan::testkit

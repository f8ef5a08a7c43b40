// SPDX-License-Identifier: MIT
// A minimal host: creates a control on a raster surface and prints its settings and geometry.
#include <iostream>

#include "hexolan/hexolan.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/host/raster_surface.hpp"

namespace {
struct RunningApplication : hexolan::host::Ambient {
    bool UserMode() const override { return true; }
};
} // namespace

int main() {
    // The surface, ambient and runtime are declared before the control because locals are
    // destroyed in reverse order: the control goes first, while the three objects it was given
    // still exist.
    hexolan::host::RasterSurface surface;
    RunningApplication ambient;
    hexolan::host::ConsoleRuntime runtime{hexolan::host::ConsoleRuntime::standardError()};
    hexolan::Hexolan control({surface, ambient, runtime});
    const auto& g = control.geometry();
    std::cout << "Mode " << control.Mode() << "\nZipCode " << control.ZipCode() << "\nCountry " << control.Country()
              << "\nServiceClass " << control.ServiceClass() << "\ndata " << control.data() << "\nResolution "
              << control.Resolution() << "\nWHexagon " << control.WHexagon() << "\nHHexagon " << control.HHexagon()
              << "\nPreferredWidth " << control.PreferredWidth() << "\nPreferredHeight " << control.PreferredHeight()
              << "\ncentre " << g.centreX << "," << g.centreY << '\n';
    // The settings above are printed before this call, so they show the control as constructed.
    // The size is set before saving so that the picture is made at the preferred width and height.
    control.setSize(control.PreferredWidth(), control.PreferredHeight());
    // Zero means the file was saved; any other result becomes exit status 1.
    return control.saveToBMP("hexolan-example") == 0 ? 0 : 1;
}

#include <gtest/gtest.h>

#include "hexolan/hexolan.hpp"
#include "hexolan/host/bitmap.hpp"
#include "hexolan/host/raster_surface.hpp"
#include "reader.hpp"

namespace {
struct App : hexolan::host::Ambient {
    bool UserMode() const override { return true; }
};
}

TEST(Reader, Smoke) {
    hexolan::host::RasterSurface surface;
    App app;
    hexolan::host::ConsoleRuntime runtime;
    hexolan::Hexolan c({surface, app, runtime});
    c.setStandAlone(true);
    c.setMode(4);
    c.setData("HELLO WORLD");
    c.setSize(c.PreferredWidth(), c.PreferredHeight());
    c.paintBarcode();
    auto d = hexolan::testing::decode(surface.Image());
    EXPECT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, "HELLO WORLD");
    EXPECT_EQ(d.mode, "4");
    hexolan::host::writeFileAtomically("/tmp/smoke.bmp", hexolan::host::encodeBmp(surface.Image()));
}

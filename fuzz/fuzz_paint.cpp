// SPDX-License-Identifier: MIT
// A full paint and export with arbitrary property values and host patterns.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "hexolan/hexolan.hpp"
#include "hexolan/host/bmp.hpp"
#include "hexolan/host/raster_surface.hpp"

namespace {

struct App : hexolan::host::Ambient {
    bool UserMode() const override { return true; }
};

// Encodes the picture as the console runtime does, without touching the file system.
struct Runtime : hexolan::host::Runtime {
    void SavePicture(const hexolan::host::ImageView& picture, const std::string&) override {
        // A BMP file header takes 14 bytes and its information header 40, so even a picture
        // without pixels needs 54.
        if (hexolan::host::encodeBmp(picture).size() < 54) __builtin_trap();
    }
    // Keeps the latest message so that the end of the run can compare it with the number saveToBMP
    // returned.
    void MsgBox(const std::string& text) override { last = text; }
    std::string last;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hexolan::host::RasterSurface surface(0, 0);
    App app;
    Runtime runtime;
    hexolan::Hexolan control({surface, app, runtime});
    control.setStandAlone(true);
    // A refused resolution does not end the run; the control goes on with the state it has. The
    // setters after this block stand outside any try, so an error raised by one of them escapes
    // and counts as a failure.
    try {
        control.setResolution(in.ConsumeIntegral<std::int16_t>());
    } catch (const hexolan::Error& e) {
        if (e.number() != 5 && e.number() != 6) __builtin_trap();
    }
    control.setMode(in.ConsumeIntegral<std::int16_t>());
    control.setNumberOfCodes(in.ConsumeIntegral<std::int16_t>());
    control.setPositionOfCode(in.ConsumeIntegral<std::int16_t>());
    control.setProcessTilde(in.ConsumeBool());
    control.setZipCode(in.ConsumeRandomLengthString(16));
    control.setCountry(in.ConsumeRandomLengthString(8));
    control.setServiceClass(in.ConsumeRandomLengthString(8));
    // Colours beyond 0x00BBGGRR are refused with error 6 and leave the previous one.
    try {
        // When the bar colour is refused, the choice of a background colour is skipped and its
        // bytes go to the values read next.
        control.setBcBarColor(in.ConsumeIntegral<std::uint32_t>());
        if (in.ConsumeBool()) control.setBcBackColor(in.ConsumeIntegral<std::uint32_t>());
    } catch (const hexolan::Error& e) {
        if (e.number() != 6) __builtin_trap();
    }
    if (in.ConsumeBool()) {
        hexolan::drawing::HexagonPattern pattern(in.ConsumeIntegralInRange<std::size_t>(0, 40));
        for (auto& row : pattern) {
            // Each row gets its own length, so the pattern can be ragged, empty, or made of empty
            // rows, and its cells run from -1 to 2.
            row.resize(in.ConsumeIntegralInRange<std::size_t>(0, 40));
            for (auto& cell : row) cell = in.ConsumeIntegralInRange<std::int32_t>(-1, 2);
        }
        control.setHexagonPattern(pattern);
    }
    control.setUserProvidedPattern(in.ConsumeBool());
    // The surface stays small whatever the geometry asks for: pixels off it are clipped.
    const auto w = static_cast<std::int16_t>(std::clamp<int>(control.PreferredWidth(), 0, 800));
    const auto h = static_cast<std::int16_t>(std::clamp<int>(control.PreferredHeight(), 0, 800));
    control.setSize(w, h);
    // The data takes all the bytes left, so every other value has to be drawn before it.
    control.setData(in.ConsumeRemainingBytesAsString());
    try {
        control.paintBarcode();
    } catch (const hexolan::Error& e) {
        if (e.number() <= 0) __builtin_trap();
    }
    const std::int16_t result = control.saveToBMP("fuzz");
    // Searching backwards from position 0 tests for a prefix. A result of 6 needs a last message
    // starting with "Error 6 Desc ", while a result of 0 leaves the message unchecked.
    if (result != 0 && runtime.last.rfind("Error " + std::to_string(result) + " Desc ", 0) != 0) __builtin_trap();
    return 0;
}

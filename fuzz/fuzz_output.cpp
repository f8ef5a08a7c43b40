// SPDX-License-Identifier: MIT
// A symbol into every file format with arbitrary layout values: the file's bytes or error 5
// (a layout that cannot be drawn) or 7 (a raster beyond the pixel limit), nothing else.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/output.hpp"

namespace {

// A length in module widths or millimetres: mostly one a printer would use, now and then any
// double at all (infinities, NaN and denormals included).
double lengthFrom(FuzzedDataProvider& in, double low, double high) {
    if (in.ConsumeBool()) return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    return in.ConsumeFloatingPointInRange<double>(low, high);
}

bool startsWith(const std::vector<std::uint8_t>& bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::string_view magicOf(hexolan::output::Format format) {
    switch (format) {
    case hexolan::output::Format::Png: return "\x89PNG\r\n\x1a\n";
    case hexolan::output::Format::Bmp: return "BM";
    case hexolan::output::Format::Svg: return "<?xml";
    case hexolan::output::Format::Eps: return "%!PS-Adobe-3.0 EPSF-3.0";
    case hexolan::output::Format::Pdf: return "%PDF-";
    }
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    namespace output = hexolan::output;
    constexpr output::Format kFormats[] = {output::Format::Png, output::Format::Bmp, output::Format::Svg,
                                           output::Format::Eps, output::Format::Pdf};
    const output::Format format = kFormats[in.ConsumeIntegralInRange<std::size_t>(0, 4)];

    output::Layout layout;
    // Mostly resolutions a raster is drawn at quickly; now and then any 16-bit value.
    layout.dpi =
        in.ConsumeBool() ? in.ConsumeIntegral<std::int16_t>() : in.ConsumeIntegralInRange<std::int16_t>(-2, 600);
    layout.moduleMm = lengthFrom(in, 0.0, 1.5);
    layout.quietZone = lengthFrom(in, -1.0, 12.0);
    constexpr int kRotations[] = {0, 90, 180, 270};
    layout.rotation =
        in.ConsumeBool() ? kRotations[in.ConsumeIntegralInRange<std::size_t>(0, 3)] : in.ConsumeIntegral<int>();
    layout.bar = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    layout.background = in.ConsumeBool() ? 0xFFFFFF : in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    layout.transparent = in.ConsumeBool();

    hexolan::SymbolSettings settings;
    settings.mode = in.ConsumeIntegralInRange<std::int16_t>(4, 6);
    settings.message = in.ConsumeRemainingBytesAsString();
    hexolan::Symbol symbol;
    try {
        symbol = hexolan::makeSymbol(settings);
    } catch (const hexolan::Error&) {
        settings.message.clear();
        symbol = hexolan::makeSymbol(settings);
    }

    std::vector<std::uint8_t> bytes;
    try {
        bytes = output::encode(symbol, layout, format);
    } catch (const hexolan::Error& e) {
        if (e.number() != hexolan::Error::kInvalidArgument && e.number() != hexolan::Error::kOutOfMemory) {
            __builtin_trap();
        }
        return 0;
    }
    if (!startsWith(bytes, magicOf(format))) __builtin_trap();
    // A layout a file was drawn with has a size, finite and positive.
    const output::SizeMm mm = output::symbolSizeMm(layout, format);
    if (!(std::isfinite(mm.width) && std::isfinite(mm.height) && mm.width > 0 && mm.height > 0)) __builtin_trap();
    return 0;
}

// SPDX-License-Identifier: MIT
#include "rates.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "degrade.hpp"

namespace hexolan::testkit {

using reading::GreyImage;

namespace {

// Builds the pictures of the degradation table and scores what a reader makes of them. A message
// from the fixed list is drawn upright by drawSymbol, degrade turns and spoils that drawing, and
// judge compares the reading with the result written down beside the settings. withoutSymbol works
// apart from that chain and makes its page from a seed alone. The module width in pixels ties the
// steps together: degrade must get the width the symbol was drawn with, because blur, ink spread
// and label size are derived from it.
const std::string GS = "\x1d";

// The picture on a light canvas with `margin` pixels all round.
GreyImage framed(const GreyImage& in, std::int32_t margin) {
    // An empty picture stays empty. With a margin of 14 it would otherwise become a blank 28 x 28
    // canvas, which a caller could not tell from a drawn symbol.
    if (in.width == 0) return in;
    GreyImage out = canvas(in.width + 2 * margin, in.height + 2 * margin);
    place(out, in, margin, margin);
    return out;
}

} // namespace

const std::vector<RateMessage>& rateMessages() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The expected values are written by hand rather than computed from the settings: the
    // text "001" must come back as the number 1 and "012" as 12, while bytes keeps the leading
    // zeros.
    static const std::vector<RateMessage> messages = {
        {.note = "mode 2, a US parcel",
         .settings =
             {.message = "BOX 7 OF 9", .mode = 2, .postalCode = "152382802", .country = "840", .serviceClass = "001"},
         .bytes = "152382802" + GS + "840" + GS + "001" + GS + "BOX 7 OF 9",
         .postalCode = "152382802",
         .country = 840,
         .service = 1},
        {.note = "mode 3, an alphanumeric postal code",
         .settings = {.message = "LONDON OFFICE, DESK 12",
                      .mode = 3,
                      .postalCode = "W1T1JY",
                      .country = "826",
                      .serviceClass = "012"},
         .bytes = "W1T1JY" + GS + "826" + GS + "012" + GS + "LONDON OFFICE, DESK 12",
         .postalCode = "W1T1JY",
         .country = 826,
         .service = 12},
        {.note = "mode 4, a shipping note",
         .settings = {.message = "1Z 999 AA1 01 2345 6784 SHIP TO: 123 MAIN STREET, SPRINGFIELD 12345", .mode = 4},
         .bytes = "1Z 999 AA1 01 2345 6784 SHIP TO: 123 MAIN STREET, SPRINGFIELD 12345",
         .postalCode = {},
         .country = {},
         .service = {}},
        {.note = "mode 4, ISO-8859-1 letters and lower case",
         .settings = {.message = "Handle with care: K\xf6ln, Z\xfcrich, M\xe1laga", .mode = 4, .processTilde = false},
         .bytes = "Handle with care: K\xf6ln, Z\xfcrich, M\xe1laga",
         .postalCode = {},
         .country = {},
         .service = {}},
        {.note = "mode 5, a lot number",
         .settings = {.message = "LOT 4711-0815 BATCH 2026-12", .mode = 5},
         .bytes = "LOT 4711-0815 BATCH 2026-12",
         .postalCode = {},
         .country = {},
         .service = {}},
    };
    return messages;
}

const char* nameOf(Encoder encoder) {
    switch (encoder) {
    case Encoder::Hexolan: return "Hexolan";
    case Encoder::Zint: return "zint";
    case Encoder::Bwipjs: return "bwip-js";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// Millimetres to pixels at 25.4 mm an inch: 200 dpi gives about 6.93 pixels and 600 dpi about
// 20.79. The result is not rounded.
double modulePixels(int dpi) { return 0.88 * dpi / 25.4; }

GreyImage drawSymbol(Encoder encoder, const RateMessage& message, int dpi) {
    const double module = modulePixels(dpi);
    switch (encoder) {
    case Encoder::Hexolan: return render(makeSymbol(message.settings), dpi, 0.88, 2);
    // At 200 dpi a module is about 6.93 pixels, so zint gets a scale of about 0.69 and the margin
    // is lround(13.86) = 14 pixels.
    case Encoder::Zint: {
        const SymbolSettings& s = message.settings;
        std::string primary;
        // The carrier fields are joined without separators, "152382802840001" for the first
        // message. In the other modes primary stays empty.
        if (s.mode == 2 || s.mode == 3) primary = s.postalCode + s.country + s.serviceClass;
        // zint draws about 10 pixels a module at scale 1.
        return framed(zintMaxiCode(s.message, s.mode, primary, module / 10),
                      static_cast<std::int32_t>(std::lround(2 * module)));
    }
    case Encoder::Bwipjs: return {};
    }
    return {};
}

const char* nameOf(Degradation degradation) {
    switch (degradation) {
    case Degradation::Clean: return "upright, 200-600 dpi";
    case Degradation::Turned: return "turned";
    case Degradation::Scaled: return "turned, scaled 0.6-1.6x";
    case Degradation::Blurred: return "turned, Gaussian blur 1/6-1/3 module";
    case Degradation::Noisy: return "turned, noise of 20-40 grey levels";
    case Degradation::Jpeg: return "turned, JPEG quality 30";
    case Degradation::Gradient: return "turned, light falling to 50 % across";
    case Degradation::Tilted: return "turned, 10 degree perspective";
    case Degradation::Spread: return "turned, ink spread 1/5 module";
    case Degradation::OnLabel: return "turned, on a 4 x 6 inch label";
    }
    return "?";
}

GreyImage degrade(Degradation degradation, const GreyImage& drawn, double module, double degrees,
                  std::uint32_t variant) {
    // The symbol is turned first and the turned picture is then degraded, so blur, noise and
    // uneven light act on the picture as a camera would see it. Ink spread is the exception, and
    // Clean ignores the angle.
    switch (degradation) {
    case Degradation::Clean: return drawn;
    case Degradation::Turned: return rotateScale(drawn, degrees, 1.0);
    case Degradation::Scaled: {
        // Variant 6 gives 6 % 4 = 2, a factor of 1.25. Four successive variants go through all the
        // factors.
        static constexpr double kScales[] = {0.6, 0.8, 1.25, 1.6};
        return rotateScale(drawn, degrees, kScales[variant % 4]);
    }
    case Degradation::Blurred: {
        // The strengths are fractions of a module, so the blur is equally hard at every
        // resolution: variant 0 at 6.93 pixels a module gives a sigma of about 1.15 pixels.
        static constexpr double kSigmas[] = {1.0 / 6, 1.0 / 4, 1.0 / 3};
        return blur(rotateScale(drawn, degrees, 1.0), kSigmas[variant % 3] * module);
    }
    // The variant is both strength and seed: even ones get 20 and odd ones 40, each with its own
    // seed.
    case Degradation::Noisy: return noise(rotateScale(drawn, degrees, 1.0), variant % 2 == 0 ? 20 : 40, variant);
    case Degradation::Jpeg: return jpeg(rotateScale(drawn, degrees, 1.0), 30);
    case Degradation::Gradient: return gradient(rotateScale(drawn, degrees, 1.0), 0.5);
    case Degradation::Tilted: return tilt(rotateScale(drawn, degrees, 1.0), 10, 1.5);
    // Spread acts on the upright drawing, before the turn, because ink spreads when the symbol is
    // printed and not when it is photographed.
    case Degradation::Spread: return rotateScale(spread(drawn, module / 5), degrees, 1.0);
    case Degradation::OnLabel: {
        // 4 x 6 inches at the symbol's resolution: an address block, rules, a Code 128 and a
        // QR Code, and the symbol in the middle.
        const double dpi = module * 25.4 / 0.88;
        // The resolution is worked back from the module width, the inverse of modulePixels: about
        // 6.93 pixels a module gives 200 dpi and a label of 800 x 1200 pixels. A module width that
        // does not belong to the drawing would give a label out of proportion to its symbol.
        const auto w = static_cast<std::int32_t>(std::lround(4 * dpi)),
                   h = static_cast<std::int32_t>(std::lround(6 * dpi));
        const auto at = [&](double inches) { return static_cast<std::int32_t>(std::lround(inches * dpi)); };
        GreyImage label = canvas(w, h);
        text(label, at(0.2), at(0.2), at(3.6), at(1.0), at(0.08), variant);
        line(label, at(0.15), at(1.35), at(3.85), at(1.35), std::max(2.0, dpi / 75));
        const GreyImage symbol = rotateScale(drawn, degrees, 1.0);
        // Centred across the label, with its middle 2.6 inches down, between the rules at 1.35 and
        // 4.0 inches. The size is taken after the turn, since turning changes the picture's width
        // and height.
        place(label, symbol, (w - symbol.width) / 2, at(2.6) - symbol.height / 2);
        line(label, at(0.15), at(4.0), at(3.85), at(4.0), std::max(2.0, dpi / 100));
        // A whole number of pixels and at least 2, so the bars stay distinct at low resolution: 2
        // at 200 dpi, 6 at 600 dpi. The QR Code's modules are twice as wide.
        const int bar = std::max(2, static_cast<int>(std::lround(dpi / 100)));
        place(label, code128("1Z999AA10123456784", bar), at(0.3), at(4.2));
        place(label, qrCode("https://example.com/track?id=1Z999AA10123456784", bar * 2), at(2.6), at(4.6));
        text(label, at(0.2), at(5.1), at(2.2), at(0.7), at(0.05), variant + 1);
        return label;
    }
    }
    // Only a value outside the enumerators gets here, and its drawing comes back unchanged.
    return drawn;
}

namespace {

// Right bytes are not enough. In modes 4 and 5 the expected carrier fields are empty, so a reading
// that reports a postal code fails, as does one that claims structured append or an ECI, which
// none of the table's messages has.
bool matches(const reading::Message& m, const RateMessage& expected) {
    return m.bytes == expected.bytes && m.mode == expected.settings.mode && m.postalCode == expected.postalCode &&
           m.country == expected.country && m.service == expected.service && !m.structuredAppend && m.ecis.empty();
}

} // namespace

Outcome judge(const reading::PictureRead& read, const RateMessage& expected) {
    if (read.symbols.empty()) return Outcome::None;
    // The picture holds one symbol, so two reported symbols count as wrong even if one of them is
    // right.
    if (read.symbols.size() != 1) return Outcome::Wrong;
    const std::optional<reading::Message>& m = read.symbols.front().decoded.message;
    // A symbol that was found but has no decoded message counts as Wrong too, not as None. The
    // test of m must come before it is dereferenced.
    return m && matches(*m, expected) ? Outcome::Exact : Outcome::Wrong;
}

// The carrier fields are not compared separately here; in modes 2 and 3 they are checked as part
// of bytes.
Outcome judge(bool valid, const std::string& bytes, const std::string& mode, const RateMessage& expected) {
    if (!valid) return Outcome::None;
    return bytes == expected.bytes && mode == std::to_string(expected.settings.mode) ? Outcome::Exact : Outcome::Wrong;
}

GreyImage withoutSymbol(std::uint32_t seed, int largest) {
    std::mt19937 random(seed);
    // Both ends are included. Every pick advances the same generator, so adding, removing or
    // moving a call changes the later choices for the same seed.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    GreyImage page = canvas(pick(largest / 3, largest), pick(largest / 3, largest));
    const std::string data = "NO MAXICODE HERE " + std::to_string(seed) + " 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int scale = pick(1, 6);
    // One page in four keeps its piece upright; the others turn it by a whole number of degrees,
    // which may also come out as 0.
    const double degrees = pick(0, 3) == 0 ? 0 : pick(0, 359);
    // Growing the page replaces it with a fresh canvas and drops what was drawn on it, so put has
    // to run before the extra text is added. After growing, at least 20 pixels are spare each way,
    // and the random position keeps the whole piece on the page.
    const auto put = [&](const GreyImage& piece) {
        if (piece.width == 0) return;
        const GreyImage turned = degrees == 0 ? piece : rotateScale(piece, degrees, 1.0);
        // A page large enough to show all of it.
        if (turned.width + 20 > page.width || turned.height + 20 > page.height)
            page = canvas(std::max(page.width, turned.width + 20), std::max(page.height, turned.height + 20));
        place(page, turned, pick(0, std::max(0, page.width - turned.width)),
              pick(0, std::max(0, page.height - turned.height)));
    };
    // Nine successive seeds give each kind once; seed 13, for example, gives 13 % 9 = 4, a Code
    // 128.
    switch (seed % 9) {
    case 0: { // noise on grey, a quarter to half the largest side (the finder is slow on larger ones)
        page = canvas(pick(largest / 4, largest / 2), pick(largest / 4, largest / 2));
        // Starting from the middle of the grey range leaves the noise room both ways.
        for (std::uint8_t& p : page.pixels) p = 128;
        page = noise(page, pick(20, 90), seed);
        break;
    }
    case 1: text(page, 10, 10, page.width - 20, page.height - 20, pick(8, 40), seed); break;
    case 2: { // lines every way
        for (int k = pick(5, 40); k > 0; --k)
            line(page, pick(0, page.width), pick(0, page.height), pick(0, page.width), pick(0, page.height),
                 pick(1, 8));
        break;
    }
    case 3: put(qrCode(data, scale * 2)); break;
    // Cut to 20 characters to keep the row of bars short: seed 13 leaves "NO MAXICODE HERE 13 "
    // with its final blank.
    case 4: put(code128(data.substr(0, 20), scale * 2)); break;
    case 5: put(dataMatrix(data, scale * 2)); break;
    case 6: put(aztec(data, scale * 2)); break;
    case 7: put(pdf417(data, scale * 2)); break;
    case 8: { // random blocks and dots
        for (int k = pick(20, 400); k > 0; --k) {
            const int side = pick(2, 30);
            GreyImage block(side, pick(2, 30), 0);
            place(page, block, pick(0, page.width), pick(0, page.height));
        }
        break;
    }
    }
    // Half of them get some text beside, and some blur.
    if (pick(0, 1) == 1) text(page, 5, 5, page.width / 3, page.height / 4, pick(8, 20), seed + 1);
    // One page in three is blurred. It comes last so that the added text is blurred along with the
    // rest.
    if (pick(0, 2) == 0) page = blur(page, pick(1, 3));
    return page;
}

} // namespace hexolan::testkit

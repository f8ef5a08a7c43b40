// The painting pipeline: from the settings to a drawn symbol, and the bitmap export.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/symbol.hpp"

namespace hexolan {

namespace {

// kBitBytes[v][s] is bit s of the codeword value v, 0 or 1.
constexpr auto kBitBytes = [] {
    std::array<std::array<std::uint8_t, 8>, 64> table{};
    for (std::size_t v = 0; v < 64; ++v) {
        for (std::size_t s = 0; s < 6; ++s) table[v][s] = static_cast<std::uint8_t>((v >> s) & 1);
    }
    return table;
}();

} // namespace

void Hexolan::Paint() {
    if (firstPaintPending_) designMode_ = !ambient_.UserMode();
    paintBarcode();
    firstPaintPending_ = false;
}

void Hexolan::paintBarcode() {
    surface_.Cls();
    selectActivePattern();
    drawFinder();
    const SymbolCodewords symbol = symbolCodewords();
    paintModules(symbol);
}

void Hexolan::selectActivePattern() {
    if (userProvidedPattern_) {
        activePattern_ = userPattern_;
    } else if (const drawing::HexagonPattern* builtin = drawing::builtinPattern(geometry_.moduleWidth, geometry_.hexagonHeight)) {
        activePattern_ = *builtin;
    } else {
        // createPattern depends only on these three values: compute it again only when they change.
        const std::array<std::int16_t, 3> key{geometry_.moduleWidth, geometry_.hexagonHeight, geometry_.hexagonGap};
        if (key != computedFor_) {
            computedPattern_ = createPattern();
            computedFor_ = key;
        }
        activePattern_ = computedPattern_;
    }
}

void Hexolan::drawFinder() {
    // Three dark rings around a light centre, largest circle first.
    surface_.setFillStyle(0);
    for (std::size_t k = 6; k-- > 0;) {
        const bool dark = k % 2 == 1; // ringRadius6, 4 and 2
        surface_.setFillColor(dark ? barColor_ : surface_.BackColor());
        surface_.Circle(geometry_.centreX, geometry_.centreY, geometry_.ringRadius[k], dark ? barColor_ : backColor_);
    }
}

SymbolCodewords Hexolan::symbolCodewords() {
    checkMode(mode_);
    std::string& message = message_;
    if (processTilde_) {
        encoding::applyTilde(data_, message);
    } else {
        message = data_;
    }
    std::array<Codeword, 10> primary{};
    if (mode_ == 2 || mode_ == 3) {
        std::array<Codeword, 20> packed{};
        if (zipCode_.empty()) {
            // The carrier fields come from the message for this paint alone, so that every
            // paint of the same settings draws the same symbol; the header keeps its year
            // in front, where readers put the fields back.
            encoding::CarrierFields fields;
            message = encoding::extractPrimaryData(message, fields, encoding::HeaderRule::WithYear);
            packed = encoding::createPrimary(mode_, fields.postalCode, fields.country, fields.serviceClass).codewords;
        } else {
            packed = createPrimary();
        }
        std::copy_n(packed.begin(), 10, primary.begin());
    }
    const encoding::SecondaryMessage secondary = encoding::encode(message);
    currentCodeSet_ = std::string(1, secondary.codeSet);
    return composeSymbol(mode_, primary, secondary, structuredAppendCodeword(numberOfCodes_, positionOfCode_));
}

void Hexolan::planModules() {
    const drawing::Geometry& g = geometry_;
    const std::array<std::int16_t, 2> key{g.moduleWidth, g.rowPitch};
    if (key == planFor_) return;
    modulePlan_.clear();
    const auto& cells = moduleGrid_.cells();
    std::int16_t y = 0;
    bool evenRow = true;
    for (std::int16_t r = 0; r < drawing::kGridRows; ++r) {
        std::int16_t x = evenRow ? 0 : drawing::oddRowOffset(g);
        for (std::int16_t c = 0; c < drawing::kGridColumns; ++c) {
            const std::int16_t cell = cells[static_cast<std::size_t>(r * drawing::kGridColumns + c)];
            if (cell == drawing::kFixedDark) {
                modulePlan_.push_back({x, y, kAlwaysDark});
            } else if (cell > 0 && cell <= 864) {
                const CodewordBit b = codewordBit(cell);
                modulePlan_.push_back({x, y, static_cast<std::uint16_t>(8 * b.index + static_cast<std::size_t>(std::countr_zero(b.mask)))});
            }
            x = checked16(std::int32_t{x} + g.moduleWidth);
        }
        y = checked16(std::int32_t{y} + g.rowPitch);
        evenRow = !evenRow;
    }
    planFor_ = key;
}

void Hexolan::paintModules(const SymbolCodewords& symbol) {
    if (!activePattern_) throw Error::typeMismatch("no hexagon pattern: userProvidedPattern is on but setHexagonPattern was never called");
    stamp_.compile(*activePattern_);
    planModules();
    // The bits of the symbol one to a byte, so that a spot reads its bit with one load.
    std::array<std::uint8_t, kAlwaysDark + 1> bits;
    for (std::size_t c = 0; c < symbol.size(); ++c) std::memcpy(&bits[8 * c], kBitBytes[symbol[c] & 63].data(), 8);
    bits[kAlwaysDark] = 1;
    // Each spot is written and kept when dark, without a branch on the data: which modules
    // are dark differs from one message to the next.
    darkModules_.resize(modulePlan_.size());
    host::Surface::Origin* dark = darkModules_.data();
    const ModuleSpot* m = modulePlan_.data();
    const ModuleSpot* const end = m + modulePlan_.size();
    // Eight bits are read before their spots are stored: a read placed after a store may be
    // held back until the store's address is known, which chains every spot to the last.
    for (; end - m >= 8; m += 8) {
        std::uint8_t d[8];
        for (std::size_t i = 0; i < 8; ++i) d[i] = bits[m[i].bit];
        for (std::size_t i = 0; i < 8; ++i) {
            *dark = {m[i].x, m[i].y};
            dark += d[i];
        }
    }
    for (; m != end; ++m) {
        *dark = {m->x, m->y};
        dark += bits[m->bit];
    }
    // Every dark module gets the pixels paintModule(x, y, activePattern, barColor) draws.
    stamp_.stampAll(surface_, {darkModules_.data(), dark}, barColor_);
}

void Hexolan::paintModule(std::int16_t x, std::int16_t y, const std::optional<drawing::HexagonPattern>& pattern, Colour c) {
    if (!pattern) throw Error::typeMismatch("no hexagon pattern given");
    drawing::paintModule(surface_, x, y, *pattern, c);
}

std::int16_t Hexolan::saveToBMP(const std::string& f) {
    try {
        surface_.setAutoRedraw(true);
        firstPaintPending_ = false;
        paintBarcode();
        runtime_.SavePicture(surface_.Image(), f + ".bmp");
        surface_.Cls();
        surface_.setAutoRedraw(false);
        return 0;
    } catch (...) {
        Error error(0, "");
        try {
            throw;
        } catch (const Error& e) {
            error = e;
        } catch (const std::bad_alloc&) {
            error = Error(7, "Out of memory");
        } catch (const std::exception& e) {
            error = Error(51, std::string("Internal error: ") + e.what());
        }
        // Leave the surface as a successful export does, but report the failure.
        try {
            surface_.Cls();
            surface_.setAutoRedraw(false);
        } catch (...) {
        }
        runtime_.MsgBox("Error " + std::to_string(error.number()) + " Desc " + error.description() + " ,  source " + error.source());
        return static_cast<std::int16_t>(error.number());
    }
}

} // namespace hexolan

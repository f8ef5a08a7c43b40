// SPDX-License-Identifier: MIT
// The control's members: creation, properties and the encoding steps it exposes.
#include "hexolan/hexolan.hpp"

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/encoding/bits.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/model/symbology.hpp"
#include "internal/bits.hpp"
#include "internal/charset.hpp"
#include "internal/geometry.hpp"
#include "internal/grid.hpp"
#include "workspace.hpp"

namespace hexolan {

namespace {
constexpr Colour kWhite = 0xFFFFFF;
} // namespace

// Takes the surface, ambient and runtime from the site and makes the workspace before the body
// runs. That order is required, because create_layout() goes through editGrid(), which uses the
// workspace's painter.
Hexolan::Hexolan(host::Site site)
    : surface_(site.surface), ambient_(site.ambient), runtime_(site.runtime),
      workspace_(std::make_unique<Workspace>()) {
    // The members start at their creation defaults (see the declarations); the character
    // table and the built-in patterns are immutable data shared by every control.
    surface_.setBackColor(kWhite);
    // Derives the geometry from the default resolution, so sizes and patterns can be computed
    // before a setter has been called.
    drawing::setL(geometry_, resolution_, symbology::kNominalSymbolWidthMm);
    create_layout();
}

// Defined here, where workspace.hpp is included, because unique_ptr needs the complete Workspace
// type to delete it.
Hexolan::~Hexolan() = default;

// Refreshes only in design mode and when not stand-alone. In other states the setters that call
// this just store their value.
void Hexolan::requestRepaint() {
    if (!standAlone_ && designMode_) surface_.Refresh();
}

void Hexolan::setProcessTilde(bool value) {
    settings_.processTilde = value;
    requestRepaint();
}

void Hexolan::setUnicode(bool value) {
    settings_.unicode = value;
    requestRepaint();
}

void Hexolan::setEci(std::optional<std::int32_t> value) {
    // Called only for its range check; the result is dropped. It runs before the assignment, so a
    // refused value leaves the old one in place, while nullopt clears the setting unchecked.
    if (value) encoding::eciDesignator(*value); // raises outside 0 to 999999
    settings_.eci = value;
    requestRepaint();
}

void Hexolan::setZipFill(bool value) {
    settings_.zipFill = value;
    requestRepaint();
}

void Hexolan::setCarrierHeader(std::optional<std::int16_t> value) {
    // 0 and 99 are both accepted, -1 and 100 are not. nullopt skips the check and clears the
    // header.
    if (value && (*value < 0 || *value > 99)) {
        throw Error::invalidArgument("CarrierHeader " + std::to_string(*value) +
                                     " is not a year of two digits, 0 to 99");
    }
    settings_.carrierHeader = value;
    requestRepaint();
}

void Hexolan::setEncoder(std::optional<encoding::Encoder> value) {
    settings_.encoder = value;
    requestRepaint();
}

// Stores the pattern and nothing more: no repaint is requested and no other setting changes.
void Hexolan::setHexagonPattern(const drawing::HexagonPattern& p) { userPattern_ = p; }

// The number is stored without a range check. createPrimary() may later replace it with the mode
// it settled on.
void Hexolan::setMode(std::int16_t value) {
    settings_.mode = value;
    // Mode asks for a repaint in a running application too.
    if (!standAlone_) surface_.Refresh();
}

void Hexolan::setZipCode(std::string value) {
    settings_.postalCode = std::move(value);
    requestRepaint();
}

void Hexolan::setServiceClass(std::string value) {
    settings_.serviceClass = std::move(value);
    requestRepaint();
}

// Reading this property also requests a repaint, which is why it is not const, so a read can
// refresh the surface in design mode.
std::string Hexolan::ServiceClass() {
    requestRepaint();
    return settings_.serviceClass;
}

void Hexolan::setCountry(std::string value) {
    settings_.country = std::move(value);
    requestRepaint();
}

void Hexolan::setData(std::string value) {
    settings_.message = std::move(value);
    requestRepaint();
}

void Hexolan::setResolution(std::int16_t dpi) {
    // Works on a copy, so that resolution_ and geometry_ change together or not at all. The
    // nominal width is carried over from the current geometry.
    drawing::Geometry next = geometry_;
    drawing::setL(next, dpi, geometry_.nominalWidthMm); // raises before anything changes
    resolution_ = dpi;
    geometry_ = next;
    requestRepaint();
}

void Hexolan::setNumberOfCodes(std::int16_t value) {
    settings_.numberOfCodes = value;
    requestRepaint();
}

void Hexolan::setPositionOfCode(std::int16_t value) {
    settings_.positionOfCode = value;
    requestRepaint();
}

// Takes 64 bits so that both a negative number and an unsigned one above the signed 32-bit range
// arrive unchanged and are named correctly in the error. An empty what leaves out the leading
// name.
void checkColour(std::int64_t value, std::string_view what) {
    if (value >= 0 && value <= 0xFFFFFF) return;
    std::string text = what.empty() ? std::string() : std::string(what) + " ";
    throw Error::overflow(text + std::to_string(value) + " is not a colour 0x00BBGGRR (0 to 16777215)");
}

void Hexolan::setBcBackColor(Colour colour) {
    // Checked before either store, so the member and the surface keep the same colour if the value
    // is refused.
    checkColour(colour, "bcBackColor");
    backColor_ = colour;
    surface_.setBackColor(colour);
    requestRepaint();
}

void Hexolan::setBcBarColor(Colour colour) {
    checkColour(colour, "bcBarColor");
    barColor_ = colour;
    requestRepaint();
}

void Hexolan::setAutoResize(bool value) {
    autoResize_ = value;
    requestRepaint();
}

void Hexolan::setSize(std::int16_t w, std::int16_t h) {
    if (w < 0 || h < 0) {
        throw Error::invalidArgument("setSize(" + std::to_string(w) + ", " + std::to_string(h) +
                                     "): a width and a height are 0 or more");
    }
    // Comes before both setters so that a size refused here changes neither dimension.
    surface_.checkSize(static_cast<float>(w), static_cast<float>(h));
    surface_.setHeight(static_cast<float>(h));
    surface_.setWidth(static_cast<float>(w));
}

bool Hexolan::nextIn(std::string_view data, std::int16_t pos, std::int16_t count, std::string_view cset) const {
    return encoding::nextIn(data, pos, count, cset);
}

// Besides returning the codewords, records the code set the encoder ended with in currentCodeSet_,
// so it is not const. The message held in the settings is not touched.
std::array<Codeword, 144> Hexolan::encode(std::string_view data) {
    encoding::SecondaryMessage message = encoding::encode(data);
    currentCodeSet_ = std::string(1, message.codeSet);
    return message.codewords;
}

std::string Hexolan::myMid(std::string_view s, std::int16_t i1, std::int16_t i2) const {
    return encoding::myMid(s, i1, i2);
}

std::uint8_t Hexolan::parseBits(std::string_view vStr) const noexcept { return encoding::parseBits(vStr); }

std::array<Codeword, 5> Hexolan::encode9Digits(std::string_view s) const { return encoding::encode9Digits(s); }

// Depends on the stored mode. Since createPrimary() can change that mode, it has to run first when
// both are used for one symbol.
void Hexolan::addReedSolomon(SymbolCodewords& data) const { ecc::addReedSolomon(data, settings_.mode); }

std::string Hexolan::applyTilde(std::string_view code) const { return encoding::applyTilde(code); }

bool Hexolan::setL(double pl) { return drawing::setL(geometry_, resolution_, pl); }

std::string Hexolan::IntToBin(std::int32_t IntegerNumber) const { return encoding::intToBin(IntegerNumber); }

std::string Hexolan::getBits(std::int32_t c, std::int16_t num) const { return encoding::getBits(c, num); }

// Writes the mode and postal code that the encoder settled on back into the settings, so Mode and
// ZipCode can read differently afterwards. Country and service class are only read.
std::array<Codeword, 20> Hexolan::createPrimary() {
    encoding::PrimaryMessage primary = encoding::createPrimary(settings_.mode, settings_.postalCode, settings_.country,
                                                               settings_.serviceClass, settings_.zipFill);
    settings_.mode = primary.mode;
    settings_.postalCode = std::move(primary.postalCode);
    return primary.codewords;
}

std::string Hexolan::getCharSet(std::int16_t c) const { return std::string(1, encoding::getCharSet(c)); }

bool Hexolan::isDigit(std::string_view c) const noexcept { return encoding::isDigit(c); }

std::int16_t Hexolan::charSet(std::string_view ca, std::string_view cs) const noexcept {
    return encoding::charSet(ca, cs);
}

// Lends the three carrier settings to the extraction and takes them back with whatever it filled
// in. The remaining message goes both into data and into the result, so the two are equal on
// return.
std::string Hexolan::extractPrimaryData(std::string& data) {
    encoding::CarrierFields fields{std::move(settings_.postalCode), std::move(settings_.country),
                                   std::move(settings_.serviceClass)};
    data = encoding::extractPrimaryData(data, fields);
    settings_.postalCode = std::move(fields.postalCode);
    settings_.country = std::move(fields.country);
    settings_.serviceClass = std::move(fields.serviceClass);
    return data;
}

// Tells the painter that the grid is changing before handing it out for writing. The layout
// members below get the grid through here; a write that went around it would leave the painter
// unaware. Ask again for each edit instead of keeping the reference.
drawing::ModuleGrid& Hexolan::editGrid() noexcept {
    workspace_->painter.gridChanged();
    return moduleGrid_;
}

void Hexolan::layoutHexagon(std::int16_t x, std::int16_t y, std::int16_t c) {
    model::layoutHexagon(editGrid(), x, y, c);
}

void Hexolan::layoutHexagon2(std::int16_t x, std::int16_t y, std::int16_t c) {
    model::layoutHexagon2(editGrid(), x, y, c);
}

void Hexolan::hexagonList(std::int16_t pstart, std::int16_t pend, std::int16_t& x, std::int16_t y) {
    model::hexagonList(editGrid(), pstart, pend, x, y);
}

// Replaces the whole grid, so modules placed earlier with the layout members are lost.
void Hexolan::create_layout() { editGrid() = drawing::createLayout(); }

// Computes the pattern afresh from the current geometry and stores nothing; a pattern set by the
// user is neither read nor changed.
drawing::HexagonPattern Hexolan::createPattern() const {
    return drawing::createPattern(geometry_.moduleWidth, geometry_.hexagonHeight, geometry_.hexagonGap);
}

// Overwrites the resolution and both colours in the caller's options and passes the other fields
// through. The background is read from the surface, not from backColor_.
output::Layout Hexolan::outputLayout(output::Layout options) const {
    options.dpi = resolution_;
    options.bar = barColor_;
    options.background = surface_.BackColor();
    return options;
}

} // namespace hexolan

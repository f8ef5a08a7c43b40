// SPDX-License-Identifier: MIT
// Hexolan: the control that draws MaxiCode symbols on its host's surface.
//
// The library's interface comes in three levels; a host takes the lowest that does its job.
//
// 1. The model and output: pure functions of values, no host needed.
//      hexolan/model/symbol.hpp   model::makeSymbol(settings) (also hexolan::makeSymbol): the
//                                 144 codewords and the 33 x 30 modules of a symbol
//      hexolan/output/output.hpp  output::encode(symbol, layout, format): PNG, BMP, SVG, EPS or
//                                 PDF bytes; output::save writes them to a file
//    with the pieces they are made of, for hosts that need one step: encoding/ (encode,
//    applyTilde, createPrimary, the ECI segments), ecc/ (addReedSolomon, Reed6), drawing/
//    (geometry, hexagon patterns), model/ (the module grid, composeSymbol).
// 2. The control: the class Hexolan below, the object a forms host embeds. It holds the
//    settings as properties, answers the host events, paints on the host's Surface
//    (hexolan/host/surface.hpp; RasterSurface and ConsoleRuntime are ready-made hosts) and
//    keeps every member of the fixed programmable interface under its specified name.
// 3. The late-bound table: hexolan/dispatch.hpp, every member of the control in interface
//    order with its dispatch identifier, found by name or identifier and called with variant
//    arguments.
//
// Failures at every level raise hexolan::Error (hexolan/error.hpp). The fixed interface's
// step functions that hosts do not need (bit strings as "0"/"1" text, myMid, charSet, setL,
// the grid's block layouts, the Reed6 generator selection) belong to no level: the control's
// members of those names call them inside the library, which neither installs nor exports them.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hexolan/basics.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/property_bag.hpp"
#include "hexolan/host/surface.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/layout.hpp"

namespace hexolan {

// Raises error 6, "WHAT VALUE is not a colour 0x00BBGGRR (0 to 16777215)", unless `value` is
// a colour: bits above the three bytes would draw some other colour or none.
HEXOLAN_API void checkColour(std::int64_t value, std::string_view what);

// The one object a host sees. It holds the settings, tables, module grid, geometry and
// patterns, answers the host events (construction is Initialize; Paint, ReadProperties,
// WriteProperties) and exposes every encoding and drawing step as a public member.
//
// The members under "Host events", "Properties", "Encoding steps" and "Layout and drawing
// steps" are the control's fixed programmable interface: their names, parameters and
// contracts are what hosts bind to and must not change. Those under "Extensions" and
// "Inspection" are this library's own additions.
//
// A paint is the symbol model (makeSymbol's codewords of the settings) drawn by the painter
// of drawing/; the control's only part in it is choosing the pattern and storing the
// carrier write-back the contract of createPrimary names.
//
// Property setters store their value unchecked, apart from Resolution, Eci and the two
// colours, which refuse a value they cannot hold and keep the previous one; any other value
// that cannot be drawn fails at the next paint. Setters ask the host to repaint (Surface::Refresh) only while
// standAlone is false and the control is in a designer (designMode, read from the host's UserMode on the first paint);
// Mode asks whenever standAlone is false. Failures raise hexolan::Error. One control is used from one thread at a time.
class HEXOLAN_API Hexolan {
  public:
    // Creation: defaults, tables, the 200 dpi geometry for 25.5 mm, and the module grid.
    // The surface background becomes white.
    explicit Hexolan(host::Site site);
    ~Hexolan();
    Hexolan(const Hexolan&) = delete;
    Hexolan& operator=(const Hexolan&) = delete;

    // ---- Host events ----
    // On the first paint, designMode becomes !UserMode; then paintBarcode runs.
    void Paint();
    // Restores the thirteen saved settings straight into the members (no repaint, surface
    // BackColor untouched), then recomputes the geometry. A value that cannot be converted
    // raises at its key (13 type mismatch, 6 overflow, 5 for a Resolution below 1); the keys
    // before it stay restored and the geometry is not recomputed. A resolution whose geometry
    // leaves 16 bits raises error 6 with the previous resolution and geometry kept.
    void ReadProperties(host::PropertyBag& bag);
    // Writes all thirteen settings, in their fixed order.
    void WriteProperties(host::PropertyBag& bag) const;

    // ---- Properties ----
    bool ProcessTilde() const noexcept { return settings_.processTilde; }
    void setProcessTilde(bool value);
    // Extensions beyond the fixed interface. Unicode: data, ZipCode, Country and
    // ServiceClass are UTF-8 text, and characters beyond ISO-8859-1 are carried with ECI
    // designators (SymbolSettings::unicode). Eci: one ECI for the whole message, or none.
    bool Unicode() const noexcept { return settings_.unicode; }
    void setUnicode(bool value);
    std::optional<std::int32_t> Eci() const noexcept { return settings_.eci; }
    void setEci(std::optional<std::int32_t> value);
    // ZipFill: a five-digit US postal code (mode 2, country 840) is carried with "0000" added
    // (SymbolSettings::zipFill). CarrierHeader: the two digits of a "[)>" RS "01" GS YY header
    // put in front of a mode-2/3 message (SymbolSettings::carrierHeader); error 5 outside 0 to 99.
    bool ZipFill() const noexcept { return settings_.zipFill; }
    void setZipFill(bool value);
    std::optional<std::int16_t> CarrierHeader() const noexcept { return settings_.carrierHeader; }
    void setCarrierHeader(std::optional<std::int16_t> value);
    // Encoder: the rule order or the shortest path for every message, or unset for the
    // automatic choice (SymbolSettings::encoder).
    std::optional<encoding::Encoder> Encoder() const noexcept { return settings_.encoder; }
    void setEncoder(std::optional<encoding::Encoder> value);
    // Stores a copy of `p` as the host-supplied pattern; no repaint.
    void setHexagonPattern(const drawing::HexagonPattern& p);
    std::int16_t WHexagon() const noexcept { return geometry_.moduleWidth; }
    std::int16_t HHexagon() const noexcept { return geometry_.hexagonHeight; }
    void setMode(std::int16_t value);
    std::int16_t Mode() const noexcept { return settings_.mode; }
    void setZipCode(std::string value);
    const std::string& ZipCode() const noexcept { return settings_.postalCode; }
    void setServiceClass(std::string value);
    // Reading ServiceClass asks for a repaint under the designer gate.
    std::string ServiceClass();
    const std::string& Country() const noexcept { return settings_.country; }
    void setCountry(std::string value);
    const std::string& data() const noexcept { return settings_.message; }
    void setData(std::string value);
    // Recomputes the geometry with the last nominal width, then asks for a repaint. A
    // resolution below 1, or one whose geometry leaves 16 bits, raises error 5 or 6 and
    // keeps the previous resolution and geometry.
    void setResolution(std::int16_t dpi);
    std::int16_t Resolution() const noexcept { return resolution_; }
    std::int16_t NumberOfCodes() const noexcept { return settings_.numberOfCodes; }
    void setNumberOfCodes(std::int16_t value);
    std::int16_t PositionOfCode() const noexcept { return settings_.positionOfCode; }
    void setPositionOfCode(std::int16_t value);
    std::int16_t PreferredWidth() const noexcept { return geometry_.preferredWidth; }
    std::int16_t PreferredHeight() const noexcept { return geometry_.preferredHeight; }
    bool AutoResize() const noexcept { return autoResize_; }
    Colour bcBackColor() const noexcept { return backColor_; }
    // Also sets the surface BackColor, before asking for a repaint. A value above 0xFFFFFF
    // raises error 6 (checkColour) and changes nothing; so for bcBarColor.
    void setBcBackColor(Colour colour);
    Colour bcBarColor() const noexcept { return barColor_; }
    void setBcBarColor(Colour colour);
    // Stored only; nothing reads it apart from persistence.
    void setAutoResize(bool value);
    void setStandAlone(bool value) noexcept { standAlone_ = value; }
    bool standAlone() const noexcept { return standAlone_; }
    bool userProvidedPattern() const noexcept { return userProvidedPattern_; }
    void setUserProvidedPattern(bool value) noexcept { userProvidedPattern_ = value; }

    // ---- Encoding steps ----
    bool nextIn(std::string_view data, std::int16_t pos, std::int16_t count, std::string_view cset) const;
    // The 144 secondary codewords of `data`; currentCodeSet then holds the set in force at its end.
    std::array<Codeword, 144> encode(std::string_view data);
    std::string myMid(std::string_view s, std::int16_t i1, std::int16_t i2) const;
    std::uint8_t parseBits(std::string_view vStr) const noexcept;
    std::array<Codeword, 5> encode9Digits(std::string_view s) const;
    // Check codewords for the current Mode, written into `data` in place.
    void addReedSolomon(SymbolCodewords& data) const;
    std::string applyTilde(std::string_view code) const;
    // Geometry for a nominal width of `pl` mm at the current Resolution; see drawing::setL.
    bool setL(double pl);
    std::string IntToBin(std::int32_t IntegerNumber) const;
    std::string getBits(std::int32_t c, std::int16_t num) const;
    // Packs Mode, ZipCode, Country and ServiceClass; may set Mode to 3 and pads ZipCode to
    // six characters in mode 3 (stored straight into the properties, no repaint).
    std::array<Codeword, 20> createPrimary();
    std::string getCharSet(std::int16_t c) const;
    bool isDigit(std::string_view c) const noexcept;
    std::int16_t charSet(std::string_view ca, std::string_view cs) const noexcept;
    // Takes the carrier fields from the front of `data`, appending them to the stored
    // ZipCode, Country and ServiceClass; `data` becomes the rest, which is also returned.
    std::string extractPrimaryData(std::string& data);

    // ---- Layout and drawing steps ----
    void layoutHexagon(std::int16_t x, std::int16_t y, std::int16_t c);
    void layoutHexagon2(std::int16_t x, std::int16_t y, std::int16_t c);
    void hexagonList(std::int16_t pstart, std::int16_t pend, std::int16_t& x, std::int16_t y);
    void create_layout();
    // Stamps `pattern` at (x, y); an absent pattern raises error 13.
    void paintModule(std::int16_t x, std::int16_t y, const std::optional<drawing::HexagonPattern>& pattern, Colour c);
    drawing::HexagonPattern createPattern() const;
    // Clears the surface and draws the whole symbol for the current settings.
    void paintBarcode();
    // Paints and writes the whole surface to f + ".bmp" (see writeBMP). Never raises: a
    // failure is shown through MsgBox as "Error N Desc D ,  source S" and its number is
    // returned; 0 on success.
    std::int16_t saveToBMP(const std::string& f);
    // Sets the surface Height to h, then its Width to w. A negative size raises error 5, and
    // a size the surface cannot hold (Surface::checkSize) its error, before either changes.
    void setSize(std::int16_t w, std::int16_t h);

    // ---- Extensions ----
    // What saveToBMP does, raising instead of showing a message: paints with AutoRedraw on,
    // writes the surface's Image through the runtime's SavePicture to f + ".bmp", clears the
    // surface and switches AutoRedraw off. An empty `f`, or one with a NUL character
    // (host::checkFileName), raises error 5 before anything is drawn; so does, after the
    // paint, a surface with no pixels. A failure raises its numbered error after the
    // surface has been cleared and AutoRedraw switched off; no partial file is left (the
    // runtime's contract). Errors other than hexolan::Error are raised as error 7 (out of
    // memory) or 51 (internal error).
    void writeBMP(const std::string& f);

    // ---- Inspection (for hosts, tools and tests) ----
    // The settings the symbol is made from: data, Mode, ZipCode, Country, ServiceClass,
    // NumberOfCodes, PositionOfCode and ProcessTilde as one value.
    const SymbolSettings& symbolSettings() const noexcept { return settings_; }
    // The layout of a file of the symbol the control shows: `options` (module width, quiet
    // zone, rotation, transparency) with the control's Resolution, its bcBarColor and its
    // surface's BackColor (the background the host shows: white for a control never given a
    // bcBackColor).
    output::Layout outputLayout(output::Layout options = {}) const;
    // The encoding part of a paint without drawing: the 144 codewords of the current
    // settings. Stores what the paint stores: currentCodeSet, and in modes 2 and 3 with a
    // ZipCode the Mode and ZipCode as createPrimary leaves them.
    SymbolCodewords symbolCodewords();
    const drawing::Geometry& geometry() const noexcept { return geometry_; }
    const drawing::ModuleGrid& moduleGrid() const noexcept { return moduleGrid_; }
    const std::string& currentCodeSet() const noexcept { return currentCodeSet_; }
    bool designMode() const noexcept { return designMode_; }
    bool firstPaintPending() const noexcept { return firstPaintPending_; }
    const std::optional<drawing::HexagonPattern>& userPattern() const noexcept { return userPattern_; }
    const std::optional<drawing::HexagonPattern>& activePattern() const noexcept { return activePattern_; }

  private:
    struct Workspace; // the paint's working storage (src/control/workspace.hpp)

    void requestRepaint();
    void selectActivePattern();
    drawing::ModuleGrid& editGrid() noexcept;                    // the grid, for a member that changes it
    std::array<host::PropertyValue, 13> persistedValues() const; // in the order of kPersistedSettings

    host::Surface& surface_;
    const host::Ambient& ambient_;
    host::Runtime& runtime_;

    // data, Mode, ZipCode, Country, ServiceClass, NumberOfCodes, PositionOfCode and
    // ProcessTilde, at their creation defaults.
    SymbolSettings settings_{.message = "AAA",
                             .mode = 3,
                             .postalCode = "B1050",
                             .country = "056",
                             .serviceClass = "999",
                             .numberOfCodes = 0,
                             .positionOfCode = 1,
                             .processTilde = true};
    Colour barColor_ = 0;
    Colour backColor_ = 0;
    drawing::ModuleGrid moduleGrid_;
    bool designMode_ = false;
    bool standAlone_ = false;
    bool firstPaintPending_ = true;
    bool userProvidedPattern_ = false;
    bool autoResize_ = false;
    std::int16_t resolution_ = 200;
    drawing::Geometry geometry_;
    std::optional<drawing::HexagonPattern> userPattern_;
    std::optional<drawing::HexagonPattern> activePattern_;
    std::string currentCodeSet_ = "A";
    std::unique_ptr<Workspace> workspace_;
};

} // namespace hexolan

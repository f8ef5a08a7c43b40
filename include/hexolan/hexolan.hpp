// Hexolan: the control that draws MaxiCode symbols on its host's surface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/basics.hpp"
#include "hexolan/drawing/geometry.hpp"
#include "hexolan/drawing/grid.hpp"
#include "hexolan/drawing/pattern.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/property_bag.hpp"
#include "hexolan/host/surface.hpp"

namespace hexolan {

// The one object a host sees. It holds the settings, tables, module grid, geometry and
// patterns, answers the host events (construction is Initialize; Paint, ReadProperties,
// WriteProperties) and exposes every encoding and drawing step as a public member.
//
// Property setters store their value unchecked; a value that cannot be drawn fails at the
// next paint. Setters ask the host to repaint (Surface::Refresh) only while standAlone is
// false and the control is in a designer (designMode, read from the host's UserMode on the
// first paint); Mode asks whenever standAlone is false. Failures raise hexolan::Error.
// One control is used from one thread at a time.
class Hexolan {
public:
    // Creation: defaults, tables, the 200 dpi geometry for 25.5 mm, and the module grid.
    // The surface background becomes white.
    explicit Hexolan(host::Site site);
    Hexolan(const Hexolan&) = delete;
    Hexolan& operator=(const Hexolan&) = delete;

    // ---- Host events ----
    // On the first paint, designMode becomes !UserMode; then paintBarcode runs.
    void Paint();
    // Restores the thirteen saved settings straight into the members (no repaint, surface
    // BackColor untouched), then recomputes the geometry. A value that cannot be converted
    // raises at its key (13 type mismatch, 6 overflow, 5 for a Resolution below 1); the keys
    // before it stay restored and the geometry is not recomputed.
    void ReadProperties(host::PropertyBag& bag);
    // Writes all thirteen settings, in their fixed order.
    void WriteProperties(host::PropertyBag& bag) const;

    // ---- Properties ----
    bool ProcessTilde() const noexcept { return processTilde_; }
    void setProcessTilde(bool value);
    // Stores a copy of `p` as the host-supplied pattern; no repaint.
    void setHexagonPattern(const drawing::HexagonPattern& p);
    std::int16_t WHexagon() const noexcept { return geometry_.moduleWidth; }
    std::int16_t HHexagon() const noexcept { return geometry_.hexagonHeight; }
    void setMode(std::int16_t value);
    std::int16_t Mode() const noexcept { return mode_; }
    void setZipCode(std::string value);
    const std::string& ZipCode() const noexcept { return zipCode_; }
    void setServiceClass(std::string value);
    // Reading ServiceClass asks for a repaint under the designer gate.
    std::string ServiceClass();
    const std::string& Country() const noexcept { return country_; }
    void setCountry(std::string value);
    const std::string& data() const noexcept { return data_; }
    void setData(std::string value);
    // Recomputes the geometry with the last nominal width, then asks for a repaint. A
    // resolution below 1, or one whose geometry leaves 16 bits, raises error 5 or 6 and
    // keeps the previous resolution and geometry.
    void setResolution(std::int16_t dpi);
    std::int16_t Resolution() const noexcept { return resolution_; }
    std::int16_t NumberOfCodes() const noexcept { return numberOfCodes_; }
    void setNumberOfCodes(std::int16_t value);
    std::int16_t PositionOfCode() const noexcept { return positionOfCode_; }
    void setPositionOfCode(std::int16_t value);
    std::int16_t PreferredWidth() const noexcept { return geometry_.preferredWidth; }
    std::int16_t PreferredHeight() const noexcept { return geometry_.preferredHeight; }
    bool AutoResize() const noexcept { return autoResize_; }
    Colour bcBackColor() const noexcept { return backColor_; }
    // Also sets the surface BackColor, before asking for a repaint.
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
    // Paints and writes the whole surface to f + ".bmp". Never raises: a failure is shown
    // through MsgBox as "Error N Desc D ,  source S" and its number is returned; 0 on success.
    std::int16_t saveToBMP(const std::string& f);
    // Sets the surface Height to h, then its Width to w.
    void setSize(std::int16_t w, std::int16_t h);

    // ---- Inspection (for hosts, tools and tests) ----
    // Steps 3 to 12 of a paint without drawing: the 144 codewords of the current settings.
    SymbolCodewords symbolCodewords();
    const drawing::Geometry& geometry() const noexcept { return geometry_; }
    const drawing::ModuleGrid& moduleGrid() const noexcept { return moduleGrid_; }
    const std::string& currentCodeSet() const noexcept { return currentCodeSet_; }
    bool designMode() const noexcept { return designMode_; }
    bool firstPaintPending() const noexcept { return firstPaintPending_; }
    const std::optional<drawing::HexagonPattern>& userPattern() const noexcept { return userPattern_; }
    const std::optional<drawing::HexagonPattern>& activePattern() const noexcept { return activePattern_; }

private:
    void requestRepaint();
    void selectActivePattern();
    void drawFinder();
    void paintModules(const SymbolCodewords& symbol);

    host::Surface& surface_;
    const host::Ambient& ambient_;
    host::Runtime& runtime_;

    Colour barColor_ = 0;
    Colour backColor_ = 0;
    drawing::ModuleGrid moduleGrid_;
    bool designMode_ = false;
    bool standAlone_ = false;
    bool firstPaintPending_ = true;
    bool userProvidedPattern_ = false;
    std::int16_t resolution_ = 200;
    drawing::Geometry geometry_;
    std::optional<drawing::HexagonPattern> userPattern_;
    std::optional<drawing::HexagonPattern> activePattern_;
    // Working storage kept between paints so that a paint allocates (almost) nothing: the
    // computed pattern for the geometry it was made for, and the stamp of the active pattern.
    drawing::HexagonPattern computedPattern_;
    std::array<std::int16_t, 3> computedFor_{-1, -1, -1};
    drawing::PatternStamp stamp_;
    std::string message_; // the message of the current paint, after tilde escapes
    // Where each module that can be dark lies for the current geometry and grid: its pixel
    // position, and the bit it shows as 8 * codeword index + bit number (0 least significant);
    // kAlwaysDark for a fixed dark module.
    struct ModuleSpot {
        std::int16_t x, y;
        std::uint16_t bit;
    };
    static constexpr std::uint16_t kAlwaysDark = 8 * 144;
    std::vector<ModuleSpot> modulePlan_;
    std::vector<host::Surface::Origin> darkModules_; // of the current paint
    std::array<std::int16_t, 2> planFor_{-1, -1}; // moduleWidth, rowPitch of modulePlan_
    void planModules();
    std::int16_t mode_ = 3;
    std::string zipCode_ = "B1050";
    std::string serviceClass_ = "999";
    std::string country_ = "056";
    std::string data_ = "AAA";
    std::int16_t numberOfCodes_ = 0;
    std::int16_t positionOfCode_ = 1;
    std::string currentCodeSet_ = "A";
    bool processTilde_ = true;
    bool autoResize_ = false;
};

} // namespace hexolan

// SPDX-License-Identifier: MIT
// Saving and restoring the thirteen settings through the host's property bag.
#include "hexolan/encoding/eci.hpp"
#include "hexolan/error.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/persisted.hpp"

namespace hexolan {

namespace {

// Copies the control's settings into a property bag and back, with the kPersistedSettings table
// giving the keys and their order. persistedValues lists the thirteen members in table order;
// WriteProperties stores that list, and ReadProperties uses it as the defaults for keys the bag
// lacks. The extension settings follow: they are written only when set, and read with a default
// that means "not set". Reading ends by rebuilding the geometry, because the restored resolution
// may differ from the one it was made for.
std::string keyOf(Persisted what) { return std::string(persistedSetting(what).key); }

} // namespace

std::array<host::PropertyValue, 13> Hexolan::persistedValues() const {
    // Colours travel as 32-bit integers; 0x00BBGGRR always fits.
    std::array<host::PropertyValue, 13> values;
    // Slot k belongs to kPersistedSettings[k], and both callers pair the two by index. The switch
    // goes by holds, so reordering the table needs no change here.
    for (std::size_t k = 0; k < values.size(); ++k) {
        host::PropertyValue& v = values[k];
        switch (kPersistedSettings[k].holds) {
        case Persisted::Data: v = settings_.message; break;
        case Persisted::NumberOfCodes: v = settings_.numberOfCodes; break;
        case Persisted::PositionOfCode: v = settings_.positionOfCode; break;
        case Persisted::Country: v = settings_.country; break;
        case Persisted::ServiceClass: v = settings_.serviceClass; break;
        case Persisted::ZipCode: v = settings_.postalCode; break;
        case Persisted::AutoResize: v = autoResize_; break;
        case Persisted::Resolution: v = resolution_; break;
        case Persisted::ProcessTilde: v = settings_.processTilde; break;
        case Persisted::Mode: v = settings_.mode; break;
        case Persisted::StandAlone: v = standAlone_; break;
        case Persisted::BackColor: v = static_cast<std::int32_t>(backColor_); break;
        case Persisted::BarColor: v = static_cast<std::int32_t>(barColor_); break;
        // Reached when the table gains an entry without a case above; throwing keeps an unfilled
        // slot from being saved as if it were a setting.
        default: throw Error::internal("kPersistedSettings holds a setting beyond the thirteen");
        }
    }
    return values;
}

void Hexolan::WriteProperties(host::PropertyBag& bag) const {
    const std::array<host::PropertyValue, 13> values = persistedValues();
    for (std::size_t k = 0; k < values.size(); ++k)
        bag.WriteProperty(std::string(kPersistedSettings[k].key), values[k]);
    if (settings_.unicode) bag.WriteProperty(keyOf(Persisted::Unicode), true);
    // Tests whether a number is set, not its value: ECI 0 is written too. The same holds for a
    // carrier header of 0.
    if (settings_.eci) bag.WriteProperty(keyOf(Persisted::Eci), *settings_.eci);
    if (settings_.zipFill) bag.WriteProperty(keyOf(Persisted::ZipFill), true);
    if (settings_.carrierHeader) bag.WriteProperty(keyOf(Persisted::CarrierHeader), *settings_.carrierHeader);
    // Stored by name; ReadProperties turns the name back into the encoder with encoderNamed.
    if (settings_.encoder) {
        bag.WriteProperty(keyOf(Persisted::Encoder), std::string(encoding::encoderName(*settings_.encoder)));
    }
}

void Hexolan::ReadProperties(host::PropertyBag& bag) {
    // Each value goes straight into its member: no setter runs, so nothing repaints and the
    // surface keeps its BackColor. A value that cannot be converted raises at its key; the
    // defaults are the members' current values.
    const std::array<host::PropertyValue, 13> current = persistedValues();
    // Kept because the loop overwrites resolution_ long before setL can tell whether a geometry
    // can be made for it.
    const std::int16_t previousResolution = resolution_;
    for (std::size_t k = 0; k < kPersistedSettings.size(); ++k) {
        const PersistedSetting& s = kPersistedSettings[k];
        // The kind in the table must agree with the std::get type of the matching case below; a
        // mismatch would throw std::bad_variant_access.
        const host::PropertyValue v = convertPersisted(s, bag.ReadProperty(std::string(s.key), current[k]));
        switch (s.holds) {
        case Persisted::Data: settings_.message = std::get<std::string>(v); break;
        case Persisted::NumberOfCodes: settings_.numberOfCodes = std::get<std::int16_t>(v); break;
        case Persisted::PositionOfCode: settings_.positionOfCode = std::get<std::int16_t>(v); break;
        case Persisted::Country: settings_.country = std::get<std::string>(v); break;
        case Persisted::ServiceClass: settings_.serviceClass = std::get<std::string>(v); break;
        case Persisted::ZipCode: settings_.postalCode = std::get<std::string>(v); break;
        case Persisted::AutoResize: autoResize_ = std::get<bool>(v); break;
        // Only the number changes here. geometry_ still belongs to the previous resolution until
        // setL runs at the end.
        case Persisted::Resolution: resolution_ = std::get<std::int16_t>(v); break;
        case Persisted::ProcessTilde: settings_.processTilde = std::get<bool>(v); break;
        case Persisted::Mode: settings_.mode = std::get<std::int16_t>(v); break;
        case Persisted::StandAlone: standAlone_ = std::get<bool>(v); break;
        case Persisted::BackColor: backColor_ = static_cast<Colour>(std::get<std::int32_t>(v)); break;
        case Persisted::BarColor: barColor_ = static_cast<Colour>(std::get<std::int32_t>(v)); break;
        default: break; // not among the thirteen
        }
    }
    // The extensions read as not set when the bag has none: settings without them hold
    // ISO-8859-1 bytes.
    const auto read = [&](Persisted what, const host::PropertyValue& absent) {
        const PersistedSetting& s = persistedSetting(what);
        return convertPersisted(s, bag.ReadProperty(std::string(s.key), absent));
    };
    const host::PropertyValue unicode = read(Persisted::Unicode, false);
    // -1 stands for "not set", since 0 is itself a valid ECI number.
    const host::PropertyValue eci = read(Persisted::Eci, -1);
    settings_.unicode = std::get<bool>(unicode);
    const std::int32_t number = std::get<std::int32_t>(eci);
    // Only the upper bound needs a check: negative numbers become "not set" below, so -1 clears
    // the setting, 0 is kept as ECI 0, and kMaxEci + 1 throws.
    if (number > encoding::kMaxEci) {
        throw Error::invalidArgument("bcEci " + std::to_string(number) + " is not an ECI number 0 to " +
                                     std::to_string(encoding::kMaxEci));
    }
    settings_.eci = number >= 0 ? std::optional<std::int32_t>(number) : std::nullopt;
    settings_.zipFill = std::get<bool>(read(Persisted::ZipFill, false));
    // Same scheme as the ECI: a missing key gives -1 and clears the header, 0 is kept as year 00,
    // 99 is the last year accepted and 100 throws.
    const std::int16_t year = std::get<std::int16_t>(read(Persisted::CarrierHeader, std::int16_t{-1}));
    if (year > 99)
        throw Error::invalidArgument("bcCarrierHeader " + std::to_string(year) +
                                     " is not a year of two digits, 0 to 99");
    settings_.carrierHeader = year >= 0 ? std::optional<std::int16_t>(year) : std::nullopt;
    const std::string encoder = std::get<std::string>(read(Persisted::Encoder, std::string()));
    // A missing key reads as empty text and means no encoder is set. An unknown name is refused
    // here, because encoderNamed yields no value for it and the assignment below would silently
    // store "not set".
    if (!encoder.empty() && !encoding::encoderNamed(encoder)) {
        throw Error::invalidArgument("bcEncoder \"" + encoder + "\" is not rules or shortest");
    }
    settings_.encoder = encoder.empty() ? std::nullopt : encoding::encoderNamed(encoder);
    // A restored resolution whose geometry cannot be drawn is not kept: the control stays at
    // the resolution its geometry was made for, as the Resolution setter leaves it.
    try {
        // Takes only the width, so resolution_ must already hold the restored value.
        setL(geometry_.nominalWidthMm);
    } catch (...) {
        // Only the resolution is put back; the other settings keep what was read from the bag.
        resolution_ = previousResolution;
        throw;
    }
}

} // namespace hexolan

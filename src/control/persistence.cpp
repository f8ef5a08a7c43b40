// SPDX-License-Identifier: MIT
// Saving and restoring the thirteen settings through the host's property bag.
#include "hexolan/encoding/eci.hpp"
#include "hexolan/error.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/persisted.hpp"

namespace hexolan {

namespace {

// Where each persisted setting lives, in the order of kPersistedSettings.
enum Member : std::size_t {
    kData,
    kNumberOfCodes,
    kPositionOfCode,
    kCountry,
    kServiceClass,
    kZipCode,
    kAutoResize,
    kResolution,
    kProcessTilde,
    kMode,
    kStandAlone,
    kBackColor,
    kBarColor,
};

std::size_t indexOf(const PersistedSetting& s) { return static_cast<std::size_t>(&s - kPersistedSettings.data()); }

} // namespace

std::array<host::PropertyValue, 13> Hexolan::persistedValues() const {
    // Colours travel as 32-bit integers; 0x00BBGGRR always fits.
    return {
        settings_.message,
        settings_.numberOfCodes,
        settings_.positionOfCode,
        settings_.country,
        settings_.serviceClass,
        settings_.postalCode,
        autoResize_,
        resolution_,
        settings_.processTilde,
        settings_.mode,
        standAlone_,
        static_cast<std::int32_t>(backColor_),
        static_cast<std::int32_t>(barColor_),
    };
}

void Hexolan::WriteProperties(host::PropertyBag& bag) const {
    const std::array<host::PropertyValue, 13> values = persistedValues();
    for (const PersistedSetting& s : kPersistedSettings) bag.WriteProperty(std::string(s.key), values[indexOf(s)]);
    if (settings_.unicode) bag.WriteProperty(std::string(kExtensionSettings[0].key), true);
    if (settings_.eci) bag.WriteProperty(std::string(kExtensionSettings[1].key), *settings_.eci);
    if (settings_.zipFill) bag.WriteProperty(std::string(kExtensionSettings[2].key), true);
    if (settings_.carrierHeader) bag.WriteProperty(std::string(kExtensionSettings[3].key), *settings_.carrierHeader);
}

void Hexolan::ReadProperties(host::PropertyBag& bag) {
    // Each value goes straight into its member: no setter runs, so nothing repaints and the
    // surface keeps its BackColor. A value that cannot be converted raises at its key; the
    // defaults are the members' current values.
    const std::array<host::PropertyValue, 13> current = persistedValues();
    const std::int16_t previousResolution = resolution_;
    for (const PersistedSetting& s : kPersistedSettings) {
        const std::size_t k = indexOf(s);
        const host::PropertyValue v = convertPersisted(s, bag.ReadProperty(std::string(s.key), current[k]));
        switch (static_cast<Member>(k)) {
        case kData: settings_.message = std::get<std::string>(v); break;
        case kNumberOfCodes: settings_.numberOfCodes = std::get<std::int16_t>(v); break;
        case kPositionOfCode: settings_.positionOfCode = std::get<std::int16_t>(v); break;
        case kCountry: settings_.country = std::get<std::string>(v); break;
        case kServiceClass: settings_.serviceClass = std::get<std::string>(v); break;
        case kZipCode: settings_.postalCode = std::get<std::string>(v); break;
        case kAutoResize: autoResize_ = std::get<bool>(v); break;
        case kResolution: resolution_ = std::get<std::int16_t>(v); break;
        case kProcessTilde: settings_.processTilde = std::get<bool>(v); break;
        case kMode: settings_.mode = std::get<std::int16_t>(v); break;
        case kStandAlone: standAlone_ = std::get<bool>(v); break;
        case kBackColor: backColor_ = static_cast<Colour>(std::get<std::int32_t>(v)); break;
        case kBarColor: barColor_ = static_cast<Colour>(std::get<std::int32_t>(v)); break;
        }
    }
    // The extensions read as not set when the bag has none: settings without them hold
    // ISO-8859-1 bytes.
    const host::PropertyValue unicode =
        convertPersisted(kExtensionSettings[0], bag.ReadProperty(std::string(kExtensionSettings[0].key), false));
    const host::PropertyValue eci =
        convertPersisted(kExtensionSettings[1], bag.ReadProperty(std::string(kExtensionSettings[1].key), -1));
    settings_.unicode = std::get<bool>(unicode);
    const std::int32_t number = std::get<std::int32_t>(eci);
    if (number > encoding::kMaxEci) {
        throw Error::invalidArgument("bcEci " + std::to_string(number) + " is not an ECI number 0 to " +
                                     std::to_string(encoding::kMaxEci));
    }
    settings_.eci = number >= 0 ? std::optional<std::int32_t>(number) : std::nullopt;
    settings_.zipFill = std::get<bool>(
        convertPersisted(kExtensionSettings[2], bag.ReadProperty(std::string(kExtensionSettings[2].key), false)));
    const std::int16_t year = std::get<std::int16_t>(convertPersisted(
        kExtensionSettings[3], bag.ReadProperty(std::string(kExtensionSettings[3].key), std::int16_t{-1})));
    if (year > 99)
        throw Error::invalidArgument("bcCarrierHeader " + std::to_string(year) +
                                     " is not a year of two digits, 0 to 99");
    settings_.carrierHeader = year >= 0 ? std::optional<std::int16_t>(year) : std::nullopt;
    // A restored resolution whose geometry cannot be drawn is not kept: the control stays at
    // the resolution its geometry was made for, as the Resolution setter leaves it.
    try {
        setL(geometry_.nominalWidthMm);
    } catch (...) {
        resolution_ = previousResolution;
        throw;
    }
}

} // namespace hexolan

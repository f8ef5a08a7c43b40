// SPDX-License-Identifier: MIT
// The thirteen settings a control saves with its host's document, in their fixed order.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "hexolan/basics.hpp"
#include "hexolan/host/property_bag.hpp"

namespace hexolan {

class Hexolan;

// The value type a setting travels as in a property bag, in the order of the alternatives
// of host::PropertyValue.
enum class PersistedKind { Text, Int16, Boolean, Int32 };

// The control's member a setting holds.
enum class Persisted {
    Data,
    NumberOfCodes,
    PositionOfCode,
    Country,
    ServiceClass,
    ZipCode,
    AutoResize,
    Resolution,
    ProcessTilde,
    Mode,
    StandAlone,
    BackColor,
    BarColor,
    Unicode,
    Eci,
    ZipFill,
    CarrierHeader,
    Encoder,
    Format, // not a member: the format of a host's settings (kFormatSetting)
};

struct HEXOLAN_API PersistedSetting {
    std::string_view key;
    PersistedKind kind;
    Persisted holds;
};

// The keys in the order both saving and restoring handle them: the one place that order is
// written.
inline constexpr std::array<PersistedSetting, 13> kPersistedSettings{{
    {"bcCode", PersistedKind::Text, Persisted::Data},
    {"bcStructuredAppendCounter", PersistedKind::Int16, Persisted::NumberOfCodes},
    {"bcStructuredAppendIndex", PersistedKind::Int16, Persisted::PositionOfCode},
    {"bcCountry", PersistedKind::Text, Persisted::Country},
    {"bcServiceClass", PersistedKind::Text, Persisted::ServiceClass},
    {"bcZipCode", PersistedKind::Text, Persisted::ZipCode},
    {"bcAutoResize", PersistedKind::Boolean, Persisted::AutoResize},
    {"bcResolution", PersistedKind::Int16, Persisted::Resolution},
    {"bcProcessTilde", PersistedKind::Boolean, Persisted::ProcessTilde},
    {"bcMode", PersistedKind::Int16, Persisted::Mode},
    {"bcStandalone", PersistedKind::Boolean, Persisted::StandAlone},
    {"bcBackColor", PersistedKind::Int32, Persisted::BackColor},
    {"bcColor", PersistedKind::Int32, Persisted::BarColor},
}};

// Settings beyond the thirteen, saved only when they are set, so that settings without them
// keep their meaning: the message is UTF-8 text (Unicode), its one ECI (Eci), the US postal
// code fill (ZipFill), the transportation header's year (CarrierHeader) and the encoder,
// "rules" or "shortest" (Encoder).
inline constexpr std::array<PersistedSetting, 5> kExtensionSettings{{
    {"bcUnicode", PersistedKind::Boolean, Persisted::Unicode},
    {"bcEci", PersistedKind::Int32, Persisted::Eci},
    {"bcZipFill", PersistedKind::Boolean, Persisted::ZipFill},
    {"bcCarrierHeader", PersistedKind::Int16, Persisted::CarrierHeader},
    {"bcEncoder", PersistedKind::Text, Persisted::Encoder},
}};

// The format of the settings a host saves in its own files (the tool's JSON files, the Qt
// widget's QSettings), kept beside the thirteen and the extensions. In a bag that holds it,
// every colour is the colour it says: a bcBackColor of 0 is a black background. A bag
// without it is older: there a bcBackColor of 0 is the control's creation default, which a
// host shows as its own (white) background. The control's own ReadProperties and
// WriteProperties neither read nor write it.
inline constexpr PersistedSetting kFormatSetting{"bcFormat", PersistedKind::Int32, Persisted::Format};
inline constexpr std::int32_t kSettingsFormat = 2;

// The setting that holds `what`, among both tables and the format key.
constexpr const PersistedSetting& persistedSetting(Persisted what) noexcept {
    for (const PersistedSetting& s : kPersistedSettings) {
        if (s.holds == what) return s;
    }
    for (const PersistedSetting& s : kExtensionSettings) {
        if (s.holds == what) return s;
    }
    return kFormatSetting;
}

// The setting of `key` among both tables and the format key, or nullptr for a key that is
// not persisted.
HEXOLAN_API const PersistedSetting* findPersisted(std::string_view key) noexcept;

// `value` converted to the kind of `setting`, as restoring stores it: raises error 13 for a
// value that cannot be converted, 6 for a number outside the kind's range, and 5 for a
// bcResolution of 0 or below (a symbol has no size at no resolution) and for a bcFormat other
// than kSettingsFormat.
HEXOLAN_API host::PropertyValue convertPersisted(const PersistedSetting& setting, const host::PropertyValue& value);

// Saves `control` as a host's settings file holds it: the format key first, then what
// WriteProperties writes, with bcBackColor the background the host shows (`background`, its
// surface's BackColor: a control never given a bcBackColor holds 0 on a white surface).
HEXOLAN_API void saveHostSettings(const Hexolan& control, Colour background, host::PropertyBag& bag);

// Restores settings a host saved, or older ones: ReadProperties (with its errors and what it
// leaves after one), then the restored bcBackColor onto the surface through its setter when
// it is the background: always with the format key, without it only when it is not 0 (the
// surface keeps its background). A format key other than kSettingsFormat raises error 5
// before anything is restored.
HEXOLAN_API void restoreHostSettings(Hexolan& control, host::PropertyBag& bag);

} // namespace hexolan

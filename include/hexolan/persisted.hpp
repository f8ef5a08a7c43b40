// SPDX-License-Identifier: MIT
// The thirteen settings a control saves with its host's document, in their fixed order.
#pragma once

#include "hexolan/export.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "hexolan/host/property_bag.hpp"

namespace hexolan {

// The value type a setting travels as in a property bag, in the order of the alternatives
// of host::PropertyValue.
enum class PersistedKind { Text, Int16, Boolean, Int32 };

struct HEXOLAN_API PersistedSetting {
    std::string_view key;
    PersistedKind kind;
};

// The keys in the order both saving and restoring handle them.
inline constexpr std::array<PersistedSetting, 13> kPersistedSettings{{
    {"bcCode", PersistedKind::Text},                     // data
    {"bcStructuredAppendCounter", PersistedKind::Int16}, // NumberOfCodes
    {"bcStructuredAppendIndex", PersistedKind::Int16},   // PositionOfCode
    {"bcCountry", PersistedKind::Text},                  // Country
    {"bcServiceClass", PersistedKind::Text},             // ServiceClass
    {"bcZipCode", PersistedKind::Text},                  // ZipCode
    {"bcAutoResize", PersistedKind::Boolean},            // AutoResize
    {"bcResolution", PersistedKind::Int16},              // Resolution
    {"bcProcessTilde", PersistedKind::Boolean},          // ProcessTilde
    {"bcMode", PersistedKind::Int16},                    // Mode
    {"bcStandalone", PersistedKind::Boolean},            // standAlone
    {"bcBackColor", PersistedKind::Int32},               // bcBackColor
    {"bcColor", PersistedKind::Int32},                   // bcBarColor
}};

// Settings beyond the thirteen, saved only when they are set, so that what was saved without
// them reads as before: the message is UTF-8 text (Unicode), its one ECI (Eci), the US postal
// code fill (ZipFill) and the transportation header's year (CarrierHeader).
inline constexpr std::array<PersistedSetting, 4> kExtensionSettings{{
    {"bcUnicode", PersistedKind::Boolean},     // Unicode
    {"bcEci", PersistedKind::Int32},           // Eci
    {"bcZipFill", PersistedKind::Boolean},     // ZipFill
    {"bcCarrierHeader", PersistedKind::Int16}, // CarrierHeader
}};

// The setting of `key` among both tables, or nullptr for a key that is not persisted.
HEXOLAN_API const PersistedSetting* findPersisted(std::string_view key) noexcept;

// `value` converted to the kind of `setting`, as restoring stores it: raises error 13 for a
// value that cannot be converted, 6 for a number outside the kind's range, and 5 for a
// bcResolution of 0 or below (a symbol has no size at no resolution).
HEXOLAN_API host::PropertyValue convertPersisted(const PersistedSetting& setting, const host::PropertyValue& value);

} // namespace hexolan

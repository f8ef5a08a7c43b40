// SPDX-License-Identifier: MIT
#include "hexolan/persisted.hpp"

#include <span>
#include <string>

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/error.hpp"
#include "hexolan/hexolan.hpp"

namespace hexolan {

// Moves a control's settings to and from a host's property bag, with a format number stored beside
// them. Saving writes the format, the control's own properties, then the host's background.
// Restoring checks a stored format before the control reads anything, so an unreadable format
// throws with the control untouched. findPersisted searches the two setting tables, then the
// format entry, and returns null for an unknown key.
const PersistedSetting* findPersisted(std::string_view key) noexcept {
    for (const auto& table : {std::span<const PersistedSetting>(kPersistedSettings),
                              std::span<const PersistedSetting>(kExtensionSettings)}) {
        for (const PersistedSetting& s : table) {
            if (s.key == key) return &s;
        }
    }
    return key == kFormatSetting.key ? &kFormatSetting : nullptr;
}

// The result holds the type that setting.kind names, which Hexolan::ReadProperties relies on when
// it unpacks it with std::get. Int16 leaves the switch and is converted below it, where a
// resolution is also range-checked before any member takes it.
host::PropertyValue convertPersisted(const PersistedSetting& setting, const host::PropertyValue& value) {
    switch (setting.kind) {
    case PersistedKind::Text: return host::toText(value);
    case PersistedKind::Boolean: return host::toBool(value);
    case PersistedKind::Int32: {
        const std::int32_t number = host::toInt32(value);
        if (setting.holds == Persisted::Format && number != kSettingsFormat) {
            throw Error::invalidArgument(std::to_string(number) + " is not a settings format this version reads (" +
                                         std::to_string(kSettingsFormat) + ")");
        }
        return number;
    }
    case PersistedKind::Int16: break;
    }
    const std::int16_t number = host::toInt16(value);
    if (setting.holds == Persisted::Resolution) drawing::checkResolution(number);
    return number;
}

namespace {
constexpr std::string_view kBackColorKey = persistedSetting(Persisted::BackColor).key;
} // namespace

void saveHostSettings(const Hexolan& control, Colour background, host::PropertyBag& bag) {
    bag.WriteProperty(std::string(kFormatSetting.key), kSettingsFormat);
    control.WriteProperties(bag);
    // Comes after WriteProperties, which writes the control's own colour under this same key, so
    // that background is the later value.
    bag.WriteProperty(std::string(kBackColorKey), static_cast<std::int32_t>(background));
}

void restoreHostSettings(Hexolan& control, host::PropertyBag& bag) {
    // 0 cannot be a stored format (only kSettingsFormat converts), so it stands for "absent".
    const host::PropertyValue absent = std::int32_t{0};
    const host::PropertyValue format = bag.ReadProperty(std::string(kFormatSetting.key), absent);
    const bool current = format != absent;
    if (current) convertPersisted(kFormatSetting, format);
    control.ReadProperties(bag);
    // Restoring leaves the surface's background alone; the host applies the restored colour
    // as its setter does.
    if (current || control.bcBackColor() != 0) control.setBcBackColor(control.bcBackColor());
}

} // namespace hexolan

// SPDX-License-Identifier: MIT
#include "hexolan/persisted.hpp"

#include <span>
#include <string>

#include "hexolan/drawing/geometry.hpp"
#include "hexolan/error.hpp"

namespace hexolan {

const PersistedSetting* findPersisted(std::string_view key) noexcept {
    for (const auto& table : {std::span<const PersistedSetting>(kPersistedSettings),
                              std::span<const PersistedSetting>(kExtensionSettings)}) {
        for (const PersistedSetting& s : table) {
            if (s.key == key) return &s;
        }
    }
    return nullptr;
}

host::PropertyValue convertPersisted(const PersistedSetting& setting, const host::PropertyValue& value) {
    switch (setting.kind) {
    case PersistedKind::Text: return host::toText(value);
    case PersistedKind::Boolean: return host::toBool(value);
    case PersistedKind::Int32: return host::toInt32(value);
    case PersistedKind::Int16: break;
    }
    const std::int16_t number = host::toInt16(value);
    if (setting.key == "bcResolution") drawing::checkResolution(number);
    return number;
}

} // namespace hexolan

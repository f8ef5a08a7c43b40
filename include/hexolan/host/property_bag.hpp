// SPDX-License-Identifier: MIT
// Property bags: where a host keeps the control's saved settings.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace hexolan::host {

// A stored value: text, 16-bit integer, Boolean or 32-bit integer.
using PropertyValue = std::variant<std::string, std::int16_t, bool, std::int32_t>;

class HEXOLAN_API PropertyBag {
  public:
    virtual ~PropertyBag() = default;
    // The stored value of `key`, or `fallback` when the key is absent.
    virtual PropertyValue ReadProperty(const std::string& key, const PropertyValue& fallback) = 0;
    virtual void WriteProperty(const std::string& key, const PropertyValue& value) = 0;
};

// Conversions between value types as a host makes them when it stores a value into a member.
// Numeric text converts to a number (rounded half to even); other text raises the
// type-mismatch error (13); a number outside the target width raises overflow (6). Booleans
// are -1 (true) and 0 as numbers, "True" and "False" as text; a number is true when non-zero.
HEXOLAN_API std::string toText(const PropertyValue& value);
HEXOLAN_API std::int16_t toInt16(const PropertyValue& value);
HEXOLAN_API std::int32_t toInt32(const PropertyValue& value);
HEXOLAN_API bool toBool(const PropertyValue& value);

// A bag in memory. Keys keep the order in which they were first written.
class HEXOLAN_API MemoryPropertyBag : public PropertyBag {
  public:
    PropertyValue ReadProperty(const std::string& key, const PropertyValue& fallback) override;
    void WriteProperty(const std::string& key, const PropertyValue& value) override;

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    const PropertyValue& at(const std::string& key) const { return values_.at(key); }
    const std::vector<std::string>& keys() const noexcept { return order_; }

  private:
    std::map<std::string, PropertyValue> values_;
    std::vector<std::string> order_;
};

} // namespace hexolan::host

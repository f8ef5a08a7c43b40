// SPDX-License-Identifier: MIT
// Which carrier fields a host must give together for the structured carrier message.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hexolan::encoding {

// The carrier fields a host was given: a postal code counts when it is not empty, a country
// or class of service when it is there at all (empty included).
struct HEXOLAN_API CarrierFieldsGiven {
    bool postalCode = false;
    bool country = false;
    bool serviceClass = false;
};

// What is missing for a structured carrier message in `mode`, or nothing: in modes 2 and 3 a
// postal code needs a country and a class of service, and a country or class of service
// needs a postal code (without one the fields come from the front of the message, and the
// ones given would be dropped). Other modes need nothing. The text names the fields as
// `prefix` + "zip", "country" and "service" ("--" for a command line, "" for keywords).
HEXOLAN_API std::optional<std::string> missingCarrierField(std::int16_t mode, CarrierFieldsGiven given,
                                                           std::string_view prefix);

// The refusal of a mode-2 or mode-3 symbol without carrier fields, neither given nor at the
// front of the message: "mode 2 needs a postal code, a country and a class of service: give
// --zip, --country and --service, or start the message with the three fields, each ended by
// GS (character 29)", the settings named as `prefix` + "zip", "country" and "service".
HEXOLAN_API std::string carrierFieldsNeeded(std::int16_t mode, std::string_view prefix);

} // namespace hexolan::encoding

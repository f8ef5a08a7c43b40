// SPDX-License-Identifier: MIT
#include "hexolan/encoding/carrier_fields.hpp"

namespace hexolan::encoding {

// Checks that the postal code, country and class of service of modes 2 and 3 are given together or
// not at all, and words the messages for missing ones. The prefix goes before each field name, so
// the text matches the caller's own spelling of its options.
std::optional<std::string> missingCarrierField(std::int16_t mode, CarrierFieldsGiven given, std::string_view prefix) {
    if (mode != 2 && mode != 3) return std::nullopt;
    const std::string p(prefix);
    // With prefix "--", mode 2 and just a postal code, the text begins "--zip needs --country and
    // --service as well".
    if (given.postalCode && (!given.country || !given.serviceClass)) {
        const std::string missing = !given.country && !given.serviceClass ? p + "country and " + p + "service"
                                    : !given.country                      ? p + "country"
                                                                          : p + "service";
        return p + "zip needs " + missing + " as well: mode " + std::to_string(mode) +
               " carries a postal code, a country and a class of service";
    }
    if (!given.postalCode && (given.country || given.serviceClass)) {
        // When both are given without a postal code, the country alone is named.
        return (given.country ? p + "country" : p + "service") + " needs " + p +
               "zip: without a postal code the carrier fields are taken from the front of the message";
    }
    // All three or none were given.
    return std::nullopt;
}

std::string carrierFieldsNeeded(std::int16_t mode, std::string_view prefix) {
    const std::string p(prefix);
    return "mode " + std::to_string(mode) + " needs a postal code, a country and a class of service: give " + p +
           "zip, " + p + "country and " + p +
           "service, or start the message with the three fields, each ended by GS (character 29)";
}

} // namespace hexolan::encoding

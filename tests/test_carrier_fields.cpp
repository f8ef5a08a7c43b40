// SPDX-License-Identifier: MIT
// The rule every host applies to the carrier fields it was given.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hexolan/encoding/carrier_fields.hpp"

using hexolan::encoding::CarrierFieldsGiven;
using hexolan::encoding::missingCarrierField;

// The postal code decides which rule applies. If it is given, the text names whichever of country
// and service is absent; if it is not, the first of those two that was given is told to bring it.
// With country and service both given, only country is named. Nothing is reported outside modes 2
// and 3.
TEST(CarrierFields, AllThreeOrNoneInModes2And3) {
    struct Case {
        const char* note;
        std::int16_t mode;
        CarrierFieldsGiven given;
        // Put in front of each option name, so that one text serves keywords ("zip") and
        // command-line options ("--zip").
        const char* prefix;
        std::optional<std::string> missing;
    };
    // Flags that a case leaves out are false. The positional {true, true, true} follows the order
    // postal code, country, class of service.
    const Case cases[] = {
        {.note = "zip alone, keywords",
         .mode = 2,
         .given = {.postalCode = true},
         .prefix = "",
         .missing = "zip needs country and service as well: mode 2 carries a postal code, a country and a class of "
                    "service"},
        {.note = "zip and country, options",
         .mode = 3,
         .given = {.postalCode = true, .country = true},
         .prefix = "--",
         .missing = "--zip needs --service as well: mode 3 carries a postal code, a country and a class of service"},
        {.note = "zip and service",
         .mode = 2,
         .given = {.postalCode = true, .serviceClass = true},
         .prefix = "",
         .missing = "zip needs country as well: mode 2 carries a postal code, a country and a class of service"},
        {.note = "country without zip",
         .mode = 2,
         .given = {.country = true, .serviceClass = true},
         .prefix = "",
         .missing = "country needs zip: without a postal code the carrier fields are taken from the front of the "
                    "message"},
        {.note = "service without zip",
         .mode = 3,
         .given = {.serviceClass = true},
         .prefix = "--",
         .missing = "--service needs --zip: without a postal code the carrier fields are taken from the front of the "
                    "message"},
        {.note = "all three", .mode = 2, .given = {true, true, true}, .prefix = "", .missing = std::nullopt},
        {.note = "none: the fields come from the message",
         .mode = 3,
         .given = {},
         .prefix = "",
         .missing = std::nullopt},
        {.note = "mode 4 carries none",
         .mode = 4,
         .given = {.postalCode = true},
         .prefix = "",
         .missing = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Compares the complete text, or checks that there is none: std::nullopt stands for fields
        // that are in order.
        EXPECT_EQ(missingCarrierField(c.mode, c.given, c.prefix), c.missing);
    }
}

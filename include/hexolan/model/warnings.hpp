// SPDX-License-Identifier: MIT
// What a host tells its user about settings that still make a symbol.
#pragma once

#include "hexolan/export.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/model/symbol.hpp"

namespace hexolan::model {

// How many carrier fields, each ended by GS, the front of the message holds (0 to 3) when a
// symbol of mode 2 or 3 takes them from there (no postal code in the settings); nullopt
// otherwise. A host names its own settings for the fields when there are none at the front:
// the library's refusal names the fields alone.
HEXOLAN_API std::optional<std::size_t> carrierFieldsInMessage(const SymbolSettings& settings);

// The warning of a five-digit US postal code carried as five digits. `zipFillOption` is how
// the caller's user asks for the fill ("--zip-fill").
HEXOLAN_API std::string usPostalCodeWarning(std::string_view zipFillOption);

// What the carrier message will make of the settings that a user should hear about: a mode-2
// postal code with a character that is not a digit makes a mode-3 symbol (the character
// named); a five-digit US postal code without zipFill (usPostalCodeWarning); a US postal
// code of neither 5 nor 9 digits ("a US postal code has 5 or 9 digits; 15238280 has 8"); ECI
// in a carrier symbol. Settings outside modes 2 and 3 give none, and fields the library refuses
// give none either: making the symbol fails with the library's error.
HEXOLAN_API std::vector<std::string> carrierWarnings(const SymbolSettings& settings, std::string_view zipFillOption);

// What the encoding of a symbol tells a user: a message the rule order does not fit in its
// mode, carried by the shortest path (EncodedSymbol::ruleOrderNeeds).
HEXOLAN_API std::vector<std::string> encodingWarnings(const EncodedSymbol& symbol);

// Warnings made errors, as a strict host has them: raises error 5 with the first warning's
// text when `strict`, else returns the warnings.
HEXOLAN_API std::vector<std::string> strictly(std::vector<std::string> warnings, bool strict);

} // namespace hexolan::model

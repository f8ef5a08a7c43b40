// SPDX-License-Identifier: MIT
// The symbol model: the settings a MaxiCode symbol is made from, and the symbol they make.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/encoding/shortest.hpp"
#include "hexolan/model/modules.hpp"

namespace hexolan::model {

// Everything that decides the codewords of a symbol. Texts are bytes of ISO-8859-1.
struct HEXOLAN_API SymbolSettings {
    std::string message{};
    std::int16_t mode = 4; // 2 to 6
    // The structured carrier message of modes 2 and 3. With an empty postal code the three
    // fields are taken from the front of the message: postal code GS country GS class GS,
    // after a "[)>" RS "01" GS "yy" header when the message starts with one.
    std::string postalCode{};
    std::string country{};      // a number 0-1023
    std::string serviceClass{}; // a number 0-1023
    // Structured append: symbol `positionOfCode` of a set of `numberOfCodes` (2 to 8); no
    // structured append when `numberOfCodes` is below 2.
    std::int16_t numberOfCodes = 0;
    std::int16_t positionOfCode = 1;
    // "~~" is "~" and "~dNNN" the character with code NNN (see encoding::applyTilde); with an
    // ECI, the byte NNN of its set.
    bool processTilde = true;
    // The message and carrier fields are UTF-8 text: the message is carried in ISO-8859-1
    // where that set holds it, otherwise with ECI designators in the sets that carry it in
    // the fewest codewords (encoding::chooseSegments). Without `eci` a tilde escape "~dNNN" is
    // the character U+00NN; with it, byte NNN of the ECI's set. Carrier fields must be
    // ISO-8859-1 characters.
    bool unicode = false;
    // One ECI for the whole message, 0 to 999999 (encoding::eciSegment). Unicode text is
    // converted to its set (error 5 for a character the set has no code for that readers read
    // back, or for text beyond U+007F with an ECI that is not a character set); bytes are
    // taken to be in that set already, and must be text of it when it is one of
    // encoding::eciCharsets or encoding::askedOnlyEciCharsets (error 5 naming the position of
    // the first byte that is not). In modes 2 and 3 a message that starts with the carrier
    // header and its year keeps them in front of the designator, and an ECI that is not
    // encoding::eciKeepsAscii is refused (encoding::carrierEciSegments).
    std::optional<std::int32_t> eci{};
    // A five-digit mode-2 postal code of country 840 is carried as nine digits, "0000" added
    // for the unknown +4, as carriers expect (encoding::planCarrier).
    bool zipFill = false;
    // Modes 2 and 3: the transportation header "[)>" RS "01" GS and these two digits (the
    // year of the format, 0 to 99) in front of the message, after tilde escapes, exactly as if
    // typed there. Error 5 in another mode, outside 0 to 99, or when the message already starts
    // with the header.
    std::optional<std::int16_t> carrierHeader{};
    // How the message becomes codewords. Unset: text that ISO-8859-1 holds goes by the rule
    // order, and by the shortest path only when the rule order does not fit the mode and the
    // shortest path does (EncodedSymbol::ruleOrderNeeds says so); text that needs an ECI (an
    // `eci`, or Unicode text beyond ISO-8859-1) goes by the shortest path. Set: that encoder
    // alone, whatever the text.
    std::optional<encoding::Encoder> encoder{};

    friend bool operator==(const SymbolSettings&, const SymbolSettings&) = default;
};

// What packing the carrier message makes of the settings' own mode and postal code, when the
// symbol carries the settings' postal code (modes 2 and 3 with a postal code that is not
// empty): mode 3 when the postal code is not all digits, and in mode 3 the postal code padded
// with blanks to six characters.
struct HEXOLAN_API CarrierUpdate {
    std::int16_t mode = 0;
    std::string postalCode{};

    friend bool operator==(const CarrierUpdate&, const CarrierUpdate&) = default;
};

// The codewords a set of settings encodes to, and what the encoding found on the way.
struct HEXOLAN_API EncodedSymbol {
    SymbolCodewords codewords{}; // check codewords included
    std::int16_t mode = 0;       // the mode the symbol carries (the low four bits of codeword 0)
    char codeSet = 'A';          // the code set in force at the end of the message
    encoding::Encoder encoder = encoding::Encoder::Rules; // the encoder that made the message
    // When the settings left the encoder unset and the rule order did not fit: the message
    // codewords the rule order needed (structured append included), beside the mode's capacity.
    std::optional<std::size_t> ruleOrderNeeds{};
    std::optional<CarrierUpdate> carrierUpdate;
    // The message codewords the symbol uses (structured append included, the closing codeword
    // and the padding not), beside the mode's messageCapacity.
    std::size_t messageCodewords = 0;
};

// A whole symbol: its codewords and its 33 x 30 modules on the symbology's grid.
struct HEXOLAN_API Symbol : EncodedSymbol {
    ModuleMatrix modules;
};

// Working storage that makes encodeSymbol allocate nothing once it has grown to the
// largest message seen. Holds nothing a caller reads.
struct HEXOLAN_API SymbolWorkspace {
    std::string message{};
    std::u32string text{};
    encoding::ShortestWorkspace shortest{};
};

// The symbol of `settings`. Pure: the same settings give the same symbol, and nothing
// else is read or changed. Raises error 5 for a mode outside 2 to 6, a structured-append
// position outside the set, a set of more than 8, or carrier fields that cannot be packed;
// error 6 for a number beyond 16 bits or a message over 32,767 characters; error 9 when the
// message does not fit the mode ("message needs N codewords; mode M holds C").
HEXOLAN_API Symbol makeSymbol(const SymbolSettings& settings);

// The same without the module matrix, for painters that place modules from a grid of their
// own; the workspace is reused.
HEXOLAN_API EncodedSymbol encodeSymbol(const SymbolSettings& settings, SymbolWorkspace& workspace);

} // namespace hexolan::model

// The model's names are hexolan's own too: hexolan::makeSymbol is hexolan::model::makeSymbol.
namespace hexolan {
using encoding::Encoder;
using model::CarrierUpdate;
using model::EncodedSymbol;
using model::encodeSymbol;
using model::makeSymbol;
using model::Symbol;
using model::SymbolSettings;
using model::SymbolWorkspace;
} // namespace hexolan

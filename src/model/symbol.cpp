#include "hexolan/model/symbol.hpp"

#include <algorithm>

#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/compose.hpp"

namespace hexolan {

EncodedSymbol encodeSymbol(const SymbolSettings& settings, SymbolWorkspace& workspace) {
    checkMode(settings.mode);
    EncodedSymbol out;
    out.mode = settings.mode;

    // The message after tilde escapes.
    std::string& message = workspace.message;
    if (settings.processTilde) {
        encoding::applyTilde(settings.message, message);
    } else {
        message = settings.message;
    }

    // Modes 2 and 3: the structured carrier message.
    std::array<Codeword, 10> primary{};
    if (settings.mode == 2 || settings.mode == 3) {
        encoding::PrimaryMessage packed;
        if (settings.postalCode.empty()) {
            // The fields come from the message, for this symbol alone; a header keeps its
            // year in front, where readers put the fields back.
            encoding::CarrierFields fields;
            bool complete = false;
            message = encoding::extractPrimaryData(message, fields, encoding::HeaderRule::WithYear, &complete);
            // Without all three fields the rest of the message would become the postal code.
            if (!complete) {
                throw Error::invalidArgument("mode " + std::to_string(settings.mode) +
                                             " needs a postal code, country and class of service: give ZipCode, "
                                             "Country and ServiceClass, or start the message with the three fields, "
                                             "each ended by GS (character 29)");
            }
            packed = encoding::createPrimary(settings.mode, fields.postalCode, fields.country, fields.serviceClass);
        } else {
            packed =
                encoding::createPrimary(settings.mode, settings.postalCode, settings.country, settings.serviceClass);
            out.carrierUpdate = CarrierUpdate{packed.mode, packed.postalCode};
        }
        out.mode = packed.mode;
        std::copy_n(packed.codewords.begin(), 10, primary.begin());
    }

    // The secondary message, structured append, and the check codewords.
    const encoding::SecondaryMessage secondary = encoding::encode(message);
    out.codeSet = secondary.codeSet;
    // Composed in the mode the symbol carries: a mode-2 carrier message with letters in its
    // postal code is a mode-3 symbol, and a capacity error says so.
    out.codewords = composeSymbol(out.mode, primary, secondary,
                                  structuredAppendCodeword(settings.numberOfCodes, settings.positionOfCode));
    return out;
}

Symbol makeSymbol(const SymbolSettings& settings) {
    SymbolWorkspace workspace;
    EncodedSymbol encoded = encodeSymbol(settings, workspace);
    const ModuleMatrix modules(encoded.codewords, drawing::standardGrid());
    return Symbol{std::move(encoded), modules};
}

} // namespace hexolan

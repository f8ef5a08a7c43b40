// SPDX-License-Identifier: MIT
// The painting pipeline: from the settings to a drawn symbol, and the bitmap export.
#include <new>

#include "hexolan/hexolan.hpp"
#include "hexolan/host/file_writer.hpp"
#include "workspace.hpp"

namespace hexolan {

void Hexolan::Paint() {
    if (firstPaintPending_) designMode_ = !ambient_.UserMode();
    paintBarcode();
    firstPaintPending_ = false;
}

void Hexolan::paintBarcode() {
    drawing::checkReadable(geometry_, resolution_);
    surface_.Cls();
    selectActivePattern();
    // The light rings are outlined in the colour they are filled with: an outline in
    // bcBackColor, which is 0 (black) until a host sets it, would leave each a pixel too thin
    // on either side on the white surface.
    drawing::drawFinder(surface_, geometry_, barColor_);
    const SymbolCodewords symbol = symbolCodewords();
    if (!activePattern_) {
        throw Error::typeMismatch(
            "no hexagon pattern: userProvidedPattern is on but setHexagonPattern was never called");
    }
    workspace_->painter.paintModules(surface_, geometry_, moduleGrid_, symbol, *activePattern_, barColor_);
}

void Hexolan::selectActivePattern() {
    if (userProvidedPattern_) {
        activePattern_ = userPattern_;
    } else {
        activePattern_ = workspace_->painter.patternFor(geometry_);
    }
}

SymbolCodewords Hexolan::symbolCodewords() {
    const EncodedSymbol symbol = encodeSymbol(settings_, workspace_->symbol);
    currentCodeSet_ = std::string(1, symbol.codeSet);
    // The write-back of createPrimary: a symbol that carries the stored ZipCode leaves Mode
    // and ZipCode as the packing made them (mode 3 for a postal code with letters, blanks to
    // six characters in mode 3), straight into the properties and with no repaint, so that
    // the host reads back and persists what the symbol shows. Carrier fields taken from the
    // message are not stored: every paint of the same settings draws the same symbol.
    if (symbol.carrierUpdate) {
        settings_.mode = symbol.carrierUpdate->mode;
        settings_.postalCode = symbol.carrierUpdate->postalCode;
    }
    return symbol.codewords;
}

void Hexolan::paintModule(std::int16_t x, std::int16_t y, const std::optional<drawing::HexagonPattern>& pattern,
                          Colour c) {
    if (!pattern) throw Error::typeMismatch("no hexagon pattern given");
    drawing::paintModule(surface_, x, y, *pattern, c);
}

void Hexolan::writeBMP(const std::string& f) {
    // A name the file system would read otherwise is refused before anything is drawn: an
    // empty one would make a hidden file called .bmp, one with a NUL another file.
    if (f.empty())
        throw Error::invalidArgument("saveToBMP needs a file name; an empty one would write a file called .bmp");
    host::checkFileName(f);
    try {
        surface_.setAutoRedraw(true);
        firstPaintPending_ = false;
        paintBarcode();
        host::ImageView picture = surface_.Image();
        if (picture.width == 0 || picture.height == 0) {
            throw Error::invalidArgument("the surface is " + std::to_string(picture.width) + " x " +
                                         std::to_string(picture.height) +
                                         " pixels, which no bitmap can hold; size it with setSize first");
        }
        picture.dotsPerInch = resolution_; // so that the file prints at its true size
        runtime_.SavePicture(picture, f + ".bmp");
        surface_.Cls();
        surface_.setAutoRedraw(false);
    } catch (...) {
        // Leave the surface as a successful export does, then report the failure.
        try {
            surface_.Cls();
            surface_.setAutoRedraw(false);
        } catch (...) {
        }
        try {
            throw;
        } catch (const Error&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw Error::outOfMemory();
        } catch (const std::exception& e) {
            throw Error::internal(e.what());
        } catch (...) {
            throw Error::internal("an exception of unknown type");
        }
    }
}

std::int16_t Hexolan::saveToBMP(const std::string& f) {
    try {
        writeBMP(f);
        return 0;
    } catch (const Error& error) {
        runtime_.MsgBox("Error " + std::to_string(error.number()) + " Desc " + error.description() + " ,  source " +
                        error.source());
        return static_cast<std::int16_t>(error.number());
    }
}

} // namespace hexolan

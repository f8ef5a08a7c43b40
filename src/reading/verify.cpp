// SPDX-License-Identifier: MIT
#include "hexolan/reading/verify.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/tilde.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbology.hpp"
#include "hexolan/output/raster.hpp"
#include "hexolan/reading/read.hpp"

namespace hexolan::reading {

namespace {

// Pixels a module is drawn at when a vector file is checked through a raster of it.
constexpr double kVerifyPixelsPerModule = 6;

// What a correct read of the symbol must report. When bytesKnown is false, compare() stops after
// the text and leaves bytes and ECI designators unchecked.
struct Expected {
    Message message;
    bool bytesKnown = true; // false for Unicode text whose character sets the encoder chose
};

// The message after tilde escapes as code points: ISO-8859-1 bytes as tilde bytes
// (kRawByte + the byte), which every way of carrying them takes as those bytes.
std::u32string messageText(const SymbolSettings& s) {
    // The two branches apply tilde escapes at different stages: Unicode text is decoded from UTF-8
    // first, so escapes work on code points, while byte input is escaped as bytes and only then
    // widened.
    if (s.unicode) {
        std::u32string text = encoding::decodeUtf8(s.message, "message");
        return s.processTilde ? encoding::applyTilde(text) : text;
    }
    const std::string bytes = s.processTilde ? encoding::applyTilde(s.message) : s.message;
    std::u32string text(bytes.size(), U'\0');
    // The cast to unsigned char matters where char is signed: byte 0xE9 must become kRawByte +
    // 233, not kRawByte - 23.
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [](char b) { return encoding::kRawByte + static_cast<unsigned char>(b); });
    return text;
}

// Gives a carrier field as ISO-8859-1 bytes. Byte settings pass through untouched; Unicode
// settings are decoded from UTF-8 and converted, and a character outside the set throws an
// invalid-argument error naming the field by `what`.
std::string latin1Field(const SymbolSettings& s, const std::string& field, std::string_view what) {
    if (!s.unicode) return field;
    std::size_t failed = 0;
    std::optional<std::string> bytes = encoding::convertText(encoding::decodeUtf8(field, what), 3, &failed);
    if (!bytes) throw Error::invalidArgument(std::string(what) + " is not ISO-8859-1 text");
    return *bytes;
}

// Rebuilds the message from the settings, taking nothing but the mode from the symbol, so an
// encoding slip cannot slip into the expectation too. It throws when a field cannot be converted,
// so callers may see an exception instead of a difference.
Expected expected(const SymbolSettings& s, const Symbol& symbol) {
    Expected out;
    Message& m = out.message;
    m.mode = symbol.mode;
    // Below two codes, position and count keep the defaults of Message; compare() checks them even
    // then.
    if (s.numberOfCodes >= 2) {
        m.structuredAppend = true;
        m.position = s.positionOfCode;
        m.count = s.numberOfCodes;
    }
    std::u32string text = messageText(s);
    // The header has to go in front before anything below uses the text: the carrier fields are
    // extracted from it and the segments are built from it.
    if (s.carrierHeader) {
        const std::string header = encoding::carrierHeaderWithYear(*s.carrierHeader);
        text.insert(text.begin(), header.begin(), header.end());
    }
    const bool carrier = s.mode == 2 || s.mode == 3;
    if (carrier) {
        encoding::PrimaryMessage packed;
        // An empty postal code setting means that the carrier fields travel in the message text
        // itself. They are extracted from there, and FieldSource::Message tells the helpers so;
        // otherwise the three separate settings are used.
        if (s.postalCode.empty()) {
            encoding::CarrierFields fields;
            encoding::extractPrimaryText(text, fields);
            packed = encoding::createPrimary(s.mode, fields.postalCode, fields.country, fields.serviceClass, s.zipFill,
                                             encoding::FieldSource::Message);
            m.country = encoding::carrierNumber(fields.country, "country", encoding::FieldSource::Message);
            m.service =
                encoding::carrierNumber(fields.serviceClass, "class of service", encoding::FieldSource::Message);
        } else {
            const std::string country = latin1Field(s, s.country, "country");
            const std::string service = latin1Field(s, s.serviceClass, "class of service");
            packed = encoding::createPrimary(s.mode, latin1Field(s, s.postalCode, "postal code"), country, service,
                                             s.zipFill);
            m.country = encoding::carrierNumber(country, "country");
            m.service = encoding::carrierNumber(service, "class of service");
        }
        // Taken from the packed result, not from the setting, because createPrimary also gets the
        // mode and zipFill and a reader can only give back what was packed.
        m.postalCode = packed.postalCode;
    }
    if (s.eci) {
        std::vector<encoding::Segment> segments;
        if (carrier) {
            segments = encoding::carrierEciSegments(text, *s.eci);
        } else {
            segments.push_back(encoding::eciSegment(text, *s.eci));
        }
        for (const encoding::Segment& segment : segments) {
            // The offset is recorded before the segment's bytes are appended, so it points at the
            // first byte the designator governs: after a 4-byte segment without an ECI, the next
            // one's designator stands at 4.
            if (segment.eci) m.ecis.emplace_back(m.bytes.size(), *segment.eci);
            m.bytes += segment.bytes;
        }
    } else if (!encoding::latin1Segment(text, m.bytes)) {
        // The encoder chooses the sets: the text alone is known, with the fields where
        // readers put them.
        out.bytesKnown = false;
        // Here the bytes serve as a work area: cleared of whatever the failed conversion left,
        // filled with UTF-8, given the carrier fields, copied to the text, then emptied again
        // since the real bytes are not known.
        m.bytes.clear();
        for (const char32_t c : text) m.bytes += encoding::utf8Of(c);
        if (carrier) insertCarrierFields(m);
        m.text = m.bytes;
        m.bytes.clear();
        return out;
    }
    // The fields go in before the text is derived, so that the text has them as well.
    if (carrier) insertCarrierFields(m);
    readMessageText(m);
    return out;
}

std::string quoted(const std::string& utf8) {
    std::string out(1, '"');
    out += encoding::printable(utf8);
    out += '"';
    return out;
}

std::string placeOf(const Message& m) {
    if (!m.structuredAppend) return "no structured append";
    return "position " + std::to_string(m.position) + " of " + std::to_string(m.count);
}

// Lists designators for a difference message, for example "ECI 3 at byte 0, ECI 26 at byte 12".
std::string designators(const Message& m) {
    if (m.ecis.empty()) return "none";
    std::string out;
    for (const auto& [at, eci] : m.ecis) {
        if (!out.empty()) out += ", ";
        out += "ECI " + std::to_string(eci) + " at byte " + std::to_string(at);
    }
    return out;
}

// Strings are taken as ISO-8859-1 and turned into UTF-8 before quoting. The choice must be made at
// compile time, since std::to_string has no overload for strings.
template <class T> std::string shown(const std::optional<T>& v) {
    if (!v) return "none";
    if constexpr (std::is_same_v<T, std::string>) {
        return quoted(encoding::latin1ToUtf8(*v));
    } else {
        return std::to_string(*v);
    }
}

// Describes the first difference found, or returns nullopt when all that can be known agrees. The
// text is compared before the bytes, so a difference is quoted readably where possible and given
// as a byte position only when the texts match.
std::optional<std::string> compare(const Expected& want, const Message& got) {
    const Message& w = want.message;
    if (got.mode != w.mode) {
        return "the symbol reads as mode " + std::to_string(got.mode) + "; it was made in mode " +
               std::to_string(w.mode);
    }
    if (got.postalCode != w.postalCode)
        return "the postal code reads as " + shown(got.postalCode) + "; the symbol carries " + shown(w.postalCode);
    if (got.country != w.country)
        return "the country reads as " + shown(got.country) + "; the symbol carries " + shown(w.country);
    if (got.service != w.service) {
        return "the class of service reads as " + shown(got.service) + "; the symbol carries " + shown(w.service);
    }
    if (got.structuredAppend != w.structuredAppend || got.position != w.position || got.count != w.count)
        return "the symbol reads as " + placeOf(got) + "; it was made as " + placeOf(w);
    if (got.text != w.text)
        return "the message reads as " + quoted(got.text) + "; the symbol carries " + quoted(w.text);
    if (!want.bytesKnown) return std::nullopt;
    if (got.bytes != w.bytes) {
        // The four-iterator form stops at the end of the shorter string, so lengths may differ:
        // "ABC" read against "ABCD" carried gives byte 3, with 3 read and 4 carried.
        const auto at = std::mismatch(got.bytes.begin(), got.bytes.end(), w.bytes.begin(), w.bytes.end());
        return "the message's bytes differ from byte " + std::to_string(at.first - got.bytes.begin()) + " on (" +
               std::to_string(got.bytes.size()) + " read, " + std::to_string(w.bytes.size()) + " carried)";
    }
    if (got.ecis != w.ecis) {
        return "the ECI designators read as " + designators(got) + "; the symbol carries " + designators(w);
    }
    return std::nullopt;
}

// The colours a file shows: a transparent background (every format but BMP, which paints
// it) is the white of the label it is laid on.
struct Shown {
    Colour bar = 0x000000, background = 0xFFFFFF;
    bool overWhite = false;
};

Shown shownColours(const output::Layout& layout, output::Format format) {
    // Kept in the result as well, so that a contrast refusal can speak of the white under a
    // transparent background instead of a background colour nobody sees.
    const bool overWhite = layout.transparent && format != output::Format::Bmp;
    return {layout.bar, overWhite ? Colour{0xFFFFFF} : layout.background, overWhite};
}

// The grey a scanner sees of a colour: its relative luminance as reflectance, 0 for black
// and 255 for white.
std::uint8_t reflectanceOf(Colour c) {
    // Contrast against black comes as a percentage, so 40 gives 102. Rounding is needed because
    // 2.55 is not exact in binary: 100 * 2.55 falls just short of 255 and truncation would make
    // white 254.
    return static_cast<std::uint8_t>(std::lround(output::luminanceContrast(c, 0x000000) * 2.55));
}

} // namespace

// Drops the bytesKnown flag: where the encoder chose the character sets, the caller gets the text
// with empty bytes.
Message expectedMessage(const SymbolSettings& settings, const Symbol& symbol) {
    return expected(settings, symbol).message;
}

std::optional<std::string> verifySymbol(const SymbolSettings& settings, const Symbol& symbol,
                                        const GreyImageView& picture) {
    const PictureRead read = readPicture(picture);
    // Symbols located but not decoded count too, so a stray second one refuses the picture even if
    // the right one reads perfectly.
    const std::size_t found = read.symbols.size() + read.unread.size();
    if (found == 0) return "no symbol was found in the picture";
    if (found > 1) return "the picture holds " + std::to_string(found) + " symbols; one was expected";
    // Exactly one was found, so when none was decoded, unread holds it and index 0 exists.
    if (read.symbols.empty()) return "the symbol found could not be decoded: " + read.unread[0].decoded.failure;
    const DecodedSymbol& decoded = read.symbols[0].decoded;
    if (auto difference = compare(expected(settings, symbol), *decoded.message)) return difference;
    // Equal messages can come from different codewords, so these are compared as well, after the
    // message, whose differences are easier to understand.
    for (std::size_t i = 0; i < symbol.codewords.size(); ++i) {
        if (decoded.codewords[i] != symbol.codewords[i]) {
            return "codeword " + std::to_string(i) + " reads as " + std::to_string(decoded.codewords[i]) +
                   "; the symbol has " + std::to_string(symbol.codewords[i]);
        }
    }
    // Right this time, but a reader that needs as many corrections may take it for another.
    if (decoded.doubtful()) return "the symbol reads back doubtfully: " + decoded.correction.doubt();
    return std::nullopt;
}

int verificationDpi(double moduleMm) noexcept {
    // Rounded up so a module never gets fewer pixels than asked: at 0.88 mm, 6 * 25.4 / 0.88 is
    // 173.2, giving 174 dpi. The module width must be above zero.
    return static_cast<int>(std::ceil(kVerifyPixelsPerModule * 25.4 / moduleMm));
}

// Paints with the two reflectances only, starting from an all-light picture and darkening the
// raster's dark pixels.
GreyImage shownPicture(const output::BitRaster& raster, const output::Layout& layout, output::Format format) {
    const Shown shown = shownColours(layout, format);
    const std::uint8_t light = reflectanceOf(shown.background), dark = reflectanceOf(shown.bar);
    GreyImage out(raster.width, raster.height, light);
    for (std::int32_t y = 0; y < raster.height; ++y) {
        for (std::int32_t x = 0; x < raster.width; ++x) {
            if (raster.dark(x, y)) out.at(x, y) = dark;
        }
    }
    return out;
}

std::optional<std::string> verifyDrawn(const SymbolSettings& settings, const Symbol& symbol,
                                       const output::Layout& layout, output::Format format) {
    output::Layout drawn = layout;
    // PNG and BMP are checked at the layout's own resolution, as their pixels are what the file
    // holds. The other formats get a resolution derived from the module width.
    if (format != output::Format::Png && format != output::Format::Bmp) drawn.dpi = verificationDpi(layout.moduleMm);
    GreyImage picture = shownPicture(output::rasterize(symbol, drawn), layout, format);
    // Only the exact value "1" blanks the picture. The all-white result holds no symbol, so
    // verification refuses, which lets tests see a refusal; the contrast check below still comes
    // first.
    if (const char* blank = std::getenv(kBlankVerifiedPictures); blank != nullptr && std::string_view(blank) == "1") {
        std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t{255});
    }
    // Our reader separates colours far closer than a scanner does: what a scanner cannot
    // tell apart is refused before the picture is read.
    const Shown shown = shownColours(layout, format);
    if (const double contrast = output::luminanceContrast(shown.bar, shown.background);
        contrast < output::kMinContrastPercent) {
        // Cut, not rounded, to the tenth, as the colours' own refusal gives it.
        char measured[64];
        // A contrast of 29.97 is shown as 29.9; plain "%.1f" would print 30.0, which against a
        // minimum of 30 would seem to pass. The text ends in the needed percentage because the
        // sentence below continues it with "or more between them".
        std::snprintf(measured, sizeof measured, "%.1f %%; a scanner needs %g %%", std::floor(contrast * 10) / 10,
                      output::kMinContrastPercent);
        return "the bars (" + output::hexColour(shown.bar) + ") and " +
               (shown.overWhite ? std::string("the white a transparent background shows")
                                : "the background (" + output::hexColour(shown.background) + ")") +
               " differ in luminance by " + measured + " or more between them";
    }
    return verifySymbol(settings, symbol, picture.view());
}

void checkDrawn(const SymbolSettings& settings, const Symbol& symbol, const output::Layout& layout,
                output::Format format) {
    // Turns any difference, too little contrast included, into an internal error, for callers that
    // want an exception and not a description.
    if (const auto difference = verifyDrawn(settings, symbol, layout, format)) {
        throw Error::internal("the symbol drawn does not read back as made: " + *difference);
    }
}

} // namespace hexolan::reading

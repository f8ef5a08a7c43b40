// SPDX-License-Identifier: MIT
#include "hexolan/encoding/primary.hpp"

#include <algorithm>

#include "hexolan/encoding/bits.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

// Takes the carrier fields from the front of a message, checks them and packs them into the ten
// codewords of the primary message. extractPrimaryData splits postal code, country and class of
// service at the first three group separators after any header; extractPrimaryText does the same
// for code points by way of a byte image. If separators are missing, refuseIncompleteFields says
// which field is wrong or absent. createPrimary reads the numbers with carrierNumber, lets
// planCarrier settle the mode and the postal code, then packs. Bad input throws
// Error::invalidArgument, except in parseCarrierYear, which returns nullopt.
std::string extractPrimaryData(std::string_view data, CarrierFields& fields, HeaderRule rule, bool* complete,
                               std::size_t* ended) {
    std::size_t front = 0;
    if (data.substr(0, kCarrierHeader.size()) == kCarrierHeader) {
        front = kCarrierHeader.size();
        // min covers a message that ends inside the year; without it the front would reach past
        // the data.
        if (rule == HeaderRule::WithYear) front = std::min(data.size(), symbology::kCarrierHeaderWithYearLength);
    }
    std::string remaining(data.substr(0, front));
    // Characters are appended, so what the fields hold on entry stays in front of them.
    // `separators` is the index, and leaving the loop at the third one keeps it within 0 to 2.
    std::string* targets[] = {&fields.postalCode, &fields.country, &fields.serviceClass};
    std::size_t separators = 0;
    if (complete) *complete = false;
    for (std::size_t i = front; i < data.size(); ++i) {
        if (data[i] == kGroupSeparator) {
            if (++separators == 3) {
                // Everything after the third separator is copied as it is, further separators
                // included. With fewer than three, the result is the header alone and the rest
                // sits in the fields.
                remaining.append(data.substr(i + 1));
                if (complete) *complete = true;
                break;
            }
        } else {
            *targets[separators] += data[i];
        }
    }
    if (ended) *ended = separators;
    return remaining;
}

std::u32string extractPrimaryText(std::u32string& text, CarrierFields& fields, bool* complete, std::size_t* ended) {
    // One byte for each code point, so that an offset in the image is the same offset in `text`. A
    // tilde escape's byte counts as the byte itself, so an escaped GS ends a field too. Characters
    // beyond U+00FF become 0x80, which is no separator.
    std::string image;
    image.reserve(text.size());
    for (const char32_t c : text) {
        const char32_t b = c >= kRawByte ? c - kRawByte : c;
        image += b <= 0xFF ? static_cast<char>(b) : '\x80';
    }
    const std::string remaining = extractPrimaryData(image, fields, HeaderRule::WithYear, complete, ended);
    // extractPrimaryData keeps the header and its year in front, then what follows the third
    // separator.
    const std::size_t front = image.starts_with(symbology::kCarrierHeader)
                                  ? std::min(image.size(), symbology::kCarrierHeaderWithYearLength)
                                  : 0;
    // What `remaining` holds beyond the front is the tail, so its length marks where the fields
    // end. "AB" GS "1" GS "2" GS "XY" has 9 characters and a tail of 2, so the fields end at 7,
    // separators included.
    const std::size_t fieldsEnd = text.size() - (remaining.size() - front);
    const std::u32string_view all(text);
    // Must be copied before `text` is assigned, because `all` is a view into it.
    std::u32string taken(all.substr(front, fieldsEnd - front));
    text = std::u32string(all.substr(0, front)) + std::u32string(all.substr(fieldsEnd));
    return taken;
}

std::string carrierHeaderWithYear(std::int16_t year) {
    // Outside 0 to 99 the two characters below would not both be digits. 5 is written as "05".
    if (year < 0 || year > 99) {
        throw Error::invalidArgument("carrier header " + std::to_string(year) +
                                     " is not a year of two digits, 0 to 99");
    }
    std::string out(kCarrierHeader);
    out += static_cast<char>('0' + year / 10);
    out += static_cast<char>('0' + year % 10);
    return out;
}

// Accepts just what carrierHeaderWithYear writes after the header: "05" gives 5, while "5" and "
// 5" give nullopt. The size is tested before the characters are read.
std::optional<std::int16_t> parseCarrierYear(std::string_view text) noexcept {
    if (text.size() != symbology::kCarrierYearDigits || text[0] < '0' || text[0] > '9' || text[1] < '0' ||
        text[1] > '9') {
        return std::nullopt;
    }
    return static_cast<std::int16_t>((text[0] - '0') * 10 + (text[1] - '0'));
}

namespace {

bool isControl(unsigned char c) { return c < 32 || c == 127; }

// The name of a control character, as readers and carriers write it ("GS").
std::string controlName(unsigned char c) {
    // Only for characters that isControl accepts: the table ends at 31, and 127 is handled apart.
    static constexpr const char* kNames[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    return std::string(c == 127 ? "DEL" : kNames[c]) + " (code " + std::to_string(c) + ")";
}

// Error 5 for the first control character of a field: inside a carrier field it would change
// where readers split the fields, or carry a character nobody can see.
void refuseControls(std::string_view text, std::string_view what) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (isControl(c)) {
            throw Error::invalidArgument(std::string(what) + ": character " + std::to_string(k + 1) + " is " +
                                         controlName(c) + "; a carrier field holds no control characters");
        }
    }
}

// True for an empty text, so a caller that needs a digit has to test for that itself.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::int16_t carrierNumber(std::string_view text, std::string_view name, FieldSource source) {
    const std::string quoted = std::string(name) + " \"" + std::string(text) + "\"";
    // Done before trimming, so a tab inside a message field is refused, while from the other
    // source a tab at either end is dropped below.
    if (source == FieldSource::Message) refuseControls(text, quoted);
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    // Only the ends are trimmed: " 840 " is 840, but "8 40" keeps its blank and fails the digit
    // test.
    const std::string_view digits =
        first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
    // A number that is not whole decimal digits would put into the symbol a number nobody
    // typed (the numeric value of "USA" is 0, of "84O" 84).
    if (digits.empty() || !allDigits(digits))
        throw Error::invalidArgument(quoted + " is not a whole number in decimal digits");
    std::int32_t value = 0;
    // The cap at each step keeps the product within 32 bits however many digits there are, and a
    // value that reached it stays there, to be refused below. Leading zeros do no harm: "0840" is
    // 840.
    for (const char c : digits) value = std::min<std::int32_t>(value * 10 + (c - '0'), 100000);
    if (value > symbology::kMaxCarrierNumber) {
        throw Error::invalidArgument(quoted + " is outside the 10-bit field (0 to " +
                                     std::to_string(symbology::kMaxCarrierNumber) + ")");
    }
    return static_cast<std::int16_t>(value);
}

// The postal code can overrule the mode: any character but a digit, a blank included, makes it
// mode 3, and `switched` is set only if mode 2 was asked for. Digits alone keep the mode given, so
// mode 3 can hold them too.
CarrierPlan planCarrier(std::int16_t mode, std::string_view postalCode, std::int16_t country, bool zipFill) {
    const std::string quoted = "postal code \"" + std::string(postalCode) + "\"";
    refuseControls(postalCode, quoted);
    CarrierPlan plan;
    plan.mode = mode;
    plan.postalCode = std::string(postalCode);
    const auto notDigit = std::find_if(postalCode.begin(), postalCode.end(), [](char c) { return c < '0' || c > '9'; });
    if (notDigit != postalCode.end()) {
        plan.switched = mode == 2;
        plan.notDigit = static_cast<std::size_t>(notDigit - postalCode.begin());
        plan.mode = 3;
    }
    if (plan.mode == 3) {
        // Readers take set A's letters as they are: a lower-case code would need changing,
        // and changing it silently would put on the label a code nobody typed.
        std::string upper(postalCode);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        // The proposal is made only if the upper-case form would be accepted whole; otherwise the
        // loop below names the first character that does not fit.
        if (upper != postalCode && std::all_of(upper.begin(), upper.end(), [](char c) {
                return charValue(static_cast<unsigned char>(c), 'A') >= 0;
            })) {
            throw Error::invalidArgument("mode 3 postal codes are upper case: " + upper);
        }
        for (std::size_t k = 0; k < postalCode.size(); ++k) {
            if (charValue(static_cast<unsigned char>(postalCode[k]), 'A') < 0) {
                throw Error::invalidArgument(quoted + ": character " + std::to_string(k + 1) + " (code " +
                                             std::to_string(static_cast<unsigned char>(postalCode[k])) +
                                             ") has no value in code set A");
            }
        }
        if (postalCode.size() > 6) {
            std::string text = "mode 3 holds 6 characters; \"" + std::string(postalCode) + "\" has " +
                               std::to_string(postalCode.size());
            std::string packed(postalCode);
            std::erase(packed, ' ');
            const std::size_t blanks = postalCode.size() - packed.size();
            // Proposes the code without blanks only if that fits: "K1A 0B1" has 7 characters,
            // "K1A0B1" has 6.
            if (blanks > 0 && packed.size() <= 6) {
                text += std::string(" \u2014 without the blank") + (blanks > 1 ? "s" : "") + ": " + packed;
            }
            throw Error::invalidArgument(text);
        }
        // Padding to six makes createPrimary write 36 bits for the code: "AB12" gets two blanks,
        // an empty code six.
        plan.postalCode.resize(6, ' ');
        return plan;
    }
    // Nine digits are what 30 bits can hold: 999999999 is below 2^30 = 1073741824.
    if (postalCode.size() > 9) {
        throw Error::invalidArgument("mode 2 " + quoted + " has " + std::to_string(postalCode.size()) +
                                     " digits; at most 9");
    }
    // The field carries a length of 0 and a value of 0, which readers print as "0".
    if (postalCode.empty()) {
        throw Error::invalidArgument("mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits");
    }
    plan.usFiveDigits = country == kUnitedStates && postalCode.size() == 5;
    plan.usOtherLength = country == kUnitedStates && postalCode.size() != 5 && postalCode.size() != 9;
    if (plan.usFiveDigits && zipFill) {
        // "12345" becomes "123450000". `usFiveDigits` stays set, and `filled` tells the two
        // outcomes apart.
        plan.postalCode += "0000";
        plan.filled = true;
    }
    return plan;
}

void checkCarrierFormat(std::string_view front) {
    // "[)>" RS, two digits of the format, GS: a format envelope of another kind.
    const std::string_view opening = kCarrierHeader.substr(0, 4);
    // The length test guarantees the two format characters and the one after them that are read
    // below.
    if (!front.starts_with(opening) || front.size() < kCarrierHeader.size()) return;
    if (front.substr(0, kCarrierHeader.size()) == kCarrierHeader) return;
    const std::string_view format = front.substr(opening.size(), 2);
    // Without two digits and GS it is ordinary text and passes; with "05" in that place it is
    // refused.
    if (front[opening.size() + 2] != kGroupSeparator || !allDigits(format)) return;
    throw Error::invalidArgument("the message starts with the header of format " + std::string(format) +
                                 " (\"[)>\" RS \"" + std::string(format) +
                                 "\" GS); the carrier fields follow the header of format 01 (\"[)>\" RS \"01\" GS)");
}

// Each path ends in a throw. The fields that were ended are checked first, so a wrong country or
// postal code gets its own error before the missing ones are reported. The 0 for the country only
// affects flags of a plan that is dropped here.
void refuseIncompleteFields(std::int16_t mode, const CarrierFields& fields, std::size_t ended) {
    if (ended >= 2) carrierNumber(fields.country, "country", FieldSource::Message);
    if (ended >= 1) planCarrier(mode == 2 ? 2 : 3, fields.postalCode, 0);
    const std::string needs = "mode " + std::to_string(mode) + " needs a postal code, a country and a class of service";
    if (ended == 0) {
        throw Error::invalidArgument(needs + ": give them, or start the message with the three fields, each ended by "
                                             "GS (character 29)");
    }
    const std::string last =
        ended == 1 ? "the postal code \"" + fields.postalCode + "\"" : "the country \"" + fields.country + "\"";
    // The field after the last separator: with one separator the country is open, with two the
    // class of service.
    const std::string& open = ended == 1 ? fields.country : fields.serviceClass;
    std::string text =
        needs + " at the front of the message, each ended by GS (character 29): after " + last + " it ends";
    if (!open.empty()) text += " with \"" + open + "\", not ended by GS";
    throw Error::invalidArgument(text);
}

PrimaryMessage createPrimary(std::int16_t mode, std::string postalCode, std::string_view country,
                             std::string_view serviceClass, bool zipFill, FieldSource source) {
    PrimaryMessage out;
    // The order decides which error comes first when several fields are wrong: class, country,
    // postal code.
    const std::int16_t service = carrierNumber(serviceClass, "class of service", source);
    const std::int16_t countryNumber = carrierNumber(country, "country", source);
    CarrierPlan plan;
    // In modes other than 2 and 3, a postal code with a character that is no digit is planned as
    // mode 3 too, and the result then reports mode 3.
    if (mode == 2 || mode == 3 || !allDigits(postalCode)) {
        plan = planCarrier(mode == 2 ? 2 : 3, postalCode, countryNumber, zipFill);
    } else {
        // Called directly in another mode with a postal code of digits: packed in the mode-3
        // layout from its first six characters, or not at all when it has fewer.
        plan.mode = mode;
        plan.postalCode = std::move(postalCode);
    }

    // Both layouts come to 60 bits after the shared 20: 6 + 30 + 4 in mode 2, 6 * 6 + 4 in mode 3.
    // A change to one width has to be made up elsewhere.
    BitPacker fields;
    fields.appendBits(service, 10);
    fields.appendBits(countryNumber, 10);
    if (plan.mode == 2) {
        // The length is taken after any fill, and it preserves leading zeros: "01234" is packed as
        // length 5 and value 1234.
        fields.appendBits(static_cast<std::int32_t>(plan.postalCode.size()), 6);
        fields.appendBits(roundTo32(numericValue(plan.postalCode)), 30);
        fields.appendBits(2, 4);
    } else {
        for (std::size_t k = 0; k < plan.postalCode.size() && k < 6; ++k) {
            fields.appendBits(charValue(static_cast<unsigned char>(plan.postalCode[k]), 'A'), 6);
        }
        fields.appendBits(3, 4);
    }
    // The 60 bits fill codewords 9 down to 0.
    if (fields.size() == 60) {
        // The order is reversed, so the mode, appended last, ends up in codeword 0.
        for (std::size_t k = 0; k < 10; ++k) out.codewords[9 - k] = fields.codeword(k);
    }
    out.mode = plan.mode;
    out.postalCode = std::move(plan.postalCode);
    return out;
}

} // namespace hexolan::encoding

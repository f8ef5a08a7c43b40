// SPDX-License-Identifier: MIT
#include "hexolan/reading/message.hpp"

#include <array>
#include <cstdio>

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/model/symbology.hpp"

namespace hexolan::reading {

namespace {

namespace cw = encoding::cw;

// The character code of each value 0-63 in each set A-E (index 0-4), -1 where the value is no
// character: the character table read the other way.
using CodeTable = std::array<std::array<std::int16_t, 64>, 5>;

// Builds the reverse lookup by filling every slot with -1 and then walking the character table's
// rows. The indexing needs each row's set to be 'A' to 'E' and its value 0 to 63, since neither is
// checked.
CodeTable makeCodeTable() {
    CodeTable codes{};
    for (auto& set : codes) set.fill(-1);
    for (const encoding::CharRow& row : encoding::characterTable()) {
        std::int16_t& code = codes[static_cast<std::size_t>(row.set - 'A')][static_cast<std::size_t>(row.value)];
        // The first row wins where several share a set and value, so the order of the table's rows
        // matters.
        if (code < 0) code = row.code;
    }
    return codes;
}

const CodeTable& codeTable() {
    // Built on the first call and then shared; C++ makes the initialisation of a function's static
    // happen once, even with several threads.
    static const CodeTable table = makeCodeTable();
    return table;
}

// The mask keeps the value index within 0 to 63, but `set` must be 'A' to 'E'. A result of -1 has
// to be tested for before the code is used as a character.
std::int16_t codeOf(char set, Codeword value) { return codeTable()[static_cast<std::size_t>(set - 'A')][value & 63]; }

// Bits of the primary message: codeword 9 first, six bits each, most significant first.
class PrimaryBits {
  public:
    explicit PrimaryBits(const SymbolCodewords& symbol) {
        for (std::size_t k = 0; k < 10; ++k) {
            for (int b = 5; b >= 0; --b) bits_[at_++] = static_cast<std::uint8_t>((symbol[9 - k] >> b) & 1);
        }
        // The constructor used `at_` as its write index; it goes back to 0 so that `take` reads
        // from the first bit.
        at_ = 0;
    }
    // Consumes the next `count` bits as one number, so fields must be taken in the order they are
    // laid out. There is no bounds check: all calls together may take at most 60.
    std::uint32_t take(int count) {
        std::uint32_t v = 0;
        for (int k = 0; k < count; ++k) v = (v << 1) | bits_[at_++];
        return v;
    }

  private:
    std::array<std::uint8_t, 60> bits_{};
    std::size_t at_ = 0;
};

// Zero-padded decimal of at least `width` digits. A larger value is not cut: 7 at width 3 gives
// "007", while 1023 gives "1023".
std::string digits(std::uint32_t value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*u", width, value);
    return buffer;
}

// The carrier fields of modes 2 and 3, or a failure.
bool readCarrier(const SymbolCodewords& symbol, Message& m, std::string& failure) {
    // Service, country and postal code take 10 + 10 + 36 bits. The four bits left over are the low
    // bits of codeword 0, which hold the mode.
    PrimaryBits bits(symbol);
    const auto service = static_cast<std::int16_t>(bits.take(10));
    const auto country = static_cast<std::int16_t>(bits.take(10));
    std::string postal;
    if (m.mode == 2) {
        const auto length = static_cast<int>(bits.take(6));
        const std::uint32_t number = bits.take(30);
        if (length > 9) {
            failure = "mode 2 postal code of " + std::to_string(length) + " digits; at most 9";
            return false;
        }
        // An empty postal code needs its own case, because printing 0 at width 0 still gives "0",
        // one digit more than the length. Otherwise the length restores leading zeros: 1234 with
        // length 5 becomes "01234".
        postal = length == 0 && number == 0 ? std::string() : digits(number, length);
        // The padding never shortens a number, so 123456 with length 5 comes out as six digits and
        // is refused here.
        if (static_cast<int>(postal.size()) > length) {
            failure = "mode 2 postal code " + postal + " has more digits than its length " + std::to_string(length);
            return false;
        }
    } else {
        for (int k = 0; k < 6; ++k) {
            const auto value = static_cast<Codeword>(bits.take(6));
            const std::int16_t code = codeOf('A', value);
            if (code < 0) {
                failure = "mode 3 postal code: value " + std::to_string(value) + " is no character of code set A";
                return false;
            }
            postal += static_cast<char>(code);
        }
    }
    // The fields are stored only after every check has passed, so a failure leaves `m` as it was.
    m.postalCode = postal;
    m.country = country;
    m.service = service;
    return true;
}

// The secondary message's codewords, in order.
struct Stream {
    std::array<Codeword, 143> codewords{};
    std::size_t size = 0;
};

// In modes 4 to 6 the primary message carries no postal fields, so its codewords 1 to 9 hold the
// start of the text. Codeword 0 holds the mode, and 10 to 19 are the primary's check codewords, so
// both are left out.
Stream secondaryStream(const SymbolCodewords& symbol, std::int16_t mode) {
    Stream s;
    if (mode >= 4) {
        for (std::size_t i = 1; i < 10; ++i) s.codewords[s.size++] = symbol[i];
    }
    const auto data = static_cast<std::size_t>(2 * ecc::secondaryBlockData(mode));
    for (std::size_t i = 0; i < data; ++i) s.codewords[s.size++] = symbol[20 + i];
    return s;
}

// Reads the code sets' codewords into bytes, ECI designators and structured append.
class Reader {
  public:
    // Keeps references only, so the stream and the message must outlive the reader.
    Reader(const Stream& s, Message& m) : s_(s), m_(m) {}

    bool run(std::string& failure) {
        std::size_t i = 0;
        if (s_.size >= 2 && s_.codewords[0] == cw::kStructuredAppend) {
            m_.structuredAppend = true;
            // The upper bits give the position and the low three the count, both stored less one.
            // Codeword 10 is binary 001 010, symbol 2 of 3; codeword 25 is 011 001, symbol 4 of 2,
            // which is refused.
            m_.position = static_cast<std::int16_t>((s_.codewords[1] >> 3) + 1);
            m_.count = static_cast<std::int16_t>((s_.codewords[1] & 7) + 1);
            if (m_.position > m_.count) {
                failure =
                    "structured append: symbol " + std::to_string(m_.position) + " of " + std::to_string(m_.count);
                return false;
            }
            i = 2;
        }
        while (i < s_.size) {
            const Codeword c = s_.codewords[i++];
            const char set = shiftLeft_ > 0 ? shiftSet_ : latched_;
            // ECI and numeric codewords mean the same in every set, so they are tested before the
            // set is consulted. Neither uses up a pending shift.
            if (c == cw::kEci) {
                if (!eci(i, failure)) return false;
                continue;
            }
            if (c == cw::kNumericCompaction) {
                if (!numeric(i, failure)) return false;
                continue;
            }
            if (function(set, c)) continue;
            const std::int16_t code = codeOf(set, c);
            if (code < 0) {
                // A reserved value adds no byte and does not end the reading; it is only counted.
                ++m_.reservedCodewords;
                continue;
            }
            m_.bytes += static_cast<char>(code);
            // Only a character that was output counts against the shift. When the count reaches 0,
            // the latched set applies again.
            if (shiftLeft_ > 0) --shiftLeft_;
        }
        return true;
    }

  private:
    // Shifts do not stack: a new one replaces whatever was left of the last, and the latched set
    // stays as it is.
    void shift(char set, int count) {
        shiftSet_ = set;
        shiftLeft_ = count;
    }
    void latch(char set) {
        latched_ = set;
        shiftLeft_ = 0;
    }

    // A shift, latch, lock-in or pad in `set`: true when `c` is one (and has been applied).
    bool function(char set, Codeword c) {
        const bool extended = set >= 'C';
        if (c >= cw::kShiftC && c <= cw::kShiftE) {
            const auto target = static_cast<char>('C' + (c - cw::kShiftC));
            // In C, D or E its own shift codeword locks that set in: the second of a latch's pair.
            if (target == set) {
                latch(set);
            } else {
                shift(target, 1);
            }
            return true;
        }
        if (c == cw::kLatchAB) {
            // From B this goes to A; from any other set it goes to B.
            latch(set == 'B' ? 'A' : 'B');
            return true;
        }
        if (extended) {
            if (c == cw::kLatchA) {
                latch('A');
                return true;
            }
            // Set E has a pad of its own, for a message that ends in E; one under a shift
            // takes the shift's place.
            if (set == 'E' && c == cw::kPadE) {
                shiftLeft_ = 0;
                return true;
            }
            return false;
        }
        if (c == cw::kPad) return true;
        if (c == cw::kShiftAB) {
            shift(set == 'A' ? 'B' : 'A', 1);
            return true;
        }
        // Only B has these two shifts. In A the same values fall through and are looked up as
        // characters.
        if (set == 'B' && (c == cw::kShiftTwoA || c == cw::kShiftThreeA)) {
            shift('A', c == cw::kShiftTwoA ? 2 : 3);
            return true;
        }
        return false;
    }

    // The designator's number after the ECI codeword, in 1 to 4 codewords by its first bits.
    bool eci(std::size_t& i, std::string& failure) {
        if (i >= s_.size) {
            failure = "ECI designator cut off by the end of the message";
            return false;
        }
        const Codeword first = s_.codewords[i];
        // The leading bits of the first codeword tell how many follow: 0 to 31 none, 32 to 47 one,
        // 48 to 55 two, 56 to 63 three.
        const std::size_t more = first < 32 ? 0 : first < 48 ? 1 : first < 56 ? 2 : 3;
        if (i + more >= s_.size) {
            failure = "ECI designator cut off by the end of the message";
            return false;
        }
        const std::uint32_t prefixMask = more == 0 ? 0x1F : more == 1 ? 0x0F : 0x07;
        // The mask strips the length prefix, and each further codeword adds six low bits. For 33,
        // 5 the prefix leaves 1, and 1 * 64 + 5 gives ECI 69.
        std::uint32_t value = first & prefixMask;
        for (std::size_t k = 1; k <= more; ++k) value = (value << 6) | s_.codewords[i + k];
        i += more + 1;
        // Four codewords hold 21 bits, more than the six digits of an ECI number.
        if (value > static_cast<std::uint32_t>(encoding::kMaxEci)) {
            failure = "ECI designator of " + std::to_string(value) + "; an ECI number is 0 to " +
                      std::to_string(encoding::kMaxEci);
            return false;
        }
        // The designator is tied to the number of bytes read so far, so it governs the bytes from
        // that offset on.
        m_.ecis.emplace_back(m_.bytes.size(), static_cast<std::int32_t>(value));
        return true;
    }

    // Nine digits from the 30 bits of the next five codewords.
    bool numeric(std::size_t& i, std::string& failure) {
        if (i + 5 > s_.size) {
            failure = "numeric compaction cut off by the end of the message";
            return false;
        }
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 5; ++k) value = (value << 6) | s_.codewords[i + k];
        i += 5;
        // 30 bits hold up to 1073741823; nine digits stop at 999999999.
        if (value > 999999999u) {
            failure = "numeric compaction of " + std::to_string(value) + ", more than nine digits";
            return false;
        }
        // Padding to nine keeps leading zeros: codewords 0, 0, 0, 1, 2 make 66 and are written as
        // "000000066".
        m_.bytes += digits(value, 9);
        return true;
    }

    const Stream& s_;
    Message& m_;
    char latched_ = 'A';
    char shiftSet_ = 'A';
    // Characters still to be read from `shiftSet_`, which has no meaning while this is 0.
    int shiftLeft_ = 0;
};

// Dereferences all three carrier fields, so it may be called only once `readCarrier` has
// succeeded.
std::string carrierText(const Message& m) {
    const std::string gs(1, encoding::kGroupSeparator);
    return *m.postalCode + gs + digits(static_cast<std::uint32_t>(*m.country), 3) + gs +
           digits(static_cast<std::uint32_t>(*m.service), 3) + gs;
}

} // namespace

// Puts the carrier fields after the header and its year when the bytes start with them, otherwise
// at the very front.
void insertCarrierFields(Message& m) {
    const std::size_t at =
        m.bytes.starts_with(symbology::kCarrierHeader) && m.bytes.size() >= symbology::kCarrierHeaderWithYearLength
            ? symbology::kCarrierHeaderWithYearLength
            : 0;
    const std::string fields = carrierText(m);
    m.bytes.insert(at, fields);
    for (auto& [position, eci] : m.ecis) {
        // Designators at or after the insertion point move along with their bytes. One exactly at
        // that point ends up behind the fields, so it does not change how they are read.
        if (position >= at) position += fields.size();
    }
}

namespace {

void appendUtf8(std::string& out, std::u32string_view characters) {
    for (const char32_t c : characters) out += encoding::utf8Of(c);
}

} // namespace

// Converts the bytes stretch by stretch, each under the ECI in force there. It relies on the
// positions in `m.ecis` being in ascending order, and it clears earlier results first, so it can
// be run again.
void readMessageText(Message& m) {
    m.text.clear();
    m.unconvertedEci.reset();
    std::size_t from = 0;
    std::int32_t eci = 3; // ISO-8859-1 until the first designator
    const auto flush = [&](std::size_t to) {
        const std::string_view stretch = std::string_view(m.bytes).substr(from, to - from);
        if (encoding::findEciCharset(eci)) {
            appendUtf8(m.text, encoding::charactersOf(stretch, eci));
        } else {
            // Only the first ECI without a known character set is remembered; its bytes are still
            // converted, as ISO-8859-1.
            if (!m.unconvertedEci) m.unconvertedEci = eci;
            appendUtf8(m.text, encoding::charactersOf(stretch, 3));
        }
        from = to;
    };
    for (const auto& [position, next] : m.ecis) {
        flush(position);
        eci = next;
    }
    // The last stretch has no designator after it to trigger its conversion.
    flush(m.bytes.size());
}

MessageResult decodeMessage(const SymbolCodewords& symbol) {
    MessageResult out;
    Message m;
    m.mode = static_cast<std::int16_t>(symbol[0] & 0x0F);
    if (m.mode < 2 || m.mode > 6) {
        out.failure = "mode " + std::to_string(m.mode) + " is not one of the modes 2 to 6";
        return out;
    }
    if ((m.mode == 2 || m.mode == 3) && !readCarrier(symbol, m, out.failure)) return out;
    const Stream stream = secondaryStream(symbol, m.mode);
    if (!Reader(stream, m).run(out.failure)) return out;
    // The insertion has to come before the text is made, since it changes both the bytes and the
    // ECI positions that the text is built from.
    if (m.postalCode) insertCarrierFields(m);
    readMessageText(m);
    // The message is handed over only here, so each earlier return carries a failure and no
    // half-read message.
    out.message = std::move(m);
    return out;
}

} // namespace hexolan::reading

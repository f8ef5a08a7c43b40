// SPDX-License-Identifier: MIT
#include "hexolan/encoding/secondary.hpp"

#include <algorithm>
#include <string>

#include "hexolan/encoding/bits.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/error.hpp"
#include "internal/bits.hpp"
#include "internal/charset.hpp"

namespace hexolan::encoding {

namespace {

// The sets C, D, E with the shift codeword of each.
struct ExtendedSet {
    char set;
    Codeword shift;
};
constexpr ExtendedSet kExtended[] = {{'C', cw::kShiftC}, {'D', cw::kShiftD}, {'E', cw::kShiftE}};

// Where a segment ends in the message, and the ECI it starts with.
struct Stretch {
    std::optional<std::int32_t> eci;
    std::size_t length;
};

class Encoder {
  public:
    // `data` is the segments' bytes one after another; nothing is copied.
    // What a codeword past index 143 does: raises error 9 (Encode), is counted, so that a
    // message too long for any symbol can say how many it needs (Count), or ends the run,
    // which only asks whether the message fits (Fit).
    enum class Past143 { Encode, Count, Fit };
    Encoder(std::string_view data, std::span<const Stretch> stretches, Past143 past = Past143::Encode)
        : d_(data), stretches_(stretches), countOnly_(past != Past143::Encode), counting_(past == Past143::Count) {}

    // The message codewords the last run needed, beyond 143 too when counting.
    std::size_t needed() const { return needed_; }

    SecondaryMessage run() {
        // Each segment's designator comes before its first character, in whatever set is in
        // force (the ECI codeword has the same value in all five). The rules look ahead
        // within the segment only, so that no shift, latch run or nine digits spans a
        // designator.
        for (const Stretch& segment : stretches_) {
            if (segment.eci) {
                for (const Codeword c : eciDesignator(*segment.eci)) put(c);
            }
            n_ += segment.length;
            while (i_ < n_ && (counting_ || j_ < 144)) {
                if (!pass()) {
                    throw Error::invalidArgument("character code " + std::to_string(code(i_)) +
                                                 " has no value in any code set");
                }
            }
            if (i_ < n_) break; // the codewords ran out; the closing codeword raises error 9
        }
        put(cw::kLatchAB); // closing codeword
        needed_ = j_ - 1;
        out_.length = static_cast<std::int16_t>(std::min<std::size_t>(needed_, 143));
        for (std::size_t k = j_; k < 144; ++k) out_.codewords[k] = cw::kPad;
        out_.codeSet = set_;
        return out_;
    }

  private:
    unsigned char code(std::size_t pos) const { return static_cast<unsigned char>(d_[pos]); }
    std::int16_t value(std::size_t pos, char set) const {
        return pos < n_ ? values_[code(pos)][static_cast<std::size_t>(set - 'A')] : -1;
    }
    bool in(std::size_t pos, char set) const { return value(pos, set) >= 0; }
    std::size_t remaining() const { return n_ - i_; }
    // The k characters from the current position are all in `set`.
    bool allIn(std::size_t k, char set) const {
        if (remaining() < k) return false;
        for (std::size_t q = 0; q < k; ++q) {
            if (!in(i_ + q, set)) return false;
        }
        return true;
    }
    bool isDigitAt(std::size_t pos) const { return code(pos) >= '0' && code(pos) <= '9'; }

    void put(std::int32_t codeword) {
        if (j_ > 143) {
            if (!countOnly_) throw Error::subscriptOutOfRange("message needs more than 143 codewords");
            ++j_;
            return;
        }
        out_.codewords[j_++] = static_cast<Codeword>(codeword);
    }
    // Writes the value of the character at i in `set` and moves past it.
    void putChar(char set) {
        put(value(i_, set));
        ++i_;
    }
    bool emit(char set) {
        putChar(set);
        return true;
    }

    // One pass: the first rule that applies writes its codewords. False when none applies.
    // Numeric compaction comes first in every set; then the rules of the set in force.
    bool pass() {
        if (numericCompaction()) return true;
        if (set_ == 'A') return fromA() || fromAOrBToExtended();
        if (set_ == 'B') return fromB() || fromAOrBToExtended();
        return fromExtended();
    }

    // Nine digits as five codewords after the numeric-compaction codeword.
    bool numericCompaction() {
        if (remaining() < 9) return false;
        for (std::size_t q = 0; q < 9; ++q) {
            if (!isDigitAt(i_ + q)) return false;
        }
        put(cw::kNumericCompaction);
        for (Codeword c : encode9Digits(d_.substr(i_, 9))) put(c);
        i_ += 9;
        return true;
    }

    // In set A: the character itself, a latch to B for two characters of B the second of
    // which is not in A, or a shift to B for one.
    bool fromA() {
        if (in(i_, 'A')) return emit('A');
        if (remaining() >= 2 && in(i_, 'B') && in(i_ + 1, 'B') && !in(i_ + 1, 'A')) {
            put(cw::kLatchAB);
            set_ = 'B';
            return emit('B');
        }
        if (in(i_, 'B')) {
            put(cw::kShiftAB);
            return emit('B');
        }
        return false;
    }

    // In set B: the character itself, a latch to A for four characters of A, a shift of
    // three or two values of A, or a shift to A for one.
    bool fromB() {
        if (in(i_, 'B')) return emit('B');
        if (allIn(4, 'A')) {
            put(cw::kLatchAB);
            set_ = 'A';
            return emit('A');
        }
        for (std::size_t k : {std::size_t{3}, std::size_t{2}}) {
            if (allIn(k, 'A')) {
                put(k == 3 ? cw::kShiftThreeA : cw::kShiftTwoA);
                for (std::size_t q = 0; q < k; ++q) putChar('A');
                return true;
            }
        }
        if (in(i_, 'A')) {
            put(cw::kShiftAB);
            return emit('A');
        }
        return false;
    }

    // From A or B to C, D or E: a latch for four characters of one set, otherwise a shift
    // for one.
    bool fromAOrBToExtended() { return latchToExtended(4) || shiftToExtended(); }

    // In C, D or E: a latch to A or B for a character of theirs, a latch to another of C, D
    // and E for two of its characters, then a shift to one for one character or the set's
    // own character, as the rule order has them.
    bool fromExtended() {
        if (in(i_, 'A')) {
            put(cw::kLatchA);
            set_ = 'A';
            return emit('A');
        }
        if (in(i_, 'B')) {
            put(cw::kLatchAB);
            set_ = 'B';
            return emit('B');
        }
        return latchToExtended(2) || shiftToExtended();
    }

    // A latch (its shift codeword twice) to the first of C, D and E, other than the set in
    // force, that holds the next `run` characters.
    bool latchToExtended(std::size_t run) {
        for (const ExtendedSet& x : kExtended) {
            if (x.set != set_ && allIn(run, x.set)) {
                put(x.shift);
                put(x.shift);
                set_ = x.set;
                return emit(x.set);
            }
        }
        return false;
    }

    // The next character in the first of C, D and E that holds it: after a shift, unless it
    // is the set in force.
    bool shiftToExtended() {
        for (const ExtendedSet& x : kExtended) {
            if (in(i_, x.set)) {
                if (x.set != set_) put(x.shift);
                return emit(x.set);
            }
        }
        return false;
    }

    const ValueTable& values_ = valueTable();
    std::string_view d_;
    std::span<const Stretch> stretches_;
    std::size_t n_ = 0; // the end of the segment being encoded
    std::size_t i_ = 0;
    std::size_t j_ = 0;
    bool countOnly_ = false; // codewords past index 143 raise nothing
    bool counting_ = false;  // and the run goes on to the end of the message
    std::size_t needed_ = 0;
    char set_ = 'A';
    SecondaryMessage out_;
};

} // namespace

namespace {

void checkLength(std::size_t size) {
    if (size > 32767) throw Error::overflow("message of " + std::to_string(size) + " characters; at most 32767");
}

} // namespace

SecondaryMessage encode(std::string_view data) {
    // The paint's path: the message as it stands, no copy.
    checkLength(data.size());
    const Stretch whole{std::nullopt, data.size()};
    return Encoder(data, std::span<const Stretch>(&whole, 1)).run();
}

namespace {

struct Joined {
    std::string data;
    std::vector<Stretch> stretches;
};

Joined joined(std::span<const Segment> segments) {
    Joined out;
    for (const Segment& s : segments) {
        out.data += s.bytes;
        out.stretches.push_back({s.eci, s.bytes.size()});
    }
    checkLength(out.data.size());
    return out;
}

} // namespace

SecondaryMessage encode(std::span<const Segment> segments) {
    const Joined j = joined(segments);
    return Encoder(j.data, j.stretches).run();
}

std::size_t codewordsNeeded(std::span<const Segment> segments) {
    const Joined j = joined(segments);
    Encoder e(j.data, j.stretches, Encoder::Past143::Count);
    e.run();
    return e.needed();
}

std::optional<std::int16_t> messageLength(std::span<const Segment> segments) {
    const Joined j = joined(segments);
    Encoder e(j.data, j.stretches, Encoder::Past143::Fit);
    e.run();
    if (e.needed() > kMaxMessageCodewords) return std::nullopt;
    return static_cast<std::int16_t>(e.needed());
}

namespace {

void checkEci(std::int32_t eci) {
    if (eci < 0 || eci > kMaxEci) {
        throw Error::invalidArgument("ECI " + std::to_string(eci) + "; an ECI number is 0 to " +
                                     std::to_string(kMaxEci));
    }
}

} // namespace

std::size_t eciDesignatorLength(std::int32_t eci) {
    checkEci(eci);
    // The ECI codeword, then the number in one to four codewords.
    return eci < 32 ? 2 : eci < 1024 ? 3 : eci < 32768 ? 4 : 5;
}

std::vector<Codeword> eciDesignator(std::int32_t eci) {
    // The number in 6, 12, 18 or 24 bits, its first bits saying how many codewords follow.
    const std::size_t count = eciDesignatorLength(eci) - 1;
    BitPacker bits;
    if (count == 1) {
        bits.appendBits(eci, 6);
    } else if (count == 2) {
        bits.appendBits(0b10, 2);
        bits.appendBits(eci, 10);
    } else if (count == 3) {
        bits.appendBits(0b110, 3);
        bits.appendBits(eci, 15);
    } else {
        bits.appendBits(0b111, 3);
        bits.appendBits(eci, 21);
    }
    std::vector<Codeword> out{cw::kEci};
    for (std::size_t k = 0; k < count; ++k) out.push_back(bits.codeword(k));
    return out;
}

std::array<Codeword, 5> encode9Digits(std::string_view s) {
    // Anything but nine digits has no 30-bit value: letters read as 0, longer numbers wrap.
    const bool nineDigits = s.size() == 9 && std::all_of(s.begin(), s.end(), [](const char& c) {
                                return isDigit(std::string_view(&c, 1));
                            });
    if (!nineDigits) {
        throw Error::invalidArgument("encode9Digits takes nine decimal digits, not \"" + std::string(s.substr(0, 20)) +
                                     (s.size() > 20 ? "...\"" : "\""));
    }
    BitPacker bits;
    bits.appendBits(roundTo32(numericValue(s)), 30);
    std::array<Codeword, 5> out{};
    for (std::size_t k = 0; k < 5; ++k) out[k] = bits.codeword(k);
    return out;
}

bool nextIn(std::string_view data, std::int16_t pos, std::int16_t count, std::string_view cset) {
    for (std::int32_t k = 0; k < count; ++k) {
        const std::string ch = myMid(data, checked16(std::int32_t{pos} + k), 1);
        if (charSet(ch, cset) < 0) return false;
    }
    return true;
}

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
// The shortest-path encoder against a search of its own kind made from the reader's side: every
// codeword a reader can meet in every state, breadth first, so that no encoding the code sets
// allow is missed. Its symbols read back with the real reader.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "expect_error.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/shortest.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/model/symbol.hpp"
#include "reader.hpp"

using namespace hexolan;
using encoding::Encoder;
using encoding::Segment;
using testkit::raises;

namespace {

// ---- What each codeword means to a reader, set by set ----

enum class Kind {
    Character,
    Numeric,
    Eci,
    Pad,
    ShiftA,
    ShiftB,
    ShiftC,
    ShiftD,
    ShiftE,
    TwoA,
    ThreeA,
    LatchA,
    LatchB,
    Lock
};

struct Meaning {
    Kind kind = Kind::Pad;
    int character = -1; // for Kind::Character
};

// The function codewords of each set, from the symbology's tables of the five sets.
Meaning functionOf(int set, int value) {
    if (value == 27) return {Kind::Eci};
    if (value == 31) return {Kind::Numeric};
    switch (set) {
    case 0: // A
        if (value == 33) return {Kind::Pad};
        if (value == 59) return {Kind::ShiftB};
        if (value == 60) return {Kind::ShiftC};
        if (value == 61) return {Kind::ShiftD};
        if (value == 62) return {Kind::ShiftE};
        if (value == 63) return {Kind::LatchB};
        break;
    case 1: // B
        if (value == 33 || value == 55 || value == 58) return {Kind::Pad};
        if (value == 56) return {Kind::TwoA};
        if (value == 57) return {Kind::ThreeA};
        if (value == 59) return {Kind::ShiftA};
        if (value == 60) return {Kind::ShiftC};
        if (value == 61) return {Kind::ShiftD};
        if (value == 62) return {Kind::ShiftE};
        if (value == 63) return {Kind::LatchA};
        break;
    default: // C, D, E: their own shift codeword locks the set in
        if (set == 4 && (value == 28 || value == 29)) return {Kind::Pad};
        if (value == 58) return {Kind::LatchA};
        if (value == 63) return {Kind::LatchB};
        if (value >= 60 && value <= 62)
            return {value - 60 + 2 == set ? Kind::Lock : Kind(int(Kind::ShiftC) + value - 60)};
        break;
    }
    return {Kind::Pad, -1}; // replaced by a character where the table has one
}

using Sets = std::array<std::array<Meaning, 64>, 5>;

const Sets& sets() {
    static const Sets all = [] {
        Sets out{};
        for (int s = 0; s < 5; ++s) {
            for (int v = 0; v < 64; ++v)
                out[static_cast<std::size_t>(s)][static_cast<std::size_t>(v)] = functionOf(s, v);
        }
        for (const encoding::CharRow& row : encoding::characterTable()) {
            out[static_cast<std::size_t>(row.set - 'A')][static_cast<std::size_t>(row.value)] = {Kind::Character,
                                                                                                 row.code};
        }
        return out;
    }();
    return all;
}

Meaning meaningOf(int set, int value) { return sets()[static_cast<std::size_t>(set)][static_cast<std::size_t>(value)]; }

// ---- A reader's decoding of a codeword stream, by the same meanings ----

// The bytes a stream of message codewords stands for, with "<ECI n>" for each designator; pads
// are skipped. Empty optional for a stream a reader would not accept (a shift into a function).
std::optional<std::string> readStream(const std::vector<Codeword>& cws) {
    std::string out;
    int latched = 0, shifted = -1, left = 0;
    for (std::size_t i = 0; i < cws.size(); ++i) {
        const int set = left > 0 ? shifted : latched;
        const Meaning m = meaningOf(set, cws[i]);
        const bool inShift = left > 0;
        if (inShift && m.kind != Kind::Character && m.kind != Kind::Lock) return std::nullopt;
        switch (m.kind) {
        case Kind::Character:
            out += static_cast<char>(m.character);
            if (inShift) --left;
            break;
        case Kind::Lock:
            if (!inShift) return std::nullopt;
            latched = shifted;
            left = 0;
            break;
        case Kind::Numeric: {
            if (i + 5 >= cws.size()) return std::nullopt;
            long number = 0;
            for (std::size_t k = 1; k <= 5; ++k) number = number * 64 + cws[i + k];
            char digits[16];
            std::snprintf(digits, sizeof digits, "%09ld", number);
            out += digits;
            i += 5;
            break;
        }
        case Kind::Eci: {
            // One to four codewords after it, by the leading bits of the first.
            if (i + 1 >= cws.size()) return std::nullopt;
            const int first = cws[i + 1];
            const int more = first < 32 ? 0 : first < 48 ? 1 : first < 56 ? 2 : 3;
            long eci = more == 0 ? first : more == 1 ? first & 15 : more == 2 ? first & 7 : first & 7;
            for (int k = 0; k < more; ++k) eci = eci * 64 + cws[i + 2 + static_cast<std::size_t>(k)];
            out += "<ECI " + std::to_string(eci) + ">";
            i += 1 + static_cast<std::size_t>(more);
            break;
        }
        case Kind::Pad: break;
        case Kind::ShiftA:
        case Kind::ShiftB:
        case Kind::ShiftC:
        case Kind::ShiftD:
        case Kind::ShiftE:
            shifted = static_cast<int>(m.kind) - static_cast<int>(Kind::ShiftA);
            left = 1;
            break;
        case Kind::TwoA:
        case Kind::ThreeA:
            shifted = 0;
            left = m.kind == Kind::TwoA ? 2 : 3;
            break;
        case Kind::LatchA: latched = 0; break;
        case Kind::LatchB: latched = 1; break;
        }
    }
    if (left > 0) return std::nullopt;
    return out;
}

// ---- The search from the reader's side ----

// A message as the reader's search takes it: the bytes of each character set (lane) taking
// part, -1 where a character has no code in it, and where each character starts in each; the
// first lane is in force at the start without a designator.
struct Lanes {
    std::vector<std::vector<int>> bytes;
    std::vector<std::vector<int>> starts; // count + 1 each
    std::vector<int> designator;          // the codewords a change to each lane takes
    std::vector<bool> free;               // in force at the start
};

Lanes oneLane(const std::string& text) {
    Lanes l;
    l.bytes.emplace_back();
    l.starts.emplace_back();
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size()) l.bytes[0].push_back(static_cast<unsigned char>(text[k]));
        l.starts[0].push_back(static_cast<int>(k));
    }
    l.designator.push_back(0);
    l.free.push_back(true);
    return l;
}

// A reader's state: the lane and the place in its bytes, the set latched, and a shift under way
// (its set and how many values it still takes).
struct State {
    int lane, pos, latched, shifted, left;
};

// The fewest codewords that make a reader produce exactly the message, by trying each of the 64
// codewords in every reachable state (numeric compaction as its six codewords at once, a
// designator between characters as its codewords at once).
int fewestByReader(const Lanes& lanes) {
    const std::size_t count = lanes.starts[0].size() - 1;
    std::size_t longest = 0;
    for (const auto& b : lanes.bytes) longest = std::max(longest, b.size());
    // Every state an index: lane, position, set latched, and the shift (none, or its set and
    // the values it still takes, 1 to 3).
    const auto index = [&](const State& s) {
        const int shift = s.left == 0 ? 0 : 1 + s.shifted * 3 + (s.left - 1);
        return ((static_cast<std::size_t>(s.lane) * (longest + 1) + static_cast<std::size_t>(s.pos)) * 5 +
                static_cast<std::size_t>(s.latched)) *
                   16 +
               static_cast<std::size_t>(shift);
    };
    std::vector<int> best(lanes.bytes.size() * (longest + 1) * 5 * 16, 1 << 20);
    // Costs are small whole numbers: a queue of buckets, one a cost.
    std::vector<std::vector<State>> buckets(64);
    const auto push = [&](const State& s, int cost) {
        int& b = best[index(s)];
        if (b <= cost) return;
        b = cost;
        if (static_cast<std::size_t>(cost) >= buckets.size()) buckets.resize(static_cast<std::size_t>(cost) * 2 + 1);
        buckets[static_cast<std::size_t>(cost)].push_back(s);
    };
    for (std::size_t l = 0; l < lanes.bytes.size(); ++l) {
        push({static_cast<int>(l), 0, 0, -1, 0}, lanes.free[l] ? 0 : lanes.designator[l]);
    }
    for (std::size_t cost_ = 0; cost_ < buckets.size(); ++cost_) {
        for (std::size_t item = 0; item < buckets[cost_].size(); ++item) {
            const State s = buckets[cost_][item];
            const int cost = static_cast<int>(cost_);
            if (best[index(s)] < cost) continue;
            const std::vector<int>& bytes = lanes.bytes[static_cast<std::size_t>(s.lane)];
            const std::vector<int>& starts = lanes.starts[static_cast<std::size_t>(s.lane)];
            const int n = static_cast<int>(bytes.size());
            if (s.pos == starts[count] && s.left == 0) return cost;
            const auto byteIs = [&](int character) {
                return s.pos < n && bytes[static_cast<std::size_t>(s.pos)] == character;
            };
            // A designator between two characters.
            if (s.left == 0 && lanes.bytes.size() > 1) {
                const auto k = std::find(starts.begin(), starts.end(), s.pos);
                if (k != starts.end() && k != starts.end() - 1) {
                    const auto at = static_cast<std::size_t>(k - starts.begin());
                    for (std::size_t l = 0; l < lanes.bytes.size(); ++l) {
                        const int to = lanes.starts[l][at];
                        if (static_cast<int>(l) == s.lane || lanes.bytes[l][static_cast<std::size_t>(to)] < 0) continue;
                        push({static_cast<int>(l), to, s.latched, -1, 0}, cost + lanes.designator[l]);
                    }
                }
            }
            const int set = s.left > 0 ? s.shifted : s.latched;
            for (int v = 0; v < 64; ++v) {
                const Meaning m = meaningOf(set, v);
                if (s.left > 0) {
                    if (m.kind == Kind::Character && byteIs(m.character)) {
                        push({s.lane, s.pos + 1, s.latched, s.left > 1 ? s.shifted : -1, s.left - 1}, cost + 1);
                    } else if (m.kind == Kind::Lock) {
                        push({s.lane, s.pos, s.shifted, -1, 0}, cost + 1);
                    }
                    continue;
                }
                switch (m.kind) {
                case Kind::Character:
                    if (byteIs(m.character)) push({s.lane, s.pos + 1, s.latched, -1, 0}, cost + 1);
                    break;
                case Kind::Numeric: {
                    bool nine = s.pos + 9 <= n;
                    for (int k = 0; nine && k < 9; ++k) {
                        const int c = bytes[static_cast<std::size_t>(s.pos + k)];
                        nine = c >= '0' && c <= '9';
                    }
                    if (nine) push({s.lane, s.pos + 9, s.latched, -1, 0}, cost + 6);
                    break;
                }
                case Kind::ShiftA:
                case Kind::ShiftB:
                case Kind::ShiftC:
                case Kind::ShiftD:
                case Kind::ShiftE:
                    push({s.lane, s.pos, s.latched, static_cast<int>(m.kind) - static_cast<int>(Kind::ShiftA), 1},
                         cost + 1);
                    break;
                case Kind::TwoA: push({s.lane, s.pos, s.latched, 0, 2}, cost + 1); break;
                case Kind::ThreeA: push({s.lane, s.pos, s.latched, 0, 3}, cost + 1); break;
                case Kind::LatchA: push({s.lane, s.pos, 0, -1, 0}, cost + 1); break;
                case Kind::LatchB: push({s.lane, s.pos, 1, -1, 0}, cost + 1); break;
                default: // an ECI, a pad or a lock outside a shift carries nothing here
                    break;
                }
            }
        }
    }
    return -1;
}

int fewestByReader(const std::string& text) { return fewestByReader(oneLane(text)); }

std::vector<Codeword> messageOf(const encoding::SecondaryMessage& m) {
    return {m.codewords.begin(), m.codewords.begin() + m.length};
}

// Every message of `length` characters over `alphabet`, in turn.
template <class Visit> void everyMessage(const std::string& alphabet, std::size_t length, Visit visit) {
    std::vector<std::size_t> digit(length, 0);
    std::string text(length, alphabet[0]);
    for (;;) {
        visit(text);
        std::size_t k = 0;
        while (k < length && ++digit[k] == alphabet.size()) {
            digit[k] = 0;
            text[k] = alphabet[0];
            ++k;
        }
        if (k == length) return;
        text[k] = alphabet[digit[k]];
    }
}

// Digits, the blank (in every set), a capital (A only), a small letter (B only), a comma (A and
// B), characters of C, D and E, and control characters of A and of E.
const std::string kAlphabet{"1 Aa,\xC0\xE0\x00\r", 9};

TEST(Shortest, NoEncodingIsShorterUpToSixCharacters) {
    encoding::ShortestWorkspace w;
    // Six characters over a smaller alphabet that still touches every set; five over all of it.
    const std::string six{"1 Aa\xC0\xE0\x00", 7};
    std::size_t messages = 0, shorterThanRules = 0;
    const auto check = [&](const std::string& text) {
        const encoding::SecondaryMessage m = encoding::encodeShortest(text, w);
        const int fewest = fewestByReader(text);
        ++messages;
        if (m.length != fewest || readStream(messageOf(m)) != text) {
            ADD_FAILURE() << "message " << ::testing::PrintToString(text) << ": " << m.length << " codewords, "
                          << fewest << " by the reader's search";
            return false;
        }
        if (m.length < encoding::encode(text).length) ++shorterThanRules;
        return true;
    };
    for (std::size_t length = 0; length <= 6; ++length) {
        bool ok = true;
        everyMessage(length <= 5 ? kAlphabet : six, length, [&](const std::string& t) { ok = ok && check(t); });
        ASSERT_TRUE(ok) << "length " << length;
    }
    // The search finds shorter encodings than the rule order, not only the same ones.
    EXPECT_GT(shorterThanRules, messages / 20);
}

TEST(Shortest, NoEncodingIsShorterForLongerRandomMessages) {
    // Digit runs of every length around nine, runs of one set, and single characters between.
    const std::string pieces[] = {"123456789", "1234567890", "12345678", "12",       "7",  "ABC",  "ABCDE",
                                  "abc",       "abcd",       "a",        "A",        " ",  ", ",   "\xC0\xC1\xC2\xC3",
                                  "\xC0",      "\xE0\xE1",   "\xE0",     "\x00\x01", "\r", "\x1d", "a1b2",
                                  "~"};
    std::mt19937 random(2026);
    encoding::ShortestWorkspace w;
    for (int k = 0; k < 1500; ++k) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int p = 0; p < count; ++p) text += pieces[random() % std::size(pieces)];
        const encoding::SecondaryMessage m = [&] {
            // A long one is counted, not laid out.
            return encoding::encodeShortest(text.substr(0, 90), w);
        }();
        text = text.substr(0, 90);
        ASSERT_EQ(m.length, fewestByReader(text)) << ::testing::PrintToString(text);
        ASSERT_EQ(readStream(messageOf(m)), text) << ::testing::PrintToString(text);
        ASSERT_LE(m.length, encoding::encode(text).length) << ::testing::PrintToString(text);
    }
}

TEST(Shortest, LongMessagesAreCountedExactly) {
    // Beyond 1,500 bytes the counts of a message with a designator are kept in 32 bits; a
    // message without one goes by the shapes of its nodes whatever its length.
    std::mt19937 random(32767);
    const std::string pieces[] = {"123456789012", "ab", "ABC", "a1b2", "\xC0\xC1\xC2\xC3", "\xE0", "\x00\x01", " "};
    encoding::ShortestWorkspace w;
    for (const std::size_t size : {1400u, 1600u, 5000u}) {
        std::string text;
        while (text.size() < size) text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(size);
        const Segment plain{std::nullopt, text};
        const Segment designated{26, text};
        Lanes afterDesignator = oneLane(text);
        afterDesignator.designator[0] = 2;
        afterDesignator.free[0] = false;
        EXPECT_EQ(encoding::shortestLength(std::span<const Segment>(&plain, 1), w),
                  static_cast<std::size_t>(fewestByReader(text)));
        EXPECT_EQ(encoding::shortestLength(std::span<const Segment>(&designated, 1), w),
                  static_cast<std::size_t>(fewestByReader(afterDesignator)));
        EXPECT_TRUE(raises([&] { encoding::encodeShortest(text, w); }, 9,
                           "Subscript out of range: message needs more than 143 codewords"));
    }
}

TEST(Shortest, BothSearchesAgree) {
    // Bytes without a designator go by the shapes of their nodes, with one by the counts
    // themselves: a designator in front costs its two codewords and changes nothing else.
    const std::string pieces[] = {"123456789", "12345678", "ab", "ABC", "a",    "a1b2", "\xC0\xC1",
                                  "\xE0",      "\x00",     " ",  ", ",  "\x1d", "~",    "\xFF"};
    std::mt19937 random(16023);
    encoding::ShortestWorkspace w;
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        const int count = static_cast<int>(random() % 16);
        for (int p = 0; p < count; ++p) text += pieces[random() % std::size(pieces)];
        text = text.substr(0, 120);
        const std::vector<Segment> designated{{3, text}};
        const encoding::SecondaryMessage byShapes = encoding::encodeShortest(text, w);
        const encoding::SecondaryMessage byCounts = encoding::encodeShortest(designated, w);
        ASSERT_EQ(byCounts.length, byShapes.length + 2) << ::testing::PrintToString(text);
        ASSERT_EQ(readStream(messageOf(byShapes)), text);
        ASSERT_EQ(readStream(messageOf(byCounts)), "<ECI 3>" + text);
    }
}

TEST(Shortest, EndsWithPadsAndALatchOnlyFromCD) {
    encoding::ShortestWorkspace w;
    struct Case {
        const char* note;
        std::string text;
        std::vector<Codeword> message;
        std::vector<Codeword> after; // the codewords that follow, up to the first pad
        Codeword pad = 33;           // the pad to the end
    };
    const Case cases[] = {
        {.note = "empty: closed by the latch to B, as a first 33 would read as structured append",
         .text = "",
         .message = {},
         .after = {63, 33}},
        {.note = "set A needs no closing latch", .text = "ABC", .message = {1, 2, 3}, .after = {33}},
        {.note = "set B neither", .text = "abcd", .message = {63, 1, 2, 3, 4}, .after = {33}},
        {.note = "set C latches to A", .text = "\xC0\xC1\xC2\xC3", .message = {60, 60, 0, 1, 2, 3}, .after = {58, 33}},
        {.note = "set D latches to A", .text = "\xE0\xE1\xE2\xE3", .message = {61, 61, 0, 1, 2, 3}, .after = {58, 33}},
        // Set E has a pad of its own: no latch before it.
        {.note = "set E pads with its own",
         .text = "\x01\x02\x03\x04",
         .message = {62, 62, 1, 2, 3, 4},
         .after = {28},
         .pad = 28},
        {.note = "so after a lock-in from B",
         .text = "ab\x01\x02\x03\x04",
         .message = {63, 1, 2, 62, 62, 1, 2, 3, 4},
         .after = {28},
         .pad = 28},
        {.note = "three of set A from B", .text = "ab12Cd", .message = {63, 1, 2, 57, 49, 50, 3, 4}, .after = {33}},
        {.note = "nine digits", .text = "123456789", .message = {31, 7, 22, 60, 52, 21}, .after = {33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const encoding::SecondaryMessage m = encoding::encodeShortest(c.text, w);
        EXPECT_EQ(messageOf(m), c.message);
        const auto next = m.codewords.begin() + m.length;
        EXPECT_EQ(std::vector<Codeword>(next, next + static_cast<std::ptrdiff_t>(c.after.size())), c.after);
        EXPECT_TRUE(std::all_of(next + static_cast<std::ptrdiff_t>(c.after.size()) - 1, m.codewords.end(),
                                [&](Codeword x) { return x == c.pad; }));
    }
    // 143 codewords fit with nothing after them; 144 do not.
    EXPECT_EQ(encoding::encodeShortest(std::string(143, 'A'), w).length, 143);
    EXPECT_TRUE(raises([&] { encoding::encodeShortest(std::string(144, 'A'), w); }, 9,
                       "Subscript out of range: message needs more than 143 codewords"));
    const Segment whole{std::nullopt, std::string(300, 'A')};
    EXPECT_EQ(encoding::shortestLength(std::span<const Segment>(&whole, 1), w), 300u);
}

TEST(Shortest, SegmentsKeepTheirDesignatorsAndNoMoveSpansOne) {
    encoding::ShortestWorkspace w;
    // Nine digits across a designator are two runs, not numeric compaction.
    const std::vector<Segment> split{{std::nullopt, "12345"}, {26, "6789"}};
    const encoding::SecondaryMessage m = encoding::encodeShortest(split, w);
    EXPECT_EQ(readStream(messageOf(m)), "12345<ECI 26>6789");
    EXPECT_EQ(m.length, 5 + 2 + 4);
    // The same count as the rule order where it is already shortest, and a designator of each length.
    for (const std::int32_t eci : {3, 100, 2000, 999999}) {
        SCOPED_TRACE(eci);
        const std::vector<Segment> one{{eci, "ABC"}};
        const encoding::SecondaryMessage s = encoding::encodeShortest(one, w);
        EXPECT_EQ(readStream(messageOf(s)), "<ECI " + std::to_string(eci) + ">ABC");
        EXPECT_EQ(s.length, encoding::encode(one).length);
    }
    EXPECT_TRUE(raises(
        [&] {
            encoding::encodeShortest(std::vector<Segment>{{1000000, "A"}}, w);
        },
        5, "Invalid procedure call or argument: ECI 1000000; an ECI number is 0 to 999999"));
}

// ---- Text in character sets: the reader's search over sets too ----

// The lanes of a text: every character set of the encoder, ISO-8859-1 in force at the start.
Lanes lanesOf(std::u32string_view text) {
    Lanes l;
    for (const encoding::EciCharset& set : encoding::eciCharsets()) {
        std::vector<int> bytes, starts;
        for (const char32_t c : text) {
            starts.push_back(static_cast<int>(bytes.size()));
            const std::optional<std::string> code = encoding::convertText(std::u32string(1, c), set.eci);
            if (!code) bytes.push_back(-1);
            for (const char b : code.value_or("")) bytes.push_back(static_cast<unsigned char>(b));
        }
        starts.push_back(static_cast<int>(bytes.size()));
        l.bytes.push_back(std::move(bytes));
        l.starts.push_back(std::move(starts));
        l.designator.push_back(static_cast<int>(encoding::eciDesignator(set.eci).size()));
        l.free.push_back(set.eci == 3);
    }
    return l;
}

TEST(Shortest, TextTakesTheSetsOfFewestCodewords) {
    encoding::ShortestWorkspace w;
    // Latin, Cyrillic, Greek, Hebrew and CJK characters, a digit and the blank: every text of up
    // to three of them, and longer ones at random.
    const std::u32string alphabet = U"aЖλש1 é字";
    std::vector<std::u32string> texts;
    for (std::size_t length = 1; length <= 3; ++length) {
        std::vector<std::size_t> digit(length, 0);
        for (;;) {
            std::u32string text;
            for (const std::size_t d : digit) text += alphabet[d];
            texts.push_back(text);
            std::size_t k = 0;
            while (k < length && ++digit[k] == alphabet.size()) digit[k++] = 0;
            if (k == length) break;
        }
    }
    std::mt19937 random(16023);
    const std::u32string words[] = {U"Москва ", U"ul. ", U"12345678901", U"Αθήνα", U"שלום ", U"東京", U"é", U", "};
    for (int k = 0; k < 40; ++k) {
        std::u32string text;
        for (int p = 0; p < 4; ++p) text += words[random() % std::size(words)];
        texts.push_back(text);
    }
    for (const std::u32string& text : texts) {
        const encoding::SecondaryMessage m = encoding::encodeShortestText(text, w);
        const int fewest = fewestByReader(lanesOf(text));
        std::string utf8;
        for (const char32_t c : text) utf8 += encoding::utf8Of(c);
        ASSERT_EQ(m.length, fewest) << utf8;
        ASSERT_EQ(static_cast<std::size_t>(m.length), encoding::shortestTextLength(text, w)) << utf8;
    }
}

// ---- Symbols: the automatic choice, and what the real reader reads ----

TEST(Shortest, SymbolsReadBackExactly) {
    struct Case {
        const char* note;
        std::int16_t mode = 4;
        std::string message;
        bool unicode = false;
        std::optional<std::int32_t> eci{};
        std::string postalCode{}, country{}, serviceClass{};
        std::int16_t codes = 0, position = 1;
        std::string expected{}; // what the reader gives, when not the message
    };
    const std::string shipping = "[)>\x1e"
                                 "01\x1d"
                                 "96"
                                 "152382802\x1d"
                                 "840\x1d"
                                 "001\x1d"
                                 "1Z00004951\x1dUPSN\x1d"
                                 "06X610\x1d"
                                 "159\x1d"
                                 "1234567\x1d"
                                 "1/1\x1d"
                                 "10.1\x1dY\x1d"
                                 "PITTSBURGH\x1dPA\x1e\x04";
    const Case cases[] = {
        {.note = "mode 4, mixed case and digits", .message = "Parcel 12 of 30: ab1ab1a,a 112345678a1b2c3"},
        {.note = "mode 5", .mode = 5, .message = "ÀaÀaBab1aBé1a1b2c3é1aBAb12345678", .unicode = true},
        {.note = "mode 6", .mode = 6, .message = "reader init 0123456789"},
        {.note = "mode 2 with its fields",
         .mode = 2,
         .message = "Delivery to dock 7, door b",
         .postalCode = "152382802",
         .country = "840",
         .serviceClass = "001",
         .expected = "152382802\x1d"
                     "840\x1d"
                     "001\x1d"
                     "Delivery to dock 7, door b"},
        {.note = "mode 3, carrier message with its fields in front",
         .mode = 3,
         .message = "[)>\x1e"
                    "01\x1d"
                    "96B1050A\x1d"
                    "056\x1d"
                    "999\x1d"
                    "REST of it 123456789",
         .expected = "[)>\x1e"
                     "01\x1d"
                     "96B1050A\x1d"
                     "056\x1d"
                     "999\x1d"
                     "REST of it 123456789"},
        {.note = "mode 2, a carrier message with its fields", .mode = 2, .message = shipping},
        {.note = "structured append", .message = "part two of three", .codes = 3, .position = 2},
        {.note = "text in two character sets", .message = "Łódź → Москва 12", .unicode = true},
        {.note = "one ECI", .message = "Αθήνα 105 58", .unicode = true, .eci = 9},
        {.note = "ECI text in a carrier symbol",
         .mode = 2,
         .message = "Доставка, дом 5",
         .unicode = true,
         .postalCode = "152382802",
         .country = "840",
         .serviceClass = "001",
         .expected = "152382802\x1d"
                     "840\x1d"
                     "001\x1d"
                     "Доставка, дом 5"},
        {.note = "structured append with ECI", .message = "Część druga", .unicode = true, .codes = 2, .position = 2},
        // Set E's pads read as no text, in the primary block and the secondary one alike.
        {.note = "ending in set E, short", .message = "\x01\x02\x03\x04"},
        {.note = "ending in set E", .message = "PARCEL 7\x01\x02\x03\x04\x05\x06"},
        {.note = "ending in set E, mode 5", .mode = 5, .message = "abc\x01\x02\x03\x04\x1c"},
        {.note = "ending in set E, a carrier message",
         .mode = 2,
         .message = "\x01\x02\x03\x04\x05",
         .postalCode = "152382802",
         .country = "840",
         .serviceClass = "001",
         .expected = "152382802\x1d"
                     "840\x1d"
                     "001\x1d"
                     "\x01\x02\x03\x04\x05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings s;
        s.mode = c.mode;
        s.message = c.message;
        s.unicode = c.unicode;
        s.eci = c.eci;
        s.postalCode = c.postalCode;
        s.country = c.country;
        s.serviceClass = c.serviceClass;
        s.numberOfCodes = c.codes;
        s.positionOfCode = c.position;
        s.processTilde = false;
        s.encoder = Encoder::Shortest;
        const Symbol symbol = makeSymbol(s);
        EXPECT_EQ(symbol.encoder, Encoder::Shortest);
        const testkit::Decoded d = testkit::decode(symbol);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, c.expected.empty() ? c.message : c.expected);
        EXPECT_EQ(d.mode, std::to_string(c.mode));
        if (c.codes >= 2) {
            EXPECT_EQ(d.sequenceIndex, c.position - 1);
            EXPECT_EQ(d.sequenceSize, c.codes);
        }
    }
}

TEST(Shortest, TheRuleOrderStaysForLatin1TextThatItFits) {
    // 94 codewords by the rule order, 93 by the shortest path: mode 4 holds 93.
    const std::string tight = "ab1ab1a,a 112345678a1b2c3a1b2c3a11a\xC0"
                              "a\xC0"
                              "aBab1aB\xE9"
                              "1a1b2c3\xE9"
                              "1aBAb12345678\xC0"
                              "a\xC0";
    struct Case {
        const char* note;
        std::string message;
        std::optional<Encoder> encoder{};
        std::optional<Encoder> used{}; // nullopt: refused
        std::optional<std::size_t> ruleOrderNeeds{};
        std::string error{};
    };
    const Case cases[] = {
        {.note = "fits: the rule order", .message = "HELLO world 123", .used = Encoder::Rules},
        {.note = "only the shortest path fits", .message = tight, .used = Encoder::Shortest, .ruleOrderNeeds = 94},
        {.note = "the rule order asked for",
         .message = tight,
         .encoder = Encoder::Rules,
         .error = "Subscript out of range: message needs 94 codewords; mode 4 holds 93"},
        {.note = "the shortest path asked for",
         .message = "HELLO world 123",
         .encoder = Encoder::Shortest,
         .used = Encoder::Shortest},
        {.note = "neither fits: the fewest are counted",
         .message = tight + "abc",
         .error = "Subscript out of range: message needs 95 codewords; mode 4 holds 93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolSettings s;
        s.message = c.message;
        s.encoder = c.encoder;
        if (!c.used) {
            EXPECT_TRUE(raises([&] { makeSymbol(s); }, 9, c.error));
            continue;
        }
        const Symbol symbol = makeSymbol(s);
        EXPECT_EQ(symbol.encoder, *c.used);
        EXPECT_EQ(symbol.ruleOrderNeeds, c.ruleOrderNeeds);
        const testkit::Decoded d = testkit::decode(symbol);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, c.message);
    }
    // Unset, a message the rule order fits is bit for bit the rule order's.
    SymbolSettings automatic, rules;
    automatic.message = rules.message = "HELLO world 123";
    rules.encoder = Encoder::Rules;
    EXPECT_EQ(makeSymbol(automatic).codewords, makeSymbol(rules).codewords);
}

} // namespace

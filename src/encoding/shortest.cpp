// SPDX-License-Identifier: MIT
// The fewest codewords for a message: a shortest path over (position, code set in force).
//
// Every move a reader understands keeps the code set in force or changes it by a latch:
//   a value of the set in force, one codeword;
//   numeric compaction of nine digits, six codewords, in any set;
//   a shift for one value: B from A, A from B (59), C, D or E from any other set (60-62);
//   two or three values of A from B (56, 57);
//   a latch: B from A and A from B (63), A from C, D, E (58), B from C, D, E (63), and C, D or
//   E from any other set (its shift twice, the second locking it in).
// Latches move between sets at one position; the other moves advance. A character set (ECI)
// changes at a character boundary for its designator's codewords and leaves the code set as
// it is. Each message is a path from the start in set A to its end; the path's length is the
// number of codewords, and the shortest path is found in one pass in position order, every
// move's source being before its target.
#include "hexolan/encoding/shortest.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "eci_charsets.hpp"
#include "hexolan/encoding/charset.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/error.hpp"

namespace hexolan::encoding {

std::string_view encoderName(Encoder encoder) noexcept { return encoder == Encoder::Shortest ? "shortest" : "rules"; }

std::optional<Encoder> encoderNamed(std::string_view name) noexcept {
    const auto is = [&](std::string_view want) {
        return std::equal(name.begin(), name.end(), want.begin(), want.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (is("rules")) return Encoder::Rules;
    if (is("shortest")) return Encoder::Shortest;
    return std::nullopt;
}

namespace {

constexpr int kSets = 5; // A to E
constexpr int kA = 0, kB = 1;
constexpr std::int32_t kUnreached = std::numeric_limits<std::int32_t>::max() / 2;
constexpr std::uint8_t kNoLatch = 0xFF;

// A byte that is no character: a character the set has none for, or (below it) the place of an
// ECI designator, -(kDesignator + eci).
constexpr std::int32_t kGap = -1;
constexpr std::int32_t kDesignator = 2;

bool isExtended(int set) { return set >= 2; }

// The shift codeword from `from` to `to` for one value, or -1 where there is none.
constexpr int shiftCodeword(int from, int to) {
    if (from == to) return -1;
    if (to >= 2) return cw::kShiftC + (to - 2);
    if (isExtended(from)) return -1; // C, D and E shift to no set of A and B
    return cw::kShiftAB;             // A to B and B to A
}

// A latch from `from` to `to`: its codewords (one or two) and their number.
struct Latch {
    int count;
    Codeword first;
};
constexpr Latch latchOf(int from, int to) {
    if (from == to) return {0, 0};
    if (to >= 2) return {2, static_cast<Codeword>(cw::kShiftC + (to - 2))};
    if (to == kA) return {1, isExtended(from) ? cw::kLatchA : cw::kLatchAB};
    return {1, cw::kLatchAB}; // to B from A, C, D or E
}

// The moves that advance, as `step` holds them: the kind in the low four bits, a detail above.
enum Move : std::uint32_t {
    kNone = 0,
    kStart,
    kValue,      // a value of the set in force
    kNumeric,    // nine digits
    kShift,      // one value of the set in the detail
    kTwoA,       // two values of A from B
    kThreeA,     // three of A from B
    kEci,        // an ECI designator in the bytes
    kCharsetFrom // a change of character set, from the lane in the detail
};
constexpr std::uint32_t step(Move move, std::uint32_t detail = 0) { return move | (detail << 4); }

std::size_t designatorLength(std::int32_t eci) { return eciDesignatorLength(eci); }

// One run of the search over the lanes that the workspace holds: a character set's bytes of
// the message each, lane l's from laneAt[l] to laneAt[l + 1], `count` characters, character k
// of lane l starting at starts[l * (count + 1) + k]. Each lane has a node before each of its
// bytes and one after the last.
class Search {
  public:
    Search(ShortestWorkspace& w, std::size_t count) : w_(w), lanes_(w.laneEci.size()), count_(count) {
        const std::size_t nodes = w_.bytes.size() + lanes_;
        w_.cost.assign(nodes * kSets, kUnreached);
        w_.step.assign(nodes * kSets, kNone);
        w_.latched.assign(nodes * kSets, kNoLatch);
        classify();
    }

    // The message starts in `lane`, in set A, after the lane's designator when `designated`.
    void start(std::size_t lane, bool designated) {
        reach(node(lane, 0), kA, designated ? designatorCost(lane) : 0, step(kStart, designated ? 1U : 0U));
    }

    // Every move from the positions `from` to `to` of one lane, in order.
    void advance(std::size_t lane, std::size_t from, std::size_t to) {
        for (std::size_t p = from; p < to; ++p) advanceFrom(lane, p);
    }

    std::size_t startOf(std::size_t lane, std::size_t k) const {
        return static_cast<std::size_t>(w_.starts[lane * (count_ + 1) + k]);
    }

    // A change of character set before character k: from any lane's node there to that of every
    // other lane that has the character, for the designator of the lane changed to.
    void changeCharset(std::size_t k) {
        for (int s = 0; s < kSets; ++s) {
            // The cheapest two lanes there, so that every lane finds the cheapest other one.
            std::int32_t best = kUnreached, second = kUnreached;
            std::size_t bestLane = 0, secondLane = 0;
            for (std::size_t l = 0; l < lanes_; ++l) {
                const std::int32_t c = costAt(node(l, startOf(l, k)), s);
                if (c < best) {
                    second = best;
                    secondLane = bestLane;
                    best = c;
                    bestLane = l;
                } else if (c < second) {
                    second = c;
                    secondLane = l;
                }
            }
            for (std::size_t l = 0; l < lanes_; ++l) {
                if (byteAt(l, startOf(l, k)) < 0) continue; // the character is not in it
                const bool other = bestLane != l;
                const std::int32_t c = other ? best : second;
                if (c >= kUnreached) continue;
                reach(node(l, startOf(l, k)), s, c + designatorCost(l),
                      step(kCharsetFrom, static_cast<std::uint32_t>(other ? bestLane : secondLane)));
            }
        }
    }

    // The end of the message in the cheapest lane and set; sets A and B before C, D and E of
    // the same length, as they need no latch before pads.
    struct End {
        std::size_t lane;
        int set;
        std::int32_t cost;
    };
    End end() const {
        End e{0, kA, kUnreached};
        for (std::size_t l = 0; l < lanes_; ++l) {
            for (int s = 0; s < kSets; ++s) {
                const std::int32_t c = costAt(node(l, startOf(l, count_)), s);
                if (c < e.cost) e = {l, s, c};
            }
        }
        return e;
    }

    // The codewords of the path to `e`, first to last, into the workspace's path.
    void readBack(const End& e) {
        std::vector<Codeword>& out = w_.path;
        out.clear();
        std::size_t lane = e.lane;
        std::size_t pos = startOf(lane, count_);
        int set = e.set;
        // Codewords are put last first and the whole turned round at the start.
        const auto put = [&](std::initializer_list<int> codewords) {
            for (auto it = std::rbegin(codewords); it != std::rend(codewords); ++it) {
                out.push_back(static_cast<Codeword>(*it));
            }
        };
        for (;;) {
            const std::uint32_t how = w_.step[node(lane, pos) * kSets + static_cast<std::size_t>(set)];
            const auto detail = static_cast<int>(how >> 4);
            switch (static_cast<Move>(how & 0xF)) {
            case kNone: throw Error::internal("the shortest path has no way back");
            case kStart:
                if (detail != 0) putDesignator(w_.laneEci[lane]);
                std::reverse(out.begin(), out.end());
                return;
            case kValue:
                put({value(byteAt(lane, pos - 1), set)});
                pos -= 1;
                break;
            case kNumeric: {
                const std::array<Codeword, 5> packed = packDigits(lane, pos - 9);
                for (auto it = packed.rbegin(); it != packed.rend(); ++it) out.push_back(*it);
                out.push_back(cw::kNumericCompaction);
                pos -= 9;
                break;
            }
            case kShift:
                put({shiftCodeword(set, detail), value(byteAt(lane, pos - 1), detail)});
                pos -= 1;
                break;
            case kTwoA:
                put({cw::kShiftTwoA, value(byteAt(lane, pos - 2), kA), value(byteAt(lane, pos - 1), kA)});
                pos -= 2;
                break;
            case kThreeA:
                put({cw::kShiftThreeA, value(byteAt(lane, pos - 3), kA), value(byteAt(lane, pos - 2), kA),
                     value(byteAt(lane, pos - 1), kA)});
                pos -= 3;
                break;
            case kEci:
                putDesignator(-byteAt(lane, pos - 1) - kDesignator);
                pos -= 1;
                break;
            case kCharsetFrom: {
                putDesignator(w_.laneEci[lane]);
                const std::size_t k = characterAt(lane, pos);
                lane = static_cast<std::size_t>(detail);
                pos = startOf(lane, k);
                break;
            }
            }
            // The move before began in the set a latch here came from.
            const std::uint8_t from = w_.latched[node(lane, pos) * kSets + static_cast<std::size_t>(set)];
            if (from != kNoLatch) {
                const Latch l = latchOf(from, set);
                if (l.count == 2) {
                    put({l.first, l.first});
                } else {
                    put({l.first});
                }
                set = from;
            }
        }
    }

  private:
    std::size_t node(std::size_t lane, std::size_t pos) const {
        return static_cast<std::size_t>(w_.laneAt[lane]) + lane + pos;
    }
    std::size_t laneSize(std::size_t lane) const {
        return static_cast<std::size_t>(w_.laneAt[lane + 1] - w_.laneAt[lane]);
    }
    std::int32_t byteAt(std::size_t lane, std::size_t pos) const {
        return w_.bytes[static_cast<std::size_t>(w_.laneAt[lane]) + pos];
    }
    std::int32_t costAt(std::size_t n, int set) const { return w_.cost[n * kSets + static_cast<std::size_t>(set)]; }
    std::int32_t designatorCost(std::size_t lane) const {
        return static_cast<std::int32_t>(designatorLength(w_.laneEci[lane]));
    }

    void reach(std::size_t n, int set, std::int32_t cost, std::uint32_t how) {
        const std::size_t at = n * kSets + static_cast<std::size_t>(set);
        if (cost < w_.cost[at]) {
            w_.cost[at] = cost;
            w_.step[at] = how;
            w_.latched[at] = kNoLatch;
        }
    }

    static Codeword value(std::int32_t byte, int set) {
        return static_cast<Codeword>(valueTable()[static_cast<std::size_t>(byte)][static_cast<std::size_t>(set)]);
    }

    // The nine digits from `pos` as a 30-bit number in five codewords.
    std::array<Codeword, 5> packDigits(std::size_t lane, std::size_t pos) const {
        std::int32_t number = 0;
        for (std::size_t k = 0; k < 9; ++k) number = number * 10 + (byteAt(lane, pos + k) - '0');
        std::array<Codeword, 5> out{};
        for (std::size_t k = 5; k-- > 0;) {
            out[k] = static_cast<Codeword>(number & 0x3F);
            number >>= 6;
        }
        return out;
    }

    void putDesignator(std::int32_t eci) {
        const std::vector<Codeword> d = eciDesignator(eci);
        for (auto it = d.rbegin(); it != d.rend(); ++it) w_.path.push_back(*it);
    }

    // The character that starts at `pos` of `lane`.
    std::size_t characterAt(std::size_t lane, std::size_t pos) const {
        const auto first = w_.starts.begin() + static_cast<std::ptrdiff_t>(lane * (count_ + 1));
        const auto found =
            std::lower_bound(first, first + static_cast<std::ptrdiff_t>(count_ + 1), static_cast<std::int32_t>(pos));
        return static_cast<std::size_t>(found - first);
    }

    // The sets each byte has a value in, and the digits that run from it within its lane.
    void classify() {
        const std::size_t all = w_.bytes.size();
        w_.sets.resize(all);
        w_.digits.resize(all);
        const ValueTable& values = valueTable();
        for (std::size_t i = 0; i < all; ++i) {
            const std::int32_t b = w_.bytes[i];
            std::uint8_t mask = 0;
            if (b >= 0) {
                for (std::size_t s = 0; s < kSets; ++s) {
                    if (values[static_cast<std::size_t>(b)][s] >= 0) mask = static_cast<std::uint8_t>(mask | 1U << s);
                }
            }
            w_.sets[i] = mask;
        }
        for (std::size_t l = 0; l < lanes_; ++l) {
            std::uint8_t run = 0;
            for (std::size_t p = laneSize(l); p-- > 0;) {
                const std::int32_t b = byteAt(l, p);
                run = b >= '0' && b <= '9' ? static_cast<std::uint8_t>(std::min(9, run + 1)) : std::uint8_t{0};
                w_.digits[static_cast<std::size_t>(w_.laneAt[l]) + p] = run;
            }
        }
    }

    void advanceFrom(std::size_t lane, std::size_t p) {
        const std::size_t n = node(lane, p);
        std::int32_t* const cost = &w_.cost[n * kSets];
        std::int32_t arrived[kSets];
        bool any = false;
        for (int s = 0; s < kSets; ++s) {
            arrived[s] = cost[s];
            any = any || cost[s] < kUnreached;
        }
        if (!any) return;
        // The latches here: each set from the cheapest other by one latch (two latches in a row
        // are never shorter than one).
        for (int to = 0; to < kSets; ++to) {
            for (int from = 0; from < kSets; ++from) {
                if (from == to || arrived[from] >= kUnreached) continue;
                const std::int32_t c = arrived[from] + latchOf(from, to).count;
                if (c < cost[to]) {
                    cost[to] = c;
                    w_.latched[n * kSets + static_cast<std::size_t>(to)] = static_cast<std::uint8_t>(from);
                }
            }
        }
        const std::size_t at = static_cast<std::size_t>(w_.laneAt[lane]) + p;
        const std::int32_t b = w_.bytes[at];
        if (b < kGap) { // an ECI designator
            const auto length = static_cast<std::int32_t>(designatorLength(-b - kDesignator));
            for (int s = 0; s < kSets; ++s) {
                if (cost[s] < kUnreached) reach(n + 1, s, cost[s] + length, step(kEci));
            }
            return;
        }
        const unsigned mask = w_.sets[at];
        if (mask == 0) return;
        const std::size_t size = laneSize(lane);
        const bool nine = w_.digits[at] >= 9;
        const unsigned next = p + 1 < size ? w_.sets[at + 1] : 0U;
        const unsigned third = p + 2 < size ? w_.sets[at + 2] : 0U;
        for (int s = 0; s < kSets; ++s) {
            const std::int32_t c = cost[s];
            if (c >= kUnreached) continue;
            if (mask & (1U << s)) reach(n + 1, s, c + 1, step(kValue));
            if (nine) reach(n + 9, s, c + 6, step(kNumeric));
            for (int x = 0; x < kSets; ++x) {
                if ((mask & (1U << x)) && shiftCodeword(s, x) >= 0) {
                    reach(n + 1, s, c + 2, step(kShift, static_cast<std::uint32_t>(x)));
                }
            }
            if (s == kB && (mask & next & 1U)) {
                reach(n + 2, s, c + 3, step(kTwoA));
                if (third & 1U) reach(n + 3, s, c + 4, step(kThreeA));
            }
        }
    }

    ShortestWorkspace& w_;
    std::size_t lanes_;
    std::size_t count_;
};

void checkLength(std::size_t size) {
    if (size > 32767) throw Error::overflow("message of " + std::to_string(size) + " characters; at most 32767");
}

// The workspace's bytes as the one lane, each byte a character of its own. Returns their number.
std::size_t oneLane(ShortestWorkspace& w) {
    const std::size_t count = w.bytes.size();
    w.starts.resize(count + 1);
    for (std::size_t k = 0; k <= count; ++k) w.starts[k] = static_cast<std::int32_t>(k);
    w.laneAt.assign({0, static_cast<std::int32_t>(count)});
    w.laneEci.assign(1, kLatin1Eci);
    return count;
}

// The segments as one lane, their bytes one after another and each designator a byte of its
// own; every byte is a character. Returns the number of characters.
std::size_t laneOfSegments(std::span<const Segment> segments, ShortestWorkspace& w) {
    std::size_t characters = 0;
    for (const Segment& s : segments) characters += s.bytes.size();
    checkLength(characters);
    w.bytes.clear();
    for (const Segment& s : segments) {
        if (s.eci) {
            eciDesignator(*s.eci); // raises outside 0 to 999999
            w.bytes.push_back(-(kDesignator + *s.eci));
        }
        for (const char c : s.bytes) w.bytes.push_back(static_cast<unsigned char>(c));
    }
    return oneLane(w);
}

std::string hexOf(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    return hex;
}

char32_t characterOf(char32_t c) { return isRaw(c) ? c - kRawByte : c; }

// The lanes of a text: one for each character set that holds one of its characters, holding
// each character's bytes where the set holds it and one gap where it does not. Returns the
// number of characters.
std::size_t lanesOfText(std::u32string_view text, ShortestWorkspace& w) {
    checkLength(text.size());
    Holders used = 0;
    for (const char32_t given : text) {
        const char32_t c = characterOf(given);
        const Holders h = holdersOf(c);
        if (h == 0) {
            throw Error::invalidArgument("character " + hexOf(c) +
                                         " has no code that readers read back in any character set");
        }
        used |= h;
    }
    w.laneEci.clear();
    w.laneAt.assign(1, 0);
    w.bytes.clear();
    const std::size_t count = text.size();
    w.starts.resize(0);
    for (std::size_t charset = 0; charset < kEciCharsetCount; ++charset) {
        if (!(used & (Holders{1} << charset))) continue;
        w.laneEci.push_back(eciCharsets()[charset].eci);
        const auto first = static_cast<std::int32_t>(w.bytes.size());
        for (const char32_t given : text) {
            const char32_t c = characterOf(given);
            w.starts.push_back(static_cast<std::int32_t>(w.bytes.size()) - first);
            if (holdersOf(c) & (Holders{1} << charset)) {
                const std::optional<std::string> code = readableCode(c, charset);
                for (const char b : *code) w.bytes.push_back(static_cast<unsigned char>(b));
            } else {
                w.bytes.push_back(kGap);
            }
        }
        w.starts.push_back(static_cast<std::int32_t>(w.bytes.size()) - first);
        w.laneAt.push_back(static_cast<std::int32_t>(w.bytes.size()));
    }
    return count;
}

struct Found {
    std::int32_t length;
    int set;
};

// The one lane's shortest path, read back into the workspace's path when asked.
Found searchLane(std::size_t count, ShortestWorkspace& w, bool readBack) {
    Search search(w, count);
    search.start(0, false);
    search.advance(0, 0, count);
    const Search::End e = search.end();
    if (readBack) search.readBack(e);
    return {e.cost, e.set};
}

// ISO-8859-1 is in force at the start: its lane starts without a designator, the others with
// theirs. With `split` false the text stays in the set it starts in.
Found searchText(std::u32string_view text, ShortestWorkspace& w, bool split, bool readBack) {
    const std::size_t count = lanesOfText(text, w);
    Search search(w, count);
    const std::size_t lanes = w.laneEci.size();
    for (std::size_t l = 0; l < lanes; ++l) {
        search.start(l, w.laneEci[l] != kLatin1Eci);
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && split) search.changeCharset(k);
        for (std::size_t l = 0; l < lanes; ++l) search.advance(l, search.startOf(l, k), search.startOf(l, k + 1));
    }
    const Search::End e = search.end();
    if (e.cost >= kUnreached) throw Error::internal("the shortest path found no way through the text");
    if (readBack) search.readBack(e);
    return {e.cost, e.set};
}

// The path's codewords in the layout of encode: pads after them, one latch to A first when the
// message ends in C, D or E.
SecondaryMessage laidOut(const std::vector<Codeword>& path, int set) {
    if (path.size() > kMaxMessageCodewords) throw Error::subscriptOutOfRange("message needs more than 143 codewords");
    SecondaryMessage out;
    std::copy(path.begin(), path.end(), out.codewords.begin());
    std::size_t j = path.size();
    if (isExtended(set)) out.codewords[j++] = cw::kLatchA;
    std::fill(out.codewords.begin() + static_cast<std::ptrdiff_t>(j), out.codewords.end(), cw::kPad);
    out.length = static_cast<std::int16_t>(path.size());
    out.codeSet = static_cast<char>('A' + set);
    return out;
}

} // namespace

SecondaryMessage encodeShortest(std::span<const Segment> segments, ShortestWorkspace& workspace) {
    const Found f = searchLane(laneOfSegments(segments, workspace), workspace, true);
    return laidOut(workspace.path, f.set);
}

SecondaryMessage encodeShortest(std::string_view data, ShortestWorkspace& workspace) {
    checkLength(data.size());
    workspace.bytes.clear();
    for (const char c : data) workspace.bytes.push_back(static_cast<unsigned char>(c));
    const Found f = searchLane(oneLane(workspace), workspace, true);
    return laidOut(workspace.path, f.set);
}

std::size_t shortestLength(std::span<const Segment> segments, ShortestWorkspace& workspace) {
    return static_cast<std::size_t>(searchLane(laneOfSegments(segments, workspace), workspace, false).length);
}

SecondaryMessage encodeShortestText(std::u32string_view text, ShortestWorkspace& workspace, TextSplit split) {
    const Found f = searchText(text, workspace, split == TextSplit::Any, true);
    return laidOut(workspace.path, f.set);
}

std::size_t shortestTextLength(std::u32string_view text, ShortestWorkspace& workspace, TextSplit split) {
    return static_cast<std::size_t>(searchText(text, workspace, split == TextSplit::Any, false).length);
}

} // namespace hexolan::encoding

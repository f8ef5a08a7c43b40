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
#include <bit>
#include <cctype>
#include <cstring>
#include <limits>
#include <unordered_map>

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
// Beside the five sets, a node's costs hold three states of the reader in set B in the middle of
// a shift to A: one, two or three values of A still to come (after 56 or 57 and the values
// before). They advance only over a byte of set A, and the last one returns to B.
constexpr std::size_t kPending1 = 5, kPending2 = 6, kPending3 = 7;
// A node's counts, for the five sets and the three pending lanes, are one short vector. A
// message of up to kShortMessage positions counts in 16 bits, whose vector of eight is one
// machine register; longer ones in 32.
constexpr std::size_t kWidth = 8;
// The count of what is not reached; sums of two stay clear of overflow.
template <class Cost> constexpr Cost kNo = std::numeric_limits<Cost>::max() / 4;
constexpr std::int32_t kUnreached = kNo<std::int32_t>;
// No position costs more than five codewords (a designator), so 1,500 positions stay below
// the 16-bit unreached mark of 8,191.
constexpr std::size_t kShortMessage = 1500;

// A byte that is no character: a character the set has none for, or (below it) the place of an
// ECI designator, -(kDesignator + eci).
constexpr std::int32_t kGap = -1;
constexpr std::int32_t kDesignator = 2;

constexpr bool isExtended(int set) { return set >= 2; }
constexpr int kE = 4;
// Sets C and D have no pad: a message that ends in one latches to A before the pads. A, B and
// E pad where they stand (E with a pad of its own).
constexpr bool latchesToPad(int set) { return set == 2 || set == 3; }

// The shift codeword from `from` to `to` for one value, or -1 where there is none.
constexpr int shiftCodeword(int from, int to) {
    if (from == to) return -1;
    if (to >= 2) return cw::kShiftC + (to - 2);
    if (isExtended(from)) return -1; // C, D and E shift to no set of A and B
    return cw::kShiftAB;             // A to B and B to A
}

// The latch from `from` to `to` (not the same): one codeword to A or B, the shift twice to C, D or E.
constexpr int latchLength(int to) { return isExtended(to) ? 2 : 1; }
constexpr Codeword latchCodeword(int from, int to) {
    if (isExtended(to)) return static_cast<Codeword>(cw::kShiftC + (to - 2));
    if (to == kA) return isExtended(from) ? cw::kLatchA : cw::kLatchAB;
    return cw::kLatchAB; // to B from A, C, D or E
}

template <class Cost> using CostsOf = std::array<Cost, kWidth>;
using Costs = CostsOf<std::int32_t>;

// What a byte costs in each set, by the sets it has a value in: its value (one codeword), a shift
// for it to the first set that has it (two), or nothing; and the set shifted to.
struct Moves {
    Costs cost;
    std::array<std::uint8_t, kSets> shiftTo; // kSets where there is none
};

constexpr std::array<Moves, 32> makeMoves() {
    std::array<Moves, 32> t{};
    for (unsigned mask = 0; mask < 32; ++mask) {
        Moves& m = t[mask];
        m.cost.fill(kUnreached);
        for (int s = 0; s < kSets; ++s) {
            m.shiftTo[static_cast<std::size_t>(s)] = kSets;
            for (int x = 0; x < kSets; ++x) {
                if ((mask & (1U << x)) && shiftCodeword(s, x) >= 0 && m.shiftTo[static_cast<std::size_t>(s)] == kSets) {
                    m.shiftTo[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(x);
                }
            }
            if (mask & (1U << s)) {
                m.cost[static_cast<std::size_t>(s)] = 1;
            } else if (m.shiftTo[static_cast<std::size_t>(s)] < kSets) {
                m.cost[static_cast<std::size_t>(s)] = 2;
            }
        }
    }
    return t;
}
constexpr std::array<Moves, 32> kMoves = makeMoves();

// The byte moves' costs in the type of the search; the pending lanes are unreached.
template <class Cost> constexpr std::array<CostsOf<Cost>, 32> movesAs() {
    std::array<CostsOf<Cost>, 32> out{};
    for (std::size_t mask = 0; mask < 32; ++mask) {
        for (std::size_t s = 0; s < kWidth; ++s) {
            const std::int32_t c = kMoves[mask].cost[s];
            out[mask][s] = c >= kUnreached ? kNo<Cost> : static_cast<Cost>(c);
        }
    }
    return out;
}
template <class Cost> constexpr std::array<CostsOf<Cost>, 32> kMoveCost = movesAs<Cost>();

// What a latch to each set costs from the cheapest: one codeword to A and B, two to C, D, E.
template <class Cost> constexpr CostsOf<Cost> kLatchCost = {1, 1, 2, 2, 2, kNo<Cost>, kNo<Cost>, kNo<Cost>};
// Nine digits in numeric compaction, and a designator: in the sets, never within a shift.
template <class Cost> constexpr CostsOf<Cost> kNumericCost = {6, 6, 6, 6, 6, kNo<Cost>, kNo<Cost>, kNo<Cost>};
template <class Cost> CostsOf<Cost> designatorCosts(std::int32_t length) {
    const auto l = static_cast<Cost>(length);
    return {l, l, l, l, l, kNo<Cost>, kNo<Cost>, kNo<Cost>};
}

// The costs at a position from the latched costs `before` of the position before, whose byte
// has a value in the sets `in`: a value of the set or one after a shift (`moves`), and a pending
// value of A, taken from the pending lane above.
template <class Cost>
void arrive(const CostsOf<Cost>& before, const CostsOf<Cost>& moves, bool inA, CostsOf<Cost>& out) {
    for (std::size_t s = 0; s < kWidth; ++s) {
        out[s] = static_cast<Cost>(std::min<std::int32_t>(before[s] + moves[s], kNo<Cost>));
    }
    if (inA) {
        out[kB] = std::min<Cost>(out[kB], static_cast<Cost>(before[kPending1] + 1));
        out[kPending1] = std::min<Cost>(static_cast<Cost>(before[kPending2] + 1), kNo<Cost>);
        out[kPending2] = std::min<Cost>(static_cast<Cost>(before[kPending3] + 1), kNo<Cost>);
    }
}
// out = min(out, a + b), for the lanes of the sets and the pending lanes alike.
template <class Cost> void addMin(const CostsOf<Cost>& a, const CostsOf<Cost>& b, CostsOf<Cost>& out) {
    for (std::size_t s = 0; s < kWidth; ++s) {
        out[s] = static_cast<Cost>(std::min<std::int32_t>({out[s], a[s] + b[s], kNo<Cost>}));
    }
}
// The latches at a position: each set from the cheapest set, one latch (two latches in a row are
// never shorter than one, and the cheapest gains nothing by one); then 56 or 57 from set B
// (latched or not) into two or three pending values of A.
template <class Cost> void close(const CostsOf<Cost>& c, CostsOf<Cost>& out) {
    Cost least = c[0];
    for (std::size_t s = 1; s < kSets; ++s) least = std::min(least, c[s]);
    for (std::size_t s = 0; s < kWidth; ++s) {
        out[s] = static_cast<Cost>(std::min<std::int32_t>(c[s], least + kLatchCost<Cost>[s]));
    }
    out[kPending2] = std::min<Cost>(out[kPending2], static_cast<Cost>(out[kB] + 1));
    out[kPending3] = std::min<Cost>(out[kPending3], static_cast<Cost>(out[kB] + 1));
}

#if defined(__GNUC__)
// The same over 16 bits, eight lanes in one vector register.
using Vector16 = std::int16_t __attribute__((vector_size(16)));
inline Vector16 load(const CostsOf<std::int16_t>& c) {
    Vector16 v;
    std::memcpy(&v, c.data(), sizeof v);
    return v;
}
inline void store(Vector16 v, CostsOf<std::int16_t>& c) { std::memcpy(c.data(), &v, sizeof v); }
inline Vector16 vmin(Vector16 a, Vector16 b) { return a < b ? a : b; }
inline Vector16 broadcast(std::int16_t x) { return Vector16{} + x; }
constexpr std::int16_t kNo16 = kNo<std::int16_t>;

template <>
inline void arrive<std::int16_t>(const CostsOf<std::int16_t>& before, const CostsOf<std::int16_t>& moves, bool inA,
                                 CostsOf<std::int16_t>& out) {
    // Both terms below 8,192: no sum wraps.
    const Vector16 b = load(before);
    Vector16 c = b + load(moves);
    if (inA) {
        // The pending lanes one down: the first into B (four lanes down), the second into the
        // first and the third into the second (one lane down); the lanes a step does not
        // reach are unreached.
        const Vector16 four = __builtin_shufflevector(b, b, 4, 5, 6, 7, 4, 5, 6, 7);
        const Vector16 one = __builtin_shufflevector(b, Vector16{}, 1, 2, 3, 4, 5, 6, 7, 8);
        c = vmin(c, vmin(four + Vector16{kNo16, 1, kNo16, kNo16, kNo16, kNo16, kNo16, kNo16},
                         one + Vector16{kNo16, kNo16, kNo16, kNo16, kNo16, 1, 1, kNo16}));
    }
    store(vmin(c, broadcast(kNo16)), out);
}
template <>
inline void addMin<std::int16_t>(const CostsOf<std::int16_t>& a, const CostsOf<std::int16_t>& b,
                                 CostsOf<std::int16_t>& out) {
    store(vmin(vmin(load(a) + load(b), load(out)), broadcast(kNo16)), out);
}
template <> inline void close<std::int16_t>(const CostsOf<std::int16_t>& costs, CostsOf<std::int16_t>& out) {
    const Vector16 c = load(costs);
    // The least of the five sets: the pending lanes raised out of the way, then halved thrice.
    const Vector16 sets =
        c > Vector16{0, 0, 0, 0, 0, kNo16, kNo16, kNo16} ? c : Vector16{0, 0, 0, 0, 0, kNo16, kNo16, kNo16};
    Vector16 m = vmin(sets, __builtin_shufflevector(sets, sets, 4, 5, 6, 7, 0, 1, 2, 3));
    m = vmin(m, __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5));
    m = vmin(m, __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6));
    const Vector16 latched = vmin(c, m + load(kLatchCost<std::int16_t>));
    const Vector16 fromB = __builtin_shufflevector(latched, latched, 1, 1, 1, 1, 1, 1, 1, 1) +
                           Vector16{kNo16, kNo16, kNo16, kNo16, kNo16, kNo16, 1, 1};
    store(vmin(latched, fromB), out);
}
#endif

// Nine digit bytes in numeric compaction's five codewords (encode9Digits).
std::array<Codeword, 5> packDigits(const std::int32_t* bytes) {
    char digits[9];
    std::transform(bytes, bytes + 9, digits, [](std::int32_t b) { return static_cast<char>(b); });
    return encode9Digits(std::string_view(digits, 9));
}

// The sets each character code has a value in, bit k for set 'A' + k.
const std::array<std::uint8_t, 256>& setsOfCodes() {
    static const std::array<std::uint8_t, 256> sets = [] {
        std::array<std::uint8_t, 256> out{};
        const ValueTable& values = valueTable();
        for (std::size_t code = 0; code < 256; ++code) {
            for (std::size_t set = 0; set < kSets; ++set) {
                if (values[code][set] >= 0) out[code] = static_cast<std::uint8_t>(out[code] | 1U << set);
            }
        }
        return out;
    }();
    return sets;
}

// One run of the search over the lanes that the workspace holds: a character set's bytes of
// the message each, lane l's from laneAt[l] to laneAt[l + 1], `count` characters, character k
// of lane l starting at starts[l * (count + 1) + k]. Each lane has a node before each of its
// bytes and one after the last. A node holds the fewest codewords that reach it in each set
// (`cost`), and the same once latches there are taken (`latched`); the path is read back by
// finding, node by node, a move that explains the count.
template <class Cost> class Search {
    using Costs = CostsOf<Cost>;
    static constexpr Cost kUnreached = kNo<Cost>;

  public:
    Search(ShortestWorkspace& w, std::size_t count) : w_(w), lanes_(w.laneEci.size()), count_(count) {
        // Every node is written when it is reached in order; none is read before.
        const std::size_t nodes = w_.bytes.size() + lanes_;
        costs().resize(nodes);
        latches().resize(nodes);
        // Filled as the bytes are reached.
        w_.sets.resize(w_.bytes.size());
        w_.digits.resize(w_.bytes.size());
    }

    // The message starts in `lane`, in set A, after the lane's designator when `designated`.
    void start(std::size_t lane, bool designated) {
        Costs& c = costs()[node(lane, 0)];
        c.fill(kUnreached);
        c[kA] = static_cast<Cost>(designated ? designatorCost(lane) : 0);
    }

    // The latches at position `from` of one lane, then every later position up to `to` reached
    // and latched from those before it; `to` itself only reached.
    void advance(std::size_t lane, std::size_t from, std::size_t to) {
        const std::size_t first = static_cast<std::size_t>(w_.laneAt[lane]);
        Costs* const cost = costs().data() + node(lane, 0);
        Costs* const latched = latches().data() + node(lane, 0);
        const std::int32_t* const bytes = w_.bytes.data() + first;
        std::uint8_t* const sets = w_.sets.data() + first;
        std::uint8_t* const digits = w_.digits.data() + first;
        const std::array<std::uint8_t, 256>& codes = setsOfCodes();
        int run = from > 0 ? digits[from - 1] : 0; // the digits that run up to the byte before
        close(cost[from], latched[from]);
        for (std::size_t p = from + 1; p <= to; ++p) {
            // The fewest codewords to each set at p from the nodes before it (their latches
            // taken): the byte before as a value or after a shift, two or three values of A from
            // B, nine digits, or the designator before it.
            Costs& c = cost[p];
            const std::size_t i = p - 1; // the byte before
            const std::int32_t b = bytes[i];
            if (b < kGap) { // an ECI designator
                sets[i] = 0;
                digits[i] = 0;
                run = 0;
                const Costs add =
                    designatorCosts<Cost>(static_cast<std::int32_t>(eciDesignatorLength(-b - kDesignator)));
                c.fill(kUnreached);
                addMin(latched[i], add, c);
            } else {
                // The sets of the byte, and the digits that run up to it.
                const std::uint8_t in = b >= 0 ? codes[static_cast<std::size_t>(b)] : std::uint8_t{0};
                run = b >= '0' && b <= '9' ? std::min(9, run + 1) : 0;
                sets[i] = in;
                digits[i] = static_cast<std::uint8_t>(run);
                arrive(latched[i], kMoveCost<Cost>[in], (in & 1U) != 0, c);
                if (run >= 9) addMin(latched[i - 8], kNumericCost<Cost>, c);
            }
            if (p < to) close(c, latched[p]);
        }
    }

    std::size_t startOf(std::size_t lane, std::size_t k) const {
        return static_cast<std::size_t>(w_.starts[lane * (count_ + 1) + k]);
    }

    // A change of character set before character k: from any lane's node there to that of every
    // other lane that has the character, for the designator of the lane changed to.
    void changeCharset(std::size_t k) {
        for (std::size_t s = 0; s < kSets; ++s) {
            // The cheapest two lanes there, so that every lane finds the cheapest other one.
            std::int32_t best = kUnreached, second = kUnreached;
            std::size_t bestLane = 0;
            for (std::size_t l = 0; l < lanes_; ++l) {
                const std::int32_t c = costs()[node(l, startOf(l, k))][s];
                if (c < best) {
                    second = best;
                    best = c;
                    bestLane = l;
                } else if (c < second) {
                    second = c;
                }
            }
            for (std::size_t l = 0; l < lanes_; ++l) {
                if (byteAt(l, startOf(l, k)) < 0) continue; // the character is not in it
                const std::int32_t c = (bestLane != l ? best : second) + designatorCost(l);
                Cost& here = costs()[node(l, startOf(l, k))][s];
                here = static_cast<Cost>(std::min<std::int32_t>(here, c));
            }
        }
    }

    // The end of the message in the cheapest lane and set; sets A, B and E before C and D of
    // the same length, as they need no latch before pads.
    struct End {
        std::size_t lane;
        int set;
        std::int32_t cost;
    };
    End end() const {
        End e{0, kA, kUnreached};
        for (int s = 0; s < kSets; ++s) {
            for (std::size_t l = 0; l < lanes_; ++l) {
                const std::int32_t c = costs()[node(l, startOf(l, count_))][static_cast<std::size_t>(s)];
                if (c < e.cost || (c == e.cost && latchesToPad(e.set) && !latchesToPad(s))) e = {l, s, c};
            }
        }
        return e;
    }

    // The `e.cost` codewords (at most kMaxMessageCodewords) of the path to `e` into the front of
    // `out`, from the end: each node's count explained by a move from an earlier node.
    void readBack(const End& e, std::array<Codeword, 144>& out) {
        // Written from the back: the last codeword first.
        std::size_t j = static_cast<std::size_t>(e.cost);
        std::size_t lane = e.lane;
        std::size_t p = startOf(lane, count_);
        auto set = static_cast<std::size_t>(e.set);
        // The current lane's nodes and bytes.
        const Costs* cost = nullptr;
        const Costs* latched = nullptr;
        const std::int32_t* bytes = nullptr;
        const std::uint8_t* sets = nullptr;
        const std::uint8_t* digits = nullptr;
        const auto enter = [&](std::size_t l) {
            const auto first = static_cast<std::size_t>(w_.laneAt[l]);
            cost = costs().data() + node(l, 0);
            latched = latches().data() + node(l, 0);
            bytes = w_.bytes.data() + first;
            sets = w_.sets.data() + first;
            digits = w_.digits.data() + first;
        };
        enter(lane);
        const auto put = [&](Codeword c) { out[--j] = c; };
        const auto putDesignator = [&](std::int32_t eci) {
            const EciDesignator d = eciDesignatorCodewords(eci);
            for (std::size_t k = d.length; k-- > 0;) put(d.codewords[k]);
        };
        bool afterLatches = false; // the count to explain is the one after the node's latches
        for (;;) {
            if (afterLatches && latched[p][set] < cost[p][set] && set >= kPending2) {
                // Two or three values of A to come, from set B here.
                put(set == kPending2 ? cw::kShiftTwoA : cw::kShiftThreeA);
                set = kB;
                continue;
            }
            if (afterLatches && latched[p][set] < cost[p][set]) {
                // A latch from a set whose count it explains.
                const std::int32_t c = latched[p][set];
                const int to = static_cast<int>(set);
                std::size_t from = 0;
                while (from == set || cost[p][from] + latchLength(to) != c) ++from;
                const Codeword l = latchCodeword(static_cast<int>(from), to);
                put(l);
                if (latchLength(to) == 2) put(l);
                set = from;
            }
            afterLatches = true;
            const std::int32_t target = cost[p][set];
            if (p == 0) {
                if (target != 0) putDesignator(w_.laneEci[lane]);
                if (j != 0) throw Error::internal("the shortest path read back to another length");
                return;
            }
            const std::size_t i = p - 1; // the byte before
            const std::int32_t b = bytes[i];
            if (b < kGap) { // an ECI designator
                putDesignator(-b - kDesignator);
                p = i;
                continue;
            }
            if (b >= 0) {
                if (set >= kPending1) {
                    // A pending value of A: the lane above before it.
                    put(value(b, kA));
                    set = set == kPending1 ? kPending2 : kPending3;
                    p = i;
                    continue;
                }
                const Moves& m = kMoves[sets[i]];
                if (latched[i][set] + m.cost[set] == target) {
                    if (m.cost[set] == 1) {
                        put(value(b, set));
                    } else {
                        const int x = m.shiftTo[set];
                        put(value(b, static_cast<std::size_t>(x)));
                        put(static_cast<Codeword>(shiftCodeword(static_cast<int>(set), x)));
                    }
                    p = i;
                    continue;
                }
                if (set == kB && (sets[i] & 1U) && latched[i][kPending1] + 1 == target) {
                    // The last of two or three values of A.
                    put(value(b, kA));
                    set = kPending1;
                    p = i;
                    continue;
                }
                if (digits[i] >= 9 && latched[i - 8][set] + 6 == target) {
                    const std::array<Codeword, 5> packed = packDigits(bytes + i - 8);
                    for (auto it = packed.rbegin(); it != packed.rend(); ++it) put(*it);
                    put(cw::kNumericCompaction);
                    p = i - 8;
                    continue;
                }
            }
            // A change of character set: from the lane whose count before the character explains it.
            const std::size_t k = characterAt(lane, p);
            std::size_t from = 0;
            while (from < lanes_ &&
                   (from == lane || costs()[node(from, startOf(from, k))][set] + designatorCost(lane) != target)) {
                ++from;
            }
            if (from == lanes_) throw Error::internal("the shortest path has no way back");
            putDesignator(w_.laneEci[lane]);
            lane = from;
            enter(lane);
            p = startOf(lane, k);
            afterLatches = false; // the count before the change is the one it explains
        }
    }

  private:
    // The workspace's storage of this cost type: node n's costs are one Costs.
    std::vector<Costs>& costs() const {
        if constexpr (sizeof(Cost) == 2) {
            return w_.cost16;
        } else {
            return w_.cost32;
        }
    }
    std::vector<Costs>& latches() const {
        if constexpr (sizeof(Cost) == 2) {
            return w_.latched16;
        } else {
            return w_.latched32;
        }
    }
    std::size_t node(std::size_t lane, std::size_t pos) const {
        return static_cast<std::size_t>(w_.laneAt[lane]) + lane + pos;
    }
    std::int32_t byteAt(std::size_t lane, std::size_t pos) const {
        return w_.bytes[static_cast<std::size_t>(w_.laneAt[lane]) + pos];
    }
    std::int32_t designatorCost(std::size_t lane) const {
        return static_cast<std::int32_t>(eciDesignatorLength(w_.laneEci[lane]));
    }

    Codeword value(std::int32_t byte, std::size_t set) const {
        return static_cast<Codeword>(values_[static_cast<std::size_t>(byte)][set]);
    }

    // The character that starts at `pos` of `lane`.
    std::size_t characterAt(std::size_t lane, std::size_t pos) const {
        const auto first = w_.starts.begin() + static_cast<std::ptrdiff_t>(lane * (count_ + 1));
        const auto found =
            std::lower_bound(first, first + static_cast<std::ptrdiff_t>(count_ + 1), static_cast<std::int32_t>(pos));
        return static_cast<std::size_t>(found - first);
    }

    ShortestWorkspace& w_;
    std::size_t lanes_;
    std::size_t count_;
    const ValueTable& values_ = valueTable();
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

char32_t characterOf(char32_t c) { return isRaw(c) ? c - kRawByte : c; }

// The lanes of a text: one for each character set that holds one of its characters, holding
// each character's bytes where the set holds it and one gap where it does not. Returns the
// number of characters.
std::size_t lanesOfText(std::u32string_view text, ShortestWorkspace& w) {
    checkLength(text.size());
    Holders used = 0;
    w.characters.clear();
    for (const char32_t given : text) {
        const char32_t c = characterOf(given);
        const Holders h = holdersOf(c);
        if (h == 0) {
            throw Error::invalidArgument("character " + codePointName(c) +
                                         " has no code that readers read back in any character set");
        }
        used |= h;
        w.characters.push_back(c);
    }
    // The distinct characters and their codes in each set: the length in the top byte, the bytes
    // (at most four) in the low ones; 0 where the set has none.
    std::sort(w.characters.begin(), w.characters.end());
    w.characters.erase(std::unique(w.characters.begin(), w.characters.end()), w.characters.end());
    const std::size_t distinct = w.characters.size();
    w.codes.assign(distinct * kEciCharsetCount, 0);
    for (std::size_t k = 0; k < distinct; ++k) {
        const Holders h = holdersOf(w.characters[k]);
        for (std::size_t charset = 0; charset < kEciCharsetCount; ++charset) {
            if (!(h & (Holders{1} << charset))) continue;
            const std::optional<std::string> code = readableCode(w.characters[k], charset);
            std::uint64_t packed = std::uint64_t{code->size()} << 56;
            for (std::size_t b = 0; b < code->size(); ++b) {
                packed |= std::uint64_t{static_cast<unsigned char>((*code)[b])} << (8 * (code->size() - 1 - b));
            }
            w.codes[k * kEciCharsetCount + charset] = packed;
        }
    }
    // A set that holds only characters another set holds with the same bytes, for a designator
    // no shorter and no cheaper a start, can only tie with that other: it is left out (of two
    // alike, the later).
    const auto startCost = [](std::size_t charset) {
        return eciCharsets()[charset].eci == kLatin1Eci ? std::size_t{0}
                                                        : eciDesignatorLength(eciCharsets()[charset].eci);
    };
    const auto dominates = [&](std::size_t y, std::size_t x) {
        if (startCost(y) > startCost(x) ||
            eciDesignatorLength(eciCharsets()[y].eci) > eciDesignatorLength(eciCharsets()[x].eci)) {
            return false;
        }
        for (std::size_t k = 0; k < distinct; ++k) {
            const std::uint64_t cx = w.codes[k * kEciCharsetCount + x];
            if (cx != 0 && cx != w.codes[k * kEciCharsetCount + y]) return false;
        }
        return true;
    };
    Holders kept = used;
    for (std::size_t x = kEciCharsetCount; x-- > 0;) {
        if (!(kept & (Holders{1} << x))) continue;
        for (std::size_t y = 0; y < kEciCharsetCount; ++y) {
            if (y != x && (kept & (Holders{1} << y)) && dominates(y, x)) {
                kept &= ~(Holders{1} << x);
                break;
            }
        }
    }
    w.laneEci.clear();
    w.laneAt.assign(1, 0);
    w.bytes.clear();
    const std::size_t count = text.size();
    w.starts.resize(0);
    for (std::size_t charset = 0; charset < kEciCharsetCount; ++charset) {
        if (!(kept & (Holders{1} << charset))) continue;
        w.laneEci.push_back(eciCharsets()[charset].eci);
        const auto first = static_cast<std::int32_t>(w.bytes.size());
        for (const char32_t given : text) {
            const char32_t c = characterOf(given);
            w.starts.push_back(static_cast<std::int32_t>(w.bytes.size()) - first);
            const auto k = static_cast<std::size_t>(std::lower_bound(w.characters.begin(), w.characters.end(), c) -
                                                    w.characters.begin());
            const std::uint64_t packed = w.codes[k * kEciCharsetCount + charset];
            if (packed == 0) {
                w.bytes.push_back(kGap);
                continue;
            }
            for (auto b = static_cast<int>(packed >> 56); b-- > 0;) {
                w.bytes.push_back(static_cast<std::int32_t>((packed >> (8 * b)) & 0xFF));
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

// ---- Bytes of one character set without designators: the search by node shapes ----
//
// After its latches, a node's counts lie within a few codewords of their least, so a node is
// its least count and the shape of the rest: eight small numbers. The move over a byte depends
// only on the shape before it and the sets the byte has a value in, so it is worked out once
// per thread for each pair met, with the choices that made each count, and a message is then
// a lookup a byte (nine digits, which look nine bytes back, are worked out where they occur).

// A shape: each lane's count above the least, four bits each; 15 unreached.
using Shape = std::uint32_t;
constexpr std::uint32_t kShapeUnreached = 15;

// How each lane's count was made, three bits a lane: on arriving (bits 0-23) and after the
// latches (bits 24-47).
enum Arrived : std::uint32_t { kNoWay = 0, kByValue, kByShift, kByPending, kByNumeric };
// After the latches: 0 as arrived, 1 to 5 latched from set A to E, 6 from B by 56 or 57.
constexpr std::uint32_t kFromB = 6;

struct ShapeMove {
    std::uint16_t next = 0; // the shape after the byte
    std::int16_t rise = 0;  // how much the least count rose
    std::uint64_t ways = 0; // the choices, as above
    bool known = false;
};

// The shapes met by this thread and the moves between them.
struct ShapeTable {
    std::vector<Shape> shapes;
    std::unordered_map<Shape, std::uint16_t> ids;
    std::vector<ShapeMove> moves; // 32 a shape, by the byte's sets
};

constexpr std::size_t kMaxShapes = 4096;

ShapeTable& shapeTable() {
    thread_local ShapeTable table;
    return table;
}

using Costs16 = CostsOf<std::int16_t>;

// The counts of a shape above `least`, unreached as kNo.
Costs16 countsOf(Shape shape, std::int16_t least) {
    Costs16 c{};
    for (std::size_t s = 0; s < kWidth; ++s) {
        const std::uint32_t r = (shape >> (4 * s)) & 15U;
        c[s] =
            r == kShapeUnreached ? kNo<std::int16_t> : static_cast<std::int16_t>(least + static_cast<std::int16_t>(r));
    }
    return c;
}

// The least count of the sets and the shape above it; nullopt when a lane lies 15 or more above.
std::optional<std::pair<std::int16_t, Shape>> shapeOf(const Costs16& c) {
    std::int16_t least = c[0];
    for (std::size_t s = 1; s < kSets; ++s) least = std::min(least, c[s]);
    Shape shape = 0;
    for (std::size_t s = 0; s < kWidth; ++s) {
        std::uint32_t r = kShapeUnreached;
        if (c[s] < kNo<std::int16_t>) {
            const int above = c[s] - least;
            if (above < 0 || above >= static_cast<int>(kShapeUnreached)) return std::nullopt;
            r = static_cast<std::uint32_t>(above);
        }
        shape |= r << (4 * s);
    }
    return std::pair{least, shape};
}

// The latched counts of `c`, and the choices of the latches beside `ways`.
Costs16 latchedWithWays(const Costs16& c, std::uint64_t& ways) {
    Costs16 l{};
    close(c, l);
    std::int16_t least = c[0];
    std::size_t leastSet = 0;
    for (std::size_t s = 1; s < kSets; ++s) {
        if (c[s] < least) {
            least = c[s];
            leastSet = s;
        }
    }
    for (std::size_t s = 0; s < kWidth; ++s) {
        std::uint64_t how = 0;
        if (l[s] < c[s]) how = s >= kPending2 ? kFromB : static_cast<std::uint32_t>(leastSet + 1);
        ways |= how << (24 + 3 * s);
    }
    return l;
}

// The choices that made the arrived counts `c` from the latched counts `before` over a byte of
// the sets `in` (and nine digits from `nine`, when given): the first that explains each count.
std::uint64_t arrivedWays(const Costs16& before, unsigned in, const Costs16* nine, const Costs16& c) {
    const Moves& m = kMoves[in];
    std::uint64_t ways = 0;
    for (std::size_t s = 0; s < kWidth; ++s) {
        std::uint64_t how = kNoWay;
        if (c[s] < kNo<std::int16_t>) {
            if (s < kSets && before[s] + m.cost[s] == c[s]) {
                how = m.cost[s] == 1 ? kByValue : kByShift;
            } else if ((in & 1U) && ((s == kB && before[kPending1] + 1 == c[s]) ||
                                     (s == kPending1 && before[kPending2] + 1 == c[s]) ||
                                     (s == kPending2 && before[kPending3] + 1 == c[s]))) {
                how = kByPending;
            } else if (nine && s < kSets && (*nine)[s] + 6 == c[s]) {
                how = kByNumeric;
            }
        }
        ways |= how << (3 * s);
    }
    return ways;
}

// The counts arrived at over a byte of the sets `in`, from the latched counts `before` (and nine
// digits from `nine`).
Costs16 arrivedOver(const Costs16& before, unsigned in, const Costs16* nine) {
    Costs16 c{};
    arrive(before, kMoveCost<std::int16_t>[in], (in & 1U) != 0, c);
    if (nine) addMin(*nine, kNumericCost<std::int16_t>, c);
    return c;
}

class ShapeSearch {
  public:
    // Per position: the least latched count, the shape and the choices.
    using Node = ShortestWorkspace::ShapeNode;

    explicit ShapeSearch(ShortestWorkspace& w) : w_(w), table_(shapeTable()) {}

    // The search over the workspace's one lane; false when a shape leaves the table's bounds
    // (then the general search takes the message).
    bool run() {
        const std::size_t n = w_.bytes.size();
        nodes_ = &w_.shapeNodes;
        nodes_->resize(n + 1);
        const std::array<std::uint8_t, 256>& codes = setsOfCodes();
        Costs16 start{};
        start.fill(kNo<std::int16_t>);
        start[kA] = 0;
        std::uint64_t ways = 0;
        const auto first = shapeOf(latchedWithWays(start, ways));
        if (!first) return false;
        const auto id = intern(first->second);
        if (!id) return false;
        (*nodes_)[0] = {first->first, *id, ways};
        if (n == 0) end_ = {0, kA};
        int digitRun = 0;
        for (std::size_t p = 1; p <= n; ++p) {
            const std::int32_t b = w_.bytes[p - 1];
            const unsigned in = codes[static_cast<std::size_t>(b)];
            digitRun = b >= '0' && b <= '9' ? digitRun + 1 : 0;
            const Node& before = (*nodes_)[p - 1];
            if (digitRun >= 9 || p == n) {
                // Nine digits look nine bytes back; the last node keeps its arrived counts.
                if (!general(p, in, digitRun >= 9)) return false;
                continue;
            }
            const std::size_t at = std::size_t{before.shape} * 32 + in;
            if (!table_.moves[at].known && !learn(before.shape, in)) return false;
            const ShapeMove& move = table_.moves[at]; // after learn, which may grow the table
            (*nodes_)[p] = {before.least + move.rise, move.next, move.ways};
        }
        return true;
    }

    // The fewest codewords to the end, and the set it ends in (A and B before C, D and E).
    Found end() const { return end_; }

    // The codewords, written from the back into the first end().length of `out`.
    void readBack(std::array<Codeword, 144>& out) const {
        auto j = static_cast<std::size_t>(end_.length);
        const auto put = [&](Codeword c) { out[--j] = c; };
        const ValueTable& values = valueTable();
        const std::array<std::uint8_t, 256>& codes = setsOfCodes();
        std::size_t p = w_.bytes.size();
        auto set = static_cast<std::size_t>(end_.set);
        bool arrived = true; // the count to explain is the node's arrived one
        for (;;) {
            const std::uint64_t ways = (*nodes_)[p].ways;
            if (!arrived) {
                const auto latch = static_cast<std::size_t>((ways >> (24 + 3 * set)) & 7U);
                if (latch == kFromB) {
                    put(set == kPending2 ? cw::kShiftTwoA : cw::kShiftThreeA);
                    set = kB;
                    continue; // B's own count may come from a latch
                }
                if (latch != 0) {
                    const std::size_t from = latch - 1;
                    const Codeword l = latchCodeword(static_cast<int>(from), static_cast<int>(set));
                    put(l);
                    if (latchLength(static_cast<int>(set)) == 2) put(l);
                    set = from;
                }
                arrived = true;
            }
            if (p == 0) {
                if (set != kA || j != 0) throw Error::internal("the shortest path read back to another length");
                return;
            }
            const std::int32_t b = w_.bytes[p - 1];
            const auto byte = static_cast<std::size_t>(b);
            switch ((ways >> (3 * set)) & 7U) {
            case kByValue: put(static_cast<Codeword>(values[byte][set])); break;
            case kByShift: {
                const std::size_t x = kMoves[codes[byte]].shiftTo[set];
                put(static_cast<Codeword>(values[byte][x]));
                put(static_cast<Codeword>(shiftCodeword(static_cast<int>(set), static_cast<int>(x))));
                break;
            }
            case kByPending:
                put(static_cast<Codeword>(values[byte][kA]));
                set = set == kB ? kPending1 : set == kPending1 ? kPending2 : kPending3;
                break;
            case kByNumeric: {
                const std::array<Codeword, 5> packed = packDigits(w_.bytes.data() + p - 9);
                for (auto it = packed.rbegin(); it != packed.rend(); ++it) put(*it);
                put(cw::kNumericCompaction);
                p -= 8; // and one more below
                break;
            }
            default: throw Error::internal("the shortest path has no way back");
            }
            p -= 1;
            arrived = false;
        }
    }

  private:
    std::optional<std::uint16_t> intern(Shape shape) {
        const auto found = table_.ids.find(shape);
        if (found != table_.ids.end()) return found->second;
        if (table_.shapes.size() >= kMaxShapes) return std::nullopt;
        const auto id = static_cast<std::uint16_t>(table_.shapes.size());
        table_.shapes.push_back(shape);
        table_.ids.emplace(shape, id);
        table_.moves.resize(table_.shapes.size() * 32);
        return id;
    }

    // The move from `shape` over a byte of the sets `in`, worked out and kept.
    bool learn(std::uint16_t shape, unsigned in) {
        const Costs16 before = countsOf(table_.shapes[shape], 0);
        const Costs16 c = arrivedOver(before, in, nullptr);
        std::uint64_t ways = arrivedWays(before, in, nullptr, c);
        const auto after = shapeOf(latchedWithWays(c, ways));
        if (!after) return false;
        const auto next = intern(after->second);
        if (!next) return false;
        table_.moves[std::size_t{shape} * 32 + in] = {*next, after->first, ways, true};
        return true;
    }

    // Position p worked out from the counts themselves: with nine digits before it, or as the end.
    bool general(std::size_t p, unsigned in, bool nineDigits) {
        const Node& b = (*nodes_)[p - 1];
        const Costs16 before = countsOf(table_.shapes[b.shape], 0);
        Costs16 nine{};
        if (nineDigits) {
            const Node& n9 = (*nodes_)[p - 9];
            const std::int32_t offset = n9.least - b.least; // nine digits back, relative to p - 1
            if (offset < -2000 || offset > 2000) return false;
            nine = countsOf(table_.shapes[n9.shape], static_cast<std::int16_t>(offset));
        }
        const Costs16 c = arrivedOver(before, in, nineDigits ? &nine : nullptr);
        std::uint64_t ways = arrivedWays(before, in, nineDigits ? &nine : nullptr, c);
        if (p == w_.bytes.size()) {
            // The end: the arrived counts decide, A, B and E (which pad without a latch) first
            // among equals.
            int set = kA;
            for (int s = 1; s < kSets; ++s) {
                const std::int32_t here = c[static_cast<std::size_t>(s)], best = c[static_cast<std::size_t>(set)];
                if (here < best || (here == best && latchesToPad(set) && !latchesToPad(s))) set = s;
            }
            end_ = {b.least + c[static_cast<std::size_t>(set)], set};
            (*nodes_)[p] = {b.least, 0, ways};
            return true;
        }
        const auto after = shapeOf(latchedWithWays(c, ways));
        if (!after) return false;
        const auto id = intern(after->second);
        if (!id) return false;
        (*nodes_)[p] = {b.least + after->first, *id, ways};
        return true;
    }

    ShortestWorkspace& w_;
    ShapeTable& table_;
    std::vector<Node>* nodes_ = nullptr;
    Found end_{0, kA};
};

// The message of a path of `length` codewords ending in `set`, once its codewords are in
// front: pads after them, set E's own in E, and one latch to A first when the message ends in
// C or D. An empty
// message is closed by the latch to B, as the rule order closes every message: a first
// codeword of 33 is the structured-append codeword to readers, so pads alone would read as a
// symbol of a set.
void layOut(std::int32_t length, int set, SecondaryMessage& out) {
    auto j = static_cast<std::size_t>(length);
    if (j < out.codewords.size() && latchesToPad(set)) out.codewords[j++] = cw::kLatchA;
    if (j == 0) out.codewords[j++] = cw::kLatchAB;
    std::fill(out.codewords.begin() + static_cast<std::ptrdiff_t>(j), out.codewords.end(),
              set == kE ? cw::kPadE : cw::kPad);
    out.length = static_cast<std::int16_t>(length);
    out.codeSet = static_cast<char>('A' + set);
}

// A search's length, its codewords read back into `out` (by `readBack`) and laid out when
// given. Error 9 for a message over 143 codewords.
template <class ReadBack> std::int32_t written(std::int32_t length, int set, SecondaryMessage* out, ReadBack readBack) {
    if (out) {
        if (length > static_cast<std::int32_t>(kMaxMessageCodewords)) {
            throw Error::subscriptOutOfRange("message needs more than 143 codewords");
        }
        readBack(out->codewords);
        layOut(length, set, *out);
    }
    return length;
}

template <class Cost> std::int32_t finish(Search<Cost>& search, SecondaryMessage* out) {
    const typename Search<Cost>::End e = search.end();
    if (e.cost >= kNo<Cost>) throw Error::internal("the shortest path found no way through the message");
    return written(e.cost, e.set, out, [&](std::array<Codeword, 144>& codewords) { search.readBack(e, codewords); });
}

// The one lane's shortest path.
template <class Cost> std::int32_t searchLaneAs(std::size_t count, ShortestWorkspace& w, SecondaryMessage* out) {
    Search<Cost> search(w, count);
    search.start(0, false);
    search.advance(0, 0, count);
    return finish(search, out);
}

std::int32_t searchLane(std::size_t count, ShortestWorkspace& w, SecondaryMessage* out) {
    // Bytes without designators go by node shapes where those stay within their table.
    if (std::all_of(w.bytes.begin(), w.bytes.end(), [](std::int32_t b) { return b >= 0; })) {
        ShapeSearch search(w);
        if (search.run()) {
            return written(search.end().length, search.end().set, out,
                           [&](std::array<Codeword, 144>& codewords) { search.readBack(codewords); });
        }
    }
    return w.bytes.size() <= kShortMessage ? searchLaneAs<std::int16_t>(count, w, out)
                                           : searchLaneAs<std::int32_t>(count, w, out);
}

// ISO-8859-1 is in force at the start: its lane starts without a designator, the others with
// theirs. With `split` false the text stays in the set it starts in.
template <class Cost>
std::int32_t searchTextAs(std::size_t count, ShortestWorkspace& w, bool split, SecondaryMessage* out) {
    Search<Cost> search(w, count);
    const std::size_t lanes = w.laneEci.size();
    for (std::size_t l = 0; l < lanes; ++l) search.start(l, w.laneEci[l] != kLatin1Eci);
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && split) search.changeCharset(k);
        for (std::size_t l = 0; l < lanes; ++l) search.advance(l, search.startOf(l, k), search.startOf(l, k + 1));
    }
    return finish(search, out);
}

std::int32_t searchText(std::u32string_view text, ShortestWorkspace& w, bool split, SecondaryMessage* out) {
    const std::size_t count = lanesOfText(text, w);
    // A node's cost is at most five a position of its lane.
    std::size_t longest = 0;
    for (std::size_t l = 0; l + 1 < w.laneAt.size(); ++l) {
        longest = std::max(longest, static_cast<std::size_t>(w.laneAt[l + 1] - w.laneAt[l]));
    }
    return longest <= kShortMessage ? searchTextAs<std::int16_t>(count, w, split, out)
                                    : searchTextAs<std::int32_t>(count, w, split, out);
}

} // namespace

SecondaryMessage encodeShortest(std::span<const Segment> segments, ShortestWorkspace& workspace) {
    SecondaryMessage out;
    searchLane(laneOfSegments(segments, workspace), workspace, &out);
    return out;
}

SecondaryMessage encodeShortest(std::string_view data, ShortestWorkspace& workspace) {
    checkLength(data.size());
    workspace.bytes.resize(data.size());
    std::transform(data.begin(), data.end(), workspace.bytes.begin(),
                   [](char c) { return static_cast<std::int32_t>(static_cast<unsigned char>(c)); });
    SecondaryMessage out;
    searchLane(oneLane(workspace), workspace, &out);
    return out;
}

std::size_t shortestLength(std::span<const Segment> segments, ShortestWorkspace& workspace) {
    return static_cast<std::size_t>(searchLane(laneOfSegments(segments, workspace), workspace, nullptr));
}

SecondaryMessage encodeShortestText(std::u32string_view text, ShortestWorkspace& workspace, TextSplit split) {
    SecondaryMessage out;
    searchText(text, workspace, split == TextSplit::Any, &out);
    return out;
}

std::size_t shortestTextLength(std::u32string_view text, ShortestWorkspace& workspace, TextSplit split) {
    return static_cast<std::size_t>(searchText(text, workspace, split == TextSplit::Any, nullptr));
}

} // namespace hexolan::encoding

// SPDX-License-Identifier: MIT
// The reading side from the module grid on: codewords read back from the modules, Reed-Solomon
// correction with errors and erasures, and the message decoded, checked against our encoder
// (what went in comes out), the real reader (it reads the same) and zint's symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expect_error.hpp"
#include "hexolan/ecc/assembly.hpp"
#include "hexolan/ecc/correction.hpp"
#include "hexolan/ecc/reed6.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/model/grid.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/decode.hpp"
#include "reader.hpp"

#ifdef HEXOLAN_TEST_ZINT
#include <zint.h>
#endif

using namespace hexolan;
using encoding::Encoder;
using testkit::raises;

namespace {

// A std::string, so that + in the expected values joins strings.
const std::string GS = "\x1d";
// Ends at the separator, without the two digits that follow it in a message; the cases add those
// themselves, "96" or "07". The literal is cut after \x1e so that "01" does not become part of the
// hex escape.
const std::string kHeader = "[)>\x1e"
                            "01" +
                            GS;

// What a symbol looks like to a sampler that saw every module right.
reading::SampledGrid gridOf(const Symbol& symbol) { return reading::sampledFrom(symbol.modules); }

// The grid positions of each codeword's six bits, from the layout.
const std::array<std::array<std::size_t, 6>, 144>& bitPositions() {
    // The lambda runs once, on the first call, and every later call shares the table. It turns the
    // layout round: the layout tells which bit a cell holds, while `flip` and `doubt` need the
    // cell of a given bit.
    static const auto positions = [] {
        std::array<std::array<std::size_t, 6>, 144> out{};
        const auto& cells = model::standardGrid().cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Only the values 1 to 864 number message modules, 144 codewords of 6 bits. Cells with
            // other values, among them the fixed dark and light ones, have no place in the table.
            if (cells[i] < 1 || cells[i] > 864) continue;
            const auto n = static_cast<std::size_t>(cells[i] - 1);
            // Bits are numbered from 1, codeword after codeword and most significant first: cell
            // value 20 gives n = 19, which is bit 1 of codeword 3.
            out[n / 6][n % 6] = i;
        }
        return out;
    }();
    return positions;
}

// Flips bit `bit` (0 = most significant) of codeword `index` in the grid.
void flip(reading::SampledGrid& grid, std::size_t index, std::size_t bit) {
    // `bit` must be 0 to 5 and `index` 0 to 143, since neither is checked. A second flip of the
    // same bit restores it, so tests that count errors flip different codewords.
    std::uint8_t& d = grid.dark[bitPositions()[index][bit]];
    d = d ? 0 : 1;
}

// Marks the module as uncertain and leaves its value alone. The decoder treats a codeword with
// such a module as an erasure, which costs one check symbol where an unmarked error costs two.
void doubt(reading::SampledGrid& grid, std::size_t index, std::size_t bit) {
    grid.doubt[bitPositions()[index][bit]] = 1;
}

// A short form of the symbol settings for the case tables. Designated initializers must follow the
// order of declaration, so moving a field here breaks the tables. `codes` = 0 means no structured
// append.
struct Settings {
    std::int16_t mode = 4;
    std::string message;
    bool unicode = false;
    std::optional<std::int32_t> eci{};
    std::string postalCode{}, country{}, serviceClass{};
    std::int16_t codes = 0, position = 1;
    std::optional<Encoder> encoder{};
    std::optional<std::int16_t> carrierHeader{};
};

// Copies each field across and turns tilde processing off. The remaining fields of the symbol
// settings keep their defaults.
SymbolSettings settingsOf(const Settings& c) {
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
    // The messages are compared with what is read byte for byte, and the random ones contain
    // tildes. With processing on, those could be taken as escapes and change the message.
    s.processTilde = false;
    s.encoder = c.encoder;
    s.carrierHeader = c.carrierHeader;
    return s;
}

// The UTF-8 of ISO-8859-1 bytes.
std::string utf8OfLatin1(std::string_view bytes) {
    std::string out;
    // The cast comes first because plain char may be signed, and 0xE9 would reach utf8Of as a
    // negative number. As 233 it gives the two bytes C3 A9.
    for (const char b : bytes) out += encoding::utf8Of(static_cast<unsigned char>(b));
    return out;
}

// Whether the real reader can be asked about `bytes`: it reports value 0 of code set A, CR to
// our encoder and to zint (see ZintSymbolsDecodeToTheirInput), as LF, so messages with a CR are
// checked against what went in alone.
bool readerAgreesOn(std::string_view bytes) { return bytes.find('\r') == std::string_view::npos; }

// Random bytes of ISO-8859-1 that exercise every code set: capitals, lower case, digits in runs
// (long enough for numeric compaction), punctuation, control characters and the upper half.
std::string randomMessage(std::mt19937& rng, std::size_t length) {
    // The control characters are built with an explicit length of 11, as their first byte is zero
    // and would otherwise end the string at once.
    static const std::string kinds[] = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ ",
        "abcdefghijklmnopqrstuvwxyz",
        "0123456789",
        "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
        std::string("\x00\x01\x09\x0a\x0d\x1b\x1c\x1d\x1e\x1f\x7f", 11),
        "\xc0\xc1\xc9\xd6\xdc\xdf",
        "\xe0\xe9\xf1\xf6\xfc\xff",
        "\x80\x85\x90\x9f\xa0\xa9\xb0\xbf",
    };
    std::string out;
    // Adds runs from randomly chosen kinds until the length is reached. A run of digits is 1 to 12
    // long, so some reach the nine that numeric compaction needs; other runs are 1 to 5. The inner
    // check cuts the last run, so the result has exactly `length` bytes.
    while (out.size() < length) {
        const std::string& kind = kinds[rng() % std::size(kinds)];
        const std::size_t run = 1 + rng() % (kind == kinds[2] ? 12 : 5);
        for (std::size_t k = 0; k < run && out.size() < length; ++k) out += kind[rng() % kind.size()];
    }
    return out;
}

} // namespace

// ---- The grid to codewords ----

TEST(ReadingGrid, CodewordsComeBackFromTheModules) {
    struct Case {
        const char* note;
        Settings settings;
    };
    // Mode 5 has more check codewords than mode 4, and mode 2 packs the carrier fields into the
    // primary block. Reading modules back must not depend on either.
    const Case cases[] = {
        {"mode 4 text", {.message = "HELLO WORLD 123456789"}},
        {"mode 5", {.mode = 5, .message = "enhanced error correction"}},
        {"mode 2 carrier",
         {.mode = 2, .message = "PARCEL", .postalCode = "152382802", .country = "840", .serviceClass = "001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(settingsOf(c.settings));
        const reading::GridCodewords read = reading::readCodewords(gridOf(symbol));
        // Compares all 144 codewords, check symbols included. A grid taken straight from a symbol
        // must also show no wrong fixed module and no doubt.
        EXPECT_EQ(read.codewords, symbol.codewords);
        EXPECT_EQ(read.fixedWrong, 0);
        EXPECT_EQ(read.fixedDoubtful, 0);
        EXPECT_EQ(read.doubtfulCodewords, 0);
    }
}

// Two kinds of reading trouble are checked separately: doubt on message modules, which marks their
// codeword, and trouble on the fixed modules, which carry no data and are only counted.
TEST(ReadingGrid, DoubtMarksItsCodewordAndFixedModulesAreChecked) {
    const Symbol symbol = makeSymbol(settingsOf({.message = "DOUBT"}));
    struct Case {
        const char* note;
        std::vector<std::pair<std::size_t, std::size_t>> doubtful; // codeword, bit
        std::vector<std::size_t> expected;                         // codewords in doubt
    };
    // The second case doubts two bits of codeword 77 and expects a single mark. In the third the
    // doubts are given as 143, 20 and expected as 20, 143, because the marks are collected in
    // ascending order.
    const Case cases[] = {
        {"one bit", {{0, 0}}, {0}},
        {"two bits of one codeword", {{77, 2}, {77, 5}}, {77}},
        {"the last codeword and the first of the secondary message", {{143, 3}, {20, 0}}, {20, 143}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        reading::SampledGrid grid = gridOf(symbol);
        for (const auto& [index, bit] : c.doubtful) doubt(grid, index, bit);
        const reading::GridCodewords read = reading::readCodewords(grid);
        std::vector<std::size_t> marked;
        for (std::size_t k = 0; k < 144; ++k) {
            if (read.doubt[k]) marked.push_back(k);
        }
        EXPECT_EQ(marked, c.expected);
        // The count goes by codewords and not by modules: two doubtful bits of codeword 77 count
        // once.
        EXPECT_EQ(read.doubtfulCodewords, static_cast<std::int16_t>(c.expected.size()));
        EXPECT_EQ(read.codewords, symbol.codewords); // doubt alone changes no value
    }

    // The fixed modules: each one read the other way is counted once; doubt is counted apart.
    reading::SampledGrid grid = gridOf(symbol);
    const auto& cells = model::standardGrid().cells();
    // The loop spoils the first modules it meets that fit. At most three dark ones are turned
    // light and two light ones are doubted; further light ones are turned dark until four are
    // flipped. The dark branch stops at three, so at least one flip goes from light to dark, and
    // the else-if chain keeps a module from being both flipped and doubted.
    std::int16_t flipped = 0, doubted = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == model::kFixedDark && flipped < 3) {
            grid.dark[i] = 0;
            ++flipped;
        } else if (cells[i] == model::kFixedLight && doubted < 2) {
            grid.doubt[i] = 1;
            ++doubted;
        } else if (cells[i] == model::kFixedLight && flipped < 4) {
            grid.dark[i] = 1;
            ++flipped;
        }
    }
    const reading::GridCodewords read = reading::readCodewords(grid);
    // Four flipped and two doubted modules are reported apart, and the codewords stay as they were
    // because no fixed module belongs to one.
    EXPECT_EQ(read.fixedWrong, 4);
    EXPECT_EQ(read.fixedDoubtful, 2);
    EXPECT_EQ(read.codewords, symbol.codewords);
    // Any non-zero byte is dark: 0xFF reads like 1.
    reading::SampledGrid loud = gridOf(symbol);
    // The bytes stay non-zero where they were, so a comparison with 1 in the reading code would
    // show up here.
    for (std::uint8_t& d : loud.dark) d = d ? 0xFF : 0;
    EXPECT_EQ(reading::readCodewords(loud).codewords, symbol.codewords);
}

// ---- Reed-Solomon ----

namespace {

// Sizes of one Reed-Solomon block in symbols. The lengths are 20, 62 and 62; one primary and two
// secondary blocks make up the 144 codewords of a symbol.
struct BlockKind {
    const char* note;
    std::int16_t data;
    std::int16_t check;
};
// The primary block, a secondary block, a secondary block of mode 5.
const BlockKind kBlockKinds[] = {{"primary", 10, 10}, {"secondary", 42, 20}, {"secondary of mode 5", 34, 28}};

// Returns a valid block: random data symbols of 0 to 63, with the check symbols calculated behind
// them. The Reed-Solomon object is static and so is set up once for all the calls.
std::vector<Codeword> randomBlock(std::mt19937& rng, const BlockKind& kind) {
    static const ecc::Reed6 rs;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kind.data + kind.check));
    for (std::int16_t i = 0; i < kind.data; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(rng() % 64);
    // Expects the data in the first `data` places and writes the check symbols to the places after
    // it, which is why the vector already has its full length.
    rs.checkSymbols(block, kind.data, kind.check);
    return {block.begin(), block.end()};
}

// True when `block` is a block of the code: its check symbols are those of its data.
bool isCodeBlock(const std::vector<Codeword>& block, const BlockKind& kind) {
    static const ecc::Reed6 rs;
    // Works on a copy, since `checkSymbols` overwrites the tail. The data part is unchanged, so
    // the comparison can fail only in the check symbols.
    std::vector<std::int16_t> again(block.begin(), block.end());
    rs.checkSymbols(again, kind.data, kind.check);
    return std::equal(again.begin(), again.end(), block.begin());
}

// `errors` symbols changed to another value at positions not erased, and `erasures` positions
// marked erased with a random value (which may happen to be right).
struct Damage {
    // `received` is what the corrector gets; `erased` has one flag for each symbol, non-zero where
    // the place is known to be unreliable.
    std::vector<Codeword> received;
    std::vector<std::uint8_t> erased;
};
// The caller must keep errors + erasures within the block length, as both are taken from a single
// list of positions.
Damage damage(std::mt19937& rng, const std::vector<Codeword>& block, int errors, int erasures) {
    Damage d{block, std::vector<std::uint8_t>(block.size(), 0)};
    std::vector<std::size_t> positions(block.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    // After the shuffle the first `errors` positions become errors and the next `erasures`
    // positions become erasures, so no symbol is both.
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int k = 0; k < errors; ++k) {
        const std::size_t p = positions[static_cast<std::size_t>(k)];
        // XOR with 1 to 63 always changes a six-bit symbol and keeps it within six bits, so the
        // number of real errors is exact.
        d.received[p] = static_cast<Codeword>(d.received[p] ^ (1 + rng() % 63));
    }
    for (int k = errors; k < errors + erasures; ++k) {
        const std::size_t p = positions[static_cast<std::size_t>(k)];
        // About one time in 64 the random value equals the original. The place still counts as an
        // erasure, because the corrector is told only that it cannot be relied on.
        d.received[p] = static_cast<Codeword>(rng() % 64);
        d.erased[p] = 1;
    }
    return d;
}

} // namespace

// Goes through every pair with 2 * errors + erasures up to the number of check symbols, six random
// blocks for each. For the primary block that is 36 pairs, from nothing wrong to 5 errors or 10
// erasures. The seed is fixed, so a failure can be repeated.
TEST(ReadingCorrection, WithinCapacityEveryBlockIsRestored) {
    std::mt19937 rng(20261225);
    for (const BlockKind& kind : kBlockKinds) {
        SCOPED_TRACE(kind.note);
        for (int erasures = 0; erasures <= kind.check; ++erasures) {
            for (int errors = 0; 2 * errors + erasures <= kind.check; ++errors) {
                for (int trial = 0; trial < 6; ++trial) {
                    SCOPED_TRACE(std::to_string(errors) + " errors, " + std::to_string(erasures) + " erasures");
                    const std::vector<Codeword> block = randomBlock(rng, kind);
                    Damage d = damage(rng, block, errors, erasures);
                    // Corrects `d.received` in place; the returned value only describes what was
                    // done.
                    const ecc::BlockCorrection r = ecc::correctBlock(d.received, kind.check, d.erased);
                    ASSERT_TRUE(r.corrected) << r.failure;
                    EXPECT_EQ(d.received, block);
                    // The counts must match the damage exactly. Erasures are counted as marked,
                    // including those that happened to hold the right value.
                    EXPECT_EQ(r.errors, errors);
                    EXPECT_EQ(r.erasures, erasures);
                    EXPECT_EQ(r.checkSymbols, kind.check);
                    // An error uses two check symbols, one to find it and one to fix it; an
                    // erasure uses one, as its place is known. With 10 check symbols, 3 errors and
                    // 2 erasures leave 2.
                    EXPECT_EQ(r.unused(), kind.check - 2 * errors - erasures);
                    EXPECT_EQ(r.failure, "");
                }
            }
        }
    }
}

// Past its capacity a Reed-Solomon corrector can do one of two things: refuse, or settle on a
// different valid block. The test pins which of them follows for each kind of damage and checks
// that an accepted result is consistent with its own report.
TEST(ReadingCorrection, BeyondCapacityRefusedOrDetectablyAnotherBlock) {
    struct Case {
        const char* note;
        int errors, erasures;
        // What the arithmetic guarantees: with 2e + f = t + 1 no block of the code lies within
        // reach (two blocks differ in t + 1 places), so every trial is refused; with t erasures
        // and an error there is no check left and every trial yields another block.
        enum { Refused, Wrong, Either } outcome;
    };
    std::mt19937 rng(16023);
    const int trials = 300;
    for (const BlockKind& kind : kBlockKinds) {
        const int t = kind.check;
        // For the primary block, t = 10, the first case makes 6 errors, and the second and third
        // come to 2 * 5 + 1 and 2 * 1 + 9, both 11. In the last one 10 erasures leave 10 symbols
        // to rely on. Any 10 symbols fix a whole block, so one wrong symbol among them fixes a
        // different one.
        const Case cases[] = {
            {"one error past half the check symbols", t / 2 + 1, 0, Case::Either},
            {"2e + f = t + 1, odd erasures", t / 2, 1, Case::Refused},
            {"2e + f = t + 1, one error", 1, t - 1, Case::Refused},
            {"as many errors as check symbols", t, 0, Case::Either},
            {"half the block wrong", (kind.data + kind.check) / 2, 0, Case::Either},
            {"t erasures and an error: nothing left to check with", 1, t, Case::Wrong},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.note) + ": " + c.note);
            int refused = 0, wrong = 0;
            for (int trial = 0; trial < trials; ++trial) {
                const std::vector<Codeword> block = randomBlock(rng, kind);
                Damage d = damage(rng, block, c.errors, c.erasures);
                // Kept because the corrector edits its argument. It is needed to show that a
                // refusal changes nothing and to count the changes after an acceptance.
                const std::vector<Codeword> received = d.received;
                const ecc::BlockCorrection r = ecc::correctBlock(d.received, kind.check, d.erased);
                if (!r.corrected) {
                    ++refused;
                    EXPECT_EQ(d.received, received) << "a refused block is left as it was";
                    EXPECT_FALSE(r.failure.empty());
                    continue;
                }
                // Accepted: a block of the code within its reported reach of what was received.
                ASSERT_TRUE(isCodeBlock(d.received, kind));
                int changedOutside = 0;
                for (std::size_t i = 0; i < received.size(); ++i) {
                    // Changes at erased places are expected and do not count as errors; only a
                    // changed symbol that was not marked does.
                    if (!d.erased[i] && received[i] != d.received[i]) ++changedOutside;
                }
                EXPECT_EQ(changedOutside, r.errors);
                // Whatever is accepted must lie within the capacity rule, even when it is the
                // wrong block.
                EXPECT_LE(2 * r.errors + r.erasures, t);
                if (d.received != block) ++wrong;
            }
            // Prints how the trials divided. The assertions bound the rare wrong results, while
            // this line shows the actual numbers.
            std::printf("%s, %d errors + %d erasures: %d refused, %d another block, of %d\n", kind.note, c.errors,
                        c.erasures, refused, wrong, trials);
            EXPECT_EQ(refused + wrong, trials) << "the damage always leaves the original block out of reach";
            if (c.outcome == Case::Refused) {
                EXPECT_EQ(refused, trials);
            }
            if (c.outcome == Case::Wrong) {
                EXPECT_EQ(wrong, trials);
            }
            // Another block of the code lies within reach of a random word rarely.
            if (c.outcome == Case::Either) {
                // With 300 trials this allows 6 wrong blocks. A corrector that accepted too freely
                // would go over that.
                EXPECT_LE(wrong, trials / 50);
            }
        }
    }
}

// Covers two kinds of refusal. Too much damage is an ordinary result with a reason in `failure`;
// arguments that describe no valid block raise an error.
TEST(ReadingCorrection, TooManyErasuresAndBadArguments) {
    std::mt19937 rng(7);
    const std::vector<Codeword> block = randomBlock(rng, kBlockKinds[0]);
    std::vector<Codeword> b = block;
    std::vector<std::uint8_t> erased(20, 0);
    // Eleven flags against ten check symbols. The block itself is undamaged, so the refusal rests
    // on the number of erasures alone.
    std::fill(erased.begin(), erased.begin() + 11, std::uint8_t{1});
    const ecc::BlockCorrection r = ecc::correctBlock(b, 10, erased);
    EXPECT_FALSE(r.corrected);
    EXPECT_EQ(r.failure, "11 erasures; the block has 10 check symbols");
    // Stays at 0 and does not go negative, although 10 - 11 is -1.
    EXPECT_EQ(r.unused(), 0);
    EXPECT_EQ(b, block);

    // `size`, `check` and `flags` are passed as they stand, so a row can make them disagree.
    // `value` is a symbol to plant in the block, and 0 plants none.
    struct Case {
        const char* note;
        std::size_t size;
        std::int16_t check;
        std::size_t flags;
        Codeword value;
        int number;
        std::string description;
    };
    const std::string kInvalid = "Invalid procedure call or argument: ";
    const std::string kSubscript = "Subscript out of range: ";
    // Each row breaks one rule and keeps the others. A block is limited to 63 symbols, the number
    // of non-zero elements in a field of 64. Check symbols must leave at least one for data, so a
    // block of 20 takes 1 to 19.
    const Case cases[] = {
        {"a block longer than the field allows", 64, 10, 0, 0, 5, kInvalid + "block of 64 symbols; GF(64) allows 63"},
        {"no data symbol", 20, 20, 0, 0, 5, kInvalid + "20 check symbols in a block of 20; it has 1 to 19"},
        {"no check symbol", 20, 0, 0, 0, 5, kInvalid + "0 check symbols in a block of 20; it has 1 to 19"},
        {"flags of another length", 20, 10, 19, 0, 5, kInvalid + "19 erasure flags for a block of 20 symbols"},
        {"a symbol of seven bits", 20, 10, 0, 64, 9, kSubscript + "symbol 64 at block index 3 is outside 0 to 63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<Codeword> data(c.size, 0);
        // Index 3 is the place the expected description names, so the two have to change together.
        if (c.value) data[3] = c.value;
        const std::vector<std::uint8_t> flags(c.flags, 0);
        EXPECT_TRUE(raises([&] { ecc::correctBlock(data, c.check, flags); }, c.number, c.description));
    }
}

// Codewords 0 to 19 are the primary block; from 20 on, the even and odd codewords form the two
// secondary blocks. Each case damages known codewords and expects the counts in the matching block
// and nowhere else, so a mistake in the interleaving would show.
TEST(ReadingCorrection, ASymbolsBlocksAreCorrectedInTheirOwnLayout) {
    // The limits follow from 2e + f. In mode 4, 16 erasures leave 20 - 16 = 4 check symbols,
    // exactly the reserve, while 17 leave 3 and are refused. In mode 6, 3 errors and 10 erasures
    // use 16 and also leave 4. In mode 5, 14 errors use all 28, which is allowed because no
    // erasure is involved.
    struct Case {
        const char* note;
        std::int16_t mode;
        int primaryErrors, evenErrors, oddErrors, oddErasures;
        std::string failure; // empty: decodes
    };
    // With erasures a block must keep ecc::kErasureReserve (4) check symbols unused.
    const Case cases[] = {
        {"mode 4, every block at its limit", 4, 5, 10, 0, 16, ""},
        {"mode 5, the secondary blocks hold 14 errors", 5, 0, 14, 14, 0, ""},
        {"mode 6, errors and erasures mixed", 6, 2, 7, 3, 10, ""},
        {"mode 4, the primary block over its limit by one", 4, 5, 0, 0, 0, "primary block: "},
        {"mode 5, the odd block over its limit by one", 5, 0, 0, 14, 1, "secondary block (odd): "},
        {"mode 4, erasures into the reserve", 4, 0, 0, 0, 17,
         "secondary block (odd): with erasures, its 17 erasures and 0 errors leave 3 check symbols to confirm the "
         "correction, fewer than 4; without them, the errata locator has 1 root in the block, not 10"},
        // Twenty erasures leave no check symbol to see the error beside them: the block would
        // come out as another block of the code, and the message as another message.
        {"mode 4, erasures filling the odd block hide an error", 4, 0, 0, 1, 20,
         "secondary block (odd): with erasures, its 20 erasures and 0 errors leave 0 check symbols to confirm the "
         "correction, fewer than 4; without them, the errata locator has 0 roots in the block, not 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string message = "BLOCKS OF MODE " + std::to_string(c.mode) + " 0123456789 abc";
        const Symbol symbol = makeSymbol(settingsOf({.mode = c.mode, .message = message}));
        reading::SampledGrid grid = gridOf(symbol);
        // Only the case whose expected failure is exactly this prefix gets the extra erasure. With
        // its 5 errors that makes 2 * 5 + 1 = 11, one more than the 10 check symbols.
        const int primaryErasures = c.failure == "primary block: " ? 1 : 0;
        // Errors flip one bit of each codeword; erasures put one doubtful bit in a codeword.
        for (int k = 0; k < c.primaryErrors; ++k) flip(grid, static_cast<std::size_t>(2 * k), 1);
        for (int k = 0; k < primaryErasures; ++k) {
            // Codeword 19 is the last of the primary block, clear of the errors at 0, 2, 4, 6 and
            // 8.
            flip(grid, 19, 0);
            doubt(grid, 19, 0);
        }
        // Steps of 4 from 20 stay on even codewords; 14 errors reach codeword 72.
        for (int k = 0; k < c.evenErrors; ++k) flip(grid, static_cast<std::size_t>(20 + 4 * k), 5);
        for (int k = 0; k < c.oddErrors; ++k) flip(grid, static_cast<std::size_t>(21 + 2 * k), 0);
        for (int k = 0; k < c.oddErasures; ++k) {
            // Erasures run down from 143 while the odd errors run up from 21. Even 20 erasures
            // stop at 105, so the two never meet in one codeword and the counts hold.
            const auto index = static_cast<std::size_t>(143 - 2 * k);
            flip(grid, index, 2);
            doubt(grid, index, 2);
        }
        const reading::DecodedSymbol d = reading::decode(grid);
        if (!c.failure.empty()) {
            EXPECT_FALSE(d.ok());
            // Compares the start only. The short entries fix just the name of the block, the long
            // ones the complete reason.
            EXPECT_TRUE(d.failure.starts_with(c.failure)) << d.failure;
            continue;
        }
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_EQ(d.message->bytes, message);
        // The codewords returned are the corrected ones, so all 144 must equal those of the
        // undamaged symbol.
        EXPECT_EQ(d.codewords, symbol.codewords);
        EXPECT_EQ(d.correction.mode, c.mode);
        EXPECT_EQ(d.correction.primary.errors, c.primaryErrors);
        EXPECT_EQ(d.correction.even.errors, c.evenErrors);
        EXPECT_EQ(d.correction.odd.errors, c.oddErrors);
        EXPECT_EQ(d.correction.odd.erasures, c.oddErasures);
        // Check symbols of one secondary block. The primary block has 10 in every mode.
        const std::int16_t t = c.mode == 5 ? 28 : 20;
        EXPECT_EQ(d.correction.primary.checkSymbols, 10);
        EXPECT_EQ(d.correction.even.checkSymbols, t);
        EXPECT_EQ(d.correction.odd.unused(), t - 2 * c.oddErrors - c.oddErasures);
    }
}

// A carrier label, and two damaged primary blocks of it that correct into another block of
// the code: 5 errors into another postal code, country and class, 4 into mode 6. Both came
// from a run of hexolan_misreads (bench/misreads.cpp).
const SymbolSettings& carrierLabel() {
    // Built once and shared. The message literal is cut after some separators because the digits
    // that follow would be read as part of the hex escape. The designated fields have to stay in
    // the order in which the settings declare them.
    static const SymbolSettings s{.message = "[)>\x1e"
                                             "01\x1d"
                                             "961Z00004951\x1dUPSN\x1d"
                                             "06X610\x1d"
                                             "159\x1d"
                                             "1234567\x1d"
                                             "1/1\x1d\x1dY\x1d"
                                             "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04",
                                  .mode = 2,
                                  .postalCode = "152382802",
                                  .country = "840",
                                  .serviceClass = "001"};
    return s;
}
// Holds data and check symbols together as read, so it replaces codewords 0 to 19 complete. No new
// check symbols may be calculated for it, since its errors are the point.
const std::array<Codeword, 20> kPrimaryNearAnotherCarrier = {34, 16, 45, 5, 17, 18, 2,  18, 27, 0,
                                                             33, 4,  11, 1, 4,  55, 55, 37, 19, 0};
// Used the same way. The correction ends in a mode without carrier fields, so this one shows that
// even the mode can come out wrong.
const std::array<Codeword, 20> kPrimaryNearMode6 = {54, 20, 45, 60, 17, 10, 33, 32, 7,  50,
                                                    61, 53, 12, 15, 38, 55, 55, 26, 48, 7};

// Error-only damage is corrected up to the full capacity, but a correction that leaves fewer than
// 4 check symbols has little left to confirm it. Such a symbol still decodes and carries a doubt.
// The two prepared primary blocks show the reason: they correct cleanly into a message that is not
// the label's.
TEST(ReadingCorrection, ACorrectionWithoutMarginIsDoubtful) {
    // A case either replaces the primary block or counts damage to put on the label's own.
    // `postalCode` is checked only for a replaced block.
    struct Case {
        const char* note;
        std::optional<std::array<Codeword, 20>> primary{}; // the primary block as read; else as made
        int primaryErrors = 0, primaryErasures = 0, evenErrors = 0;
        std::string doubt{};      // empty: not doubtful
        std::string postalCode{}; // what the message reads as when it is not the label's
        std::int16_t mode = 2;
    };
    const std::string spentPrimary = "the primary block's correction leaves ";
    // The border lies at 4 check symbols left. In the primary block 3 errors leave 10 - 6 = 4 and
    // raise no doubt, 4 errors leave 2, and 5 leave 0. In the even block 8 errors leave 20 - 16 =
    // 4 and 9 leave 2. Six erasures in the primary block also leave 4.
    const Case cases[] = {
        {.note = "3 errors in the primary block leave 4 check symbols", .primaryErrors = 3},
        {.note = "4 errors in the primary block",
         .primaryErrors = 4,
         .doubt = spentPrimary + "2 of its 10 check symbols to confirm it"},
        {.note = "5 errors in the primary block",
         .primaryErrors = 5,
         .doubt = spentPrimary + "0 of its 10 check symbols to confirm it"},
        {.note = "6 erasures in the primary block leave 4", .primaryErasures = 6},
        {.note = "8 errors in the even block leave 4", .evenErrors = 8},
        {.note = "9 errors in the even block",
         .evenErrors = 9,
         .doubt = "the even block's correction leaves 2 of its 20 check symbols to confirm it"},
        {.note = "10 errors in the even block",
         .evenErrors = 10,
         .doubt = "the even block's correction leaves 0 of its 20 check symbols to confirm it"},
        {.note = "a primary block 5 errors from another carrier message",
         .primary = kPrimaryNearAnotherCarrier,
         .doubt = spentPrimary + "0 of its 10 check symbols to confirm it",
         .postalCode = "152137178"},
        {.note = "a primary block 4 errors from one of mode 6",
         .primary = kPrimaryNearMode6,
         .doubt = spentPrimary + "2 of its 10 check symbols to confirm it",
         .mode = 6},
    };
    const Symbol label = makeSymbol(carrierLabel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SymbolCodewords read = label.codewords;
        // Only the first 20 codewords change. The secondary blocks stay the label's and need no
        // correction, so the doubt can come from the primary block alone.
        if (c.primary) std::copy(c.primary->begin(), c.primary->end(), read.begin());
        reading::SampledGrid grid = reading::sampledFrom(ModuleMatrix(read, model::standardGrid()));
        // Bit 3 of codeword 0 is one of the low four bits that hold the mode. The mode as read is
        // therefore wrong, and the primary block has to be corrected before the mode is used.
        for (int k = 0; k < c.primaryErrors; ++k) flip(grid, static_cast<std::size_t>(2 * k), 3);
        for (int k = 0; k < c.primaryErasures; ++k) {
            // Counts down from codeword 19, so six erasures cover 19 to 14.
            flip(grid, static_cast<std::size_t>(19 - k), 1);
            doubt(grid, static_cast<std::size_t>(19 - k), 1);
        }
        for (int k = 0; k < c.evenErrors; ++k) flip(grid, static_cast<std::size_t>(20 + 2 * k), 4);
        const reading::DecodedSymbol d = reading::decode(grid);
        // Every one reads: the doubt is reported beside the message, not in place of it.
        ASSERT_TRUE(d.ok()) << d.failure;
        // The symbol, its correction and the text of the doubt must agree: the text is empty
        // exactly when there is no doubt.
        EXPECT_EQ(d.doubtful(), !c.doubt.empty());
        EXPECT_EQ(d.correction.doubtful(), !c.doubt.empty());
        EXPECT_EQ(d.correction.doubt(), c.doubt);
        EXPECT_EQ(d.message->mode, c.mode);
        if (c.primary) {
            // The decode succeeded and yet is not what was encoded. This is the result that the
            // doubt warns about.
            EXPECT_NE(d.codewords, label.codewords);
            if (!c.postalCode.empty()) {
                EXPECT_EQ(d.message->postalCode, c.postalCode);
            }
        } else {
            EXPECT_EQ(d.codewords, label.codewords);
            EXPECT_EQ(d.message->postalCode, "152382802");
        }
    }
}

// ---- The message ----

TEST(ReadingDecode, EveryModeAndTheCarrierFields) {
    // `bytes` is the whole message as reported, with the carrier fields in front. The optional
    // fields stay empty for modes 4 to 6, where the decoder must report no carrier data at all.
    struct Case {
        const char* note;
        Settings settings;
        std::string bytes; // what the decoder and the real reader report
        std::optional<std::string> postalCode{};
        std::optional<std::int16_t> country{}, service{};
    };
    // Mode 2 stores the postal code as a number with its length, so 501 with length 5 comes back
    // as "00501". Country and service come back with three digits in the bytes, "56" as "056", and
    // as plain numbers in their own fields. Mode 3 codes are filled with blanks to six characters.
    // The largest values fit their binary fields: 999999999 is below 2^30 and 999 below 2^10.
    const Case cases[] = {
        {"mode 4", {.message = "Parcel #42 (fragile): handle with care!"}, "Parcel #42 (fragile): handle with care!"},
        {"mode 5", {.mode = 5, .message = "ENHANCED 1234567890"}, "ENHANCED 1234567890"},
        {"mode 6", {.mode = 6, .message = "reader programming"}, "reader programming"},
        {"mode 2, nine digits",
         {.mode = 2, .message = "PARCEL", .postalCode = "152382802", .country = "840", .serviceClass = "001"},
         "152382802" + GS + "840" + GS + "001" + GS + "PARCEL",
         "152382802",
         840,
         1},
        {"mode 2, leading zeros kept by the length",
         {.mode = 2, .message = "x", .postalCode = "00501", .country = "840", .serviceClass = "12"},
         "00501" + GS + "840" + GS + "012" + GS + "x",
         "00501",
         840,
         12},
        {"mode 2, the largest numbers",
         {.mode = 2, .message = "", .postalCode = "999999999", .country = "999", .serviceClass = "999"},
         "999999999" + GS + "999" + GS + "999" + GS,
         "999999999",
         999,
         999},
        {"mode 3, six characters of set A",
         {.mode = 3, .message = "Quebec", .postalCode = "K1A0B1", .country = "124", .serviceClass = "7"},
         "K1A0B1" + GS + "124" + GS + "007" + GS + "Quebec",
         "K1A0B1",
         124,
         7},
        {"mode 3, padded with blanks",
         {.mode = 3, .message = "B", .postalCode = "AB1", .country = "56", .serviceClass = "999"},
         "AB1   " + GS + "056" + GS + "999" + GS + "B",
         "AB1   ",
         56,
         999},
        {"mode 2 with the transportation header: the fields after its year",
         {.mode = 2,
          .message = "1Z00004951" + GS + "UPSN",
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .carrierHeader = 96},
         kHeader + "96152382802" + GS + "840" + GS + "001" + GS + "1Z00004951" + GS + "UPSN",
         "152382802",
         840,
         1},
        {"mode 3, fields from a message with the header",
         {.mode = 3, .message = kHeader + "07B1050" + GS + "056" + GS + "999" + GS + "1Z00004951"},
         kHeader + "07B1050 " + GS + "056" + GS + "999" + GS + "1Z00004951",
         "B1050 ",
         56,
         999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(settingsOf(c.settings));
        const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
        ASSERT_TRUE(d.ok()) << d.failure;
        const reading::Message& m = *d.message;
        EXPECT_EQ(m.mode, symbol.mode);
        EXPECT_EQ(m.bytes, c.bytes);
        // Without an ECI the bytes are taken as ISO-8859-1, so the text is the same message in
        // UTF-8.
        EXPECT_EQ(m.text, utf8OfLatin1(c.bytes));
        EXPECT_EQ(m.postalCode, c.postalCode);
        EXPECT_EQ(m.country, c.country);
        EXPECT_EQ(m.service, c.service);
        EXPECT_TRUE(m.ecis.empty());
        EXPECT_FALSE(m.structuredAppend);
        // A correct grid needs no correction. An error counted here would mean that reading the
        // modules or sorting them into blocks is wrong, even if the message came out right.
        EXPECT_EQ(d.correction.primary.errors + d.correction.even.errors + d.correction.odd.errors, 0);
        // The real reader reads the same from the drawn symbol.
        const testkit::Decoded z = testkit::decode(symbol);
        ASSERT_TRUE(z.valid) << z.error;
        // The second reader works from the drawn symbol and shares no code with our decoder, so a
        // mistake that our encoder and decoder have in common would show here.
        EXPECT_EQ(z.bytes, m.bytes);
        EXPECT_EQ(z.mode, std::to_string(m.mode));
    }
}

// Position and count must come back from every set. Without structured append the decoder reports
// 1 of 1, which keeps the fields usable without a special case, and `structuredAppend` tells the
// two apart.
TEST(ReadingDecode, StructuredAppend) {
    struct Case {
        const char* note;
        Settings settings;
        std::string bytes;
    };
    // The last row leaves `bytes` empty because its text is converted to other character sets.
    // Only the text is compared for it, not the bytes that carry it.
    const Case cases[] = {
        {"mode 4, 1 of 2", {.message = "PART ONE", .codes = 2, .position = 1}, "PART ONE"},
        {"mode 4, 8 of 8", {.message = "last", .codes = 8, .position = 8}, "last"},
        {"mode 5, 3 of 5", {.mode = 5, .message = "middle 123456789", .codes = 5, .position = 3}, "middle 123456789"},
        {"mode 2, 2 of 4",
         {.mode = 2,
          .message = "P2",
          .postalCode = "123456",
          .country = "56",
          .serviceClass = "999",
          .codes = 4,
          .position = 2},
         "123456" + GS + "056" + GS + "999" + GS + "P2"},
        {"with ECI text", {.message = "Część druga", .unicode = true, .codes = 2, .position = 2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(settingsOf(c.settings));
        const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_TRUE(d.message->structuredAppend);
        EXPECT_EQ(d.message->position, c.settings.position);
        EXPECT_EQ(d.message->count, c.settings.codes);
        if (!c.bytes.empty()) {
            EXPECT_EQ(d.message->bytes, c.bytes);
        }
        // An empty `bytes` stands for "compare with the message as given"; the other rows expect
        // their bytes shown as ISO-8859-1.
        EXPECT_EQ(d.message->text, c.bytes.empty() ? c.settings.message : utf8OfLatin1(c.bytes));
        const testkit::Decoded z = testkit::decode(symbol);
        ASSERT_TRUE(z.valid) << z.error;
        // The decoder counts from 1 and the other reader from 0, hence the subtraction.
        EXPECT_EQ(z.sequenceIndex, d.message->position - 1);
        EXPECT_EQ(z.sequenceSize, d.message->count);
        EXPECT_EQ(z.text, d.message->text);
    }
    // Without structured append: 1 of 1, an empty message of either encoder too (pads alone
    // would start with 33, the structured-append codeword).
    struct Alone {
        const char* note;
        Settings settings;
    };
    // Empty messages are tried with both encoders, as each has to avoid the structured-append
    // codeword by itself. Modes 4 and 5 differ in capacity, and in mode 2 the message starts in
    // the secondary block.
    const Alone alone[] = {
        {"text", {.message = "ALONE"}},
        {"empty, rule order", {.message = "", .encoder = Encoder::Rules}},
        {"empty, shortest path", {.message = "", .encoder = Encoder::Shortest}},
        {"empty, shortest path, mode 5", {.mode = 5, .message = "", .encoder = Encoder::Shortest}},
        {"empty, shortest path, mode 2",
         {.mode = 2,
          .message = "",
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001",
          .encoder = Encoder::Shortest}},
    };
    for (const Alone& c : alone) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(settingsOf(c.settings));
        const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_FALSE(d.message->structuredAppend);
        EXPECT_EQ(d.message->position, 1);
        EXPECT_EQ(d.message->count, 1);
        const testkit::Decoded z = testkit::decode(symbol);
        ASSERT_TRUE(z.valid) << z.error;
        // The other reader reports -1 here, where our decoder reports position 1 of 1.
        EXPECT_EQ(z.sequenceIndex, -1);
        EXPECT_EQ(z.bytes, d.message->bytes);
    }
}

// Text outside ISO-8859-1 must come back as the same characters, whether the character set was
// named or left to the encoder. Both encoders are run on each message, since they may place their
// codewords differently but must carry the same text.
TEST(ReadingDecode, EciTextInSeveralSets) {
    // An empty `ecis` means the designators are the encoder's choice and are not compared.
    // `firstEciAt` is a byte offset and not a character count.
    struct Case {
        const char* note;
        Settings settings;
        std::vector<std::int32_t> ecis; // the designators, in order
        std::string text{};             // when not the message
        std::size_t firstEciAt = 0;     // where the first designator stands in the bytes
    };
    // In the carrier row the text starts after the fields: 9 digits, GS, 3 digits, GS, 3 digits,
    // GS make 18 bytes, so the first designator stands at offset 18. In the other rows it stands
    // at 0.
    const Case cases[] = {
        {"Greek in ISO-8859-7", {.message = "Αθήνα 105 58", .unicode = true, .eci = 9}, {9}},
        {"Cyrillic in ISO-8859-5", {.message = "Москва, улица 5", .unicode = true, .eci = 7}, {7}},
        {"two sets in one message", {.message = "Łódź → Москва 12", .unicode = true}, {}},
        {"Japanese in Shift JIS", {.message = "東京都 1-2-3", .unicode = true, .eci = 20}, {20}},
        {"Chinese in GB 2312", {.message = "北京市海淀区", .unicode = true, .eci = 29}, {29}},
        {"Korean in EUC-KR", {.message = "서울특별시", .unicode = true, .eci = 30}, {30}},
        {"UTF-8", {.message = "naïve ☃ €5", .unicode = true, .eci = 26}, {26}},
        {"mode 5 with a designator", {.mode = 5, .message = "Ελλάδα", .unicode = true, .eci = 9}, {9}},
        {"a carrier symbol with text in a set",
         {.mode = 2,
          .message = "Доставка",
          .unicode = true,
          .postalCode = "152382802",
          .country = "840",
          .serviceClass = "001"},
         {},
         "152382802" + GS + "840" + GS + "001" + GS + "Доставка",
         18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        for (const Encoder encoder : {Encoder::Rules, Encoder::Shortest}) {
            SCOPED_TRACE(encoding::encoderName(encoder));
            Settings s = c.settings;
            s.encoder = encoder;
            const Symbol symbol = makeSymbol(settingsOf(s));
            const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
            ASSERT_TRUE(d.ok()) << d.failure;
            const std::string expected = c.text.empty() ? s.message : c.text;
            EXPECT_EQ(d.message->text, expected);
            // Would hold the number of an ECI whose bytes could not be converted. It must be empty
            // here, or the text would only be bytes shown as ISO-8859-1.
            EXPECT_FALSE(d.message->unconvertedEci);
            if (!c.ecis.empty()) {
                std::vector<std::int32_t> numbers;
                // Each entry pairs the byte offset where a set takes effect with its number; only
                // the numbers are collected.
                for (const auto& [at, eci] : d.message->ecis) numbers.push_back(eci);
                EXPECT_EQ(numbers, c.ecis);
            }
            ASSERT_FALSE(d.message->ecis.empty()) << "text beyond ISO-8859-1 needs a designator";
            EXPECT_EQ(d.message->ecis.front().first, c.firstEciAt);
            const testkit::Decoded z = testkit::decode(symbol);
            ASSERT_TRUE(z.valid) << z.error;
            EXPECT_EQ(z.text, d.message->text);
            EXPECT_TRUE(z.hasEci);
        }
    }
}

// Tests the conversion by itself, without a symbol, so that cut-off and invalid sequences can be
// given which the encoder would not produce.
TEST(ReadingDecode, BytesOfACharacterSetBackToCharacters) {
    struct Case {
        const char* note;
        std::string bytes;
        std::int32_t eci;
        std::u32string characters;
        std::size_t invalid;
    };
    // Each invalid sequence becomes U+FFFD and adds one to the count, and the characters around it
    // survive: "a", 0xFF, "b" gives three characters and a count of 1. The zero byte of the first
    // row is added with an explicit length and a separate U'\0', as a literal would stop before
    // it.
    const Case cases[] = {
        {"ISO-8859-1, every byte a character", std::string("A\xe9\xff\x00", 4), 3,
         std::u32string(U"A\u00e9\u00ff") + U'\0', 0},
        {"ISO-8859-7", "\xc1\xe8", 9, U"\u0391\u03b8", 0},
        {"Shift JIS, two bytes a character",
         "\x93\x8c\x8b\x9e"
         "1",
         20, U"\u6771\u4eac1", 0},
        {"UTF-8", "\xe2\x98\x83", 26, U"\u2603", 0},
        {"UTF-8 with a byte that starts nothing",
         "a\xff"
         "b",
         26, U"a\ufffdb", 1},
        {"Shift JIS cut off after a first byte", "A\x93", 20, U"A\ufffd", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Starts at a value that no case expects, so a function that left the count alone when
        // nothing was wrong would be caught.
        std::size_t invalid = 99;
        EXPECT_EQ(encoding::charactersOf(c.bytes, c.eci, &invalid), c.characters);
        EXPECT_EQ(invalid, c.invalid);
    }
    // Called without a counter, which is optional. A number that names no known character set
    // raises an error here, whereas `decode` falls back to ISO-8859-1.
    EXPECT_TRUE(raises([] { encoding::charactersOf("A", 899); }, 5,
                       "Invalid procedure call or argument: ECI 899 is not a character set this encoder knows"));
}

// A designator's length depends on its number, so a wrong length would shift every codeword after
// it. Both ends of each length are tried, with a message whose bytes would show such a shift.
TEST(ReadingDecode, EciNumbersOfEveryLength) {
    struct Case {
        const char* note;
        std::int32_t eci;
    };
    const Case cases[] = {
        {"one codeword, 0", 0},           {"one codeword, 31", 31},           {"two codewords, 36", 36},
        {"two codewords, 1023", 1023},    {"three codewords, 1024", 1024},    {"three codewords, 32767", 32767},
        {"four codewords, 32768", 32768}, {"four codewords, 999999", 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Symbol symbol = makeSymbol(settingsOf({.message = "A\\\x01\xff", .eci = c.eci}));
        const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_EQ(d.message->bytes, "A\\\x01\xff");
        // ASSERT, because the next line reads element 0.
        ASSERT_EQ(d.message->ecis.size(), 1u);
        // The designator precedes the first byte, so its offset is 0.
        EXPECT_EQ(d.message->ecis[0], (std::pair<std::size_t, std::int32_t>{0, c.eci}));
        // None of these is a character set the library converts: its bytes are shown as ISO-8859-1.
        EXPECT_EQ(d.message->unconvertedEci, c.eci);
        EXPECT_EQ(d.message->text, utf8OfLatin1("A\\\x01\xff"));
        const testkit::Decoded z = testkit::decode(symbol);
        ASSERT_TRUE(z.valid) << z.error;
        EXPECT_EQ(z.bytes, d.message->bytes);
    }
}

namespace {

// The secondary message's codewords of a mode-4 symbol, in order: 1-9, then 20-103.
std::vector<Codeword> messageStream(const Symbol& symbol) {
    std::vector<Codeword> out;
    // Leaves out codeword 0, which holds the mode, the primary check symbols at 10 to 19 and the
    // secondary ones from 104 on. What remains is 9 + 84 = 93 codewords of message and padding.
    // Mode 5 has fewer data codewords, so the range does not fit it.
    for (std::size_t i = 1; i < 104; ++i) {
        if (i < 10 || i >= 20) out.push_back(symbol.codewords[i]);
    }
    return out;
}

// Looks for `run` as neighbouring codewords in the given order. Since 10 to 19 are removed from
// the stream, a run that crosses from the primary to the secondary message is still found.
bool contains(const std::vector<Codeword>& stream, const std::vector<Codeword>& run) {
    return std::search(stream.begin(), stream.end(), run.begin(), run.end()) != stream.end();
}

} // namespace

// Each message goes through both encoders and back. For the rule order the exact codewords are
// also checked. The shortest path may choose other moves of equal use, so for it only the message
// and the lock-ins, gathered over all the cases, are checked.
TEST(ReadingDecode, EveryMoveOfBothEncoders) {
    // Messages that make the encoders use every shift, latch, lock-in and nine-digit run. `moves`
    // are codeword runs the rule order writes for them (a move and the value after it).
    struct Case {
        const char* note;
        std::string message;
        std::vector<std::vector<Codeword>> moves{};
    };
    // In sets A and B the letters count from 1, so {59, 1} is a shift followed by "a", and {56, 5,
    // 6} is a shift for two followed by "E" and "F". A shift written twice locks the set in, as
    // {60, 60, 0} does for 0xC0. 58 returns from C, D or E to A: {3, 58, 1} is 0xC3, the latch and
    // "A". 31 opens a run of nine digits, and CR is value 0 of set A.
    const Case cases[] = {
        {"shift to B for one", "ABCaDEF", {{59, 1}}},
        {"latch to B", "ABCabcdef", {{63, 1}}},
        {"two and three shifts to A", "abcdEFghiJKLmnop", {{56, 5, 6}, {57, 10, 11, 12}}},
        {"latch back to A", "abcdefGHIJKLMN", {{63, 7}}},
        {"shifts to C, D and E",
         "AB\xc0"
         "CD\xe0"
         "EF\x01GH",
         {{60, 0}, {61, 0}, {62, 1}}},
        {"lock-ins of C, D and E",
         "\xc0\xc1\xc2\xc3\xc4\xe0\xe1\xe2\xe3\xe4\x01\x02\x03\x04\x05",
         {{60, 60, 0}, {61, 61, 0}, {62, 62, 1}}},
        {"latches out of C, D and E",
         "\xc0\xc1\xc2\xc3"
         "AB"
         "\xe0\xe1\xe2\xe3"
         "ab"
         "\x01\x02\x03\x04"
         "Z",
         {{3, 58, 1}, {3, 63, 1}, {4, 58, 26}}},
        {"nine digits in each set",
         "A123456789b123456789\xc0\xc1\xc2\xc3"
         "123456789",
         {{1, 31}}},
        {"digits short of nine", "12345678A12345678"},
        {"a message that ends in E", "AB\x01\x02\x03\x04\x05", {{62, 62, 1}}},
        {"CR in set A", "AB\rCD", {{2, 0, 3}}},
        {"CR in set E", "\x01\x02\r\x03\x04"},
        {"CR shifted to E", "abc\rdef"},
    };
    // The lock-ins the shortest path takes somewhere in these messages.
    const std::vector<std::vector<Codeword>> lockIns = {{60, 60}, {61, 61}, {62, 62}};
    // Declared outside the loops, as no single message is expected to use all three lock-ins.
    std::vector<bool> shortestLocks(lockIns.size(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        for (const Encoder encoder : {Encoder::Rules, Encoder::Shortest}) {
            SCOPED_TRACE(encoding::encoderName(encoder));
            const Symbol symbol = makeSymbol(settingsOf({.message = c.message, .encoder = encoder}));
            const std::vector<Codeword> stream = messageStream(symbol);
            if (encoder == Encoder::Rules) {
                for (const std::vector<Codeword>& move : c.moves) EXPECT_TRUE(contains(stream, move));
            } else {
                for (std::size_t k = 0; k < lockIns.size(); ++k) {
                    if (contains(stream, lockIns[k])) shortestLocks[k] = true;
                }
            }
            const reading::DecodedSymbol d = reading::decode(gridOf(symbol));
            ASSERT_TRUE(d.ok()) << d.failure;
            EXPECT_EQ(d.message->bytes, c.message);
            // Counts codewords that have no meaning in the set where they stand. One of these in a
            // symbol of our own would mean that encoder and decoder disagree about the sets.
            EXPECT_EQ(d.message->reservedCodewords, 0);
            // Messages with a CR have already been compared with their input and skip only the
            // second reader.
            if (!readerAgreesOn(c.message)) continue;
            const testkit::Decoded z = testkit::decode(symbol);
            ASSERT_TRUE(z.valid) << z.error;
            EXPECT_EQ(z.bytes, c.message);
        }
    }
    EXPECT_EQ(shortestLocks, std::vector<bool>(lockIns.size(), true));
}

// Random text in random sets checks combinations the tables above do not list. The seed is fixed,
// so the trial number in a failure trace is enough to find the message again.
TEST(ReadingDecode, RandomMessagesComeBackExactly) {
    std::mt19937 rng(864);
    int read = 0, readerChecked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Modes change every trial in a cycle of 3 and encoders in a cycle of 2, so six trials in
        // a row cover every pairing.
        const std::int16_t mode = static_cast<std::int16_t>(4 + trial % 3);
        const Encoder encoder = trial % 2 ? Encoder::Shortest : Encoder::Rules;
        const std::string message = randomMessage(rng, 1 + rng() % 90);
        SymbolSettings s = settingsOf({.mode = mode, .message = message, .encoder = encoder});
        // Every seventh trial is made part of a set of 2 to 8 symbols, with a position from 1 to
        // that count. The two codewords this takes leave less room for the message.
        if (trial % 7 == 0) {
            s.numberOfCodes = static_cast<std::int16_t>(2 + rng() % 7);
            s.positionOfCode = static_cast<std::int16_t>(
                1 + static_cast<std::int16_t>(rng() % static_cast<std::mt19937::result_type>(s.numberOfCodes)));
        }
        // An optional, so that the symbol can be made inside the try block and used after it.
        std::optional<Symbol> symbol;
        try {
            symbol = makeSymbol(s);
        } catch (const Error& e) {
            ASSERT_EQ(e.number(), Error::kSubscriptOutOfRange) << e.description(); // too long for the mode
            // Up to 90 bytes can need more codewords than the mode has. Such a message is left
            // out, and the counts at the end make sure that enough were not.
            continue;
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        const reading::DecodedSymbol d = reading::decode(gridOf(*symbol));
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_EQ(d.message->mode, mode);
        EXPECT_EQ(d.message->bytes, message);
        EXPECT_EQ(d.message->text, utf8OfLatin1(message));
        // A setting of 0 codes is reported as 1, a single symbol.
        EXPECT_EQ(d.message->count, std::max<std::int16_t>(1, s.numberOfCodes));
        EXPECT_EQ(d.message->position, s.positionOfCode);
        // Every fifth symbol without a CR drawn and read by the real reader too.
        ++read;
        if (trial % 5 == 0 && readerAgreesOn(message)) {
            ++readerChecked;
            const testkit::Decoded z = testkit::decode(*symbol);
            ASSERT_TRUE(z.valid) << z.error;
            EXPECT_EQ(z.bytes, message);
        }
    }
    // Without these limits the test would still pass if nearly every message were refused as too
    // long.
    EXPECT_GT(read, 200) << "most random messages fit a symbol";
    EXPECT_GT(readerChecked, 10) << "the real reader saw some of them";
}

// Damages all three blocks at once, each up to what the decoder accepts, and expects every
// codeword back. The damage goes through the grid, so the step from modules to codewords and
// erasures is tested along with the correction.
TEST(ReadingDecode, RandomDamageWithinCapacityIsCorrected) {
    std::mt19937 rng(33);
    // The damage from its own sequence, so that the messages stay those that fit their mode.
    std::mt19937 harm(34);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const auto mode = static_cast<std::int16_t>(4 + trial % 3);
        // A message that fits its mode: drawn again until one does.
        std::string message;
        std::optional<Symbol> made;
        while (!made) {
            // Between 20 and 59 bytes, which fits often enough for the loop to end soon. A refusal
            // with any number other than 9 fails the test.
            message = randomMessage(rng, 20 + rng() % 40);
            try {
                made = makeSymbol(settingsOf({.mode = mode, .message = message}));
            } catch (const Error& e) {
                ASSERT_EQ(e.number(), 9) << e.what();
            }
        }
        const Symbol& symbol = *made;
        reading::SampledGrid grid = gridOf(symbol);
        // Each block as much as its capacity allows: a share of erasures and errors beside them
        // that keeps the reserve of check symbols a correction with erasures must leave, or
        // errors alone up to half the check symbols.
        const int t = mode == 5 ? 28 : 20;
        // The codeword numbers of each block: 20 primary ones, then 62 even ones from 20 to 142
        // and 62 odd ones from 21 to 143.
        std::vector<std::size_t> primary(20), even(62), odd(62);
        for (std::size_t i = 0; i < 20; ++i) primary[i] = i;
        for (std::size_t i = 0; i < 62; ++i) {
            even[i] = 20 + 2 * i;
            odd[i] = 21 + 2 * i;
        }
        // The list is taken by value, so the shuffle stays inside. After it, errors use the first
        // entries and erasures the next ones, and no codeword is hit twice.
        const auto hurt = [&](std::vector<std::size_t> cells, int check) {
            std::shuffle(cells.begin(), cells.end(), harm);
            // Check symbols that may be spent when erasures are present. With a reserve of 4 that
            // is 6 of 10 in the primary block, 16 of 20, and 24 of 28 in mode 5.
            const int usable = check - ecc::kErasureReserve;
            // Draws 0 to usable + 1. The one value above `usable` chooses errors alone, which may
            // use every check symbol. With 10 check symbols, 3 erasures allow (6 - 3) / 2 = 1
            // error and leave 5, while a draw of 7 gives 5 errors and no erasure.
            const int erasures = static_cast<int>(harm() % static_cast<std::mt19937::result_type>(usable + 2));
            // Past the usable share, errors alone.
            const int errors = erasures > usable ? check / 2 : (usable - erasures) / 2;
            const int erased = erasures > usable ? 0 : erasures;
            for (int k = 0; k < errors; ++k) flip(grid, cells[static_cast<std::size_t>(k)], harm() % 6);
            for (int k = errors; k < errors + erased; ++k) {
                const std::size_t bit = harm() % 6;
                // Half of the doubtful modules keep their right value. They are erasures all the
                // same, as a sampler that is unsure can still have seen the module correctly.
                if (harm() % 2) flip(grid, cells[static_cast<std::size_t>(k)], bit);
                doubt(grid, cells[static_cast<std::size_t>(k)], bit);
            }
        };
        hurt(primary, 10);
        hurt(even, t);
        hurt(odd, t);
        const reading::DecodedSymbol d = reading::decode(grid);
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_EQ(d.codewords, symbol.codewords);
        EXPECT_EQ(d.message->bytes, message);
    }
}

// Every input here passes error correction, so each failure has to come from reading the message
// itself. The reasons are compared in full, since they are what a user sees.
TEST(ReadingDecode, WhatIsNoSymbolGivesAReason) {
    struct Case {
        const char* note;
        SymbolCodewords codewords;
        std::string failure;
    };
    // Codewords made to be consistent blocks, so that only the message is at fault.
    const auto withChecks = [](SymbolCodewords c, std::int16_t mode) {
        // Fills in the check symbols for the block layout of `mode`. That argument is separate
        // from the mode in codeword 0, which lets the cases store 1 or 7 there and still get valid
        // blocks.
        ecc::addReedSolomon(c, mode);
        return c;
    };
    SymbolCodewords mode1{};
    mode1[0] = 1;
    SymbolCodewords mode7{};
    mode7[0] = 7;
    SymbolCodewords cutEci{};
    cutEci[0] = 4;
    // 33 fills the unused places as a pad. Only the first place after the mode needs something
    // else.
    std::fill(cutEci.begin() + 1, cutEci.end(), Codeword{33});
    cutEci[1] = 1;    // "A": a first codeword of 33 would start structured append
    cutEci[103] = 27; // the ECI codeword in the last data place
    SymbolCodewords cutNumeric{};
    cutNumeric[0] = 4;
    std::fill(cutNumeric.begin() + 1, cutNumeric.end(), Codeword{33});
    cutNumeric[1] = 1;
    // Numeric compaction needs five codewords after the 31, 30 bits in all. In mode 4 the data
    // ends at 103, which leaves only 101, 102 and 103.
    cutNumeric[100] = 31;
    SymbolCodewords bigEci{};
    bigEci[0] = 4;
    std::fill(bigEci.begin() + 1, bigEci.end(), Codeword{33});
    // 0b111 and 21 bits: 0b111011 110100 001001 000000 is 1000000.
    const Codeword designator[] = {27, 0b111011, 0b110100, 0b001001, 0b000000};
    // Overwrites codewords 1 to 4. With 27 in first place, this message does not start as a
    // structured append.
    std::copy(std::begin(designator), std::end(designator), bigEci.begin() + 1);
    SymbolCodewords bigNumber{};
    bigNumber[0] = 4;
    std::fill(bigNumber.begin() + 1, bigNumber.end(), Codeword{33});
    // 30 bits of 1000000000: 0b111011 100110 101100 101000 000000.
    const Codeword tenDigits[] = {1, 31, 0b111011, 0b100110, 0b101100, 0b101000, 0b000000};
    // Overwrites codewords 1 to 7: the "A", the 31 and five codewords of digits. Thirty bits reach
    // 1073741823, so they can hold a ten-digit number, and the decoder has to check the value
    // itself.
    std::copy(std::begin(tenDigits), std::end(tenDigits), bigNumber.begin() + 1);
    SymbolCodewords badAppend{};
    badAppend[0] = 4;
    std::fill(badAppend.begin() + 1, badAppend.end(), Codeword{33});
    // The upper three bits hold the position less 1 and the lower three the count less 1, so 4 and
    // 1 mean symbol 5 of 2. The result is 33 again, the value already there, so padding alone
    // reads as this impossible set.
    badAppend[2] = (4 << 3) | 1; // symbol 5 of 2
    const Case cases[] = {
        {"numeric compaction of ten digits", withChecks(bigNumber, 4),
         "numeric compaction of 1000000000, more than nine digits"},
        {"structured append past its count", withChecks(badAppend, 4), "structured append: symbol 5 of 2"},
        {"an ECI number of seven digits", withChecks(bigEci, 4),
         "ECI designator of 1000000; an ECI number is 0 to 999999"},
        {"mode 1", withChecks(mode1, 4), "mode 1 is not one of the modes 2 to 6"},
        {"mode 7", withChecks(mode7, 4), "mode 7 is not one of the modes 2 to 6"},
        {"an ECI designator cut off", withChecks(cutEci, 4), "ECI designator cut off by the end of the message"},
        {"numeric compaction cut off", withChecks(cutNumeric, 4),
         "numeric compaction cut off by the end of the message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const reading::DecodedSymbol d =
            reading::decode(reading::sampledFrom(model::ModuleMatrix(c.codewords, model::standardGrid())));
        EXPECT_FALSE(d.ok());
        EXPECT_EQ(d.failure, c.failure);
        // Shows that the blocks were in order and that the refusal is about their content.
        EXPECT_TRUE(d.correction.corrected());
    }
    // A mode-2 length field beyond nine digits: the primary bits put by hand.
    SymbolCodewords p{};
    // The 60 bits run from codeword 9 down to 0, six a codeword; the mode is codeword 0's low
    // four bits, and the length field bits 20-25: codeword 6's low four, codeword 5's high two.
    p[0] = 2;
    p[6] = 0b000010; // length 0b001010 = 10
    // Its top two bits, 10, are the low end of the length. Behind the 0010 of codeword 6 they give
    // 001010, which is 10.
    p[5] = 0b100000;
    // Calls the message decoder directly with complete codewords, without a grid or a correction
    // step.
    const reading::MessageResult r = reading::decodeMessage(withChecks(p, 2));
    EXPECT_FALSE(r.message);
    EXPECT_EQ(r.failure, "mode 2 postal code of 10 digits; at most 9");
    // A grid of nothing but light modules is no symbol either.
    const reading::DecodedSymbol blank = reading::decode(reading::SampledGrid{});
    // With every module light, all codewords are 0. That is a valid Reed-Solomon block, so
    // correction finds nothing wrong and the symbol fails only on its mode.
    EXPECT_FALSE(blank.ok());
    EXPECT_EQ(blank.failure, "mode 0 is not one of the modes 2 to 6");
}

// ---- zint's symbols ----

#ifdef HEXOLAN_TEST_ZINT
TEST(ReadingDecode, ZintSymbolsDecodeToTheirInput) {
    // `data` and `primary` go to zint as separate inputs, while `bytes` is the single message the
    // decoder must report, with the separators between the carrier fields.
    struct Case {
        const char* note;
        int mode;
        std::string data;
        std::string primary{}; // modes 2 and 3: postal code, country and class of service
        std::string bytes;     // what the decoder reports
    };
    // zint takes the carrier fields run together: "B1050056999" is postal code B1050, country 056
    // and service 999. The short code comes back filled to six characters.
    const Case cases[] = {
        {"mode 4", 4, "Hello from zint 123456789", "", "Hello from zint 123456789"},
        {"mode 5", 5, "ENHANCED error correction", "", "ENHANCED error correction"},
        {"mode 6", 6, "reader setup", "", "reader setup"},
        {"mode 4, sets C to E", 4, "\xc0\xc1\xe0\xe1\x01\x02 mixed", "", "\xc0\xc1\xe0\xe1\x01\x02 mixed"},
        {"mode 4, CR in set A and in set E", 4, "AB\rCD\x01\x02\r\x03\x04", "", "AB\rCD\x01\x02\r\x03\x04"},
        {"mode 2", 2, "PARCEL 7", "152382802840001", "152382802" + GS + "840" + GS + "001" + GS + "PARCEL 7"},
        {"mode 3", 3, "PARCEL 8", "B1050056999", "B1050 " + GS + "056" + GS + "999" + GS + "PARCEL 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_MAXICODE;
        z->option_1 = c.mode;
        // Takes the input as plain bytes, so the characters of the upper half reach the symbol
        // unconverted.
        z->input_mode = DATA_MODE;
        // The primary field is a fixed array inside the zint symbol, so the text is copied with
        // its size as the limit.
        std::snprintf(z->primary, sizeof z->primary, "%s", c.primary.c_str());
        const int status =
            ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(c.data.data()), static_cast<int>(c.data.size()));
        // zint's warnings are numbered below ZINT_ERROR and still produce a symbol, so only real
        // errors stop the case.
        ASSERT_LT(status, ZINT_ERROR) << z->errtxt;
        reading::SampledGrid grid;
        // The grid has 33 rows of 30 modules, 990 in all.
        for (int r = 0; r < 33; ++r) {
            for (int col = 0; col < 30; ++col) {
                // zint packs eight modules into a byte, the lowest bit first: column 10 is bit 2
                // of byte 1.
                const bool dark =
                    ((z->encoded_data[r][static_cast<unsigned>(col) >> 3] >> (static_cast<unsigned>(col) & 7)) & 1) !=
                    0;
                grid.dark[static_cast<std::size_t>(r * 30 + col)] = dark ? 1 : 0;
            }
        }
        // The modules have been copied into `grid` by now, so the zint symbol is no longer needed.
        ZBarcode_Delete(z);
        const reading::DecodedSymbol d = reading::decode(grid);
        ASSERT_TRUE(d.ok()) << d.failure;
        EXPECT_EQ(d.message->mode, c.mode);
        EXPECT_EQ(d.message->bytes, c.bytes);
        // The fixed modules drawn by zint must match our layout, which checks that layout against
        // an independent encoder.
        EXPECT_EQ(d.read.fixedWrong, 0);
        // No correction may be needed, so zint's check symbols and block layout must equal ours
        // and not merely be close enough to repair.
        EXPECT_EQ(d.correction.primary.errors + d.correction.even.errors + d.correction.odd.errors, 0);
    }
}
#endif

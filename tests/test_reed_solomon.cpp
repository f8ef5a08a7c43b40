// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "expect_error.hpp"
#include "hexolan/ecc/assembly.hpp"
#include "hexolan/ecc/reed6.hpp"
#include "hexolan/error.hpp"
#include "internal/reed6.hpp"

using namespace hexolan;
using hexolan::detail::Reed6;

namespace {

// c(alpha^r) by Horner's rule, index 0 the highest coefficient.
std::int16_t evaluate(const Reed6& rs, const std::vector<std::int16_t>& block, int r) {
    // The powers of alpha repeat after 63 steps, so the exponent wraps at 63. Entry 63 of the
    // table holds 0 and would reduce the whole evaluation to the last symbol.
    const std::int16_t a = rs.expTable()[static_cast<std::size_t>(r % 63)];
    std::int16_t acc = 0;
    // Addition in GF(64) is XOR, so each step multiplies the sum so far by alpha^r and adds the
    // next symbol. For {1, 2} at alpha^1 = 2 it gives 1, then 2 ^ 2 = 0.
    for (std::int16_t c : block) acc = static_cast<std::int16_t>(rs.mult(acc, a) ^ c);
    return acc;
}

// Takes the data by value, so the caller's vector keeps its size, and returns just the t places
// calcRS fills. calcRS also leaves its generator selected in rs, hence the non-const reference.
std::vector<std::int16_t> checks(Reed6& rs, std::vector<std::int16_t> data, int t) {
    // Taken before the resize; afterwards the size would count the check places as data.
    const auto k = static_cast<std::int16_t>(data.size());
    data.resize(data.size() + static_cast<std::size_t>(t), 99); // stale values must not matter
    rs.calcRS(data, k, static_cast<std::int16_t>(t));
    return {data.begin() + k, data.end()};
}

} // namespace

TEST(Reed6, FieldArithmetic) {
    Reed6 rs;
    // alpha is 2 and products reduce by x^6 + x + 1, that is 67: alpha^6 = 64 becomes 64 ^ 67 = 3.
    // alpha^62 = 33 is the inverse of 2, since 33 * 2 = 66 and 66 ^ 67 = 1. Entry 63 lies past the
    // last distinct power and holds 0.
    EXPECT_EQ(rs.expTable()[0], 1);
    EXPECT_EQ(rs.expTable()[6], 3);
    EXPECT_EQ(rs.expTable()[62], 33);
    EXPECT_EQ(rs.expTable()[63], 0);
    EXPECT_EQ(rs.logTable()[3], 6);
    for (std::int16_t x = 0; x < 64; ++x) {
        EXPECT_EQ(rs.mult(0, x), 0);
        EXPECT_EQ(rs.mult(x, 0), 0);
        EXPECT_EQ(rs.mult(1, x), x);
    }
    // The doubled 32 leaves six bits and folds back to 3. 64 is the first value outside the field
    // and is refused as a factor.
    EXPECT_EQ(rs.mult(32, 2), 3);
    EXPECT_THROW(rs.mult(64, 2), Error);
}

TEST(Reed6, StoredGeneratorsEqualTheProductRule) {
    Reed6 rs;
    // A generator for t check symbols has degree t and is kept as t coefficients, highest first,
    // with its leading 1 left out.
    EXPECT_EQ(rs.generatorByProduct(10), std::vector<std::int16_t>(Reed6::poly10.begin(), Reed6::poly10.end()));
    EXPECT_EQ(rs.generatorByProduct(20), std::vector<std::int16_t>(Reed6::poly20.begin(), Reed6::poly20.end()));
    EXPECT_EQ(rs.generatorByProduct(28), std::vector<std::int16_t>(Reed6::poly28.begin(), Reed6::poly28.end()));
    rs.setPoly(28);
    EXPECT_EQ(rs.poly().size(), 28u);
    // setPoly falls back to the generator of 10 for a count of 7, whereas calcRS builds and leaves
    // one for the exact count it is given.
    rs.setPoly(7);
    EXPECT_EQ(rs.poly().size(), 10u);
}

TEST(Reed6, CheckSymbolExamples) {
    Reed6 rs;
    std::vector<std::int16_t> unitLast(10, 0);
    // Data ending in a lone 1 is the polynomial 1; shifted up by ten places it is x^10, whose
    // remainder is the generator without its leading term. The checks therefore spell out the
    // stored coefficients.
    unitLast[9] = 1;
    EXPECT_EQ(checks(rs, unitLast, 10), std::vector<std::int16_t>(Reed6::poly10.begin(), Reed6::poly10.end()));
    std::vector<std::int16_t> unitFirst(10, 0);
    // A 1 in front stands for x^9, so the checks are the remainder of x^19 and every division step
    // takes part.
    unitFirst[0] = 1;
    EXPECT_EQ(checks(rs, unitFirst, 10), (std::vector<std::int16_t>{23, 32, 16, 9, 57, 9, 21, 21, 25, 52}));
    // The code is linear: all-zero data gives all-zero checks, even though the check places held
    // 99 before.
    EXPECT_EQ(checks(rs, std::vector<std::int16_t>(42, 0), 20), std::vector<std::int16_t>(20, 0));

    std::vector<std::int16_t> bad(10, 0);
    bad[3] = 64;
    EXPECT_THROW(checks(rs, bad, 10), Error);
    // Ten data and ten check symbols need 20 places, so a block of 12 must be refused before
    // anything is written past its end.
    std::vector<std::int16_t> shortBlock(12, 0);
    EXPECT_THROW(rs.calcRS(shortBlock, 10, 10), Error);
}

// Counts no mode uses get true check symbols too, from the generator of the product rule.
TEST(Reed6, EveryCountFrom1To62GivesCheckSymbols) {
    // A fixed seed repeats the same symbols on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> symbol(0, 63);
    struct Case {
        int k, t;
    };
    // Each k + t is at most 63, the number of distinct powers of alpha; 1 + 62 and 23 + 40 reach
    // that limit. With k = 0 there is no data and the checks come out zero.
    const Case cases[] = {{.k = 10, .t = 1},  {.k = 10, .t = 2},  {.k = 10, .t = 5},  {.k = 30, .t = 9},
                          {.k = 20, .t = 11}, {.k = 10, .t = 15}, {.k = 30, .t = 21}, {.k = 34, .t = 27},
                          {.k = 20, .t = 32}, {.k = 20, .t = 33}, {.k = 23, .t = 40}, {.k = 1, .t = 62},
                          {.k = 0, .t = 7},   {.k = 42, .t = 20}, {.k = 34, .t = 28}, {.k = 10, .t = 10}};
    // Shared by all cases, so each one starts with the generator the case before it left and
    // calcRS has to switch by itself.
    Reed6 rs;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " data + " + std::to_string(c.t) + " check symbols");
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::int16_t> data(static_cast<std::size_t>(c.k));
            for (auto& d : data) d = static_cast<std::int16_t>(symbol(random));
            std::vector<std::int16_t> block = data;
            const std::vector<std::int16_t> check = checks(rs, data, c.t);
            ASSERT_EQ(check.size(), static_cast<std::size_t>(c.t));
            block.insert(block.end(), check.begin(), check.end());
            // A block is a codeword exactly when it is zero at every root of the generator,
            // alpha^1 to alpha^t.
            for (int r = 1; r <= c.t; ++r) ASSERT_EQ(evaluate(rs, block, r), 0) << "root alpha^" << r;
            // The const form computes the same without touching the selection.
            std::vector<std::int16_t> again = data;
            // The filler differs from the 99 in checks, so equal results also show that neither
            // depends on what the places held.
            again.resize(data.size() + static_cast<std::size_t>(c.t), 7);
            const Reed6& shared = rs;
            shared.checkSymbols(again, static_cast<std::int16_t>(c.k), static_cast<std::int16_t>(c.t));
            EXPECT_EQ(again, block);
        }
        EXPECT_EQ(std::vector<std::int16_t>(rs.poly().begin(), rs.poly().end()), rs.generatorByProduct(c.t))
            << "calcRS leaves the generator it used";
    }
}

TEST(Reed6, CountsOutside1To62AndBadBlocksAreRefusedAndChangeNothing) {
    struct Case {
        const char* note;
        std::size_t size;
        int k, t;
        std::int16_t value; // of every data symbol
        std::int32_t number;
        std::string description;
    };
    // Each row breaks one rule. The blocks of 200 have room for k + t symbols, so those refusals
    // come from the count and not from the size.
    const Case cases[] = {
        {.note = "no check symbols",
         .size = 20,
         .k = 10,
         .t = 0,
         .value = 1,
         .number = 5,
         .description = "Invalid procedure call or argument: 0 check symbols; a block has 1 to 62"},
        {.note = "a negative count",
         .size = 20,
         .k = 10,
         .t = -1,
         .value = 1,
         .number = 5,
         .description = "Invalid procedure call or argument: -1 check symbols; a block has 1 to 62"},
        {.note = "more than a block of GF(64) holds",
         .size = 200,
         .k = 1,
         .t = 63,
         .value = 1,
         .number = 5,
         .description = "Invalid procedure call or argument: 63 check symbols; a block has 1 to 62"},
        {.note = "far more",
         .size = 200,
         .k = 10,
         .t = 100,
         .value = 1,
         .number = 5,
         .description = "Invalid procedure call or argument: 100 check symbols; a block has 1 to 62"},
        {.note = "a short block",
         .size = 12,
         .k = 10,
         .t = 5,
         .value = 1,
         .number = 9,
         .description = "Subscript out of range: block of 12 symbols is shorter than 10 + 5"},
        {.note = "a data symbol beyond 63",
         .size = 20,
         .k = 10,
         .t = 7,
         .value = 64,
         .number = 9,
         .description = "Subscript out of range: codeword 64 at block index 0 is outside 0 to 63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Reed6 rs;
        // None of the refused counts is 20, so a selection changed before the error would show in
        // the size of poly().
        rs.setPoly(20);
        // The check places keep this 5, which lets the comparison below reveal a check symbol
        // written before the refusal.
        std::vector<std::int16_t> block(c.size, 5);
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.k); ++i) block[i] = c.value;
        const std::vector<std::int16_t> before = block;
        EXPECT_TRUE(
            testkit::raises([&] { rs.calcRS(block, static_cast<std::int16_t>(c.k), static_cast<std::int16_t>(c.t)); },
                            c.number, c.description));
        EXPECT_EQ(block, before) << "nothing is written";
        EXPECT_EQ(rs.poly().size(), 20u) << "the selection stays";
    }
}

TEST(Reed6, RandomBlocksAreCodewordsAndEveryDataSymbolCounts) {
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> symbol(0, 63);
    Reed6 rs;
    struct Size {
        int k, t;
    };
    for (const Size size : {Size{10, 10}, {42, 20}, {34, 28}}) {
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<std::int16_t> data(static_cast<std::size_t>(size.k));
            for (auto& d : data) d = static_cast<std::int16_t>(symbol(random));
            std::vector<std::int16_t> block = data;
            const std::vector<std::int16_t> check = checks(rs, data, size.t);
            block.insert(block.end(), check.begin(), check.end());
            for (int r = 1; r <= size.t; ++r) ASSERT_EQ(evaluate(rs, block, r), 0) << "root alpha^" << r;

            const auto at = static_cast<std::size_t>(symbol(random) % size.k);
            std::vector<std::int16_t> changed = data;
            // The mask runs from 1 to 63: never 0, so the symbol really changes, and within six
            // bits, so it stays in the field.
            changed[at] = static_cast<std::int16_t>(changed[at] ^ (1 + symbol(random) % 63));
            // Two different codewords differ in at least t + 1 places. Blocks that differ in one
            // data symbol therefore cannot share their checks.
            ASSERT_NE(checks(rs, changed, size.t), check) << "changing symbol " << at;
        }
    }
}

TEST(AddReedSolomon, PrimaryExamplesAndBlockSplit) {
    struct Case {
        std::vector<int> primary, check;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {23, 32, 16, 9, 57, 9, 21, 21, 25, 52}},
        {{3, 8, 28, 13, 28, 44, 0, 14, 28, 62}, {7, 44, 61, 33, 7, 61, 39, 49, 40, 54}},
        {{18, 5, 13, 47, 53, 17, 2, 18, 7, 0}, {58, 4, 58, 0, 34, 63, 1, 17, 53, 30}},
    };
    for (const Case& c : cases) {
        SymbolCodewords s{};
        for (std::size_t i = 0; i < 10; ++i) s[i] = static_cast<Codeword>(c.primary[i]);
        for (std::size_t i = 10; i < 20; ++i) s[i] = 63; // overwritten whatever they held
        ecc::addReedSolomon(s, 4);
        EXPECT_EQ(std::vector<int>(s.begin() + 10, s.begin() + 20), c.check);
    }
    // Zero data gives zero checks in the primary and the secondary blocks alike, so the whole
    // array must come back unchanged.
    SymbolCodewords zero{};
    ecc::addReedSolomon(zero, 2);
    EXPECT_EQ(zero, SymbolCodewords{});

    // A change at an even offset from 20 changes only the first block's checks, and back.
    for (std::int16_t mode : std::initializer_list<std::int16_t>{4, 5}) {
        // The 124 codewords from index 20 on form two interleaved blocks: 2 * (42 + 20) with 84
        // data in mode 4, 2 * (34 + 28) with 68 data in mode 5.
        const std::size_t data = mode == 5 ? 68 : 84;
        SymbolCodewords base{};
        for (std::size_t i = 20; i < 20 + data; ++i) base[i] = static_cast<Codeword>(i % 64);
        ecc::addReedSolomon(base, mode);
        for (std::size_t parity : {0u, 1u}) {
            SymbolCodewords changed = base;
            // Flipping the lowest bit keeps the codeword within 0 to 63. Index 20 belongs to the
            // even-offset block and 21 to the odd one.
            changed[20 + parity] ^= 1;
            ecc::addReedSolomon(changed, mode);
            for (std::size_t i = 20 + data; i < 144; ++i) {
                // Both data counts are even, so the checks alternate between the blocks in the
                // same step as the data.
                const bool sameBlock = (i - 20) % 2 == parity;
                if (!sameBlock) {
                    EXPECT_EQ(changed[i], base[i]) << "mode " << mode << " index " << i;
                }
            }
            EXPECT_NE(changed, base);
        }
    }
    SymbolCodewords bad{};
    bad[30] = 64;
    const SymbolCodewords before = bad;
    EXPECT_THROW(ecc::addReedSolomon(bad, 4), Error);
    EXPECT_EQ(bad, before) << "nothing is written back";
}

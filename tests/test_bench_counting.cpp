// SPDX-License-Identifier: MIT
// The bench's reading of other encoders' symbols: codewords from modules through our grid, and
// the message length counted from the codewords as a reader walks them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codewords.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/shortest.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/model/symbol.hpp"

using namespace hexolan;

namespace {

// A mode-4 symbol whose secondary stream is `stream` followed by pads (no check codewords).
SymbolCodewords mode4(const std::vector<int>& stream) {
    // Value-initialised so that the places the loops below skip, 10 to 19 and everything from 104
    // on, hold zero. Those are the check codewords, which the tests built on this helper do
    // without.
    SymbolCodewords s{};
    s[0] = 4;
    std::vector<int> full = stream;
    // Fills the stream to the 93 places a mode-4 message has: {8, 5} gains 91 pads, a stream of 93
    // gains none. A longer stream would be cut here without notice, so a case must stay within 93.
    full.resize(93, encoding::cw::kPad);
    for (std::size_t i = 0; i < 9; ++i) s[1 + i] = static_cast<Codeword>(full[i]);
    // The ten check places at 10 to 19 split the message, so stream index 9 lands in s[20] and
    // index 92 in s[103].
    for (std::size_t i = 9; i < 93; ++i) s[20 + i - 9] = static_cast<Codeword>(full[i]);
    return s;
}

} // namespace

// The expected length counts what the message spends, latches, shifts and designators included,
// but neither the pads nor a latch that only leads to them. In {8, 5, 12, 12, 15, 63} the five
// letters count and the 63 does not; in {60, 60, 33, 33, 58} two latching codewords and two
// characters make 4, and 58 is left out.
TEST(BenchCounting, WalksTheStreamAsAReader) {
    struct Case {
        const char* note;
        std::vector<int> stream;
        std::size_t length;
    };
    // The closing latch takes the 93rd place, so no pad follows it. It must still be told from
    // message content, which is what separates the expected 92 from the 93 of the stream below.
    std::vector<int> full92(92, 1);
    full92.push_back(63);
    const std::vector<int> full93(93, 1);
    const Case cases[] = {
        {.note = "closing latch to B before the pads", .stream = {8, 5, 12, 12, 15, 63}, .length = 5},
        {.note = "no closing latch", .stream = {8, 5}, .length = 2},
        {.note = "33 after a shift to C is a character", .stream = {1, 60, 33, 63}, .length = 3},
        {.note = "33 in latched C is a character; latch A closes", .stream = {60, 60, 33, 33, 58}, .length = 4},
        {.note = "33 inside numeric compaction", .stream = {31, 33, 33, 33, 33, 33, 63}, .length = 6},
        {.note = "ECI of one codeword", .stream = {27, 5, 1, 63}, .length = 3},
        {.note = "ECI of two codewords", .stream = {27, 40, 33, 1, 63}, .length = 4},
        {.note = "ECI of three codewords", .stream = {27, 50, 33, 33, 1, 63}, .length = 5},
        {.note = "ECI of four codewords", .stream = {27, 60, 33, 33, 33, 1, 63}, .length = 6},
        {.note = "two values of A after 56 in B", .stream = {63, 1, 56, 2, 33, 63}, .length = 5},
        {.note = "three values of A after 57 in B", .stream = {63, 1, 57, 2, 3, 33, 1}, .length = 7},
        {.note = "one value of A after 59 in B", .stream = {63, 1, 59, 33, 1}, .length = 5},
        {.note = "set E's pad after a message that ends in E", .stream = {62, 62, 1, 2, 28, 28}, .length = 4},
        {.note = "28 in set A is a character", .stream = {1, 28, 2}, .length = 3},
        {.note = "full symbol, closing latch in the last place", .stream = full92, .length = 92},
        {.note = "full symbol, no closing latch", .stream = full93, .length = 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const bench::MessageCount counted = bench::messageLength(mode4(c.stream));
        // Has to stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(counted.length.has_value()) << counted.problem;
        EXPECT_EQ(*counted.length, c.length);
    }
}

TEST(BenchCounting, RefusesAModeWithoutAMessageOfItsOwn) {
    // The stream itself is one that can be counted; changing the mode codeword alone must bring
    // the refusal.
    SymbolCodewords s = mode4({1});
    s[0] = 2;
    const bench::MessageCount counted = bench::messageLength(s);
    EXPECT_FALSE(counted.length.has_value());
    EXPECT_EQ(counted.problem, "mode 2 carries no message of its own");
}

// Our own symbols, read back from their modules through the grid: the same codewords, check
// codewords that agree, and the count each encoder gives of its own message.
TEST(BenchCounting, OurSymbolsReadBackToTheirCodewordsAndLength) {
    struct Case {
        const char* note;
        std::string message;
        bool unicode = false;
    };
    const Case cases[] = {
        {.note = "shipping message",
         .message = "[)>\x1e"
                    "01\x1d"
                    "961Z00004951\x1dUPSN\x1d"
                    "06X610\x1d"
                    "159\x1dPITTSBURGH\x1dPA\x1e\x04"},
        {.note = "ends in set B", .message = "hello world"},
        {.note = "ends in set C", .message = "ABC\xc0\xc1\xc2\xc3\xc4"},
        {.note = "ends in set D", .message = "ABC\xe0\xe1\xe2\xe3\xe4"},
        {.note = "ends in set E", .message = "AB\x01\x02\x03\x04\x05"},
        {.note = "digits", .message = "123456789012345678901234567"},
        {.note = "Greek, with a designator", .message = "Καλημέρα κόσμε", .unicode = true},
        {.note = "Chinese, with a designator", .message = "北京市朝阳区建国路", .unicode = true},
    };
    // One workspace serves all the cases in turn, so a result that depended on what an earlier
    // message left behind would show up as a wrong length.
    encoding::ShortestWorkspace workspace;
    for (const Case& c : cases) {
        for (const encoding::Encoder encoder : {encoding::Encoder::Rules, encoding::Encoder::Shortest}) {
            SCOPED_TRACE(std::string(c.note) + ", " + std::string(encoding::encoderName(encoder)));
            SymbolSettings settings;
            settings.mode = 4;
            // With escapes off, the symbol is made from the message as it stands, so the same
            // string can be given straight to the encoders below for comparison.
            settings.processTilde = false;
            settings.unicode = c.unicode;
            settings.message = c.message;
            settings.encoder = encoder;
            const Symbol symbol = makeSymbol(settings);
            const SymbolCodewords back = bench::codewordsOf([&](int row, int column) {
                return symbol.modules.dark(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            });
            EXPECT_EQ(back, symbol.codewords);
            EXPECT_TRUE(bench::checksAgree(back));
            SymbolCodewords changed = back;
            // Flipping the lowest bit keeps the codeword within 0 to 63 but makes it wrong.
            // Without this half, a checksAgree that accepted everything would pass.
            changed[25] = static_cast<Codeword>(changed[25] ^ 1);
            EXPECT_FALSE(bench::checksAgree(changed));

            // Worked out apart from the symbol, by the same encoder that made it. Unicode messages
            // are decoded to text first, so that the count includes the ECI designators put in
            // front of their segments.
            std::size_t own = 0;
            if (encoder == encoding::Encoder::Shortest) {
                own = c.unicode ? encoding::shortestTextLength(encoding::decodeUtf8(c.message, "text"), workspace)
                                : static_cast<std::size_t>(encoding::encodeShortest(c.message, workspace).length);
            } else {
                own = c.unicode
                          ? static_cast<std::size_t>(
                                encoding::encode(encoding::chooseSegments(encoding::decodeUtf8(c.message, "text")))
                                    .length)
                          : static_cast<std::size_t>(encoding::encode(c.message).length);
            }
            const bench::MessageCount counted = bench::messageLength(back);
            ASSERT_TRUE(counted.length.has_value()) << counted.problem;
            EXPECT_EQ(*counted.length, own);
        }
    }
}

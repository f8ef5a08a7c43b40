// SPDX-License-Identifier: MIT
// The reader against the degradation table: for each row, pictures of our symbols and zint's
// at 200 to 600 dpi, turned in steps of 5 degrees, must read back exactly what went in (99 %
// of them at least), and none may read a wrong message. Pictures without any symbol of ours
// must read nothing.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "degrade.hpp"
#include "hexolan/reading/read.hpp"
#include "rates.hpp"

namespace hexolan {
namespace {

using testkit::Degradation;
using testkit::Encoder;
using testkit::Outcome;

constexpr int kDpis[] = {200, 300, 400, 600};

// The pictures of every row are drawn from these, drawn once.
const reading::GreyImage& drawn(Encoder encoder, std::size_t message, int dpi) {
    static std::map<std::tuple<Encoder, std::size_t, int>, reading::GreyImage> cache;
    const auto key = std::tuple{encoder, message, dpi};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, testkit::drawSymbol(encoder, testkit::rateMessages()[message], dpi)).first;
    return it->second;
}

class Rates : public ::testing::TestWithParam<Degradation> {};

// 20 pictures a row: ours and zint's in turn, each message and resolution, 20 different turns
// (a step of 35 degrees goes through every multiple of 5 in 72 steps; each row starts 5
// degrees further on). The label row stays at 200 and 300 dpi, where a label is a few
// million pixels rather than eight.
TEST_P(Rates, ReadExactlyAndNeverWrongly) {
    const Degradation row = GetParam();
    const auto rowIndex = static_cast<int>(row);
    ASSERT_TRUE(testkit::haveZint());
    testkit::Tally tally;
    std::ostringstream misses;
    for (int k = 0; k < 20; ++k) {
        const Encoder encoder = k % 2 == 0 ? Encoder::Hexolan : Encoder::Zint;
        const std::size_t message = static_cast<std::size_t>(k) % testkit::rateMessages().size();
        const int dpi = kDpis[(k / 2) % (row == Degradation::OnLabel ? 2 : 4)];
        const double degrees = (k * 35 + rowIndex * 5) % 360;
        const reading::GreyImage& symbol = drawn(encoder, message, dpi);
        ASSERT_GT(symbol.width, 0) << testkit::nameOf(encoder);
        const reading::GreyImage picture =
            testkit::degrade(row, symbol, testkit::modulePixels(dpi), degrees, static_cast<std::uint32_t>(k));
        const reading::PictureRead read = reading::readPicture(picture.view());
        const Outcome outcome = testkit::judge(read, testkit::rateMessages()[message]);
        tally.add(outcome);
        if (outcome != Outcome::Exact) {
            misses << "\n  " << (outcome == Outcome::Wrong ? "WRONG " : "unread ") << testkit::nameOf(encoder) << ", "
                   << testkit::rateMessages()[message].note << ", " << dpi << " dpi, " << degrees << " degrees"
                   << (read.unread.empty() ? "" : ": " + read.unread.front().decoded.failure);
        }
    }
    RecordProperty("rate", std::to_string(tally.rate()));
    EXPECT_GE(tally.rate(), 0.99) << testkit::nameOf(row) << ": " << tally.exact << " of " << tally.pictures
                                  << " read exactly" << misses.str();
    EXPECT_EQ(tally.wrong, 0) << testkit::nameOf(row) << misses.str();
}

std::string rowName(const ::testing::TestParamInfo<Degradation>& info) {
    static const char* const names[] = {"Clean", "Turned",   "Scaled", "Blurred", "Noisy",
                                        "Jpeg",  "Gradient", "Tilted", "Spread",  "OnLabel"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Degradations, Rates, ::testing::ValuesIn(testkit::kDegradations), rowName);

// What counts as an exact read: everything that went in, nothing else.
TEST(RatesJudge, ExactOnlyWhenEverythingThatWentInComesBack) {
    const testkit::RateMessage& parcel = testkit::rateMessages()[0];
    ASSERT_EQ(parcel.settings.mode, 2);
    const reading::PictureRead read = reading::readPicture(testkit::drawSymbol(Encoder::Hexolan, parcel, 300).view());
    ASSERT_EQ(read.symbols.size(), 1u);
    EXPECT_EQ(testkit::judge(read, parcel), Outcome::Exact);
    struct Case {
        const char* note;
        void (*change)(reading::Message&);
    };
    const Case cases[] = {
        {.note = "a byte more", .change = [](reading::Message& m) { m.bytes += "X"; }},
        {.note = "another mode", .change = [](reading::Message& m) { m.mode = 3; }},
        {.note = "another postal code", .change = [](reading::Message& m) { m.postalCode = "152382803"; }},
        {.note = "another country", .change = [](reading::Message& m) { m.country = 841; }},
        {.note = "another class of service", .change = [](reading::Message& m) { m.service = 2; }},
        {.note = "structured append", .change = [](reading::Message& m) { m.structuredAppend = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        reading::PictureRead changed = read;
        c.change(*changed.symbols[0].decoded.message);
        EXPECT_EQ(testkit::judge(changed, parcel), Outcome::Wrong);
    }
    reading::PictureRead twice = read;
    twice.symbols.push_back(read.symbols[0]);
    EXPECT_EQ(testkit::judge(twice, parcel), Outcome::Wrong);
    EXPECT_EQ(testkit::judge(reading::PictureRead{}, parcel), Outcome::None);
    EXPECT_EQ(testkit::judge(true, parcel.bytes, "2", parcel), Outcome::Exact);
    EXPECT_EQ(testkit::judge(true, parcel.bytes, "4", parcel), Outcome::Wrong);
    EXPECT_EQ(testkit::judge(false, "", "", parcel), Outcome::None);
}

// 180 small pictures (at most 450 pixels a side, but for a large symbol of another
// symbology) of noise, text, lines, blocks and other symbologies: nothing read; and the
// pictures really hold marks.
TEST(RatesFalseReads, NothingReadWhereThereIsNoSymbol) {
    std::ostringstream reads;
    int read = 0;
    for (std::uint32_t seed = 1; seed <= 180; ++seed) {
        const reading::GreyImage page = testkit::withoutSymbol(seed, 450);
        const reading::PictureRead r = reading::readPicture(page.view());
        if (r.symbols.empty()) continue;
        ++read;
        reads << "\n  seed " << seed << ": " << r.symbols.front().decoded.message->bytes;
    }
    EXPECT_EQ(read, 0) << reads.str();
}

TEST(RatesFalseReads, ThePicturesHoldMarks) {
    for (std::uint32_t seed = 1; seed <= 18; ++seed) {
        SCOPED_TRACE(seed);
        const reading::GreyImage page = testkit::withoutSymbol(seed, 450);
        int dark = 0;
        for (std::uint8_t p : page.pixels) dark += p < 128 ? 1 : 0;
        EXPECT_GT(dark, 100);
    }
}

} // namespace
} // namespace hexolan

// SPDX-License-Identifier: MIT
// The degradation table in full: for every row, our symbols, zint's and bwip-js's at 200,
// 300, 400 and 600 dpi, turned every 5 degrees of the full turn, read by readPicture and by
// zxing-cpp (its normal search, not the pure one) on the same pictures; 1,000 pictures
// without a symbol; and how long a reading takes, ours beside zxing-cpp's.
#include "rates_table.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "degrade.hpp"
#include "hexolan/reading/read.hpp"
#include "image_file.hpp"
#include "rates.hpp"
#ifdef HEXOLAN_BENCH_READER
#include "reader.hpp"
#endif

namespace hexolan::bench {

namespace {

using reading::GreyImage;
using testkit::Degradation;
using testkit::Encoder;
using testkit::Tally;

// The order matters. A position in this list is also the position in kBwipjsScales and the last
// digit of a bwip-js request id, so the two lists must stay equally long and in step: position 2
// is 400 dpi here and scale 4 there.
constexpr int kDpis[] = {200, 300, 400, 600};
#ifdef HEXOLAN_BENCH_READER
// Lets ordinary code ask whether zxing-cpp is built in, so that the tables can print a dash or a
// note instead of zeros that look like results.
constexpr bool kZxing = true;
#else
constexpr bool kZxing = false;
#endif
// bwip-js draws 3.5 pixels a module at scale 1: these are 202, 303, 404 and 606 dpi.
constexpr int kBwipjsScales[] = {2, 3, 4, 6};

// bwip-js's pictures: per message and resolution, when it drew them.
std::map<std::pair<std::size_t, int>, GreyImage>& bwipjsPictures() {
    // Shared by loadBwipjsPictures, which fills it, and by encoders() and drawn(), which look in
    // it. It has to be filled before DegradationTable builds its jobs, or bwip-js gets no rows.
    static std::map<std::pair<std::size_t, int>, GreyImage> pictures;
    return pictures;
}

std::string hex(const std::string& bytes) {
    std::string out;
    // Two hex digits and the terminating NUL.
    char two[3];
    for (const char c : bytes) {
        // The step through unsigned char keeps bytes from 0x80 up at two digits. Where char is
        // signed, 0xE9 would otherwise widen to ffffffe9, and the buffer would keep only "ff".
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += two;
    }
    return out;
}

// Whose symbols the table has.
std::vector<Encoder> encoders() {
    // This order is also the order of the columns in the table by encoder. Hexolan is always
    // there; the other two only when they can supply symbols.
    std::vector<Encoder> out{Encoder::Hexolan};
    if (testkit::haveZint()) out.push_back(Encoder::Zint);
    if (!bwipjsPictures().empty()) out.push_back(Encoder::Bwipjs);
    return out;
}

// The upright picture of `message` by `encoder` at about `dpi`, and its module in pixels;
// empty when the encoder did not draw it (bwip-js draws modes 4 and 5 here: its modes 2 and 3
// take the carrier fields in a structured message of their own).
std::pair<GreyImage, double> drawn(Encoder encoder, std::size_t message, int dpi) {
    if (encoder != Encoder::Bwipjs)
        return {testkit::drawSymbol(encoder, testkit::rateMessages()[message], dpi), testkit::modulePixels(dpi)};
    // The position of `dpi` in kDpis, which picks the scale below. `dpi` must be one of the listed
    // values, since find would otherwise give the end position, past the last scale.
    const auto at = std::find(std::begin(kDpis), std::end(kDpis), dpi) - std::begin(kDpis);
    const auto it = bwipjsPictures().find({message, dpi});
    // DegradationTable knows this empty result by its width of 0 and leaves the picture out.
    if (it == bwipjsPictures().end()) return {};
    // At 400 dpi the position is 2 and the scale 4, so a module is 3.5 * 4 = 14 pixels.
    return {it->second, 3.5 * kBwipjsScales[at]};
}

// The upright tallies count a part of the same pictures again, those at 0 degrees; they are not to
// be added to the first two.
struct Cell {
    Tally ours, zxing, oursUpright, zxingUpright;
};
// What DegradationTable leaves behind for printReadingTables, which runs apart from it and prints
// nothing of this while `ran` is false.
struct Table {
    bool ran = false;
    std::map<std::pair<Degradation, Encoder>, Cell> cells;
    std::vector<std::string> misses; // what ours did not read exactly
    // What ours read exactly but with too little margin (DecodedSymbol::doubtful): hexolan
    // read exits 3 on these without --accept-doubtful.
    std::vector<std::string> doubtful;
    // Whether zxing-cpp read the pictures too; without it its tallies hold only the None outcomes
    // that each Result starts with.
    bool zxing = false;
    double seconds = 0;
};
Table& table() {
    static Table t;
    return t;
}

// `ours` counts symbols and `oursCandidates` the finds that did not decode, so one picture can add
// several to either. `zxing` rises by at most one a picture.
struct FalseReads {
    bool ran = false;
    int pictures = 0, ours = 0, oursCandidates = 0, zxing = 0;
    std::vector<std::uint32_t> oursSeeds;
};
FalseReads& falseReads() {
    static FalseReads f;
    return f;
}

// Runs `work(i)` for i in [0, n) on every core but one.
void parallel(std::size_t n, const std::function<void(std::size_t)>& work) {
    // The threads share this counter instead of splitting the range beforehand, so a thread with
    // quick pictures simply takes more of them.
    std::atomic<std::size_t> next{0};
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency() - 1);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // The atomic increment hands each index to exactly one thread. A thread stops at the
            // first index at or beyond n, so the counter ends above n, which does no harm.
            for (std::size_t i = next++; i < n; i = next++) work(i);
        });
    }
    // The threads hold references to `next` and `work`, so they must end before this returns.
    // Joining also makes everything they wrote visible to the caller. `work` must not throw: an
    // exception that leaves a thread ends the program.
    for (std::thread& t : pool) t.join();
}

// One picture of the table.
struct Job {
    Degradation row;
    Encoder encoder;
    std::size_t message;
    int dpi;
    double degrees;
    // Passed on to testkit::degrade and printed with each miss, so that the same picture can be
    // made again.
    std::uint32_t variant;
};

// Lists every picture first, then degrades and reads them in parallel, and tallies on one thread
// at the end. Neither the table nor the lists of misses needs a lock that way, and the misses come
// out in job order whatever the threads did.
void DegradationTable(benchmark::State& state) {
    std::vector<Job> jobs;
    const std::size_t messages = testkit::rateMessages().size();
    for (const Degradation row : testkit::kDegradations) {
        for (const Encoder encoder : encoders()) {
            for (const int dpi : kDpis) {
                // Upright: each message once. The others: every 5 degrees, the messages in turn.
                const int turns = row == Degradation::Clean ? static_cast<int>(messages) : 72;
                // 72 turns of 5 degrees make the full 360. The message changes with the angle, so
                // a turned row does not try every message at every angle.
                for (int k = 0; k < turns; ++k) {
                    const std::size_t message = static_cast<std::size_t>(k) % messages;
                    // Only bwip-js may lack a picture. Its gaps are dropped here rather than
                    // counted as misses, so its cells can rest on fewer pictures than the others.
                    if (drawn(encoder, message, dpi).first.width == 0 && encoder == Encoder::Bwipjs) continue;
                    // The variant depends on turn and resolution but not on the encoder, so each
                    // encoder meets the same ones: turn 10 has 50 degrees, with variant 210 at 200
                    // dpi and 310 at 300 dpi.
                    jobs.push_back({row, encoder, message, dpi, row == Degradation::Clean ? 0.0 : 5.0 * k,
                                    static_cast<std::uint32_t>(k + dpi)});
                }
            }
        }
    }
    // Drawn once, before the threads read them.
    std::map<std::tuple<Encoder, std::size_t, int>, std::pair<GreyImage, double>> symbols;
    for (const Job& j : jobs) {
        const auto key = std::tuple{j.encoder, j.message, j.dpi};
        // One drawing serves each row and angle that uses the same encoder, message and
        // resolution.
        if (!symbols.count(key)) symbols[key] = drawn(j.encoder, j.message, j.dpi);
    }
    // The outcomes start as None, so a reader that is not built, or that finds nothing, needs no
    // case of its own.
    struct Result {
        testkit::Outcome ours = testkit::Outcome::None, zxing = testkit::Outcome::None;
        std::string failure;
        std::string doubt; // why ours read it doubtfully; empty when it did not
    };
    // One slot for each job, made before the threads start. Each job writes only its own slot and
    // the vector never grows meanwhile, so no lock is needed.
    std::vector<Result> results(jobs.size());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        parallel(jobs.size(), [&](std::size_t i) {
            const Job& j = jobs[i];
            // at() only looks up. The [] of a map may insert, which would be a data race between
            // the threads.
            const auto& [symbol, module] = symbols.at(std::tuple{j.encoder, j.message, j.dpi});
            // Degraded inside the job, so the seconds reported cover making the pictures as well
            // as reading them. Both readers then get this same picture.
            const GreyImage picture = testkit::degrade(j.row, symbol, module, j.degrees, j.variant);
            const testkit::RateMessage& expected = testkit::rateMessages()[j.message];
            const reading::PictureRead read = reading::readPicture(picture.view());
            results[i].ours = testkit::judge(read, expected);
            // Only the first candidate that did not decode gives the reason. With no such
            // candidate the text stays empty, and an unread picture is listed as "not found".
            if (!read.unread.empty()) results[i].failure = read.unread.front().decoded.failure;
            if (!read.symbols.empty()) results[i].doubt = read.symbols.front().decoded.correction.doubt();
#ifdef HEXOLAN_BENCH_READER
            const testkit::Decoded z = testkit::decode(picture.view(), testkit::Search::Normal);
            results[i].zxing = testkit::judge(z.valid, z.bytes, z.mode, expected);
#endif
        });
        // Stored in the table at once because `start` ends with the loop; the reset below carries
        // it over.
        table().seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Table& t = table();
    // Replaces the whole table, so a repeated run starts from empty cells and lists instead of
    // adding to the last one. The time just measured is the one value kept.
    t = Table{.ran = true, .cells = {}, .misses = {}, .doubtful = {}, .zxing = kZxing, .seconds = t.seconds};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        // The first job of a row and encoder creates the cell. A pair without jobs gets none, and
        // the printing relies on that to show a dash.
        Cell& c = t.cells[{j.row, j.encoder}];
        c.ours.add(results[i].ours);
        c.zxing.add(results[i].zxing);
        // In the Clean row this holds for every picture, so both pairs of tallies agree. In a
        // turned row only turn 0 qualifies: for Hexolan, 4 of 4 * 72 = 288 pictures, one for each
        // resolution.
        if (j.degrees == 0) {
            c.oursUpright.add(results[i].ours);
            c.zxingUpright.add(results[i].zxing);
        }
        // Independent of the check below: an exact reading can be listed here without being a
        // miss.
        if (!results[i].doubt.empty()) {
            std::ostringstream m;
            m << testkit::nameOf(j.row) << ", " << testkit::nameOf(j.encoder) << ", "
              << testkit::rateMessages()[j.message].note << ", " << j.dpi << " dpi, " << j.degrees
              << " degrees, variant " << j.variant << ": " << results[i].doubt;
            t.doubtful.push_back(m.str());
        }
        // Both unread and wrongly read pictures are listed. The prefix tells them apart, as a
        // wrong message is worse than none.
        if (results[i].ours != testkit::Outcome::Exact) {
            std::ostringstream m;
            m << (results[i].ours == testkit::Outcome::Wrong ? "WRONG " : "unread ") << testkit::nameOf(j.row) << ", "
              << testkit::nameOf(j.encoder) << ", " << testkit::rateMessages()[j.message].note << ", " << j.dpi
              << " dpi, " << j.degrees << " degrees, variant " << j.variant
              << (results[i].failure.empty() ? ", not found" : ": " + results[i].failure);
            t.misses.push_back(m.str());
        }
    }
    state.counters["pictures"] = static_cast<double>(jobs.size());
    state.counters["doubtful"] = static_cast<double>(t.doubtful.size());
}
// One iteration is the whole table, so it is not repeated for a steadier time. Real time is used
// because the work runs on other threads, which the main thread's CPU time would not show.
BENCHMARK(DegradationTable)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void NoFalseReads(benchmark::State& state) {
    constexpr std::uint32_t kPictures = 1000;
    // Ints rather than vector<bool>, whose packed bits share bytes: neighbouring pictures may be
    // written by different threads at the same time.
    std::vector<int> ours(kPictures), candidates(kPictures), zxing(kPictures);
    for (auto _ : state) {
        parallel(kPictures, [&](std::size_t i) {
            // Seeds run from 1 to 1000, one above the index. The list of false reads below uses
            // the same numbering, so a printed number can be given to withoutSymbol again.
            const GreyImage page = testkit::withoutSymbol(static_cast<std::uint32_t>(i + 1));
            const reading::PictureRead read = reading::readPicture(page.view());
            ours[i] = static_cast<int>(read.symbols.size());
            candidates[i] = static_cast<int>(read.unread.size());
#ifdef HEXOLAN_BENCH_READER
            // Stays 0 throughout when zxing-cpp is not built; the printing then shows a dash
            // instead.
            zxing[i] = testkit::decode(page.view(), testkit::Search::Normal).valid ? 1 : 0;
#endif
        });
    }
    FalseReads& f = falseReads();
    f = FalseReads{.ran = true,
                   .pictures = static_cast<int>(kPictures),
                   .ours = 0,
                   .oursCandidates = 0,
                   .zxing = 0,
                   .oursSeeds = {}};
    for (std::uint32_t i = 0; i < kPictures; ++i) {
        f.ours += ours[i];
        f.oursCandidates += candidates[i];
        f.zxing += zxing[i];
        if (ours[i] > 0) f.oursSeeds.push_back(i + 1);
    }
}
BENCHMARK(NoFalseReads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- speed ----

const testkit::RateMessage& speedMessage() { return testkit::rateMessages()[2]; }

// A 4 x 6 inch label at 300 dpi with the symbol among text, rules, a Code 128 and a QR Code.
const GreyImage& speedLabel() {
    // Drawn on the first call and kept. Both label benchmarks make that call in their check,
    // before the timed loop, so drawing is not part of the time.
    static const GreyImage label =
        testkit::degrade(Degradation::OnLabel, testkit::drawSymbol(Encoder::Hexolan, speedMessage(), 300),
                         testkit::modulePixels(300), 0, 1);
    return label;
}
// The symbol alone, upright, at 300 dpi.
const GreyImage& speedPure() {
    static const GreyImage pure = testkit::drawSymbol(Encoder::Hexolan, speedMessage(), 300);
    return pure;
}

// A time for a reading that fails would mean nothing, so the benchmark is skipped with an error.
// It has to be called before the timed loop, which then does not run.
void checkOurs(benchmark::State& state, const GreyImage& picture) {
    if (testkit::judge(reading::readPicture(picture.view()), speedMessage()) != testkit::Outcome::Exact)
        state.SkipWithError("our reader does not read the picture exactly");
}

// ReadLabel: readPicture on the label; ReadPure: on the symbol alone.
void ReadLabel(benchmark::State& state) {
    checkOurs(state, speedLabel());
    // DoNotOptimize keeps the compiler from dropping a reading whose result nobody uses.
    for (auto _ : state) benchmark::DoNotOptimize(reading::readPicture(speedLabel().view()));
}
BENCHMARK(ReadLabel)->Unit(benchmark::kMillisecond);
void ReadPure(benchmark::State& state) {
    checkOurs(state, speedPure());
    for (auto _ : state) benchmark::DoNotOptimize(reading::readPicture(speedPure().view()));
}
BENCHMARK(ReadPure)->Unit(benchmark::kMillisecond);

// Grey noise of 600 x 600 pixels: nothing to find, and much that looks like a start.
void ReadNoise(benchmark::State& state) {
    // The page is made once, outside the loop, so each iteration reads the same noise and only the
    // reading is timed.
    GreyImage page(600, 600, 128);
    page = testkit::noise(page, 60, 3);
    for (auto _ : state) benchmark::DoNotOptimize(reading::readPicture(page.view()));
}
BENCHMARK(ReadNoise)->Unit(benchmark::kMillisecond);

#ifdef HEXOLAN_BENCH_READER
// Unlike checkOurs this only labels the benchmark: the time is still taken when zxing-cpp fails,
// and the label says that it belongs to a failed reading.
void checkZxing(benchmark::State& state, const GreyImage& picture, testkit::Search search) {
    const testkit::Decoded z = testkit::decode(picture.view(), search);
    if (testkit::judge(z.valid, z.bytes, z.mode, speedMessage()) != testkit::Outcome::Exact)
        state.SetLabel("zxing-cpp does not read it: " + (z.error.empty() ? std::string("nothing found") : z.error));
}
// The same pictures read by zxing-cpp: the label with its normal search, the symbol alone
// with its pure one.
void ZxingLabel(benchmark::State& state) {
    checkZxing(state, speedLabel(), testkit::Search::Normal);
    for (auto _ : state) benchmark::DoNotOptimize(testkit::decode(speedLabel().view(), testkit::Search::Normal));
}
BENCHMARK(ZxingLabel)->Unit(benchmark::kMillisecond);
void ZxingPure(benchmark::State& state) {
    checkZxing(state, speedPure(), testkit::Search::Pure);
    for (auto _ : state) benchmark::DoNotOptimize(testkit::decode(speedPure().view(), testkit::Search::Pure));
}
BENCHMARK(ZxingPure)->Unit(benchmark::kMillisecond);
// The same picture as ZxingPure with the other search, so the two times differ by the search
// alone.
void ZxingPureNormalSearch(benchmark::State& state) {
    checkZxing(state, speedPure(), testkit::Search::Normal);
    for (auto _ : state) benchmark::DoNotOptimize(testkit::decode(speedPure().view(), testkit::Search::Normal));
}
BENCHMARK(ZxingPureNormalSearch)->Unit(benchmark::kMillisecond);
#endif

std::string percent(const Tally& t) {
    // A cell without pictures has no rate; the dash also avoids a division by zero.
    if (t.pictures == 0) return "-";
    char s[64];
    // A rate of 0.996 becomes "99.6 %", and with two wrong readings "99.6 % (2 wrong)".
    std::snprintf(s, sizeof s, "%.1f %%", 100.0 * t.rate());
    std::string out = s;
    if (t.wrong > 0) out += " (" + std::to_string(t.wrong) + " wrong)";
    return out;
}

} // namespace

void writeBwipjsPictureRequests(std::ostream& out, const std::string& requestsPath) {
    const auto& messages = testkit::rateMessages();
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const std::int16_t mode = messages[m].settings.mode;
        if (mode != 4 && mode != 5) continue;
        for (std::size_t s = 0; s < std::size(kBwipjsScales); ++s) {
            // Packs message and resolution into one number that loadBwipjsPictures takes apart
            // again: message 3 at 400 dpi is 3 * 10 + 2 = 32. It works for at most ten
            // resolutions.
            const std::size_t id = m * 10 + s;
            // The message goes as hex because the fields are parted by blanks and the requests by
            // line ends, and a message may hold either.
            out << "png " << id << ' ' << kBwipjsScales[s] << ' ' << mode << ' ' << hex(messages[m].settings.message)
                << ' ' << requestsPath << '.' << id << ".png\n";
        }
    }
}

// False means only that the file did not open. A picture that was not drawn or cannot be loaded is
// noted on stderr and left out, and the rest still load.
bool loadBwipjsPictures(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, status, file;
        std::size_t id = 0;
        fields >> kind >> id >> status >> file;
        // Passes over results of other kinds, and blank lines too, whose failed extraction leaves
        // `kind` empty.
        if (kind != "png") continue;
        if (status != "ok") {
            std::fprintf(stderr, "hexolan_bench: bwip-js drew no picture %zu:%s\n", id, line.c_str() + 4);
            continue;
        }
        try {
            // Id 32 gives message 3 and position 2, so 400 dpi. The right side of an assignment is
            // evaluated first, so a file that fails to load leaves no empty entry behind, which
            // encoders() would take for a picture.
            bwipjsPictures()[{id / 10, kDpis[id % 10]}] = cli::readImageFile(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hexolan_bench: %s\n", e.what());
        }
    }
    return true;
}

void printReadingTables() {
    const Table& t = table();
    if (t.ran) {
        const std::vector<Encoder> all = encoders();
        std::printf("\n### Reading degraded pictures\n\n");
        std::printf("Pictures read exactly (message bytes, mode and carrier fields as encoded), by our reader and "
                    "by zxing-cpp %s on the same pictures%s. Symbols by",
                    "1.4 (ReadBarcode: formats MaxiCode, tryHarder on, isPure off)",
                    t.zxing ? "" : " (not built: no zxing-cpp)");
        // Joins the names as a sentence: nothing before the first, " and" before the last, a comma
        // before those between.
        for (std::size_t e = 0; e < all.size(); ++e)
            std::printf("%s %s", e == 0 ? "" : (e + 1 == all.size() ? " and" : ","), testkit::nameOf(all[e]));
        std::printf(" at 200, 300, 400 and 600 dpi; each row but the first turned every 5 degrees of the full "
                    "turn. %zu misses of ours.\n\n",
                    t.misses.size());
        std::printf(
            "| Degradation | Pictures | Hexolan | zxing-cpp | Hexolan, upright only | zxing-cpp, upright only |\n");
        std::printf("|---|---:|---:|---:|---:|---:|\n");
        for (const Degradation row : testkit::kDegradations) {
            // Adds up the encoders' cells into one line for the row. Counts are added, not
            // percentages, so an encoder with fewer pictures weighs less.
            Cell sum;
            for (const Encoder e : all) {
                // find, because the table is const here and a missing pair must stay missing.
                const auto it = t.cells.find({row, e});
                if (it == t.cells.end()) continue;
                for (auto [to, from] :
                     {std::pair{&sum.ours, &it->second.ours}, std::pair{&sum.zxing, &it->second.zxing},
                      std::pair{&sum.oursUpright, &it->second.oursUpright},
                      std::pair{&sum.zxingUpright, &it->second.zxingUpright}}) {
                    to->pictures += from->pictures;
                    to->exact += from->exact;
                    to->wrong += from->wrong;
                }
            }
            // Our count serves as the number of pictures for both readers, since each job adds one
            // outcome to either tally.
            std::printf("| %s | %d | %s | %s | %s | %s |\n", testkit::nameOf(row), sum.ours.pictures,
                        percent(sum.ours).c_str(), percent(sum.zxing).c_str(), percent(sum.oursUpright).c_str(),
                        percent(sum.zxingUpright).c_str());
        }
        std::printf("\nThe same by encoder (Hexolan / zxing-cpp):\n\n| Degradation |");
        for (const Encoder e : all) std::printf(" %s |", testkit::nameOf(e));
        std::printf("\n|---|");
        for (std::size_t e = 0; e < all.size(); ++e) std::printf("---:|");
        std::printf("\n");
        for (const Degradation row : testkit::kDegradations) {
            std::printf("| %s |", testkit::nameOf(row));
            for (const Encoder e : all) {
                const auto it = t.cells.find({row, e});
                // The dash keeps the columns in line with the header when an encoder has no
                // pictures in this row.
                if (it == t.cells.end()) {
                    std::printf(" - |");
                    continue;
                }
                std::printf(" %s / %s |", percent(it->second.ours).c_str(), percent(it->second.zxing).c_str());
            }
            std::printf("\n");
        }
        std::printf("\n(%.0f s on %u threads.) Our misses:\n\n", t.seconds,
                    std::max(1u, std::thread::hardware_concurrency() - 1));
        for (const std::string& m : t.misses) std::printf("- %s\n", m.c_str());
        std::printf("\n%zu pictures read doubtfully (hexolan read exits 3 on them):\n\n", t.doubtful.size());
        for (const std::string& m : t.doubtful) std::printf("- %s\n", m.c_str());
    }
    const FalseReads& f = falseReads();
    if (f.ran) {
        // The temporary string from to_string lives until the printf call is complete, so its
        // c_str() may be passed on directly.
        std::printf(
            "\n### False reads\n\n%d pictures without a symbol of ours (noise, text, lines, random blocks, "
            "zint's QR Code, Code 128, Data Matrix, Aztec and PDF417 at 1 to 6 pixels a module, some turned):\n\n"
            "| Reader | Symbols read |\n|---|---:|\n| Hexolan | %d |\n| zxing-cpp | %s |\n\n"
            "(Ours found %d candidates there that did not decode.)\n",
            f.pictures, f.ours, kZxing ? std::to_string(f.zxing).c_str() : "-", f.oursCandidates);
        for (const std::uint32_t seed : f.oursSeeds) std::printf("- read a symbol on picture %u\n", seed);
    }
}

} // namespace hexolan::bench

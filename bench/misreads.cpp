// SPDX-License-Identifier: MIT
// How often damage to a symbol's codewords reads back as another message, with the block that
// was damaged corrected. Real symbols (carrier messages of modes 2 and 3, a mode-4 and a mode-5
// message) have random codewords of one block set to random wrong values, many millions of
// times on several threads; each read is corrected (ecc::correctSymbol) and decoded, and a
// message other than the one drawn is counted, by how many check symbols its correction of the
// damaged block left unused and whether the symbol's correction was doubtful. Too long for the
// test run: run it by hand.
//
//   hexolan_misreads [millions=50] [threads=8] [block=primary|even] [seed=1]
//
// Damage has 6 to 10 wrong codewords in half the trials (the primary; 11 to 20 for a
// secondary block) and any weight from 1 to the block's size in the other half.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hexolan/ecc/assembly.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/reading/message.hpp"

namespace {

using namespace hexolan;

struct Original {
    SymbolCodewords codewords{};
    reading::Message message;
};

std::vector<Original> originals() {
    std::vector<SymbolSettings> settings(4);
    settings[0].mode = 2;
    settings[0].postalCode = "152382802";
    settings[0].country = "840";
    settings[0].serviceClass = "001";
    settings[0].message = "[)>\x1e"
                          "01\x1d"
                          "961Z00004951\x1dUPSN\x1d"
                          "06X610\x1d"
                          "159\x1d"
                          "1234567\x1d"
                          "1/1\x1d\x1dY\x1d"
                          "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04";
    settings[1].mode = 3;
    settings[1].postalCode = "B1050";
    settings[1].country = "056";
    settings[1].serviceClass = "999";
    settings[1].message = "HELLO WORLD";
    settings[2].mode = 4;
    settings[2].message = "1Z 999 AA1 01 2345 6784 SHIP TO: 123 MAIN STREET, SPRINGFIELD 12345";
    settings[3].mode = 5;
    settings[3].message = "THE QUICK BROWN FOX";
    std::vector<Original> out;
    for (const SymbolSettings& s : settings) {
        Original o;
        o.codewords = makeSymbol(s).codewords;
        o.message = *reading::decodeMessage(o.codewords).message;
        out.push_back(std::move(o));
    }
    return out;
}

// Counts of reads that came back as another message, by the damaged block's unused check
// symbols (0 to 28), and whether the whole symbol was called doubtful.
struct Tally {
    std::uint64_t trials = 0;
    std::uint64_t refused = 0;
    std::uint64_t right = 0;
    std::array<std::uint64_t, 29> wrongByUnused{};
    std::uint64_t wrongDoubtful = 0;
    std::uint64_t wrongConfident = 0;
    std::vector<std::string> examples; // the first few wrong reads: the symbol, its damaged block, what it read as
};

std::string exampleOf(std::size_t symbol, const SymbolCodewords& damaged, bool primary, const reading::Message& m,
                      const ecc::BlockCorrection& c) {
    std::string out = "symbol " + std::to_string(symbol) + ", " + std::to_string(c.errors) + " errors corrected:";
    for (std::size_t i = 0; i < (primary ? 20U : 62U); ++i) {
        out += ' ' + std::to_string(damaged[primary ? i : 20 + 2 * i]);
    }
    out += " -> mode " + std::to_string(m.mode);
    if (m.postalCode) {
        out += ", postal code " + *m.postalCode + ", country " + std::to_string(*m.country) + ", class " +
               std::to_string(*m.service);
    }
    return out;
}

void run(const std::vector<Original>& symbols, bool primary, std::uint64_t trials, std::uint64_t seed, Tally& t) {
    std::mt19937_64 random(seed);
    std::array<std::size_t, 62> order{};
    const std::array<std::uint8_t, 144> noErasures{};
    for (std::uint64_t n = 0; n < trials; ++n) {
        const Original& o = symbols[n % symbols.size()];
        SymbolCodewords cw = o.codewords;
        const std::size_t blockSize = primary ? 20 : 62;
        for (std::size_t i = 0; i < blockSize; ++i) order[i] = i;
        std::size_t weight = 0;
        if (n % 2 == 0) {
            weight = primary ? 6 + random() % 5 : 11 + random() % 10;
        } else {
            weight = 1 + random() % blockSize;
        }
        for (std::size_t i = 0; i < weight; ++i) {
            std::swap(order[i], order[i + random() % (blockSize - i)]);
            const std::size_t at = primary ? order[i] : 20 + 2 * order[i];
            cw[at] = static_cast<Codeword>((cw[at] + 1 + random() % 63) % 64);
        }
        const SymbolCodewords damaged = cw;
        const ecc::SymbolCorrection c = ecc::correctSymbol(cw, noErasures);
        ++t.trials;
        if (!c.corrected()) {
            ++t.refused;
            continue;
        }
        const reading::MessageResult m = reading::decodeMessage(cw);
        if (!m.message) {
            ++t.refused;
            continue;
        }
        if (*m.message == o.message) {
            ++t.right;
            continue;
        }
        const ecc::BlockCorrection& damagedBlock = primary ? c.primary : c.even;
        ++t.wrongByUnused[static_cast<std::size_t>(damagedBlock.unused())];
        ++(c.doubtful() ? t.wrongDoubtful : t.wrongConfident);
        if (t.examples.size() < 3 || damagedBlock.unused() > 0)
            t.examples.push_back(exampleOf(n % symbols.size(), damaged, primary, *m.message, damagedBlock));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t millions = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50;
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 8;
    const bool primary = argc > 3 ? std::string(argv[3]) != "even" : true;
    const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    const std::vector<Original> symbols = originals();
    const std::uint64_t total = millions * 1000000;
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < threads; ++k) {
        const std::uint64_t share = total / threads + (k < total % threads ? 1 : 0);
        workers.emplace_back(run, std::cref(symbols), primary, share, seed * 1000 + k, std::ref(tallies[k]));
    }
    for (std::thread& w : workers) w.join();
    Tally all;
    for (const Tally& t : tallies) {
        all.trials += t.trials;
        all.refused += t.refused;
        all.right += t.right;
        for (std::size_t u = 0; u < all.wrongByUnused.size(); ++u) all.wrongByUnused[u] += t.wrongByUnused[u];
        all.wrongDoubtful += t.wrongDoubtful;
        all.wrongConfident += t.wrongConfident;
    }
    std::printf("block %s, %llu damaged symbols, seed %llu\n", primary ? "primary" : "even",
                static_cast<unsigned long long>(all.trials), static_cast<unsigned long long>(seed));
    std::printf("  refused or no message: %llu\n", static_cast<unsigned long long>(all.refused));
    std::printf("  the message drawn:     %llu\n", static_cast<unsigned long long>(all.right));
    std::printf("  another message:       %llu (doubtful %llu, reported as read %llu)\n",
                static_cast<unsigned long long>(all.wrongDoubtful + all.wrongConfident),
                static_cast<unsigned long long>(all.wrongDoubtful),
                static_cast<unsigned long long>(all.wrongConfident));
    for (std::size_t u = 0; u < all.wrongByUnused.size(); ++u) {
        if (all.wrongByUnused[u] != 0) {
            std::printf("    with %zu check symbols unused: %llu\n", u,
                        static_cast<unsigned long long>(all.wrongByUnused[u]));
        }
    }
    std::printf("  the first wrong reads of each thread:\n");
    for (const Tally& t : tallies) {
        for (const std::string& e : t.examples) std::printf("    %s\n", e.c_str());
    }
    return all.wrongConfident == 0 ? 0 : 1;
}

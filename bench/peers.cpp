// SPDX-License-Identifier: MIT
// How many codewords each encoder spends on the same messages: ours by the rule order and by
// the shortest path, zint through its C API and bwip-js through bench/bwipjs.js. Every
// encoder's symbol is read back through our grid and its message counted by one reader
// (codewords.hpp), so that all are counted alike.
#include "peers.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codewords.hpp"
#include "corpus.hpp"
#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/shortest.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"
#include "hexolan/model/symbol.hpp"

#ifdef HEXOLAN_BENCH_PEER
#include <zint.h>
#endif
#ifdef HEXOLAN_BENCH_READER
#include "reader.hpp"
#endif

namespace hexolan::bench {

namespace {

using Count = std::optional<std::size_t>;

// Each byte becomes two lower-case digits, high half first, so 0xC5 gives "c5" and an empty input
// an empty string. The request file and the printed tables both use this form.
std::string hex(std::string_view bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC5 would be negative and its shift would index in
        // front of the digits; the cast keeps both halves in 0 to 15.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A message as it can be read in a table cell: printable ASCII as it is, the rest escaped.
std::string shown(const CorpusMessage& m) {
    std::string out;
    for (const char c : m.bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A bare bar would end the table cell, and a bare backslash could be taken for the start
        // of one of the escapes written below.
        if (b == '|' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else if (m.unicode && b >= 0x80) {
            out += c; // UTF-8 text shows as itself
        } else {
            // An escape takes four characters and the terminator, so eight are enough: CR becomes
            // \x0D. Bytes from 0x80 up come here too when the message is raw bytes, since they are
            // then not UTF-8.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
            out += buffer;
        }
    }
    return out;
}

// What the real reader makes of a symbol: exactly the message (its bytes, or for text beyond
// ISO-8859-1 its text through the designators); the message but for CRs read as LF (the
// reader, zxing-cpp 1.4, takes set A's value 0, which every encoder here writes for CR, for
// LF; a CR in set E it reads as CR); or something else.
enum class Read : std::uint8_t { Exact, CrAsLf, Wrong };

// nullopt without the reader.
std::optional<Read> readsBack(const SymbolCodewords& codewords, const CorpusMessage& m) {
#ifdef HEXOLAN_BENCH_READER
    // The symbol is rebuilt from the codewords alone and drawn through our grid, whichever encoder
    // they came from, so the reader judges the codewords and not an encoder's drawing. The mode is
    // the low four bits of the first codeword.
    model::Symbol symbol;
    symbol.codewords = codewords;
    symbol.mode = static_cast<std::int16_t>(codewords[0] & 0x0F);
    symbol.modules = model::ModuleMatrix(codewords, model::standardGrid());
    const testkit::Decoded d = testkit::decode(symbol);
    // A failed decode is a result, Wrong, and not nullopt: nullopt is kept for a build without the
    // reader, and the tables leave it out of their totals.
    if (!d.valid) return Read::Wrong;
    const std::string& read = m.unicode ? d.text : d.bytes;
    if (read == m.bytes) return Read::Exact;
    // A CR may be read as LF where its encoder wrote set A's value for it, and as itself elsewhere.
    const bool crAsLf = std::equal(read.begin(), read.end(), m.bytes.begin(), m.bytes.end(),
                                   [](char got, char sent) { return got == sent || (sent == '\r' && got == '\n'); });
    // The four-iterator std::equal is also false when the lengths differ, so a lost or added byte
    // is Wrong. "A\rB" read as "A\nB" is CrAsLf, but an LF sent and read as CR is Wrong.
    return crAsLf ? Read::CrAsLf : Read::Wrong;
#else
    (void)codewords;
    (void)m;
    return std::nullopt;
#endif
}

// ---- ours ----

struct OurCount {
    // Empty when the encoder refused the message or its codewords could not be counted; error then
    // holds the reason.
    Count length;               // counted from the symbol's codewords, as every encoder's
    Count ownLength;            // the encoder's own count of its message
    bool gridRoundTrip = false; // the modules read back through the grid are the codewords
    std::optional<Read> read;   // what the reader reads
    std::string error;
};

model::SymbolSettings settingsOf(const CorpusMessage& m, encoding::Encoder encoder) {
    model::SymbolSettings s;
    s.mode = 4;
    s.processTilde = false;
    s.unicode = m.unicode;
    s.message = m.bytes;
    s.encoder = encoder;
    return s;
}

// Asks the encoder's length functions directly, without going through a symbol, so that countOurs
// can set this figure against the one counted from the modules. The workspace is used by the
// shortest path only.
Count ownLength(const CorpusMessage& m, encoding::Encoder encoder, encoding::ShortestWorkspace& workspace) {
    if (encoder == encoding::Encoder::Rules) {
        if (!m.unicode) return static_cast<std::size_t>(encoding::encode(m.bytes).length);
        // Text has to be split into segments with their character sets before the rules can encode
        // it; raw bytes go in as they are.
        const std::vector<encoding::Segment> segments = encoding::chooseSegments(encoding::decodeUtf8(m.bytes, "text"));
        return static_cast<std::size_t>(encoding::encode(segments).length);
    }
    if (!m.unicode) {
        // Raw bytes are one segment with no ECI. The span below only points at this local, which
        // lives until the call has returned.
        const encoding::Segment whole{std::nullopt, m.bytes};
        return encoding::shortestLength(std::span<const encoding::Segment>(&whole, 1), workspace);
    }
    return encoding::shortestTextLength(encoding::decodeUtf8(m.bytes, "text"), workspace);
}

// A refusal is a result here: the library's Error ends up in the error field and the run goes on
// to the next message. Fields set before the throw keep their values; other exceptions pass
// through.
OurCount countOurs(const CorpusMessage& m, encoding::Encoder encoder, encoding::ShortestWorkspace& workspace) {
    OurCount out;
    try {
        const model::Symbol symbol = model::makeSymbol(settingsOf(m, encoder));
        // The codewords are taken from the modules and not copied from the symbol, so the grid is
        // tested on the way and our count follows the same path as the peers'.
        const SymbolCodewords back = codewordsOf([&](int r, int c) {
            return symbol.modules.dark(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
        });
        out.gridRoundTrip = back == symbol.codewords;
        const MessageCount counted = messageLength(back);
        out.length = counted.length;
        if (!counted.length) out.error = counted.problem;
        out.ownLength = ownLength(m, encoder, workspace);
        out.read = readsBack(back, m);
    } catch (const Error& e) {
        out.error = e.what();
    }
    return out;
}

// ---- zint ----

struct PeerCount {
    Count length;
    bool checksAgree = false; // the check codewords read back match the data read back
    // Kept so that a symbol loaded from the bwip-js results can go to the reader later, once the
    // message it stands for is at hand.
    std::optional<SymbolCodewords> codewords;
    std::optional<Read> read; // what the reader reads
    std::string error;
};

#ifdef HEXOLAN_BENCH_PEER
PeerCount countZint(const CorpusMessage& m) {
    PeerCount out;
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_MAXICODE;
    // For MaxiCode, zint takes the mode from option_1; it is 4 here as in settingsOf, so that both
    // encoders have the same room.
    z->option_1 = 4;
    // UNICODE_MODE makes zint take the input as UTF-8, while DATA_MODE takes it as plain bytes.
    z->input_mode = m.unicode ? UNICODE_MODE : DATA_MODE;
    const int status =
        ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(m.bytes.data()), static_cast<int>(m.bytes.size()));
    // Codes below ZINT_ERROR are warnings, with which zint still makes a symbol; only those from
    // ZINT_ERROR up count as a refusal. The error text is copied into a string because it belongs
    // to the symbol deleted below.
    if (status >= ZINT_ERROR) {
        out.error = z->errtxt;
    } else {
        const SymbolCodewords back = codewordsOf([&](int r, int c) {
            // zint packs eight modules to a byte, lowest bit first: column 13 is byte 1 (13 >> 3),
            // bit 5 (13 & 7).
            return ((z->encoded_data[r][static_cast<unsigned>(c) >> 3] >> (static_cast<unsigned>(c) & 7)) & 1) != 0;
        });
        out.checksAgree = checksAgree(back);
        out.codewords = back;
        out.read = readsBack(back, m);
        const MessageCount counted = messageLength(back);
        out.length = counted.length;
        if (!counted.length) out.error = counted.problem;
    }
    ZBarcode_Delete(z);
    return out;
}
#endif

// ---- bwip-js ----

// Its results as read: per message, the count in each set it was given (the fewest taken).
struct BwipjsResults {
    bool loaded = false;
    std::string path;
    std::map<std::size_t, PeerCount> messages;
    // These count symbols over all character sets, while messages keeps one entry per message, so
    // symbols can be larger than the size of that map.
    std::size_t symbols = 0, checkFailures = 0;
    std::map<std::size_t, std::size_t> capacity; // per stretch, the most characters over the sets given
};
// One instance for the whole program. loadBwipjsResults has to fill it before the benchmarks run,
// because PeerCodewords copies its entries into the rows; left unfilled, it has loaded false and
// empty maps.
BwipjsResults& bwipjs() {
    static BwipjsResults results;
    return results;
}

// The character sets bwip-js is given a text beyond ISO-8859-1 in: it takes the ECI from its
// caller and chooses none itself, so each set of ours that holds the whole text is tried.
std::vector<std::pair<std::int32_t, std::string>> bwipjsVariants(std::u32string_view text) {
    // The list is empty when no single set holds the whole text. No request is then written for
    // that message, no result comes back, and it counts as not fitting for bwip-js.
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const encoding::EciCharset& set : encoding::eciCharsets()) {
        if (std::optional<std::string> bytes = encoding::convertText(text, set.eci)) {
            out.emplace_back(set.eci, std::move(*bytes));
        }
    }
    return out;
}

// ---- the ECI capacity stretches ----

const char* const kStretches[] = {
    "Zażółć gęślą jaźń ", "Příliš žluťoučký kůň ", "Καλημέρα κόσμε ", "Привет мир ",    "Şişli İstanbul ", "שלום עולם ",
    "مرحبا بالعالم ",     "สวัสดีชาวโลก ",           "你好世界",        "こんにちは世界", "안녕하세요 ",     "📦🍷 ",
    "12,50 € ",           "Łódź Москва "};
// The position in the list is the key in the request file, in the results and in the capacity
// table. After a reordering, results made earlier would be credited to the wrong text.
constexpr int kStretchCount = static_cast<int>(sizeof kStretches / sizeof *kStretches);
constexpr int kStretchCharacters = 200; // no script fits more than 138 characters

// Counts code points, not bytes or whole repetitions. The Russian stretch has 11 characters: 18
// copies make 198, the 19th brings 209, and the resize cuts that to 200. A stretch must not be
// empty, or the loop would not end.
std::u32string repeated(int k) {
    const std::u32string stretch = encoding::decodeUtf8(kStretches[k], "text");
    std::u32string text;
    while (text.size() < kStretchCharacters) text += stretch;
    text.resize(kStretchCharacters);
    return text;
}

// ---- the comparison ----

struct Row {
    // The message's position in Comparison::corpus; the tables look up its category and bytes
    // through it, so rows and corpus have to come from the same run.
    std::size_t index = 0;
    OurCount shortest, rules;
    PeerCount zint, bwip;
};

struct Comparison {
    // Set once the rows are complete; the comparison is not printed when the benchmark was
    // filtered out.
    bool ran = false;
    std::vector<CorpusMessage> corpus;
    std::vector<Row> rows;
};
Comparison& comparison() {
    static Comparison c;
    return c;
}

struct Capacity {
    std::size_t rules = 0, shortest = 0, zint = 0;
};
// Holds only the stretches whose benchmark ran. The map is ordered, so the table follows the order
// of kStretches whatever the order of the runs.
std::map<int, Capacity>& capacities() {
    static std::map<int, Capacity> c;
    return c;
}

// As a constant it can be tested with a plain if and used in the column table, so the printing
// code needs no conditional compilation of its own.
constexpr bool kZintLinked =
#ifdef HEXOLAN_BENCH_PEER
    true;
#else
    false;
#endif

} // namespace

void writeBwipjsRequests(const std::string& path) {
    std::ofstream out(path);
    // The index written here is how a result finds its message again in PeerCodewords, so
    // makeCorpus has to give the same messages in the same order in both runs.
    const std::vector<CorpusMessage> corpus = makeCorpus();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const CorpusMessage& m = corpus[i];
        if (!m.unicode) {
            // The fields are kind, index, ECI and bytes in hex; a dash stands where there is no
            // ECI. The bytes "AB" at index 5 give "msg 5 - 4142".
            out << "msg " << i << " - " << hex(m.bytes) << '\n';
            continue;
        }
        for (const auto& [eci, bytes] : bwipjsVariants(encoding::decodeUtf8(m.bytes, "text"))) {
            out << "msg " << i << ' ' << eci << ' ' << hex(bytes) << '\n';
        }
    }
    for (int k = 0; k < kStretchCount; ++k) {
        const std::u32string text = repeated(k);
        for (const encoding::EciCharset& set : encoding::eciCharsets()) {
            // The byte offset where each character ends, in this set.
            std::string bytes, ends;
            bool holds = true;
            for (const char32_t c : text) {
                // Converting one character at a time shows where each ends: two characters of
                // three bytes each give "3,6". The first n characters can then be cut off at the
                // nth offset without splitting one.
                const std::optional<std::string> one = encoding::convertText(std::u32string_view(&c, 1), set.eci);
                // One character outside the set rules the set out for this stretch, and the part
                // gathered so far is dropped.
                if (!one) {
                    holds = false;
                    break;
                }
                bytes += *one;
                if (!ends.empty()) ends += ',';
                ends += std::to_string(bytes.size());
            }
            if (holds) out << "cap " << k << ' ' << set.eci << ' ' << hex(bytes) << ' ' << ends << '\n';
        }
    }
    // A stream that failed to open stays failed through all the writes, so a single test at the
    // end reports it.
    if (!out) throw Error::invalidArgument("cannot write " + path);
}

bool loadBwipjsResults(const std::string& path) {
    BwipjsResults& r = bwipjs();
    // Stored before the file is opened, so that the closing note can name the path even when it
    // could not be read.
    r.path = path;
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // A "cap" line goes on with stretch, ECI and characters; a "msg" line with index, ECI and
        // status, then the modules after "ok" or a reason after anything else. The key has to be a
        // number, as std::stoul throws otherwise.
        std::istringstream fields(line);
        std::string kind, key, eci, status;
        fields >> kind >> key >> eci;
        if (kind == "cap") {
            std::size_t characters = 0;
            fields >> characters;
            // The first line for a stretch creates its entry as zero; each further set can only
            // raise it.
            std::size_t& best = r.capacity[std::stoul(key)];
            best = std::max(best, characters);
            continue;
        }
        if (kind != "msg") continue;
        fields >> status;
        PeerCount count;
        if (status == "ok") {
            std::string bits;
            fields >> bits;
            // One character per module, 33 rows of 30, which makes 990. Row 2, column 5 is at 2 *
            // 30 + 5 = 65. A line of another length is skipped, which also keeps the index below
            // inside the string.
            if (bits.size() != 33 * 30) continue;
            const SymbolCodewords back = codewordsOf(
                [&](int row, int column) { return bits[static_cast<std::size_t>(row * 30 + column)] == '1'; });
            ++r.symbols;
            count.checksAgree = checksAgree(back);
            count.codewords = back;
            if (!count.checksAgree) ++r.checkFailures;
            const MessageCount counted = messageLength(back);
            count.length = counted.length;
            count.error = counted.problem;
        } else {
            std::getline(fields, count.error);
        }
        // The fewest codewords over the sets it was given.
        auto [at, fresh] = r.messages.try_emplace(std::stoul(key), count);
        // A new count replaces the kept one only if it has a length and the kept one has none or a
        // larger one. Results of none, 61, 58 and 58 leave the first 58; a refusal stays only when
        // every set was refused.
        if (!fresh && count.length && (!at->second.length || *count.length < *at->second.length)) at->second = count;
    }
    r.loaded = true;
    return true;
}

namespace {

void PeerCodewords(benchmark::State& state) {
    Comparison& c = comparison();
    encoding::ShortestWorkspace workspace;
    for (auto _ : state) {
        // The corpus and the rows are replaced together on each pass, so a repeated run neither
        // doubles the rows nor leaves indices into an older corpus.
        c.corpus = makeCorpus();
        c.rows.clear();
        for (std::size_t i = 0; i < c.corpus.size(); ++i) {
            const CorpusMessage& m = c.corpus[i];
            Row row;
            row.index = i;
            row.rules = countOurs(m, encoding::Encoder::Rules, workspace);
            row.shortest = countOurs(m, encoding::Encoder::Shortest, workspace);
#ifdef HEXOLAN_BENCH_PEER
            row.zint = countZint(m);
#endif
            if (const auto at = bwipjs().messages.find(i); at != bwipjs().messages.end()) {
                row.bwip = at->second;
                // The reader's verdict needs the sent message, which the loader does not have, so
                // it is made here from the stored codewords.
                if (row.bwip.codewords) row.bwip.read = readsBack(*row.bwip.codewords, m);
            }
            c.rows.push_back(std::move(row));
        }
    }
    c.ran = true;
    state.counters["messages"] = static_cast<double>(c.corpus.size());
}
// The counts are the result and the time is incidental, so one pass is enough.
BENCHMARK(PeerCodewords)->Iterations(1)->Unit(benchmark::kMillisecond);

// How many characters of each script fit one mode-4 symbol, ours with each encoder and
// zint's with its own choice of one ECI: the stretch is repeated until it no longer fits.
// bwip-js's, where bench/bwipjs.js has run, come from the same stretches in each set.
void EciCapacity(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::u32string text = repeated(k);
    const auto ours = [](encoding::Encoder encoder) {
        return [encoder](const std::string& utf8) {
            model::SymbolSettings s;
            s.unicode = true;
            s.message = utf8;
            s.encoder = encoder;
            try {
                // The symbol itself is thrown away; whether making it throws is the whole answer.
                model::makeSymbol(s);
                return true;
            } catch (const Error&) {
                return false;
            }
        };
    };
    // The body has to compile without zint too, since the plain if on kZintLinked further down
    // still names this lambda.
    [[maybe_unused]] const auto zint = [](const std::string& utf8) {
#ifdef HEXOLAN_BENCH_PEER
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_MAXICODE;
        z->option_1 = 4;
        z->input_mode = UNICODE_MODE;
        const int status =
            ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        ZBarcode_Delete(z);
        // A warning still counts as fitting, by the same limit as in countZint.
        return status < ZINT_ERROR;
#else
        (void)utf8;
        return false;
#endif
    };
    // Encodes ever longer prefixes, one whole character more each time, and stops at the first
    // that is refused: if the 61st character no longer fits, the result is 60. The result cannot
    // exceed kStretchCharacters, so that constant has to stay above what a symbol can hold.
    const auto longest = [&](const auto& fits) {
        std::string utf8;
        std::size_t best = 0;
        for (const char32_t c : text) {
            utf8 += encoding::utf8Of(c);
            if (!fits(utf8)) break;
            ++best;
        }
        return best;
    };
    Capacity capacity;
    for (auto _ : state) {
        capacity.rules = longest(ours(encoding::Encoder::Rules));
        capacity.shortest = longest(ours(encoding::Encoder::Shortest));
        if (kZintLinked) capacity.zint = longest(zint);
    }
    capacities()[k] = capacity;
    state.counters["rules"] = static_cast<double>(capacity.rules);
    state.counters["shortest"] = static_cast<double>(capacity.shortest);
    if (kZintLinked) state.counters["zint"] = static_cast<double>(capacity.zint);
    // The counter is left out when there is no figure, so that a missing result is not shown as
    // zero.
    if (const auto at = bwipjs().capacity.find(static_cast<std::size_t>(k)); at != bwipjs().capacity.end()) {
        state.counters["bwip-js"] = static_cast<double>(at->second);
    }
    state.SetLabel(kStretches[k]);
}
BENCHMARK(EciCapacity)->DenseRange(0, kStretchCount - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- tables ----

struct Column {
    const char* name;
    bool present;
    Count (*of)(const Row&);
};

// The order matters: the code below takes 0 and 1 as ours and 2 and 3 as the peers, and sizes its
// arrays for four columns. A new column means changing those numbers too.
const Column kColumns[] = {
    {"ours, shortest", true, [](const Row& r) { return r.shortest.length; }},
    {"ours, rules", true, [](const Row& r) { return r.rules.length; }},
    {"zint", kZintLinked, [](const Row& r) { return r.zint.length; }},
    {"bwip-js", false, [](const Row& r) { return r.bwip.length; }},
};

// Whether bwip-js has results is known only at run time, so its column is recognised by its
// address and its stored flag is not used. It has to stay at index 3.
bool present(const Column& c) { return &c == &kColumns[3] ? bwipjs().loaded : c.present; }

void printComparison() {
    const Comparison& c = comparison();
    std::printf("\n### Message codewords on %zu messages, mode 4\n\n", c.rows.size());
    std::printf("Totals over the messages every encoder shown fits; \"not fitting\" counts the messages an encoder\n"
                "refuses (more than 93 codewords, or a character it cannot carry).\n\n");

    // Categories are listed in the order in which the corpus first shows them, with "total" added
    // last as a name that takes in every row.
    std::vector<std::string> categories;
    for (const CorpusMessage& m : c.corpus) {
        if (std::find(categories.begin(), categories.end(), m.category) == categories.end())
            categories.push_back(m.category);
    }
    categories.push_back("total");

    std::printf("| category | messages | all fit |");
    for (const Column& col : kColumns) {
        if (present(col)) std::printf(" %s |", col.name);
    }
    std::printf("\n|---|---:|---:|");
    for (const Column& col : kColumns) {
        if (present(col)) std::printf("---:|");
    }
    std::printf("\n");
    for (const std::string& category : categories) {
        std::size_t messages = 0, allFit = 0;
        std::size_t sums[4] = {}, misfits[4] = {};
        for (const Row& r : c.rows) {
            if (category != "total" && c.corpus[r.index].category != category) continue;
            ++messages;
            bool all = true;
            for (std::size_t k = 0; k < 4; ++k) {
                if (!present(kColumns[k])) continue;
                // One refusal by an encoder shown keeps the message out of every sum, so the
                // totals cover the same messages. With 40 and 42 for ours and a refusal by zint,
                // zint's misfits rise by one and no sum changes.
                if (!kColumns[k].of(r)) {
                    ++misfits[k];
                    all = false;
                }
            }
            if (!all) continue;
            ++allFit;
            for (std::size_t k = 0; k < 4; ++k) {
                if (present(kColumns[k])) sums[k] += *kColumns[k].of(r);
            }
        }
        std::printf("| %s | %zu | %zu |", category.c_str(), messages, allFit);
        for (std::size_t k = 0; k < 4; ++k) {
            if (!present(kColumns[k])) continue;
            std::printf(" %zu", sums[k]);
            if (misfits[k] > 0) std::printf(" (%zu not fitting)", misfits[k]);
            std::printf(" |");
        }
        std::printf("\n");
    }

    // The worst case: the largest excess of ours over each peer, on the messages both fit.
    std::printf("\n| ours against | ");
    for (std::size_t p = 2; p < 4; ++p) {
        if (present(kColumns[p])) std::printf("%s: worst excess | more / same / fewer |", kColumns[p].name);
    }
    std::printf("\n|---|");
    for (std::size_t p = 2; p < 4; ++p) {
        if (present(kColumns[p])) std::printf("---:|---:|");
    }
    std::printf("\n");
    for (std::size_t o = 0; o < 2; ++o) {
        if (!present(kColumns[o])) continue;
        std::printf("| %s |", kColumns[o].name);
        for (std::size_t p = 2; p < 4; ++p) {
            if (!present(kColumns[p])) continue;
            // Starts below any difference that lengths of at most 93 can give. A negative result
            // means ours was shorter on every shared message: differences of -3 and -1 leave -1.
            long worst = -1000;
            std::size_t more = 0, same = 0, fewer = 0;
            for (const Row& r : c.rows) {
                const Count a = kColumns[o].of(r), b = kColumns[p].of(r);
                // Only the two encoders compared have to fit the message, so these figures can
                // rest on more messages than the sums above.
                if (!a || !b) continue;
                const long d = static_cast<long>(*a) - static_cast<long>(*b);
                worst = std::max(worst, d);
                (d > 0 ? more : d == 0 ? same : fewer) += 1;
            }
            // The strings made for the excess are temporaries, but they live until the whole
            // printf call is done, so their pointers hold for that long.
            std::printf(" %s | %zu / %zu / %zu |",
                        worst > 0 ? ("+" + std::to_string(worst)).c_str() : std::to_string(worst).c_str(), more, same,
                        fewer);
        }
        std::printf("\n");
    }

    // The messages where the shortest path spends more than a peer: faults of the shortest path.
    {
        std::size_t listed = 0;
        std::printf("\nMessages where ours (shortest) spends more than a peer:\n");
        for (const Row& r : c.rows) {
            for (std::size_t p = 2; p < 4; ++p) {
                const Count a = r.shortest.length, b = kColumns[p].of(r);
                // The peers are tested one by one, so a message on which ours loses to both is
                // listed twice.
                if (!present(kColumns[p]) || !a || !b || *a <= *b) continue;
                const CorpusMessage& m = c.corpus[r.index];
                std::printf("  #%zu %s: shortest %zu, %s %zu; \"%s\" (hex %s)\n", r.index, m.category.c_str(), *a,
                            kColumns[p].name, *b, shown(m).c_str(), hex(m.bytes).c_str());
                ++listed;
            }
        }
        if (listed == 0) std::printf("  none\n");
    }

    // The messages no encoder fits, and why.
    std::size_t none = 0;
    for (const Row& r : c.rows) {
        bool any = false;
        // A column that is not shown does not count, so without zint or bwip-js the list covers
        // the messages that our encoders alone refuse.
        for (const Column& col : kColumns) any = any || (present(col) && col.of(r));
        if (any) continue;
        if (none++ == 0) std::printf("\nMessages no encoder fits:\n");
        std::printf("  #%zu %s: %s; \"%s\"\n", r.index, c.corpus[r.index].category.c_str(), r.rules.error.c_str(),
                    shown(c.corpus[r.index]).c_str());
    }

    // The readings behind the counts.
    std::size_t ours = 0, oursRoundTrip = 0, ownAgree = 0, ownCompared = 0, zintSymbols = 0, zintChecks = 0;
    for (const Row& r : c.rows) {
        for (const OurCount* o : {&r.rules, &r.shortest}) {
            if (!o->length && o->error.empty()) continue; // not run
            if (o->length) {
                ++ours;
                if (o->gridRoundTrip) ++oursRoundTrip;
                if (o->ownLength) {
                    ++ownCompared;
                    if (*o->ownLength == *o->length) ++ownAgree;
                }
            }
        }
        if (r.zint.length || r.zint.checksAgree) {
            ++zintSymbols;
            if (r.zint.checksAgree) ++zintChecks;
        }
    }
    for (const Row& r : c.rows) {
        for (const OurCount* o : {&r.rules, &r.shortest}) {
            // Only disagreements are printed, with the message in hex so that the case can be
            // repeated exactly.
            if (o->length && o->ownLength && *o->length != *o->ownLength) {
                std::printf("  #%zu %s: ours (%s) counted %zu from the modules, %zu by the encoder; hex %s\n", r.index,
                            c.corpus[r.index].category.c_str(), o == &r.rules ? "rules" : "shortest", *o->length,
                            *o->ownLength, hex(c.corpus[r.index].bytes).c_str());
            }
            if (o->length && !o->gridRoundTrip) {
                std::printf("  #%zu: ours (%s) read back through the grid differs from its codewords\n", r.index,
                            o == &r.rules ? "rules" : "shortest");
            }
        }
    }
    std::printf("\nThe real reader (zxing-cpp) on the symbols, drawn from the codewords read back:\n");
    struct Reads {
        const char* name;
        std::size_t exact = 0, crAsLf = 0, of = 0;
    } reads[] = {{"ours, shortest"}, {"ours, rules"}, {"zint"}, {"bwip-js"}};
    for (const Row& r : c.rows) {
        // The order has to match the names in reads, because both are indexed by the same k.
        const std::optional<Read> outcome[] = {r.shortest.read, r.rules.read, r.zint.read, r.bwip.read};
        for (std::size_t k = 0; k < 4; ++k) {
            // There is no verdict when the build has no reader or the encoder made no symbol;
            // neither enters the number the shares are taken of.
            if (!outcome[k]) continue;
            ++reads[k].of;
            if (*outcome[k] == Read::Exact) {
                ++reads[k].exact;
            } else if (*outcome[k] == Read::CrAsLf) {
                ++reads[k].crAsLf;
            } else {
                std::printf("  #%zu %s: %s not read as the message; \"%s\"\n", r.index,
                            c.corpus[r.index].category.c_str(), reads[k].name, shown(c.corpus[r.index]).c_str());
            }
        }
    }
    for (const Reads& k : reads) {
        if (k.of > 0) {
            std::printf("  %s: %zu of %zu read as exactly the message, %zu more with CR read as LF\n", k.name, k.exact,
                        k.of, k.crAsLf);
        }
    }
    if (reads[0].of + reads[1].of == 0) std::printf("  (no reader in this build)\n");

    std::printf("\nReadings: our symbols whose modules read back through the grid to their codewords: %zu of %zu;\n"
                "our counts from the modules equal to the encoder's own length: %zu of %zu;\n",
                oursRoundTrip, ours, ownAgree, ownCompared);
    if (kZintLinked)
        std::printf("zint symbols whose check codewords agree with the data read back: %zu of %zu;\n", zintChecks,
                    zintSymbols);
    if (bwipjs().loaded) {
        std::printf("bwip-js symbols whose check codewords agree with the data read back: %zu of %zu.\n",
                    bwipjs().symbols - bwipjs().checkFailures, bwipjs().symbols);
    } else {
        std::printf("bwip-js: no results read (%s); scripts/bench.sh makes them where node and bwip-js are "
                    "installed.\n",
                    bwipjs().path.empty() ? "no --bwipjs-results given" : bwipjs().path.c_str());
    }
    std::printf(
        "ECI text: ours chooses its character sets; zint one ECI of its own choice; bwip-js chooses none, so it\n"
        "is given each of our sets that holds the whole text and the fewest codewords are taken.\n");
}

void printCapacity() {
    if (capacities().empty()) return;
    std::printf("\n### Characters of each script in one mode-4 symbol\n\n| text repeated |");
    const bool bwip = bwipjs().loaded;
    std::printf(" ours, shortest | ours, rules | zint |%s\n|---|", bwip ? " bwip-js |" : "");
    std::printf("---:|---:|---:|%s\n", bwip ? "---:|" : "");
    for (const auto& [k, cap] : capacities()) {
        std::string stretch = kStretches[k];
        // Without zint the cell is a dash, since the zero left in the struct would look like a
        // measured capacity.
        std::printf("| \"%s\" | %zu | %zu | %s |", stretch.c_str(), cap.shortest, cap.rules,
                    kZintLinked ? std::to_string(cap.zint).c_str() : "—");
        if (bwip) {
            // Looked up with find because the indexing operator would add a zero entry for a
            // stretch without a result.
            const auto at = bwipjs().capacity.find(static_cast<std::size_t>(k));
            std::printf(" %s |", at == bwipjs().capacity.end() ? "—" : std::to_string(at->second).c_str());
        }
        std::printf("\n");
    }
    std::printf("\nbwip-js takes an ECI only from its caller: its figure is the most over our character sets, each\n"
                "given the whole text (— where none holds it).\n");
}

} // namespace

// To be called after the benchmarks have run, as it prints what they stored; each table is left
// out when its benchmark did not run.
void printPeerTables() {
    if (comparison().ran) printComparison();
    printCapacity();
}

} // namespace hexolan::bench

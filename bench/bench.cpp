// SPDX-License-Identifier: MIT
// Speed of the encoder, the paint and the export, beside the peer MaxiCode encoder where it
// is installed, and the floor no paint can beat: clearing the surface once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "hexolan/encoding/eci.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/host/bmp.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/host/raster_surface.hpp"
#include "hexolan/model/symbol.hpp"
#include "hexolan/output/output.hpp"
#include "peers.hpp"
#include "rates_table.hpp"

#ifdef HEXOLAN_BENCH_PEER
#include <zint.h>
#endif

// ---- Counting allocator: heap allocations made while a benchmark runs ----
// The replacements pair malloc with free; GCC cannot see that through the inlined
// allocator calls and warns of a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::size_t> allocations{0};
}
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A typical shipping message: carrier header, tracking number, addresses, weight.
const std::string kMessage = "[)>\x1e"
                             "01\x1d"
                             "961Z00004951\x1dUPSN\x1d"
                             "06X610\x1d"
                             "159\x1d"
                             "1234567\x1d"
                             "1/1\x1d"
                             "10.1\x1dY\x1d"
                             "634 ALPHA DR\x1dPITTSBURGH\x1dPA\x1e\x04";

struct App : hexolan::host::Ambient {
    bool UserMode() const override { return true; }
};

struct Bench {
    hexolan::host::RasterSurface surface;
    App app;
    hexolan::host::ConsoleRuntime runtime{[](const std::string&) {}};
    hexolan::Hexolan control{{surface, app, runtime}};

    explicit Bench(std::int16_t dpi) {
        control.setStandAlone(true);
        control.setMode(4);
        control.setData(kMessage);
        control.setResolution(dpi);
        control.setSize(control.PreferredWidth(), control.PreferredHeight());
    }
};

void Encode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(hexolan::encoding::encode(kMessage));
    state.SetLabel(std::to_string(kMessage.size()) + " characters");
}
BENCHMARK(Encode);

// The same message by the shortest path, its workspace reused as the paint reuses it.
void EncodeShortest(benchmark::State& state) {
    hexolan::encoding::ShortestWorkspace workspace;
    for (auto _ : state) benchmark::DoNotOptimize(hexolan::encoding::encodeShortest(kMessage, workspace));
    state.SetLabel(std::to_string(kMessage.size()) + " characters");
}
BENCHMARK(EncodeShortest);

// The symbol's codewords with the encoder set to the shortest path and the workspace reused:
// after the first call nothing is allocated. Arg 0: the shipping message; 1: text that needs
// ECI designators (a Greek address).
void EncodeSymbolShortest(benchmark::State& state) {
    hexolan::SymbolSettings settings;
    settings.mode = 4;
    settings.encoder = hexolan::Encoder::Shortest;
    if (state.range(0) == 0) {
        settings.message = kMessage;
    } else {
        settings.unicode = true;
        settings.message = "Γιώργος Παπαδόπουλος, Οδός Ερμού 25, 105 63 Αθήνα";
    }
    hexolan::SymbolWorkspace workspace;
    benchmark::DoNotOptimize(hexolan::encodeSymbol(settings, workspace));
    const std::size_t before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(hexolan::encodeSymbol(settings, workspace));
    state.counters["allocs/encode"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetLabel(state.range(0) == 0 ? "shipping message" : "ECI text");
}
BENCHMARK(EncodeSymbolShortest)->Arg(0)->Arg(1);

// Everything but the pixels: tilde escapes, primary, encoding, structured append, error correction.
void SymbolCodewords(benchmark::State& state) {
    Bench b(200);
    for (auto _ : state) benchmark::DoNotOptimize(b.control.symbolCodewords());
}
BENCHMARK(SymbolCodewords);

void Paint(benchmark::State& state) {
    Bench b(static_cast<std::int16_t>(state.range(0)));
    b.control.paintBarcode();
    const std::size_t before = allocations.load();
    // A paint is done when its picture can be read.
    for (auto _ : state) {
        b.control.paintBarcode();
        benchmark::DoNotOptimize(b.surface.Image().pixels);
    }
    state.counters["allocs/paint"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.counters["pixels"] = static_cast<double>(b.surface.pixelWidth()) * b.surface.pixelHeight();
}
BENCHMARK(Paint)->Arg(200)->Arg(300)->Arg(600);

// A paint with the control's Encoder set to the shortest path: after the first, nothing is
// allocated. Arg 0: the shipping message; 1: a Greek address (Unicode, ECI designators).
void PaintShortest(benchmark::State& state) {
    Bench b(200);
    b.control.setEncoder(hexolan::Encoder::Shortest);
    if (state.range(0) == 1) {
        b.control.setUnicode(true);
        b.control.setData("Γιώργος Παπαδόπουλος, Οδός Ερμού 25, 105 63 Αθήνα");
    }
    b.control.paintBarcode();
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        b.control.paintBarcode();
        benchmark::DoNotOptimize(b.surface.Image().pixels);
    }
    state.counters["allocs/paint"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetLabel(state.range(0) == 0 ? "shipping message" : "ECI text");
}
BENCHMARK(PaintShortest)->Arg(0)->Arg(1);

// The floor: filling every pixel of a surface of the same size once.
void Clear(benchmark::State& state) {
    Bench b(static_cast<std::int16_t>(state.range(0)));
    for (auto _ : state) {
        b.surface.Cls();
        benchmark::DoNotOptimize(b.surface.Image().pixels);
    }
}
BENCHMARK(Clear)->Arg(200)->Arg(300)->Arg(600);

void SaveToBMP(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("hexolan-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bench b(200);
    const std::string name = (dir / "symbol").string();
    for (auto _ : state) {
        if (b.control.saveToBMP(name) != 0) state.SkipWithError("export failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(SaveToBMP);

// The bitmap file in memory, without the file system.
void EncodeBmp(benchmark::State& state) {
    Bench b(200);
    b.control.paintBarcode();
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        hexolan::host::encodeBmp(b.surface.Image(), file);
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(EncodeBmp);

// The key a batch compares each record's file name by: ASCII, and a name in NFD with letters
// beyond ASCII (folded between decompositions, then composed).
void BatchFileKey(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? "Label-000123.PNG" : "Caf\x65\xCC\x81-\xC3\x84rger-\xCE\xA3.png";
    for (auto _ : state) benchmark::DoNotOptimize(hexolan::output::batchFileKey(name));
    state.SetLabel(state.range(0) == 0 ? "ASCII" : "NFD, beyond ASCII");
}
BENCHMARK(BatchFileKey)->Arg(0)->Arg(1);

// Files in memory from the model: the symbol, its raster or shapes, the file's bytes.
void OutputFile(benchmark::State& state) {
    const auto format = static_cast<hexolan::output::Format>(state.range(0));
    hexolan::SymbolSettings settings;
    settings.mode = 4;
    settings.message = kMessage;
    hexolan::output::Layout layout;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = hexolan::output::encode(hexolan::makeSymbol(settings), layout, format);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetLabel(hexolan::output::extensionOf(format));
}
BENCHMARK(OutputFile)
    ->Arg(static_cast<int>(hexolan::output::Format::Png))
    ->Arg(static_cast<int>(hexolan::output::Format::Bmp))
    ->Arg(static_cast<int>(hexolan::output::Format::Svg));

#ifdef HEXOLAN_BENCH_PEER
// The peer's encode-and-print of the same message to a file in memory-backed /dev/shm (its
// library has no in-memory output), at its default size.
void PeerFile(benchmark::State& state) {
    const char* extension = state.range(0) == 0 ? "png" : state.range(0) == 1 ? "bmp" : "svg";
    const std::string path = "/dev/shm/hexolan-bench-peer-" + std::to_string(::getpid()) + "." + extension;
    for (auto _ : state) {
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_MAXICODE;
        z->option_1 = 4;
        std::snprintf(z->outfile, sizeof z->outfile, "%s", path.c_str());
        if (ZBarcode_Encode_and_Print(z, reinterpret_cast<const unsigned char*>(kMessage.data()),
                                      static_cast<int>(kMessage.size()), 0) >= 5) {
            state.SkipWithError(z->errtxt);
        }
        ZBarcode_Delete(z);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    state.SetLabel(extension);
}
BENCHMARK(PeerFile)->Arg(0)->Arg(1)->Arg(2);

// The peer's encode-and-buffer of the same message, at the scale whose bitmap is nearest
// in pixel count to ours.
float nearestScale(std::int16_t dpi) {
    Bench ours(dpi);
    const double target = static_cast<double>(ours.surface.pixelWidth()) * ours.surface.pixelHeight();
    float best = 1.0f;
    double bestDiff = 1e300;
    for (float scale = 0.5f; scale <= 20.0f; scale += 0.5f) {
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_MAXICODE;
        z->option_1 = 4;
        z->scale = scale;
        ZBarcode_Encode_and_Buffer(z, reinterpret_cast<const unsigned char*>(kMessage.data()),
                                   static_cast<int>(kMessage.size()), 0);
        const double size = static_cast<double>(z->bitmap_width) * z->bitmap_height;
        ZBarcode_Delete(z);
        if (std::abs(size - target) < bestDiff) {
            bestDiff = std::abs(size - target);
            best = scale;
        }
    }
    return best;
}

void PeerEncodeAndBuffer(benchmark::State& state) {
    const float scale = nearestScale(static_cast<std::int16_t>(state.range(0)));
    int w = 0, h = 0;
    for (auto _ : state) {
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_MAXICODE;
        z->option_1 = 4;
        z->scale = scale;
        if (ZBarcode_Encode_and_Buffer(z, reinterpret_cast<const unsigned char*>(kMessage.data()),
                                       static_cast<int>(kMessage.size()), 0) >= 5) {
            state.SkipWithError(z->errtxt);
        }
        w = z->bitmap_width;
        h = z->bitmap_height;
        ZBarcode_Delete(z);
    }
    state.counters["pixels"] = static_cast<double>(w) * h;
    state.counters["scale"] = scale;
}
BENCHMARK(PeerEncodeAndBuffer)->Arg(200)->Arg(300)->Arg(600);
#endif

// Whole-process batch: the tool on N records, the peer's own batch mode on the same data, and
// the file-system floor: creating and writing files of the same number and sizes.
const char* tool() {
    const char* t = std::getenv("HEXOLAN_TOOL");
    return t ? t : HEXOLAN_CLI_PATH;
}

constexpr int kBatchRecords = 5000;
const char* const kBatchFormats[] = {"png", "bmp"};

// Empties `dir` and waits until the file system has written the removal out, so that a run
// starts on a settled file system in a directory that has held the files before.
void emptyDirectory(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Runs `command` in `dir` (empty, outside the clock) as one whole process.
void runCommand(benchmark::State& state, const std::string& command, const std::filesystem::path& dir) {
    state.PauseTiming();
    emptyDirectory(dir);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

struct BatchFiles {
    std::filesystem::path dir;
    BatchFiles() {
        dir = std::filesystem::temp_directory_path() / ("hexolan-bench-batch-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream csv(dir / "records.csv"), txt(dir / "records.txt");
        csv << "data\n";
        for (int i = 0; i < kBatchRecords; ++i) {
            const std::string data = "PARCEL " + std::to_string(100000 + i) + " TO 634 ALPHA DR PITTSBURGH PA";
            csv << data << '\n';
            txt << data << '\n';
        }
    }
    ~BatchFiles() { std::filesystem::remove_all(dir); }

    std::string ours(const char* format, long jobs, const std::filesystem::path& out) const {
        const std::string workers = jobs == 0 ? "" : " --jobs " + std::to_string(jobs);
        return std::string("'") + tool() + "' --batch '" + (dir / "records.csv").string() + "' -o '" + out.string() +
               "' --format " + format + workers + " 2>/dev/null";
    }
};

unsigned allCores() { return std::max(1u, std::thread::hardware_concurrency()); }

void setRecordRate(benchmark::State& state) {
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kBatchRecords), benchmark::Counter::kIsIterationInvariantRate);
}

// Batch/F/J: 5000 records to format F (0 png, 1 bmp) with J workers (0: the tool's default,
// all cores).
void Batch(benchmark::State& state) {
    const BatchFiles files;
    const std::filesystem::path out = files.dir / "ours";
    const std::string command = files.ours(kBatchFormats[state.range(0)], state.range(1), out);
    for (auto _ : state) runCommand(state, command, out);
    setRecordRate(state);
    state.SetLabel(kBatchFormats[state.range(0)]);
}
BENCHMARK(Batch)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// FileFloor/F/J: the files a batch to format F writes, created and written by J threads
// (0: all cores) with nothing to encode: open, write, close, no more.
void FileFloor(benchmark::State& state) {
    const BatchFiles files;
    const std::filesystem::path out = files.dir / "floor", sample = files.dir / "sample";
    emptyDirectory(sample);
    if (std::system(files.ours(kBatchFormats[state.range(0)], 0, sample).c_str()) != 0) {
        state.SkipWithError("the batch that gives the file sizes failed");
        return;
    }
    std::vector<std::pair<std::string, std::vector<char>>> written;
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
        written.emplace_back(entry.path().filename().string(),
                             std::vector<char>(static_cast<std::size_t>(entry.file_size()), 'x'));
    }
    const unsigned threads = state.range(1) == 0 ? allCores() : static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        emptyDirectory(out);
        state.ResumeTiming();
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        const auto work = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < written.size();) {
                const std::string path = (out / written[k].first).string();
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                const auto& bytes = written[k].second;
                if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                    failed = true;
                }
                if (fd >= 0) ::close(fd);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        if (failed) state.SkipWithError("writing a file failed");
    }
    setRecordRate(state);
    state.SetLabel(kBatchFormats[state.range(0)]);
}
BENCHMARK(FileFloor)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HEXOLAN_BENCH_PEER
// PeerBatch/F: the peer's batch mode on the same records, to format F, in its output directory.
void PeerBatch(benchmark::State& state) {
    const BatchFiles files;
    const std::filesystem::path out = files.dir / "peer";
    const std::string format = state.range(0) == 0 ? "PNG" : "BMP";
    const std::string command = "cd '" + out.string() + "' && zint -b 57 --mode=4 --filetype=" + format +
                                " --batch -i '" + (files.dir / "records.txt").string() + "' -o '~~~~~~." +
                                kBatchFormats[state.range(0)] + "' >/dev/null 2>&1";
    for (auto _ : state) runCommand(state, command, out);
    setRecordRate(state);
    state.SetLabel(kBatchFormats[state.range(0)]);
}
BENCHMARK(PeerBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Prints the usual table, then the ratios the targets are stated in.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for a benchmark; without, its one run.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times_[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (real time; higher is better for us):\n");
        ratio("EncodeShortest", "Encode",
              "encodeShortest / encode, the 83-character shipping message (target: at most 3; lower is better)");
        for (const char* dpi : {"200", "300", "600"}) {
            ratio(std::string("PeerEncodeAndBuffer/") + dpi, std::string("Paint/") + dpi,
                  std::string("peer encode-and-buffer / our paint at ") + dpi + " dpi");
            ratio(std::string("Clear/") + dpi, std::string("Paint/") + dpi,
                  std::string("clear floor / our paint at ") + dpi + " dpi (1/x = paint in multiples of the floor)");
        }
        ratio("PeerFile/0", "OutputFile/0", "peer PNG to /dev/shm / our PNG in memory, 200 dpi");
        ratio("PeerFile/2", "OutputFile/2", "peer SVG to /dev/shm / our SVG in memory");
        ratio("PeerBatch/0/real_time", "Batch/0/1/real_time", "peer --batch / our --batch --jobs 1, 5000 PNG files");
        ratio("PeerBatch/0/real_time", "Batch/0/0/real_time",
              "peer --batch / our --batch on all cores, 5000 PNG files");
        ratio("PeerBatch/1/real_time", "Batch/1/1/real_time", "peer --batch / our --batch --jobs 1, 5000 BMP files");
        ratio("Batch/0/0/real_time", "FileFloor/0/0/real_time",
              "our --batch on all cores / writing the same files on all cores, PNG (the floor is 1)");
        ratio("Batch/0/1/real_time", "FileFloor/0/1/real_time",
              "our --batch --jobs 1 / writing the same files on one thread, PNG");
        hexolan::bench::printPeerTables();
        hexolan::bench::printReadingTables();
    }

  private:
    void ratio(const std::string& num, const std::string& den, const std::string& label) {
        const auto a = times_.find(num), b = times_.find(den);
        if (a == times_.end() || b == times_.end()) return;
        std::printf("  %-90s %8.2f\n", label.c_str(), a->second / b->second);
    }
    std::map<std::string, double> times_;
};

} // namespace

// Besides Google Benchmark's flags: --write-bwipjs-input=FILE writes the requests of
// bench/bwipjs.js and exits; --bwipjs-results=FILE reads what it wrote for the comparison
// and the degradation table.
int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const std::string& flag) {
            return arg.rfind(flag + "=", 0) == 0 ? arg.substr(flag.size() + 1) : std::string();
        };
        if (const std::string path = value("--write-bwipjs-input"); !path.empty()) {
            hexolan::bench::writeBwipjsRequests(path);
            std::ofstream more(path, std::ios::app);
            hexolan::bench::writeBwipjsPictureRequests(more, path);
            return 0;
        }
        if (const std::string path = value("--bwipjs-results"); !path.empty()) {
            if (!hexolan::bench::loadBwipjsResults(path) || !hexolan::bench::loadBwipjsPictures(path))
                std::fprintf(stderr, "hexolan_bench: cannot read %s\n", path.c_str());
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

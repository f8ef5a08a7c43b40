// SPDX-License-Identifier: MIT
// Any bytes as a batch file, CSV or JSON Lines, run as the tool runs a batch: it exits 0 or
// 1, or refuses the header with error 5; it writes plain files, no more than there are records
// and one for each when it exits 0, and only into its directory (a record's name never reaches
// beside it).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "cli.hpp"

namespace fs = std::filesystem;

namespace {

// A directory of this process's own for the batches, removed when the fuzzer ends.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("hexolan-fuzz-batch-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(root); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const Scratch scratch;
    const fs::path& root = scratch.root;
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path input = root / "records";
    const std::string records(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(input, std::ios::binary) << records;

    hexolan::cli::BatchOptions options;
    options.input = input.string();
    options.outputDir = (root / "out").string();
    options.jsonLines = (data[0] & 1) != 0;
    options.files.format = (data[0] & 2) != 0 ? hexolan::output::Format::Svg : hexolan::output::Format::Png;
    options.jobs = (data[0] & 4) != 0 ? 2 : 1;
    options.strict = (data[0] & 8) != 0;
    options.latin1 = (data[0] & 16) != 0;

    // The records the reader finds in the same bytes, the bound on the files written.
    std::size_t count = 0;
    bool headerRefused = false;
    try {
        std::istringstream in(records);
        hexolan::cli::RecordReader reader(in, options.jsonLines);
        hexolan::cli::Record record;
        while (reader.next(record)) ++count;
    } catch (const hexolan::Error& e) {
        if (e.number() != 5) std::abort();
        headerRefused = true;
    }

    // The batch's reports of each record are not wanted here.
    std::ostringstream reports;
    std::streambuf* const err = std::cerr.rdbuf(reports.rdbuf());
    int status = -1;
    try {
        status = hexolan::cli::runBatch(options);
    } catch (const hexolan::Error& e) {
        std::cerr.rdbuf(err);
        if (e.number() != 5 || !headerRefused) std::abort();
        return 0;
    }
    std::cerr.rdbuf(err);
    if (headerRefused || (status != 0 && status != 1)) std::abort();

    std::size_t written = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(root / "out")) {
        if (!e.is_regular_file()) std::abort();
        ++written;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (name != "records" && name != "out") std::abort();
    }
    if (written > count || (status == 0 && written != count)) std::abort();
    return 0;
}

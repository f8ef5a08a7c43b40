// SPDX-License-Identifier: MIT
// Batches and the files the tool writes: nothing lost, nothing overwritten by mistake.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.hpp"

namespace fs = std::filesystem;
using hexolan::testkit::Cli;
using hexolan::testkit::Outcome;
using hexolan::testkit::Refusal;

namespace {

const std::string kTool = HEXOLAN_CLI_PATH;

// The names of the temporary files left in `dir`.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
            out.push_back(entry.path().filename().string());
        }
    }
    return out;
}

} // namespace

TEST_F(Cli, BatchInputIsReadAsWritten) {
    struct Case {
        const char* note;
        std::string input;             // the file's bytes
        std::vector<std::string> args; // after --batch FILE -o out
        int status;
        std::string err;                                        // the whole of standard error
        std::vector<std::pair<std::string, std::string>> files; // name -> decoded message
    };
    const std::string longData(300000, 'A');
    const Case cases[] = {
        {"a name used twice: the first record keeps it",
         "data,name\nVERSION1,label\nVERSION2,label\nAUTO,\nEXPLICIT,000003\n",
         {"--jobs", "8"},
         1,
         "hexolan: in.csv:3: error 5: name \"label\" is taken by the record on line 2\n"
         "hexolan: in.csv:5: error 5: name \"000003\" is taken by the record on line 4\n"
         "hexolan: 2 symbols written, 2 failed\n",
         {{"label.bmp", "VERSION1"}, {"000003.bmp", "AUTO"}}},
        {"an unterminated quote",
         "data,name\nGOOD,a\n\"OPEN,b\nMORE,c\n",
         {},
         1,
         "hexolan: in.csv:3: error 5: the quoted field that begins on line 3 has no closing quote\n"
         "hexolan: 1 symbols written, 1 failed\n",
         {{"a.bmp", "GOOD"}}},
        {"CRLF line ends, quoted last fields and a quoted line break",
         "data,name\r\nONE,\"first\"\r\n\"TWO\",second\r\n\"A\nB\",\"third\"\r\n",
         {},
         0,
         "hexolan: 3 symbols written, 0 failed\n",
         {{"first.bmp", "ONE"}, {"second.bmp", "TWO"}, {"third.bmp", "A\nB"}}},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "data\nBOM\n",
         {},
         0,
         "hexolan: 1 symbols written, 0 failed\n",
         {{"000001.bmp", "BOM"}}},
        {"a record past the limit fails alone",
         "data,name\n" + longData + ",big\nAFTER,after\n",
         {},
         1,
         "hexolan: in.csv:2: error 6: the record is longer than 262136 bytes\n"
         "hexolan: 1 symbols written, 1 failed\n",
         {{"after.bmp", "AFTER"}}},
        {"a record with the carrier fields half given",
         "data,mode,country\nX,2,840\n",
         {},
         1,
         "hexolan: in.csv:2: error 5: country needs zip: without a postal code the carrier fields are taken from the "
         "front of the message\n"
         "hexolan: 0 symbols written, 1 failed\n",
         {}},
        {"a country column in letters",
         "data,mode,zip,country,service\nX,2,12345,USA,1\n",
         {},
         1,
         "hexolan: in.csv:2: error 5: country: \"USA\" is not a number 0 to 1023 in decimal digits\n"
         "hexolan: 0 symbols written, 1 failed\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        std::ofstream(dir / "in.csv", std::ios::binary) << c.input;
        std::vector<std::string> args = {"--batch", "in.csv", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir / "out")) files += entry.is_regular_file();
        EXPECT_EQ(files, c.files.size());
        for (const auto& [name, message] : c.files) EXPECT_EQ(decodeBmp(fs::path("out") / name).bytes, message) << name;
    }
}

TEST_F(Cli, BatchesFromStandardInputAndSettingsReadOnce) {
    fs::create_directories(dir / "out");
    Outcome r = run({"--batch", "-", "-o", "out"}, "data,name\nPIPED,p\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeBmp("out/p.bmp").bytes, "PIPED");
    r = run({"--batch", "-", "--batch-format", "jsonl", "-o", "out"},
            "\xEF\xBB\xBF{\"data\": \"LINES\", \"name\": \"j\"}\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeBmp("out/j.bmp").bytes, "LINES");

    // A settings file that can be read only once (a pipe) serves every worker.
    ASSERT_EQ(run({"-d", "X", "--mode", "5", "--save-settings", "s.json"}).status, 0);
    std::ofstream(dir / "b.csv") << "data,name\nA,a\nB,b\nC,c\nD,d\nE,e\nF,f\nG,g\nH,h\n";
    r = runShell("mkfifo s.fifo && (cat s.json > s.fifo &) && '" + kTool +
                 "' --batch b.csv --settings s.fifo -o out --jobs 4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "hexolan: 8 symbols written, 0 failed\n");
    for (const char* name : {"a", "d", "h"}) {
        const hexolan::testkit::Decoded d = decodeBmp(fs::path("out") / (std::string(name) + ".bmp"));
        EXPECT_EQ(d.mode, "5") << name;
    }
}

TEST_F(Cli, InterruptedBatchesStopCleanly) {
    fs::create_directories(dir / "out");
    // Records arrive slowly through a pipe; the signal comes while the tool waits for more.
    struct Case {
        const char* signal;
        int status;
    };
    for (const Case& c : {Case{"INT", 130}, Case{"TERM", 143}}) {
        SCOPED_TRACE(c.signal);
        const Outcome r = runShell("(printf 'data\\n'; i=0; while [ $i -lt 60 ]; do echo R$i; i=$((i+1)); sleep 0.05; "
                                   "done) | '" +
                                   kTool + "' --batch - -o out --dpi 300 & pid=$!; sleep 0.6; kill -" + c.signal +
                                   " $pid; wait $pid; echo status=$?");
        EXPECT_EQ(r.out, "status=" + std::to_string(c.status) + "\n") << r.err;
        EXPECT_NE(r.err.find("symbols written, 0 failed; stopped by SIG" + std::string(c.signal) + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(temporaries(dir / "out").empty());
        EXPECT_TRUE(fs::exists(dir / "out" / "000001.bmp")) << "what was written before stays";
    }

    // Temporaries of a writer that no longer runs are removed by the next batch; those of
    // a running one stay.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".x.bmp.tmp-" + std::to_string(gone) + "-0";
    const std::string live = ".y.bmp.tmp-" + std::to_string(::getpid()) + "-0";
    std::ofstream(dir / "out" / stale) << "partial";
    std::ofstream(dir / "out" / live) << "partial";
    std::ofstream(dir / "one.csv") << "data,name\nONE,one\n";
    EXPECT_EQ(run({"--batch", "one.csv", "-o", "out"}).status, 0);
    EXPECT_EQ(temporaries(dir / "out"), std::vector<std::string>{live});
}

TEST_F(Cli, FilesAreWrittenWhereTheyBelongAndNowhereElse) {
    // A symbolic link is written through: the link stays, its target is replaced.
    std::ofstream(dir / "real.bmp") << "old";
    fs::create_symlink("real.bmp", dir / "link.bmp");
    ASSERT_EQ(run({"-d", "THROUGH", "-o", "link"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(decodeBmp("real.bmp").bytes, "THROUGH");

    // A replaced file keeps its permission bits.
    std::ofstream(dir / "private.bmp") << "old";
    fs::permissions(dir / "private.bmp", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(run({"-d", "PRIVATE", "-o", "private"}).status, 0);
    EXPECT_EQ(fs::status(dir / "private.bmp").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(decodeBmp("private.bmp").bytes, "PRIVATE");

    // What is not a regular file is refused and left alone.
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.bmp");
    ASSERT_EQ(::mkfifo((dir / "settings.fifo").c_str(), 0644), 0);
    const Refusal cases[] = {
        {"a FIFO", {"-d", "X", "-o", "fifo"}, 1, "hexolan: error 75: fifo.bmp: Path/File access error\n"},
        {"a directory", {"-d", "X", "-o", "folder"}, 1, "hexolan: error 75: folder.bmp: Path/File access error\n"},
        {"settings onto a FIFO",
         {"-d", "X", "--save-settings", "settings.fifo"},
         1,
         "hexolan: error 75: settings.fifo: Path/File access error\n"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    EXPECT_EQ(fs::status(dir / "fifo.bmp").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(dir / "settings.fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir / "folder.bmp"));

    // -o - is standard output.
    EXPECT_EQ(run({"-d", "X", "-o", "-"}).out.substr(1, 3), "PNG") << "PNG unless --format says otherwise";
    const Outcome piped = run({"-d", "STANDARD OUTPUT", "-o", "-", "--format", "bmp"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    const Picture picture = pictureOf(piped.out);
    EXPECT_EQ(hexolan::testkit::decode({picture.width, picture.height, picture.pixels.data()}).bytes,
              "STANDARD OUTPUT");
    EXPECT_FALSE(fs::exists(dir / "-.bmp"));
}

TEST_F(Cli, TheFileNameChoosesTheFormatAndTheOptionsTheLayout) {
    struct Case {
        const char* note;
        std::vector<std::string> args;
        const char* file;
        std::string starts; // the first bytes of the file
    };
    const Case cases[] = {
        {"PNG by its extension", {"-o", "a.png"}, "a.png", "\x89PNG"},
        {"SVG by its extension", {"-o", "a.svg"}, "a.svg", "<?xml"},
        {"EPS by its extension", {"-o", "a.eps"}, "a.eps", "%!PS-Adobe-3.0 EPSF-3.0"},
        {"PDF by its extension", {"-o", "a.PDF"}, "a.PDF", "%PDF-1.4"},
        {"no extension is BMP", {"-o", "label"}, "label.bmp", "BM"},
        {"--format wins", {"-o", "b.png", "--format", "svg"}, "b.png.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> args = {"-d", "FORMATS"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(dir / c.file).substr(0, c.starts.size()), c.starts);
    }
    EXPECT_EQ(decodeBmp("label.bmp").bytes, "FORMATS");

    // The layout: module width and quiet zone give the SVG's size; --bg none a transparent PNG.
    ASSERT_EQ(run({"-d", "X", "-o", "big.svg", "--module-mm", "1.0", "--quiet-zone", "2", "--rotate", "90"}).status, 0);
    const std::string svg = slurp(dir / "big.svg");
    EXPECT_NE(svg.find("height=\"34mm\""), std::string::npos) << "turned: 30 modules of 1 mm and 2 x 2 mm";
    ASSERT_EQ(run({"-d", "X", "-o", "clear.png", "--bg", "none"}).status, 0);
    EXPECT_NE(slurp(dir / "clear.png").find("tRNS"), std::string::npos);
    const Refusal cases2[] = {
        {"a turn that is not a quarter",
         {"-d", "X", "-o", "t.png", "--rotate", "45"},
         2,
         "hexolan: --rotate takes 0, 90, 180 or 270 degrees, not \"45\"\nRun with --help for more information.\n"},
        {"a negative quiet zone",
         {"-d", "X", "-o", "t.png", "--quiet-zone", "-1"},
         2,
         "hexolan: --quiet-zone takes module widths 0 to 100 in decimal digits, not \"-1\"\nRun with --help for more "
         "information.\n"},
    };
    for (const Refusal& c : cases2) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "t.png"));
    }

    // Batches take the same options for every record.
    std::ofstream(dir / "b.csv") << "data,name\nONE,one\nTWO,two\n";
    ASSERT_EQ(run({"--batch", "b.csv", "-o", "vectors", "--format", "pdf"}).status, 0);
    EXPECT_EQ(slurp(dir / "vectors" / "two.pdf").substr(0, 8), "%PDF-1.4");
}

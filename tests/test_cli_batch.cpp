// SPDX-License-Identifier: MIT
// Batches and the files the tool writes: nothing lost, nothing overwritten by mistake.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.hpp"

namespace fs = std::filesystem;
using hexolan::testkit::Cli;
using hexolan::testkit::Outcome;
using hexolan::testkit::Refusal;

namespace {

// The path comes from a macro set by the build. The shell lines below splice it between single
// quotes, so it must hold no single quote itself.
const std::string kTool = HEXOLAN_CLI_PATH;

// The names of the temporary files left in `dir`.
std::vector<std::string> temporaries(const fs::path& dir) {
    // Matches ".tmp-" anywhere in a name such as ".x.bmp.tmp-123-0", in this directory only and
    // not below it. The order is whatever the directory gives, so callers compare with an empty
    // list or a single name.
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
            out.push_back(entry.path().filename().string());
        }
    }
    return out;
}

// The lines of `text`, sorted.
std::string sortedLines(const std::string& text) {
    // Repeated lines are kept, so a message reported twice still differs from one reported once.
    // Every line gets a line end on the way out, which makes a missing one at the end of the text
    // invisible to the comparison.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

} // namespace

// Each case is checked from both sides: the whole of standard error and the exit status, then the
// number of files and the message decoded from each. A record lost in silence therefore shows as a
// wrong summary line or a missing file.
TEST_F(Cli, BatchInputIsReadAsWritten) {
    struct Case {
        const char* note;
        std::string input;             // the file's bytes
        std::vector<std::string> args; // after --batch FILE -o out
        int status;
        std::string err;                                        // the whole of standard error
        std::vector<std::pair<std::string, std::string>> files; // name -> decoded message
    };
    // Longer than the 262136 bytes named in the expected message. The record after it must still
    // be written, so the reader has to skip to the end of the long line and go on from there.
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
         "hexolan: in.csv:2: error 5: country takes a number 0 to 1023 in decimal digits, not \"USA\"\n"
         "hexolan: 0 symbols written, 1 failed\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Files of the case before would otherwise be counted below.
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        // Binary mode keeps CRLF and the byte-order mark as they are. The stream is a temporary
        // that closes at the end of the statement, so the bytes are in the file before the tool
        // starts.
        std::ofstream(dir / "in.csv", std::ios::binary) << c.input;
        std::vector<std::string> args = {"--batch", "in.csv", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        // Several workers report their records in the order they finish them.
        const bool workers = std::find(c.args.begin(), c.args.end(), "--jobs") != c.args.end();
        // Without --jobs the lines are compared unsorted, so those cases also fix the order of the
        // reports.
        EXPECT_EQ(workers ? sortedLines(r.err) : r.err, workers ? sortedLines(c.err) : c.err);
        std::size_t files = 0;
        // Adds 1 for a regular file and 0 for anything else. The count catches a file too many,
        // which the loop over the expected names would not notice.
        for (const auto& entry : fs::directory_iterator(dir / "out")) files += entry.is_regular_file();
        EXPECT_EQ(files, c.files.size());
        for (const auto& [name, message] : c.files) EXPECT_EQ(decodeBmp(fs::path("out") / name).bytes, message) << name;
    }
}

TEST_F(Cli, BatchesFromStandardInputAndSettingsReadOnce) {
    fs::create_directories(dir / "out");
    // The second argument is what the tool reads on its standard input, which "--batch -" selects.
    Outcome r = run({"--batch", "-", "-o", "out"}, "data,name\nPIPED,p\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeBmp("out/p.bmp").bytes, "PIPED");
    // Standard input has no file name to show that this is JSON Lines, so the option says it. A
    // byte-order mark is accepted here as it is in CSV.
    r = run({"--batch", "-", "--batch-format", "jsonl", "-o", "out"},
            "\xEF\xBB\xBF{\"data\": \"LINES\", \"name\": \"j\"}\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeBmp("out/j.bmp").bytes, "LINES");

    // A settings file that can be read only once (a pipe) serves every worker.
    ASSERT_EQ(run({"-d", "X", "--mode", "5", "--save-settings", "s.json"}).status, 0);
    std::ofstream(dir / "b.csv") << "data,name\nA,a\nB,b\nC,c\nD,d\nE,e\nF,f\nG,g\nH,h\n";
    // The writer runs in the background because opening a FIFO for writing waits for a reader. It
    // copies the file once and ends, so a worker that opened the FIFO again would find no writer
    // and hang or get nothing.
    r = runShell("mkfifo s.fifo && (cat s.json > s.fifo &) && '" + kTool +
                 "' --batch b.csv --settings s.fifo -o out --jobs 4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "hexolan: 8 symbols written, 0 failed\n");
    // Records from the start, the middle and the end of the eight, so that the check does not rest
    // on the first one alone.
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
    // The statuses follow the shell's convention of 128 plus the signal number: 128 + 2 for INT
    // and 128 + 15 for TERM.
    for (const Case& c : {Case{"INT", 130}, Case{"TERM", 143}}) {
        SCOPED_TRACE(c.signal);
        // The 60 records take at least 3 seconds to arrive and the signal is sent after 0.6, so it
        // falls within the batch with some records done. $! is the last command of the pipeline,
        // which is the tool and not the loop that feeds it. A shell without job control starts
        // background commands with SIGINT ignored, so the INT case needs a tool that sets its own
        // handler all the same.
        const Outcome r = runShell("(printf 'data\\n'; i=0; while [ $i -lt 60 ]; do echo R$i; i=$((i+1)); sleep 0.05; "
                                   "done) | '" +
                                   kTool + "' --batch - -o out --dpi 300 & pid=$!; sleep 0.6; kill -" + c.signal +
                                   " $pid; wait $pid; echo status=$?");
        EXPECT_EQ(r.out, "status=" + std::to_string(c.status) + "\n") << r.err;
        // How many records are done by then depends on timing, so only the end of the summary is
        // compared. This line matters beside the status: the shell's wait also gives 130 or 143
        // for a process that the signal simply killed.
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
    // The number after ".tmp-" is the process that wrote the file; the tool tells a leftover from
    // a file in use by whether that process still runs. The test's own number serves for the live
    // one, because the test waits while the tool works.
    const std::string stale = ".x.bmp.tmp-" + std::to_string(gone) + "-0";
    const std::string live = ".y.bmp.tmp-" + std::to_string(::getpid()) + "-0";
    std::ofstream(dir / "out" / stale) << "partial";
    std::ofstream(dir / "out" / live) << "partial";
    std::ofstream(dir / "one.csv") << "data,name\nONE,one\n";
    EXPECT_EQ(run({"--batch", "one.csv", "-o", "out"}).status, 0);
    // Compared as a whole list: the stale file is gone, the live one is still there, and the batch
    // left no temporary of its own.
    EXPECT_EQ(temporaries(dir / "out"), std::vector<std::string>{live});
}

TEST_F(Cli, FilesAreWrittenWhereTheyBelongAndNowhereElse) {
    // A symbolic link is written through: the link stays, its target is replaced.
    std::ofstream(dir / "real.bmp") << "old";
    // The target is relative and is resolved from the directory of the link. The tool is given
    // "link" and adds .bmp, which leads it to this link.
    fs::create_symlink("real.bmp", dir / "link.bmp");
    ASSERT_EQ(run({"-d", "THROUGH", "-o", "link"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(decodeBmp("real.bmp").bytes, "THROUGH");

    // A replaced file keeps its permission bits.
    std::ofstream(dir / "private.bmp") << "old";
    // Owner-only bits differ from what a new file gets under a usual umask. If the tool puts a new
    // file in place of the old one, it has to carry the bits over, or a private file would become
    // readable to others.
    fs::permissions(dir / "private.bmp", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(run({"-d", "PRIVATE", "-o", "private"}).status, 0);
    EXPECT_EQ(fs::status(dir / "private.bmp").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(decodeBmp("private.bmp").bytes, "PRIVATE");

    // What is not a regular file is refused and left alone.
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.bmp");
    ASSERT_EQ(::mkfifo((dir / "settings.fifo").c_str(), 0644), 0);
    // The fields are the note, the arguments, the exit status and the expected standard error.
    const Refusal cases[] = {
        {"a FIFO", {"-d", "X", "-o", "fifo"}, 1, "hexolan: error 75: fifo.bmp: Path/File access error\n"},
        {"a directory", {"-d", "X", "-o", "folder"}, 1, "hexolan: error 75: folder.bmp: Path/File access error\n"},
        {"settings onto a FIFO",
         {"-d", "X", "--save-settings", "settings.fifo"},
         1,
         "hexolan: error 75: settings.fifo: Path/File access error\n"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    // The message alone is not enough: a rename onto a FIFO succeeds and leaves a regular file in
    // its place, so the types are looked at afterwards.
    EXPECT_EQ(fs::status(dir / "fifo.bmp").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(dir / "settings.fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir / "folder.bmp"));

    // -o - is standard output.
    EXPECT_EQ(run({"-d", "X", "-o", "-"}).out.substr(1, 3), "PNG") << "PNG unless --format says otherwise";
    const Outcome piped = run({"-d", "STANDARD OUTPUT", "-o", "-", "--format", "bmp"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The bytes are parsed straight from the captured output, as there is no file for decodeBmp to
    // open. The picture is a named variable because decode is handed a pointer to its pixels,
    // which must stay alive during the call.
    const Picture picture = pictureOf(piped.out);
    EXPECT_EQ(hexolan::testkit::decode({picture.width, picture.height, picture.pixels.data()}).bytes,
              "STANDARD OUTPUT");
    // Guards against "-" being taken as a name without an extension, to which .bmp would be added.
    EXPECT_FALSE(fs::exists(dir / "-.bmp"));
}

TEST_F(Cli, TheFileNameChoosesTheFormatAndTheOptionsTheLayout) {
    struct Case {
        const char* note;
        std::vector<std::string> args;
        const char* file;
        std::string starts; // the first bytes of the file
    };
    // The file column shows that a name is kept as typed, capitals included, and that --format
    // adds its extension after a different one: b.png with svg gives b.png.svg.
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
    // tRNS is the PNG chunk that carries transparency. Chunk names stand in the file as plain
    // bytes, so a search finds it without decoding the image.
    EXPECT_NE(slurp(dir / "clear.png").find("tRNS"), std::string::npos);
    // Mistakes on the command line end with status 2 and the pointer to --help, unlike the errors
    // 5, 6 and 75 in these tests, which end with 1. The 400 nines exceed the largest double, which
    // has 309 digits, so this case goes through the overflow of the conversion and must still give
    // the ordinary range message.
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
        {"a module width beyond what a double holds is refused as any other too large",
         {"-d", "X", "-o", "t.png", "--module-mm", std::string(400, '9')},
         2,
         "hexolan: --module-mm takes millimetres 0.1 to 100 in decimal digits, not \"" + std::string(400, '9') +
             "\"\nRun with --help for more information.\n"},
    };
    for (const Refusal& c : cases2) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "t.png"));
    }

    // Batches take the same options for every record.
    std::ofstream(dir / "b.csv") << "data,name\nONE,one\nTWO,two\n";
    // The directory "vectors" is not made beforehand: the batch creates its own output directory.
    ASSERT_EQ(run({"--batch", "b.csv", "-o", "vectors", "--format", "pdf"}).status, 0);
    EXPECT_EQ(slurp(dir / "vectors" / "two.pdf").substr(0, 8), "%PDF-1.4");
}

// Two records whose files would be one file on disk: the later fails, naming the line of the
// earlier, and the earlier's symbol is the one written, whatever the number of workers.
TEST_F(Cli, BatchNamesAreComparedAsTheFilesTheyWrite) {
    struct Case {
        const char* note;
        const char* input; // the batch file's name
        std::string content;
        std::vector<std::string> args; // after --batch FILE -o out
        int status;
        std::string err;                                        // the whole of standard error
        std::vector<std::pair<std::string, std::string>> files; // every file -> its message
    };
    const Case cases[] = {
        {.note = "the extension --format adds makes two pairs of names one",
         .input = "c.csv",
         .content = "data,name\nFIRST,\nSECOND,000001.png\nTHIRD,lbl\nFOURTH,lbl.png\n",
         .args = {"--format", "png"},
         .status = 1,
         .err = "hexolan: c.csv:3: error 5: name \"000001.png\" is taken by the record on line 2\n"
                "hexolan: c.csv:5: error 5: name \"lbl.png\" is taken by the record on line 4\n"
                "hexolan: 2 symbols written, 2 failed\n",
         .files = {{"000001.png", "FIRST"}, {"lbl.png", "THIRD"}}},
        {.note = "without --format the same names are four files",
         .input = "c.csv",
         .content = "data,name\nFIRST,\nSECOND,000001.png\nTHIRD,lbl\nFOURTH,lbl.png\n",
         .args = {},
         .status = 0,
         .err = "hexolan: 4 symbols written, 0 failed\n",
         .files = {{"000001.bmp", "FIRST"}, {"000001.png", "SECOND"}, {"lbl.bmp", "THIRD"}, {"lbl.png", "FOURTH"}}},
        {.note = "no extension is .bmp",
         .input = "x.csv",
         .content = "data,name\nPLAIN,x\nWITH,x.bmp\n",
         .args = {},
         .status = 1,
         .err = "hexolan: x.csv:3: error 5: name \"x.bmp\" is taken by the record on line 2\n"
                "hexolan: 1 symbols written, 1 failed\n",
         .files = {{"x.bmp", "PLAIN"}}},
        {.note = "letter case does not tell files apart",
         .input = "case.csv",
         .content = "data,name\nFIRST,Label\nSECOND,label.BMP\nTHIRD,LABEL\nFOURTH,other\n",
         .args = {},
         .status = 1,
         .err = "hexolan: case.csv:3: error 5: name \"label.BMP\" is taken by the record on line 2\n"
                "hexolan: case.csv:4: error 5: name \"LABEL\" is taken by the record on line 2\n"
                "hexolan: 2 symbols written, 2 failed\n",
         .files = {{"Label.bmp", "FIRST"}, {"other.bmp", "FOURTH"}}},
        {.note = "letters beyond ASCII, and one letter in NFC and NFD, are one file each",
         .input = "u.csv",
         .content = "data,name\nFIRST,\xC3\x84\nSECOND,\xC3\xA4.bmp\nTHIRD,caf\xC3\xA9\nFOURTH,CAFE\xCC\x81\n"
                    "FIFTH,e\n",
         .args = {},
         .status = 1,
         .err = "hexolan: u.csv:3: error 5: name \"\xC3\xA4.bmp\" is taken by the record on line 2\n"
                "hexolan: u.csv:5: error 5: name \"CAFE\xCC\x81\" is taken by the record on line 4\n"
                "hexolan: 3 symbols written, 2 failed\n",
         .files = {{"\xC3\x84.bmp", "FIRST"}, {"caf\xC3\xA9.bmp", "THIRD"}, {"e.bmp", "FIFTH"}}},
        {.note = "JSON Lines names as --format svg writes them",
         .input = "j.jsonl",
         .content = "{\"data\": \"FIRST\", \"name\": \"j\"}\n{\"data\": \"SECOND\", \"name\": \"j.svg\"}\n",
         .args = {"--format", "svg"},
         .status = 1,
         .err = "hexolan: j.jsonl:2: error 5: name \"j.svg\" is taken by the record on line 1\n"
                "hexolan: 1 symbols written, 1 failed\n",
         .files = {{"j.svg", "FIRST"}}},
    };
    for (const Case& c : cases) {
        // One worker and eight must agree on which record wins. With eight, a later record may be
        // drawn first, so the winner has to follow from the order in the input and not from who
        // finishes first.
        for (const char* jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string(c.note) + ", --jobs " + jobs);
            // Removed and not made again, so the tool creates it and the listing below holds
            // nothing from an earlier round.
            fs::remove_all(dir / "out");
            std::ofstream(dir / c.input, std::ios::binary) << c.content;
            std::vector<std::string> args = {"--batch", c.input, "-o", "out", "--jobs", jobs};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Outcome r = run(args);
            EXPECT_EQ(r.status, c.status);
            // Workers report as they finish: with more than one the lines may come in any order.
            EXPECT_EQ(std::string(jobs) == "1" ? r.err : sortedLines(r.err),
                      std::string(jobs) == "1" ? c.err : sortedLines(c.err));
            // A directory is listed in no set order, so both lists are sorted. Comparing the full
            // lists also shows that the surviving file has the first record's spelling, as in
            // Label.bmp.
            std::vector<std::string> written;
            for (const auto& entry : fs::directory_iterator(dir / "out")) written.push_back(entry.path().filename());
            std::sort(written.begin(), written.end());
            std::vector<std::string> expected;
            for (const auto& [name, message] : c.files) expected.push_back(name);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(written, expected);
            for (const auto& [name, message] : c.files) {
                if (name.ends_with(".bmp")) {
                    EXPECT_EQ(decodeBmp(fs::path("out") / name).bytes, message) << name;
                } else {
                    // The same symbol drawn alone, in the same format, is the same file.
                    const std::string alone = "alone." + name.substr(name.rfind('.') + 1);
                    ASSERT_EQ(run({"-d", message, "-o", alone}).status, 0);
                    EXPECT_EQ(slurp(dir / "out" / name), slurp(dir / alone)) << name << " holds " << message;
                }
            }
        }
    }
}

// The output directory of a batch may be shared: a symbolic link put there, to a file or to
// where a file would be made, is refused with the name it has, and nothing outside is written.
TEST_F(Cli, BatchesWriteNoFileThroughASymbolicLink) {
    fs::create_directories(dir / "out");
    std::ofstream(dir / "outside.bmp") << "KEEP";
    // The target is resolved from "out", so it reaches the file one level up.
    fs::create_symlink("../outside.bmp", dir / "out" / "taken.bmp");
    // A test for existence follows links and reports this name as free; writing there would then
    // create made.png outside. The tool has to look at the link itself.
    fs::create_symlink(dir / "made.png", dir / "out" / "dangling.png"); // leads to no file yet
    // Leads to another link, and the refusal must name chain.bmp, the name the record asked for,
    // not a link further along.
    fs::create_symlink("taken.bmp", dir / "out" / "chain.bmp");
    std::ofstream(dir / "links.csv") << "data,name\nFIRST,taken\nSECOND,dangling.png\nTHIRD,chain\nFOURTH,plain\n";
    // The second round runs in the same directory, so it needs the links the first left untouched,
    // and it replaces the plain.bmp already there.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const Outcome r = run({"--batch", "links.csv", "-o", "out", "--jobs", jobs});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(sortedLines(r.err),
                  sortedLines("hexolan: links.csv:2: error 5: out/taken.bmp is a symbolic link, and a link is not "
                              "written through here\n"
                              "hexolan: links.csv:3: error 5: out/dangling.png is a symbolic link, and a link is not "
                              "written through here\n"
                              "hexolan: links.csv:4: error 5: out/chain.bmp is a symbolic link, and a link is not "
                              "written through here\n"
                              "hexolan: 1 symbols written, 3 failed\n"));
        EXPECT_EQ(slurp(dir / "outside.bmp"), "KEEP");
        EXPECT_FALSE(fs::exists(dir / "made.png"));
        for (const char* link : {"taken.bmp", "dangling.png", "chain.bmp"})
            EXPECT_TRUE(fs::is_symlink(dir / "out" / link)) << link;
        EXPECT_EQ(decodeBmp(fs::path("out") / "plain.bmp").bytes, "FOURTH");
        EXPECT_TRUE(temporaries(dir / "out").empty());
    }
}

// A name's extension is what follows the last dot of its file name part; one that names none
// of the five formats is refused unless --format says what to write.
TEST_F(Cli, NamesWithAnExtensionOfNoFormatAreRefused) {
    const std::string none = "the extension \"%\" is none of .png, .bmp, .svg, .eps, .pdf: end the name in one of "
                             "them, give no extension for .bmp, or choose the format with --format";
    // Works on a copy of the text and puts the extension, dot included, in place of the single
    // "%". The captured text has to outlive the lambda, which holds it by reference.
    const auto refusal = [&](const std::string& extension) {
        std::string text = none;
        return text.replace(text.find('%'), 1, extension);
    };
    const std::string help = "\nRun with --help for more information.\n";
    const Refusal refused[] = {
        {"TIFF", {"-d", "X", "-o", "x.tif"}, 2, "hexolan: -o \"x.tif\": " + refusal(".tif") + help},
        {"JPEG", {"-d", "X", "-o", "x.jpg"}, 2, "hexolan: -o \"x.jpg\": " + refusal(".jpg") + help},
        {"EMF", {"-d", "X", "-o", "x.emf"}, 2, "hexolan: -o \"x.emf\": " + refusal(".emf") + help},
        {"a version after a dot is an extension",
         {"-d", "X", "-o", "label.v2"},
         2,
         "hexolan: -o \"label.v2\": " + refusal(".v2") + help},
        {"a trailing dot", {"-d", "X", "-o", "label."}, 2, "hexolan: -o \"label.\": " + refusal(".") + help},
        {"refused before a settings file is saved",
         {"-d", "X", "-o", "x.tif", "--save-settings", "s.json"},
         2,
         "hexolan: -o \"x.tif\": " + refusal(".tif") + help},
    };
    for (const Refusal& c : refused) expectRefused(c);
    // Relies on no file having been made in the directory so far, so it must stay ahead of the
    // lines below that create some. It also shows that s.json was not saved: the name after -o is
    // checked first.
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing written";

    struct Case {
        const char* note;
        std::vector<std::string> args; // after -d NAMED
        const char* file;
        std::string starts; // the first bytes of the file
    };
    fs::create_directories(dir / "out" / "v1.2");
    // The dot in v1.2 belongs to a directory, and the dot that begins .label starts the name, so
    // both count as having no extension and get .bmp. With --format, x.tif becomes x.tif.png: an
    // unknown extension is kept as part of the name.
    const Case taken[] = {
        {"a dot in a directory is no extension", {"-o", "out/v1.2/label"}, "out/v1.2/label.bmp", "BM"},
        {"a leading dot starts no extension", {"-o", ".label"}, ".label.bmp", "BM"},
        {"an extension in capitals", {"-o", "a.PNG"}, "a.PNG", "\x89PNG"},
        {"--format takes any name", {"-o", "x.tif", "--format", "png"}, "x.tif.png", "\x89PNG"},
        {"--format keeps a version", {"-o", "label.v2", "--format", "bmp"}, "label.v2.bmp", "BM"},
    };
    for (const Case& c : taken) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> args = {"-d", "NAMED"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(dir / c.file).substr(0, c.starts.size()), c.starts);
    }
    EXPECT_EQ(decodeBmp("out/v1.2/label.bmp").bytes, "NAMED");

    // Batch record names follow the same rule; the record fails alone.
    std::ofstream(dir / "n.csv") << "data,name\nTIFF,x.tif\nVERSION,order.v2\nGOOD,good\n";
    // One worker fixes the order of the two refusals, so standard error can be compared unsorted.
    Outcome r = run({"--batch", "n.csv", "-o", "batch", "--jobs", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hexolan: n.csv:2: error 5: name \"x.tif\": " + refusal(".tif") +
                         "\n"
                         "hexolan: n.csv:3: error 5: name \"order.v2\": " +
                         refusal(".v2") +
                         "\n"
                         "hexolan: 1 symbols written, 2 failed\n");
    EXPECT_EQ(decodeBmp("batch/good.bmp").bytes, "GOOD");
    // The same records again in a fresh directory: the names refused above are accepted once
    // --format is given, and .bmp is added to each.
    r = run({"--batch", "n.csv", "-o", "formatted", "--format", "bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeBmp("formatted/x.tif.bmp").bytes, "TIFF");
    EXPECT_EQ(decodeBmp("formatted/order.v2.bmp").bytes, "VERSION");
}

// What a reader of JSON or CSV would keep only one of is refused, naming it.
TEST_F(Cli, RepeatedColumnsAndKeysAreRefused) {
    std::ofstream(dir / "data.csv") << "data,data\nA,B\n";
    std::ofstream(dir / "name.csv") << "name,data,mode,name\na,A,4,b\n";
    std::ofstream(dir / "r.jsonl") << "{\"data\": \"ONE\", \"name\": \"one\"}\n"
                                      "{\"data\": \"TWO\", \"name\": \"a\", \"name\": \"b\"}\n"
                                      "{\"data\": \"THREE\", \"d\\u0061ta\": \"escaped\"}\n";
    std::ofstream(dir / "s.json") << "{\n  \"bcCode\": \"A\",\n  \"bcMode\": 2,\n  \"bcMode\": 4\n}\n";
    std::ofstream(dir / "t.json") << "{\"bcCode\": \"bcColor\", \"bcColor\": 1,\n\"bcColor\": 2}";
    // How far a repeat reaches depends on where it stands. In a CSV header it stops the whole
    // batch, with no summary line; in JSON Lines it fails only its own record, so "ONE" is still
    // written; in a settings file nothing is drawn.
    const Refusal cases[] = {
        {"a CSV column twice",
         {"--batch", "data.csv", "-o", "out"},
         1,
         "hexolan: error 5: line 1: the header has the column \"data\" twice\n"},
        {"the name column twice",
         {"--batch", "name.csv", "-o", "out"},
         1,
         "hexolan: error 5: line 1: the header has the column \"name\" twice\n"},
        {"a JSON Lines field twice, and one spelt with an escape",
         {"--batch", "r.jsonl", "-o", "out", "--jobs", "1"},
         1,
         "hexolan: r.jsonl:2: error 6: field \"name\" is given twice\n"
         "hexolan: r.jsonl:3: error 6: field \"data\" is given twice\n"
         "hexolan: 1 symbols written, 2 failed\n"},
        {"a settings key twice",
         {"--settings", "s.json", "-o", "x"},
         1,
         "hexolan: error 6: s.json:4: bcMode: the key is given twice (first on line 3)\n"},
        {"a settings key twice, found as a key and not as a text",
         {"--settings", "t.json", "-o", "x"},
         1,
         "hexolan: error 6: t.json:2: bcColor: the key is given twice (first on line 1)\n"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    EXPECT_EQ(decodeBmp("out/one.bmp").bytes, "ONE");
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

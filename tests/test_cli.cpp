// SPDX-License-Identifier: MIT
// The hexolan executable, run as people and label pipelines run it.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli_fixture.hpp"
#include "hexolan/version.hpp"
#include "png_picture.hpp"

namespace fs = std::filesystem;
using hexolan::Colour;
using hexolan::testkit::Cli;
using hexolan::testkit::Outcome;

namespace {

// The character carrier fields end with. The expected texts join it with + because a letter or
// digit right after "\x1d" in the same literal could be taken into the escape.
const std::string GS = "\x1d";

} // namespace

TEST_F(Cli, EveryModeDecodes) {
    struct Case {
        std::vector<std::string> args;
        std::string text, mode;
    };
    // The expected text is compared with the reader's bytes, one for each ISO-8859-1 character, so
    // "Stück" typed as UTF-8 comes back with the single byte FC. The escapes ~d029 in the fifth
    // case become GS and split the carrier fields, while --no-tilde leaves "~d065" as five
    // characters of text.
    const Case cases[] = {
        {{"-d", "HELLO WORLD"}, "HELLO WORLD", "4"},
        {{"--mode", "2", "--zip", "152382802", "--country", "840", "--service", "001", "-d", "PARCEL"},
         "152382802" + GS + "840" + GS + "001" + GS + "PARCEL",
         "2"},
        {{"--mode", "3", "--zip", "B1050A", "--country", "056", "--service", "999", "-d", "Stück"},
         "B1050A" + GS + "056" + GS + "999" + GS +
             "St\xfc"
             "ck",
         "3"},
        {{"--mode", "2", "-d", "12345~d029840~d029001~d029REST"}, "12345" + GS + "840" + GS + "001" + GS + "REST", "2"},
        {{"--mode", "5", "-d", "ECC", "--dpi", "300"}, "ECC", "5"},
        {{"--mode", "6", "-d", "program", "--dpi", "600", "--fg", "#000080", "--bg", "#FFFFE0"}, "program", "6"},
        {{"-d", "literal ~d065", "--no-tilde"}, "literal ~d065", "4"},
        {{"--latin1", "-d", "caf\xe9"}, "caf\xe9", "4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args = c.args;
        // Each case writes to a name of its own, s0, s1 and so on, so a run that wrote nothing
        // cannot be hidden by an earlier file. The name has no extension; the tool adds .bmp, its
        // default format.
        const std::string name = std::string("s").append(std::to_string(n++));
        args.insert(args.end(), {"-o", name});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto d = decodeBmp(name + ".bmp");
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, c.text);
        EXPECT_EQ(d.mode, c.mode);
    }
    // The same symbol as PNG.
    const Outcome png = run({"-d", "PNG", "-o", "p", "--format", "png"});
    EXPECT_EQ(png.status, 0) << png.err;
    // A PNG file begins with one byte outside ASCII followed by the letters "PNG", hence the
    // offset of 1.
    EXPECT_EQ(slurp(dir / "p.png").substr(1, 3), "PNG");
}

TEST_F(Cli, DataFromFilesAndStandardInput) {
    // The length is given because the text ends in two bytes outside printable ASCII: five letters
    // and two bytes make 7. The temporary stream is destroyed at the end of the statement, which
    // closes the file before the tool opens it.
    std::ofstream(dir / "msg.bin", std::ios::binary) << std::string("BYTES\xe9\x01", 7);
    ASSERT_EQ(run({"--data-file", "msg.bin", "--latin1", "-o", "f"}).status, 0);
    EXPECT_EQ(decodeBmp("f.bmp").bytes, std::string("BYTES\xe9\x01", 7));
    // A data file named "-" stands for standard input, which the second argument of run supplies.
    ASSERT_EQ(run({"--data-file", "-", "-o", "g"}, "FROM STDIN").status, 0);
    EXPECT_EQ(decodeBmp("g.bmp").bytes, "FROM STDIN");
}

TEST_F(Cli, DumpFormats) {
    const Outcome codewords = run({"-d", "ABC", "--dump", "codewords"});
    ASSERT_EQ(codewords.status, 0);
    std::istringstream numbers(codewords.out);
    std::vector<int> values{std::istream_iterator<int>(numbers), {}};
    ASSERT_EQ(values.size(), 144u);
    // The first codeword is the mode, 4. A, B and C follow as 1, 2 and 3, and 63 is the latch that
    // stands before the pads.
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 5), (std::vector<int>{4, 1, 2, 3, 63}));
    // The dump is meant for other programs to split: it ends in a newline, and no two blanks stand
    // together.
    EXPECT_EQ(codewords.out.back(), '\n');
    EXPECT_EQ(codewords.out.find("  "), std::string::npos);

    const Outcome grid = run({"-d", "ABC", "--dump", "grid"});
    ASSERT_EQ(grid.status, 0);
    std::istringstream lines(grid.out);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        // Every line has the full 30 columns, although every second row of a MaxiCode symbol has
        // 29 modules, so a program can index the grid by row and column.
        EXPECT_EQ(line.size(), 30u);
        EXPECT_EQ(line.find_first_not_of("01"), std::string::npos);
        // The last two modules of the top row belong to the fixed orientation pattern and are dark
        // whatever the message, so they show that rows and columns are not swapped or mirrored.
        if (rows == 0) {
            EXPECT_EQ(line.substr(28), "11");
        }
        ++rows;
    }
    EXPECT_EQ(rows, 33);

    const Outcome geometry = run({"-d", "ABC", "--dump", "geometry", "--dpi", "300"});
    // The lines starting with "file" follow from the resolution: 300 / 25.4 is 11.8110 pixels a
    // millimetre, and 333 / 11.8110 is 28.19 mm. Those starting with "control" describe the
    // control's own geometry in whole pixels, which is why its resolution appears as 12.
    EXPECT_EQ(geometry.out,
              "fileFormat bmp\nfileWidthPx 333\nfileHeightPx 321\nfileDpi 300\nfilePixelsPerMm 11.8110\n"
              "fileWidthMm 28.19\nfileHeightMm 27.18\nfileModuleMm 0.880\n"
              "controlModuleWidth 10\ncontrolHexagonHeight 12\ncontrolRowPitch 9\ncontrolHexagonGap 1\n"
              "controlRingRadius1 6\ncontrolRingRadius2 14\ncontrolRingRadius3 22\ncontrolRingRadius4 30\n"
              "controlRingRadius5 38\ncontrolRingRadius6 46\ncontrolCentreX 145\ncontrolCentreY 150\n"
              "controlPreferredWidth 350\ncontrolPreferredHeight 350\ncontrolPixelsPerMm 12\n");
    EXPECT_TRUE(fs::is_empty(dir)) << "a dump writes no file";

    // A message that cannot be encoded fails a dump as it would fail a drawing: 100 letters need
    // 100 codewords and 93 is the limit. Status 1 marks a request that was understood but could
    // not be carried out.
    const Outcome bad = run({"-d", std::string(100, 'A'), "--dump", "codewords"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "hexolan: error 9: message needs 100 codewords; mode 4 holds 93\n");
}

// The geometry dump's file lines are the file -o writes with the same options: its pixels and
// resolution, or a vector's size in millimetres.
TEST_F(Cli, GeometryDumpDescribesTheFileWritten) {
    struct Case {
        const char* note;
        std::vector<std::string> options;
        const char* file;
    };
    // The options include those that change the size without changing the symbol: the quiet zone,
    // a turn that swaps width and height, and a module width of 1.2 mm. A dump that ignored one of
    // them would disagree with the file.
    const Case cases[] = {
        {"PNG at 300 dpi", {"--dpi", "300", "--format", "png"}, "g.png"},
        {"PNG at 600 dpi, quiet zone 2, turned",
         {"--dpi", "600", "--quiet-zone", "2", "--rotate", "90", "--format", "png"},
         "g.png"},
        {"PNG of 1.2 mm modules at 150 dpi", {"--dpi", "150", "--module-mm", "1.2", "--format", "png"}, "g.png"},
        {"SVG turned", {"--rotate", "270", "--format", "svg"}, "g.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> dumpArgs = {"-d", "ABC", "--dump", "geometry"};
        dumpArgs.insert(dumpArgs.end(), c.options.begin(), c.options.end());
        const Outcome d = run(dumpArgs);
        ASSERT_EQ(d.status, 0) << d.err;
        std::map<std::string, std::string> values;
        std::istringstream lines(d.out);
        // Reads the dump as pairs of words, which works as long as no key or value contains a
        // blank.
        for (std::string key, value; lines >> key >> value;) values[key] = value;
        std::vector<std::string> fileArgs = {"-d", "ABC", "-o", "g"};
        fileArgs.insert(fileArgs.end(), c.options.begin(), c.options.end());
        const Outcome f = run(fileArgs);
        ASSERT_EQ(f.status, 0) << f.err;
        std::ifstream in(dir / c.file, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(c.file).ends_with(".png")) {
            const hexolan::testkit::Picture p = hexolan::testkit::readPng(bytes);
            EXPECT_EQ(values["fileWidthPx"], std::to_string(p.width)) << d.out;
            EXPECT_EQ(values["fileHeightPx"], std::to_string(p.height)) << d.out;
        } else {
            // Uses count because the map's operator[] would insert the missing key and hide the
            // difference between absent and empty.
            EXPECT_EQ(values.count("fileWidthPx"), 0u) << "a vector has no pixels";
            std::smatch m;
            ASSERT_TRUE(std::regex_search(bytes, m, std::regex("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")));
            // The dump prints two decimals, so it may differ from the size in the SVG by half of
            // the last place, 0.005 mm.
            EXPECT_NEAR(std::stod(values["fileWidthMm"]), std::stod(m[1]), 0.005) << d.out;
            EXPECT_NEAR(std::stod(values["fileHeightMm"]), std::stod(m[2]), 0.005) << d.out;
        }
        // Several cases write g.png; removing it makes sure the next one measures a file of its
        // own.
        fs::remove(dir / c.file);
    }
}

TEST_F(Cli, SettingsRoundTrip) {
    // The empty --zip leaves the carrier fields to the front of the message, so the saved file has
    // to keep the message with its escapes for the fields to be found again. "Gruße" adds a
    // character outside ASCII.
    const std::vector<std::string> args = {"--mode",
                                           "2",
                                           "--zip",
                                           "",
                                           "-d",
                                           "12345~d029840~d029001~d029Gru\xc3\x9f"
                                           "e",
                                           "--dpi",
                                           "400",
                                           "--codes",
                                           "2",
                                           "--position",
                                           "2"};
    std::vector<std::string> save = args;
    save.insert(save.end(), {"--save-settings", "label.json"});
    ASSERT_EQ(run(save).status, 0);
    const std::string json = slurp(dir / "label.json");
    EXPECT_NE(json.find("\"bcMode\": 2"), std::string::npos) << json;
    EXPECT_NE(json.find("Gru\xc3\x9f"
                        "e"),
              std::string::npos)
        << "texts are UTF-8 in the file";

    // The same options are dumped directly and through the saved file. Equal codewords show that
    // the mode, message, escapes, and place in the set of symbols all came back.
    std::vector<std::string> direct = args;
    direct.insert(direct.end(), {"--dump", "codewords"});
    const Outcome a = run(direct);
    const Outcome b = run({"--settings", "label.json", "--dump", "codewords"});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);

    // Control characters survive as escapes.
    ASSERT_EQ(run({"--latin1", "-d",
                   "A\x1d"
                   "B",
                   "--no-tilde", "--save-settings", "ctl.json"})
                  .status,
              0);
    EXPECT_NE(slurp(dir / "ctl.json").find("A\\u001dB"), std::string::npos);
}

// A settings file holds what it holds; every key it leaves out is the tool's default (mode 4,
// no carrier fields), not the control's creation default (mode 3 for B1050, 056, 999).
TEST_F(Cli, SettingsFilesStartFromTheToolsDefaults) {
    // Two wordings of one refusal: a single symbol is told the options to give, a batch the
    // columns to add. Both are compared in full, so a change to one must be made in its
    // counterpart here.
    const std::string noFields = "mode 2 needs a postal code, a country and a class of service: give --zip, --country "
                                 "and --service, or start the message with the three fields, each ended by GS "
                                 "(character 29)";
    const std::string noColumns = "mode 2 needs a postal code, a country and a class of service: give zip, country "
                                  "and service, or start the message with the three fields, each ended by GS "
                                  "(character 29)";
    struct Case {
        const char* note;
        std::string json;
        bool batch; // through --batch, a record of PARCEL over the file's settings
        int status;
        // The text and mode that follow have empty defaults, because a refused case leaves no
        // symbol to read.
        std::string err;            // the whole of standard error
        std::string text{}, mode{}; // what the reader finds
    };
    const Case cases[] = {
        {.note = "a message alone is mode 4",
         .json = R"({"bcCode": "PARCEL"})",
         .batch = false,
         .status = 0,
         .err = "",
         .text = "PARCEL",
         .mode = "4"},
        {.note = "a batch over a file without a mode is mode 4",
         .json = R"({"bcResolution": 300})",
         .batch = true,
         .status = 0,
         .err = "hexolan: 1 symbols written, 0 failed\n",
         .text = "PARCEL",
         .mode = "4"},
        {.note = "mode 2 without carrier fields is refused",
         .json = R"({"bcCode": "PARCEL", "bcMode": 2})",
         .batch = false,
         .status = 1,
         .err = "hexolan: error 5: " + noFields + "\n"},
        {.note = "so is each record of a batch",
         .json = R"({"bcMode": 2})",
         .batch = true,
         .status = 1,
         .err = "hexolan: b.csv:2: error 5: " + noColumns + "\nhexolan: 0 symbols written, 1 failed\n"},
        {.note = "mode 2 with the carrier fields in front of the message",
         .json = R"({"bcCode": "123456789~d029840~d029001~d029REST", "bcMode": 2})",
         .batch = false,
         .status = 0,
         .err = "",
         .text = "123456789" + GS + "840" + GS + "001" + GS + "REST",
         .mode = "2"},
        {.note = "mode 3 with its carrier fields",
         .json = R"({"bcCode": "PARCEL", "bcMode": 3, "bcZipCode": "B1050A", "bcCountry": "056",
                     "bcServiceClass": "999"})",
         .batch = false,
         .status = 0,
         .err = "",
         .text = "B1050A" + GS + "056" + GS + "999" + GS + "PARCEL",
         .mode = "3"},
    };
    std::ofstream(dir / "b.csv") << "data\nPARCEL\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Clears what the previous case drew, so that the check that a refused case leaves no file
        // cannot trip over an older one.
        fs::remove_all(dir / "out");
        fs::remove(dir / "x.bmp");
        // The settings are read from standard input, named "-", in both forms of the call.
        const Outcome r = c.batch ? run({"--batch", "b.csv", "--settings", "-", "-o", "out", "--jobs", "1"}, c.json)
                                  : run({"--settings", "-", "-o", "x"}, c.json);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // A record without a name is written under its number in six digits, so the first one is
        // 000001.bmp.
        const fs::path file = c.batch ? fs::path("out/000001.bmp") : fs::path("x.bmp");
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(dir / file));
            continue;
        }
        const hexolan::testkit::Decoded d = decodeBmp(file);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.mode, c.mode);
    }
}

// Settings files the tool writes say "bcFormat": 2, and in them every colour is the colour it
// says, 0 black; files without the key keep the rule they were written under, where a
// bcBackColor of 0 is the control's creation default, a white background.
TEST_F(Cli, EveryColourOfASettingsFileMeansWhatItSays) {
    struct Case {
        const char* note;
        std::vector<std::string> save{}; // options saved with --save-settings, or none
        std::string json{};              // else the file
        Colour background, bar;          // of the symbol drawn from the file, 0x00BBGGRR
    };
    // The decimal values in the JSON are 0x00BBGGRR: 255 is red, 65535 is yellow and 16777215 is
    // white. The older meaning of 0 applies to the background alone: in the last case bcColor is 0
    // in a file without bcFormat, and the bars are still black.
    const Case cases[] = {
        {.note = "white on black, saved by the tool",
         .save = {"--bg", "#000000", "--fg", "#ffffff"},
         .background = 0x000000,
         .bar = 0xFFFFFF},
        {.note = "no colours given, saved by the tool",
         .save = {"--dpi", "200"},
         .background = 0xFFFFFF,
         .bar = 0x000000},
        {.note = "a black background in a file of this format",
         .json = R"({"bcFormat": 2, "bcCode": "X", "bcBackColor": 0, "bcColor": 16777215})",
         .background = 0x000000,
         .bar = 0xFFFFFF},
        {.note = "0 in an older file is the white of the creation default",
         .json = R"({"bcCode": "X", "bcBackColor": 0, "bcColor": 255})",
         .background = 0xFFFFFF,
         .bar = 0x0000FF},
        {.note = "any other colour in an older file is the background",
         .json = R"({"bcCode": "X", "bcBackColor": 65535, "bcColor": 0})",
         .background = 0x00FFFF,
         .bar = 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // A case either lets the tool write the settings file and also keeps the symbol drawn from
        // the options, or supplies the file itself. Just the first kind has a direct.bmp to
        // compare with at the end.
        if (!c.save.empty()) {
            std::vector<std::string> args = {"-d", "X", "-o", "direct", "--save-settings", "s.json"};
            args.insert(args.end(), c.save.begin(), c.save.end());
            ASSERT_EQ(run(args).status, 0);
            EXPECT_NE(slurp(dir / "s.json").find("\n  \"bcFormat\": 2,\n"), std::string::npos) << slurp(dir / "s.json");
        } else {
            std::ofstream(dir / "s.json") << c.json;
        }
        const Outcome r = run({"--settings", "s.json", "-o", "restored"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture picture = readBmp("restored.bmp");
        // The corner pixel lies outside the symbol's modules, so it shows the background.
        EXPECT_EQ(picture.at(0, 0), c.background);
        // Exactly two colours: a blended pixel at an edge, or a background left at its default,
        // would add a third or replace one of them.
        EXPECT_EQ(std::set<Colour>(picture.pixels.begin(), picture.pixels.end()),
                  (std::set<Colour>{c.background, c.bar}))
            << "the symbol is drawn in its two colours";
        if (!c.save.empty()) {
            EXPECT_EQ(slurp(dir / "restored.bmp"), slurp(dir / "direct.bmp"));
        }
    }
}

// Every option a settings file keeps survives saving and restoring: the file written again
// from the restored settings is the same file, and so are the symbols drawn from it. (The
// layout options --format, --quiet-zone, --rotate, --module-mm and --bg none belong to the
// file drawn, not to the settings.)
TEST_F(Cli, EveryOptionSurvivesSaveAndRestore) {
    struct Case {
        std::vector<std::string> args;
        std::string text; // what the reader finds in the restored symbol; "" for light on dark
    };
    const std::string greek = "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1 105 58"; // Αθήνα 105 58
    // The cases go through the options a settings file keeps, alone or as a set that belongs
    // together. Texts are expected as UTF-8 even where the input is a Latin-1 byte: "caf\xe9" with
    // --latin1 and "caf\xc3\xa9" with --eci 26 must both come back as the same word.
    const Case cases[] = {
        {{"-d", "HELLO WORLD"}, "HELLO WORLD"},
        {{"--data-file", "msg.txt"}, "FROM A FILE"},
        {{"--mode", "2", "--zip", "152382802", "--country", "840", "--service", "001", "-d", "PARCEL"},
         "152382802" + GS + "840" + GS + "001" + GS + "PARCEL"},
        {{"--mode", "3", "--zip", "B1050A", "--country", "056", "--service", "999", "-d",
          "St\xc3\xbc"
          "ck"},
         "B1050A" + GS + "056" + GS + "999" + GS +
             "St\xc3\xbc"
             "ck"},
        {{"--zip", "B1050A", "--country", "056", "--service", "999", "-d", "NO MODE"},
         "B1050A" + GS + "056" + GS + "999" + GS + "NO MODE"},
        {{"--mode", "2", "--zip", "", "-d", "12345~d029840~d029001~d029REST"},
         "12345" + GS + "840" + GS + "001" + GS + "REST"},
        {{"--mode", "5", "-d", "ECC"}, "ECC"},
        {{"--mode", "6", "-d", "program"}, "program"},
        {{"--codes", "3", "--position", "2", "-d", "SET"}, "SET"},
        {{"--no-tilde", "-d", "literal ~d065"}, "literal ~d065"},
        {{"--dpi", "300", "-d", "DPI"}, "DPI"},
        {{"--fg", "#000080", "--bg", "#FFFFE0", "-d", "COLOURS"}, "COLOURS"},
        {{"--fg", "#000000", "--bg", "#ffffff", "-d", "BLACK ON WHITE"}, "BLACK ON WHITE"},
        {{"--bg", "#000000", "--fg", "#FFFFFF", "-d", "WHITE ON BLACK"}, ""},
        {{"--latin1", "-d", "caf\xe9"}, "caf\xc3\xa9"},
        {{"--eci", "26", "-d", "caf\xc3\xa9"}, "caf\xc3\xa9"},
        {{"-d", greek}, greek},
    };
    std::ofstream(dir / "msg.txt") << "FROM A FILE";
    for (const Case& c : cases) {
        std::string note;
        for (const std::string& a : c.args) note += a + " ";
        SCOPED_TRACE(note);
        // Both generations of files are removed first; otherwise two files left from the previous
        // case would match each other and the comparison would pass without the tool writing
        // anything.
        for (const char* f : {"a.json", "b.json", "a.png", "b.png", "a.svg", "b.svg", "b.bmp"}) fs::remove(dir / f);
        std::vector<std::string> png = c.args, svg = c.args;
        // Files starting with a are made from the options themselves, those starting with b from
        // a.json alone. The settings are saved in the PNG run, and the SVG run adds a second
        // format to compare.
        png.insert(png.end(), {"-o", "a.png", "--save-settings", "a.json"});
        svg.insert(svg.end(), {"-o", "a.svg"});
        for (const auto& args : {png, svg}) {
            const Outcome r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--settings", "a.json", "-o", "b.png", "--save-settings", "b.json"},
              {"--settings", "a.json", "-o", "b.svg"},
              {"--settings", "a.json", "-o", "b.bmp"}}) {
            const Outcome r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const std::string saved = slurp(dir / "a.json");
        // bcFormat has to be the first key. The length 18 is that of the expected beginning: the
        // brace, the newline, two blanks and the 14 characters up to the comma.
        EXPECT_EQ(saved.substr(0, 18), "{\n  \"bcFormat\": 2,");
        // Saving restored settings must give the same bytes. A key dropped on loading or a default
        // added on saving would show here even if the symbol happened to look the same.
        EXPECT_EQ(slurp(dir / "b.json"), saved);
        EXPECT_EQ(slurp(dir / "b.png"), slurp(dir / "a.png"));
        EXPECT_EQ(slurp(dir / "b.svg"), slurp(dir / "a.svg"));
        if (!c.text.empty()) {
            const hexolan::testkit::Decoded d = decodeBmp("b.bmp");
            ASSERT_TRUE(d.valid) << d.error;
            // Compares the text and not the bytes, because the Greek case is carried with an ECI
            // and its bytes depend on the character set chosen.
            EXPECT_EQ(d.text, c.text);
        }
    }
}

TEST_F(Cli, SavedSettingsAreWhatTheUserGaveWhetherOrNotAFileIsDrawn) {
    // A postal code with letters makes a mode-3 symbol padded to six characters; the saved
    // settings keep mode 2 and "AB12" as typed, with -o as without it.
    const std::vector<std::string> args = {"--mode", "2",         "--zip", "AB12", "--country",
                                           "1",      "--service", "2",     "-d",   "X"};
    // The two runs differ in one thing, whether a symbol is drawn. Drawing is the step that turns
    // the mode into 3 and pads the postal code, so it is the one that could leak into the saved
    // file.
    std::vector<std::string> alone = args, drawn = args;
    alone.insert(alone.end(), {"--save-settings", "alone.json"});
    drawn.insert(drawn.end(), {"--save-settings", "drawn.json", "-o", "drawn"});
    ASSERT_EQ(run(alone).status, 0);
    ASSERT_EQ(run(drawn).status, 0);
    const std::string saved = slurp(dir / "alone.json");
    EXPECT_EQ(slurp(dir / "drawn.json"), saved);
    EXPECT_NE(saved.find("\"bcMode\": 2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"bcZipCode\": \"AB12\""), std::string::npos) << saved;
    const hexolan::testkit::Decoded read = decodeBmp("drawn.bmp");
    // Shows that the change really took place in the drawn symbol; without it the comparison of
    // the two files would prove little.
    EXPECT_EQ(read.mode, "3");
}

TEST_F(Cli, BadSettingsFilesAreRefusedWithLineAndKey) {
    struct Case {
        std::string json, mentions;
    };
    const Case cases[] = {
        {"{\n  \"bcMode\": 4,\n  \"bcCode\": \"X\",,\n}", "bad.json:3: malformed JSON"},
        {"{\n  \"bcCode\": \"X\",\n  \"bcMode\": \"four\"\n}",
         "error 13: bad.json:3: bcMode: \"four\" is not a number"},
        {"{\n  \"bcResolution\": 0\n}", "bad.json:2: bcResolution"},
        {"{\n\n  \"bcColour\": 1\n}", "error 5: bad.json:3: bcColour: unknown key"},
        {"{\"bcMode\": [4]}", "error 13: bad.json:1: bcMode: expected text, a whole number or true/false, found array"},
        {"{\"bcMode\": 70000}", "error 6: bad.json:1: bcMode: 70000 does not fit 16 bits"},
        {"{\"bcMode\": 4444E777}", "bad.json: malformed JSON"}, // a fuzz finding: a number beyond a double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::ofstream(dir / "bad.json") << c.json;
        const Outcome r = run({"--settings", "bad.json", "-o", "never"});
        EXPECT_EQ(r.status, 1);
        // Looks for a fragment, since the cases for malformed JSON do not fix the wording that
        // surrounds it.
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "never.bmp"));
    }
}

// An ECI of UTF-16 or UTF-32 carries the text typed, converted, checked on the way out and read
// back as typed; a carrier symbol refuses them, since readers read its fields in the ECI's set.
TEST_F(Cli, EcisOfTwoAndFourBytesACharacterCarryTheTextTyped) {
    struct Case {
        std::vector<std::string> args;
        std::string text; // UTF-8
    };
    // The second text mixes a letter that fits one UTF-16 unit, U+0416, with U+1D11E, which needs
    // a surrogate pair, so code that took every character for two bytes would fail on it.
    const Case cases[] = {
        {{"-d", "AB", "--eci", "25"}, "AB"},
        {{"-d", "\xd0\x96 \xf0\x9d\x84\x9e", "--eci", "25"}, "\xd0\x96 \xf0\x9d\x84\x9e"},
        {{"-d", "AB", "--eci", "35"}, "AB"},
    };
    for (const Case& c : cases) {
        // The arguments are read by position here and below: the text must be second and the ECI
        // number fourth in each case.
        SCOPED_TRACE(c.args[1] + " ECI " + c.args[3]);
        fs::remove(dir / "w.bmp");
        std::vector<std::string> args = c.args;
        // --verify makes the tool read its own output before it reports success, so status 0
        // already covers the drawing and the conversion in both directions.
        args.insert(args.end(), {"-o", "w", "--verify"});
        const Outcome made = run(args);
        ASSERT_EQ(made.status, 0) << made.err;
        if (c.args[3] == "25") {
            // zxing-cpp 1.4 converts UTF-16BE; it takes ECIs 33 to 35 as bytes.
            const hexolan::testkit::Decoded d = decodeBmp("w.bmp");
            ASSERT_TRUE(d.valid) << d.error;
            EXPECT_EQ(d.text, c.text);
        }
        // The tool's own reader is asked for all the cases, including ECI 35, for which the other
        // reader is left out.
        const Outcome read = run({"read", "w.bmp"});
        EXPECT_NE(read.out.find("  text: " + c.text + "\n"), std::string::npos) << read.out;
    }
    // The message is plain "AB" and would fit; it is the ECI that causes the refusal, before any
    // file is made.
    const Outcome carrier = run({"--mode", "2", "--zip", "152382802", "--country", "840", "--service", "001",
                                 "--carrier-header", "96", "-d", "AB", "--eci", "25", "-o", "never"});
    EXPECT_EQ(carrier.status, 1);
    EXPECT_NE(carrier.err.find("hexolan: error 5: readers read a carrier symbol's fields and header in the character "
                               "set of its ECI, where they must be ASCII: UTF-16BE (ECI 25) is not ASCII-compatible; "
                               "carry the message in one that is, such as UTF-8 (ECI 26)\n"),
              std::string::npos)
        << carrier.err;
    EXPECT_FALSE(fs::exists(dir / "never.bmp"));
}

TEST_F(Cli, ErrorsPeopleCanActOn) {
    // Text beyond ISO-8859-1 is carried with an ECI; an ECI that cannot hold it is refused.
    const Outcome euro = run({"-d", "5 \xe2\x82\xac", "--eci", "4", "-o", "euro"});
    EXPECT_EQ(euro.status, 1);
    EXPECT_EQ(euro.err, "hexolan: error 5: character U+20AC '\xe2\x82\xac' at position 3 has no code in ISO-8859-2 "
                        "(ECI 4)\n");
    EXPECT_FALSE(fs::exists(dir / "euro.bmp"));

    // Unlike a batch, a single symbol does not create the directory it is written to. The message
    // names the file with the extension the tool added.
    const Outcome missing = run({"-d", "X", "-o", "no/such/dir/x"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "hexolan: error 76: no/such/dir/x.bmp: Path not found\n");

    // 22173 x 21389 is about 474 million pixels. The refusal gives the largest resolution that
    // still draws, so the user need not search for it.
    const Outcome huge = run({"-d", "X", "--dpi", "20000", "-o", "huge"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err, "hexolan: error 7: a raster of 22173 x 21389 pixels is larger than 64 M pixels; at 0.88 mm "
                        "modules the largest resolution that draws it is 7523 dpi\n");
    EXPECT_FALSE(fs::exists(dir / "huge.bmp"));

    // Status 2 is for a command line that cannot be understood and comes with a pointer to --help;
    // the failures above, where the request itself was clear, end with status 1.
    const Outcome mode = run({"--mode", "7", "-d", "X", "-o", "m"});
    EXPECT_EQ(mode.status, 2);
    EXPECT_EQ(
        mode.err,
        "hexolan: --mode takes a mode 2 to 6 in decimal digits, not \"7\"\nRun with --help for more information.\n");
    EXPECT_FALSE(fs::exists(dir / "m.bmp"));

    // In order: an unknown option, data without an output, an output without data, a colour by
    // name where digits are expected, and a mode in words.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"-d", "X"},
                                                 {"-o", "x"},
                                                 {"-d", "X", "--fg", "red", "-o", "x"},
                                                 {"--mode", "two", "-d", "X", "-o", "x"}}) {
        EXPECT_EQ(run(args).status, 2) << args[0];
    }
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--mode",          "--zip",  "--country", "--service",   "--codes",   "--position", "--no-tilde",
          "--dpi",           "--fg",   "--bg",      "--data-file", "--format",  "--latin1",   "--settings",
          "--save-settings", "--dump", "--batch",   "--jobs",      "--version", "hexolan -d"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // The macro is joined to the literals by the compiler, so it has to stay a string literal. The
    // next line checks that the library and the tool report the same version.
    EXPECT_EQ(run({"--version"}).out, "hexolan " HEXOLAN_VERSION_STRING "\n");
    EXPECT_STREQ(hexolan::version(), HEXOLAN_VERSION_STRING);
}

// --help names every column a batch record takes, in the entry of --batch; each is one a CSV
// header is taken with.
TEST_F(Cli, HelpListsEveryBatchColumn) {
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::size_t at = help.out.find("  --batch ");
    ASSERT_NE(at, std::string::npos) << help.out;
    // Cuts the entry from its own option to the line on which the next one starts, so a column
    // mentioned elsewhere in the help does not count. The search starts at at + 1 to move past the
    // entry's beginning.
    const std::string entry = help.out.substr(at, help.out.find("\n  --", at + 1) - at);
    for (const char* column : {"data", "mode", "zip", "country", "service", "codes", "position", "eci", "zip_fill",
                               "carrier_header", "encoder", "escapes", "name"}) {
        SCOPED_TRACE(column);
        // The characters required on both sides keep one column from standing in for another:
        // "zip" must not be found within "zip_fill", where an underscore follows.
        EXPECT_TRUE(std::regex_search(entry, std::regex(std::string("[ :,]") + column + "[,; ]"))) << entry;
        // The file is a header with no records, so nothing is drawn and status 0 depends on the
        // column names alone. The data column is added to the others because a record needs its
        // message.
        std::ofstream(dir / "columns.csv")
            << (column == std::string("data") ? "data" : "data," + std::string(column)) << "\n";
        const Outcome batch = run({"--batch", "columns.csv", "-o", "out"});
        EXPECT_EQ(batch.status, 0) << batch.err;
    }
}

TEST_F(Cli, BatchesInCsvAndJsonLines) {
    {
        // The inner block ends the life of both streams, which flushes and closes the files before
        // the tool reads them.
        std::ofstream csv(dir / "in.csv");
        csv << "data,mode,zip,country,service,name\n";
        std::ofstream jsonl(dir / "in.jsonl");
        for (int i = 0; i < 1000; ++i) {
            // Every third record is a mode-2 carrier message without a name; the others have a
            // name and leave the rest empty. The CSV message is quoted because it contains a
            // comma. In JSON the class of service is the number 1, which must be carried as 001
            // just like the text in the CSV file.
            if (i % 3 == 0) {
                csv << "\"Parcel " << i << ", fragile\",2," << 10000 + i << ",840,001,\n";
                jsonl << R"({"data": "Parcel )" << i << R"(", "mode": 2, "zip": ")" << 10000 + i
                      << R"(", "country": "840", "service": 1})" << '\n';
            } else {
                csv << "Stück " << i << ",,,,,label" << i << '\n';
                jsonl << R"({"data": "Stück )" << i << R"(", "name": "label)" << i << R"("})" << '\n';
            }
        }
    }
    for (const char* input : {"in.csv", "in.jsonl"}) {
        SCOPED_TRACE(input);
        const fs::path out = dir / (std::string(input) + ".out");
        fs::create_directories(out);
        // Four jobs finish in no fixed order, so the checks below rely on the file names and not
        // on the sequence of writing.
        const Outcome r = run({"--batch", input, "-o", out.filename().string(), "--jobs", "4"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("1000 symbols written, 0 failed"), std::string::npos) << r.err;
        for (int i = 0; i < 1000; ++i) {
            const bool carrier = i % 3 == 0;
            char number[16];
            // The number is the record's place in the whole input, counted from 1 and with named
            // records included: the carrier records at i = 0 and i = 3 become 000001 and 000004.
            std::snprintf(number, sizeof number, "%06d", i + 1);
            const fs::path file =
                out.filename() / ((carrier ? std::string(number) : "label" + std::to_string(i)) + ".bmp");
            const auto d = decodeBmp(file);
            ASSERT_TRUE(d.valid) << file << ": " << d.error;
            const std::string expected = carrier ? std::to_string(10000 + i) + GS + "840" + GS + "001" + GS +
                                                       "Parcel " + std::to_string(i) +
                                                       (std::string(input) == "in.csv" ? ", fragile" : "")
                                                 : "St\xfc"
                                                   "ck " +
                                                       std::to_string(i);
            ASSERT_EQ(d.bytes, expected) << file;
            ASSERT_EQ(d.mode, carrier ? "2" : "4");
        }
    }
}

TEST_F(Cli, BadRecordsAreReportedAndTheOthersWritten) {
    fs::create_directories(dir / "out");
    std::ofstream(dir / "mixed.csv") << "data,mode,name\n"
                                        "good one,,a\n"
                                        "\"multi\nline\",4,b\n"
                                        "bad mode,9,c\n"
                                        "euro \xe2\x82\xac,,d\n"
                                        "escape,,../../evil\n"
                                        "too,many,fields,here\n"
                                        "last good,5,e\n";
    // A single job keeps the refusals in the order of the file, which the comparison of the whole
    // error output needs.
    const Outcome r = run({"--batch", "mixed.csv", "-o", "out", "--jobs", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hexolan: mixed.csv:5: error 5: mode takes a mode 2 to 6 in decimal digits, not \"9\"\n"
                     "hexolan: mixed.csv:7: error 5: name \"../../evil\" must be a plain file name\n"
                     "hexolan: mixed.csv:8: error 5: the record has 4 fields; the header has 3\n"
                     "hexolan: 4 symbols written, 3 failed\n");
    EXPECT_EQ(decodeBmp("out/a.bmp").bytes, "good one");
    EXPECT_EQ(decodeBmp("out/b.bmp").bytes, "multi\nline");
    EXPECT_EQ(decodeBmp("out/d.bmp").text, "euro \xe2\x82\xac"); // carried with an ECI
    EXPECT_EQ(decodeBmp("out/e.bmp").mode, "5");
    for (const char* never : {"out/c.bmp", "evil.bmp"}) EXPECT_FALSE(fs::exists(dir / never)) << never;

    // A batch makes its output directory.
    const Outcome noDir = run({"--batch", "mixed.csv", "-o", "made/here"});
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(decodeBmp("made/here/a.bmp").bytes, "good one");
    std::ofstream(dir / "header.csv") << "data,colour\nx,red\n";
    const Outcome header = run({"--batch", "header.csv", "-o", "out"});
    EXPECT_EQ(header.status, 1);
    EXPECT_NE(header.err.find("line 1: unknown column \"colour\""), std::string::npos) << header.err;
}

// The manual page and the bash completion list exactly the options of --help and of
// hexolan read --help.
TEST_F(Cli, TheManualAndTheCompletionListEveryOption) {
    const auto optionsIn = [](const std::string& text, bool unescape) {
        std::set<std::string> found;
        std::istringstream lines(text);
        // An option counts at the start of a line or after a blank, a comma or a quote, so a
        // hyphen inside a word is not taken for one. The pattern wants a lower-case letter after
        // the dashes; that is also what leaves out the -W in the completion's call for the serve
        // words.
        const std::regex option(R"((^|[\s,"])(--?[a-z][a-z0-9-]*))");
        for (std::string l; std::getline(lines, l);) {
            // The manual writes its hyphens as \-, which has to be undone before the pattern can
            // match.
            if (unescape) l = std::regex_replace(l, std::regex(R"(\\-)"), "-");
            for (std::sregex_iterator m(l.begin(), l.end(), option), end; m != end; ++m) found.insert((*m)[2]);
        }
        return found;
    };
    // In --help, the option column of each line of the option list.
    const auto helpOptions = [&](const std::vector<std::string>& args) {
        std::string help = run(args).out;
        help = help.substr(help.find("Options:"));
        std::string columns;
        std::istringstream helpLines(help);
        for (std::string l; std::getline(helpLines, l);) {
            // The option column ends at the first two blanks after the indent. Taking just that
            // part leaves out options that a description mentions in passing.
            if (l.rfind("  -", 0) == 0) columns += l.substr(0, l.find("  ", 2)) + "\n";
        }
        return optionsIn(columns, false);
    };
    const std::set<std::string> expected = helpOptions({"--help"});
    // A floor for the parsing itself: if the layout of the help changed and nothing were found,
    // the comparisons below could agree on too little. The count for serve has a floor for the
    // same reason.
    ASSERT_GT(expected.size(), 25u);
    // hexolan serve has options of its own, in the same manual.
    const std::set<std::string> serveOptions = helpOptions({"serve", "--help"});
    ASSERT_GT(serveOptions.size(), 10u);
    std::set<std::string> everyOption = expected;
    everyOption.insert(serveOptions.begin(), serveOptions.end());
    const std::set<std::string> reading = helpOptions({"read", "--help"});
    EXPECT_EQ(reading, (std::set<std::string>{"-h", "--help", "--json", "--grade", "--accept-doubtful"}));
    everyOption.insert(reading.begin(), reading.end());
    const std::string manual = slurp(fs::path(HEXOLAN_SOURCE_DIR) / "docs/hexolan.1.in");
    // Lines right after .TP name the options.
    std::string named;
    std::istringstream manLines(manual);
    bool next = false;
    for (std::string l; std::getline(manLines, l);) {
        if (next) named += l + "\n";
        // Remembers whether the line just read was .TP, so that the following line is the one
        // collected.
        next = l == ".TP";
    }
    // Sets are compared whole, so an option missing from the manual fails, and so does one the
    // manual still lists after the tool has dropped it.
    EXPECT_EQ(optionsIn(named, true), everyOption);
    const std::string completion = slurp(fs::path(HEXOLAN_SOURCE_DIR) / "completion/hexolan.bash");
    const auto listed = [&](const std::string& variable) {
        const std::string list = completion.substr(completion.find("local " + variable + "="));
        // The list runs to the second quote, the one that closes the variable's value. If the
        // variable were renamed, the search above would find nothing and substr would throw
        // std::out_of_range, failing the test.
        return optionsIn(list.substr(0, list.find('"', list.find('"') + 1)), false);
    };
    EXPECT_EQ(listed("options"), expected);
    EXPECT_EQ(listed("read_options"), reading);
    // The service's list, the words offered after "serve".
    const std::string serveList = completion.substr(completion.find("_hexolan_words -W \"-h --help --listen"));
    EXPECT_EQ(optionsIn(serveList.substr(0, serveList.find('"', serveList.find('"') + 1)), false), serveOptions);
}

// The tool's warnings about a file look at the format the name chose; colours a scanner
// cannot tell apart are refused however they were given; a resolution beyond the geometry
// names the option and the largest that draws.
TEST_F(Cli, OutputWarningsAndRefusalsNameTheFileAsWritten) {
    // 16777215 is 0xFFFFFF, white for both colours. It puts the pair into the settings file, where
    // no colour option on the command line is involved.
    std::ofstream(dir / "same.json") << "{\"bcCode\": \"X\", \"bcColor\": 16777215, \"bcBackColor\": 16777215}";
    struct Case {
        const char* note;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The symbol is 29 modules wide, so modules of 0.5 mm give 14.5 mm and modules of 2.9 mm give
    // 84.1 mm, one too small and one too large. These are warnings and the file is still written.
    // Colours too close to each other are refused with error 5 instead. White bars on a
    // transparent background pass that step with a warning and fail with error 51 when the drawing
    // is read back.
    const Case cases[] = {
        {.note = "a vector named by its extension, off the size tolerance",
         .args = {"-d", "X", "-o", "x.svg", "--module-mm", "0.5"},
         .status = 0,
         .err = "hexolan: warning: drawn at this module width the symbol is 14.5 x 13.9 mm, outside the 24-27 x "
                "22.9-25.8 mm of the symbology\n"},
        {.note = "a raster at half a millimetre",
         .args = {"-d", "X", "-o", "x.png", "--module-mm", "0.5", "--dpi", "600"},
         .status = 0,
         .err = "hexolan: warning: at 600 dpi the symbol is 14.5 x 13.9 mm, outside the 24-27 x 22.9-25.8 mm of the "
                "symbology\n"},
        {.note = "a 2.9 mm symbol",
         .args = {"-d", "X", "-o", "x.svg", "--module-mm", "2.9"},
         .status = 0,
         .err = "hexolan: warning: drawn at this module width the symbol is 84.1 x 80.4 mm, outside the 24-27 x "
                "22.9-25.8 mm of the symbology\n"},
        {.note = "nominal", .args = {"-d", "X", "-o", "x.png", "--dpi", "300"}, .status = 0, .err = ""},
        {.note = "a BMP cannot be transparent",
         .args = {"-d", "X", "-o", "x.bmp", "--bg", "none"},
         .status = 0,
         .err = "hexolan: warning: BMP has no transparency: the background is painted #FFFFFF (--bg none is for PNG, "
                "SVG, EPS and PDF)\n"},
        {.note = "light bars on a transparent background, read back as they show on white",
         .args = {"-d", "X", "-o", "x.png", "--fg", "#ffffff", "--bg", "none"},
         .status = 1,
         .err = "hexolan: warning: the bars (#FFFFFF) differ from white by 0.0 % in luminance: on a transparent "
                "background the symbol shows only where it is laid on a dark colour\nhexolan: error 51: the symbol "
                "drawn does not read back as made: the bars (#FFFFFF) and the white a transparent background shows "
                "differ in luminance by 0.0 %; a scanner needs 40 % or more between them\n"},
        {.note = "white on white",
         .args = {"-d", "X", "-o", "x.png", "--fg", "#ffffff", "--bg", "#ffffff"},
         .status = 1,
         .err = "hexolan: error 5: the bars (#FFFFFF) and the background (#FFFFFF) differ in luminance by 0.0 %; a "
                "scanner needs 40 % or more between them\n"},
        {.note = "white bars alone",
         .args = {"-d", "X", "-o", "x.svg", "--fg", "#ffffff"},
         .status = 1,
         .err = "hexolan: error 5: the bars (#FFFFFF) and the background (#FFFFFF) differ in luminance by 0.0 %; a "
                "scanner needs 40 % or more between them\n"},
        {.note = "two greys",
         .args = {"-d", "X", "-o", "x.pdf", "--fg", "#808080", "--bg", "#818181"},
         .status = 1,
         .err = "hexolan: error 5: the bars (#808080) and the background (#818181) differ in luminance by 0.3 %; a "
                "scanner needs 40 % or more between them\n"},
        {.note = "settings with the bar colour of the background",
         .args = {"--settings", "same.json", "-o", "x.png"},
         .status = 1,
         .err = "hexolan: error 5: the bars (#FFFFFF) and the background (#FFFFFF) differ in luminance by 0.0 %; a "
                "scanner needs 40 % or more between them\n"},
        {.note = "a resolution beyond the geometry",
         .args = {"-d", "X", "-o", "x.svg", "--dpi", "31005"},
         .status = 2,
         .err = "hexolan: --dpi takes a resolution 1 to 31004 (beyond it the symbol's pixel geometry leaves 16 bits), "
                "not \"31005\"\nRun with --help for more information.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        // Standard error is compared whole, so a case with an empty text also proves that a
        // nominal symbol brings no warning.
        EXPECT_EQ(r.err, c.err);
        // Takes the argument after -o as the file to expect. Each case must therefore contain -o
        // with a name after it, or the iterator would run past the end.
        const std::string written = *(std::find(c.args.begin(), c.args.end(), "-o") + 1);
        for (const char* name : {"x.svg", "x.png", "x.bmp", "x.pdf"}) {
            // Looks at all four names: a success leaves the one file asked for, a refusal none at
            // all, and neither leaves a file of another format. Removing them afterwards lets the
            // next case start from an empty place.
            EXPECT_EQ(fs::exists(dir / name), c.status == 0 && written == name) << name;
            fs::remove(dir / name);
        }
    }
    // The colours belong to the whole batch, so two records bring one refusal, with no record line
    // and no closing count. #FEFEFE on white shows that nearly equal colours are refused as well
    // as equal ones.
    const Outcome batch = run({"--batch", "-", "-o", "out", "--fg", "#fefefe"}, "data\nA\nB\n");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, "hexolan: error 5: the bars (#FEFEFE) and the background (#FFFFFF) differ in luminance by "
                         "0.8 %; a scanner needs 40 % or more between them\n");
}

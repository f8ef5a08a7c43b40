// SPDX-License-Identifier: MIT
// What the tool refuses, and what it does with doubtful input: a wrong symbol must never be
// written with exit status 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.hpp"

namespace fs = std::filesystem;
using hexolan::testkit::Cli;
using hexolan::testkit::Outcome;
using hexolan::testkit::Refusal;

namespace {

// A std::string rather than a literal, so that expected texts can be joined to it with +.
const std::string GS = "\x1d";
// Closes the errors of status 2, which concern the command line. Errors of status 1 concern the
// message or its settings and end without this hint.
const std::string kRunHelp = "\nRun with --help for more information.\n";

} // namespace

TEST_F(Cli, RefusesWhatWouldDrawAWrongSymbol) {
    // Mode 2 arguments that lack a country and a class of service. Rows add what they test, so the
    // rest of the command line stays valid and cannot be the cause of the refusal.
    const std::vector<std::string> carrier = {"--mode", "2", "--zip", "152382802", "-d", "PARCEL", "-o", "x"};
    // Works on a copy, so one row's options do not leak into the next.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = carrier;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // Shared by two rows: a text with no fields at all, and a message that stops right after its
    // header. Both get the same advice.
    const std::string noFields = "mode 3 needs a postal code, a country and a class of service: give --zip, --country "
                                 "and --service, or start the message with the three fields, each ended by GS "
                                 "(character 29)";
    // Numbers are matched as whole decimal words: "84O", "1e2", "8.6" and "0x10" are refused
    // rather than read up to the first odd character. In the resolution row, 0.88 mm at 100 dpi is
    // 0.88 x 100 / 25.4 = 3.46 pixels, shown cut to 3.4. Both remedies in that message are the
    // first to reach 4 pixels: 1.02 mm at 100 dpi gives 4.02, and 0.88 mm at 116 dpi gives 4.02.
    const Refusal cases[] = {
        {"a country in letters", with({"--country", "USA", "--service", "1"}), 2,
         "hexolan: --country takes a number 0 to 1023 in decimal digits, not \"USA\"" + kRunHelp},
        {"a letter O for a zero", with({"--country", "84O", "--service", "1"}), 2,
         "hexolan: --country takes a number 0 to 1023 in decimal digits, not \"84O\"" + kRunHelp},
        {"an exponent", with({"--country", "1e2", "--service", "1"}), 2,
         "hexolan: --country takes a number 0 to 1023 in decimal digits, not \"1e2\"" + kRunHelp},
        {"a fraction", with({"--country", "840", "--service", "8.6"}), 2,
         "hexolan: --service takes a number 0 to 1023 in decimal digits, not \"8.6\"" + kRunHelp},
        {"a country too large", with({"--country", "99999999", "--service", "1"}), 2,
         "hexolan: --country takes a number 0 to 1023 in decimal digits, not \"99999999\"" + kRunHelp},
        {"mode 3 without carrier fields",
         {"--mode", "3", "-d", "HELLO WORLD", "-o", "x"},
         1,
         "hexolan: error 5: " + noFields + "\n"},
        {"a bare header",
         {"--mode", "3", "-d", "[)>~d03001~d02996", "-o", "x"},
         1,
         "hexolan: error 5: " + noFields + "\n"},
        {"an empty postal code in front of the message, strict or not",
         {"--mode", "2", "-d", "~d029840~d029001~d029X", "-o", "x", "--strict"},
         1,
         "hexolan: error 5: mode 2 postal code is empty: readers read it as \"0\"; give 1 to 9 digits\n"},
        {"an eight-digit US postal code, strict",
         {"--mode", "2", "--zip", "15238280", "--country", "840", "--service", "1", "-d", "X", "-o", "x", "--strict"},
         1,
         "hexolan: error 5: a US postal code has 5 or 9 digits; 15238280 has 8\n"},
        {"a header of another format",
         {"--mode", "2", "-d", "[)>~d03002~d02996152382802~d029840~d029001~d029X", "-o", "x"},
         1,
         "hexolan: error 5: the message starts with the header of format 02 (\"[)>\" RS \"02\" GS); the carrier "
         "fields follow the header of format 01 (\"[)>\" RS \"01\" GS)\n"},
        {"a faulty postal code the message ends with",
         {"--mode", "2", "-d", "1234567890~d029", "-o", "x"},
         1,
         "hexolan: error 5: mode 2 postal code \"1234567890\" has 10 digits; at most 9\n"},
        {"a lower-case mode-3 postal code",
         {"--mode", "3", "--zip", "k1a0b1", "--country", "124", "--service", "1", "-d", "X", "-o", "x"},
         1,
         "hexolan: error 5: mode 3 postal codes are upper case: K1A0B1\n"},
        {"a country without a postal code",
         {"--mode", "2", "--country", "840", "-d", "X", "-o", "x"},
         2,
         "hexolan: --country needs --zip: without a postal code the carrier fields are taken from the front of the "
         "message" +
             kRunHelp},
        {"a postal code without a class of service", with({"--country", "840"}), 2,
         "hexolan: --zip needs --service as well: mode 2 carries a postal code, a country and a class of service" +
             kRunHelp},
        {"a postal code alone",
         {"--zip", "12345", "-d", "X", "-o", "x"},
         2,
         "hexolan: --zip needs --country and --service as well: mode 3 carries a postal code, a country and a class "
         "of service" +
             kRunHelp},
        {"an octal-looking set size",
         {"-d", "X", "--codes", "010", "-o", "x"},
         2,
         "hexolan: --codes takes the number of symbols in the set, 2 to 8 in decimal digits, not \"010\"" + kRunHelp},
        {"a hexadecimal resolution",
         {"-d", "X", "--dpi", "0x10", "-o", "x"},
         2,
         "hexolan: --dpi takes a resolution 1 to 32767 in decimal digits, not \"0x10\"" + kRunHelp},
        {"a set of one",
         {"-d", "X", "--codes", "1", "-o", "x"},
         2,
         "hexolan: --codes takes the number of symbols in the set, 2 to 8 in decimal digits, not \"1\"" + kRunHelp},
        {"a position without a set",
         {"-d", "X", "--position", "2", "-o", "x"},
         2,
         "hexolan: --position needs --codes, the number of symbols in the set" + kRunHelp},
        {"a position outside the set",
         {"-d", "X", "--codes", "3", "--position", "-32768", "-o", "x"},
         2,
         "hexolan: --position takes a position 1 to 3 in decimal digits, not \"-32768\"" + kRunHelp},
        {"-o with --dump",
         {"-d", "X", "--dump", "grid", "-o", "x"},
         2,
         "hexolan: --dump prints to standard output; it takes no -o" + kRunHelp},
        {"an empty name",
         {"-d", "X", "-o", ""},
         2,
         "hexolan: -o takes a file name without extension, not \"\"" + kRunHelp},
        {"a directory name",
         {"-d", "X", "-o", "out/"},
         2,
         "hexolan: -o takes a file name without extension, not \"out/\"" + kRunHelp},
        {"--save-settings with --batch",
         {"--batch", "b.csv", "-o", ".", "--save-settings", "s.json"},
         2,
         "hexolan: --save-settings saves one symbol's settings; it cannot be used with --batch" + kRunHelp},
        {"no workers",
         {"--batch", "b.csv", "-o", ".", "--jobs", "0"},
         2,
         "hexolan: --jobs takes a number of workers 1 to 256 in decimal digits, not \"0\"" + kRunHelp},
        {"a hundred thousand workers",
         {"--batch", "b.csv", "-o", ".", "--jobs", "100000"},
         2,
         "hexolan: --jobs takes a number of workers 1 to 256 in decimal digits, not \"100000\"" + kRunHelp},
        {"a resolution too low to read",
         {"-d", "X", "--dpi", "100", "-o", "x"},
         1,
         "hexolan: error 5: a module width of 0.88 mm at 100 dpi draws modules 3.4 pixels wide, too narrow to read; "
         "at 100 dpi the smallest module width that reads is 1.02 mm, and 0.88 mm modules need 116 dpi\n"},
        {"two readers of standard input",
         {"--batch", "-", "--settings", "-", "-o", "."},
         2,
         "hexolan: only one of --data-file, --settings and --batch can read standard input" + kRunHelp},
    };
    // A valid batch of one record, so that the rows with --batch b.csv are refused for their
    // options and not for a missing or faulty file.
    std::ofstream(dir / "b.csv") << "data\nX\n";
    // Three outputs are looked for after each row, since the rows differ in what they would write:
    // x.bmp for a single symbol, 000001.bmp for a batch record that has no name, and s.json for
    // saved settings.
    for (const Refusal& c : cases) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "x.bmp"));
        EXPECT_FALSE(fs::exists(dir / "000001.bmp"));
        EXPECT_FALSE(fs::exists(dir / "s.json"));
    }
}

TEST_F(Cli, NumbersAreDecimalAndCarrierChangesAreSaid) {
    // Leading zeros are decimal: --dpi 0200 is 200 dpi.
    EXPECT_EQ(run({"-d", "X", "--dump", "geometry", "--dpi", "0200"}).out,
              run({"-d", "X", "--dump", "geometry", "--dpi", "200"}).out);
    // Holds no status, because each row here must succeed. What varies is the warning, the decoded
    // bytes and the mode that was drawn.
    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::string err, decoded, mode;
    };
    // The decoded text shows how fields are normalised. A letter or blank in the postal code turns
    // mode 2 into mode 3, where "AB12" is padded with two blanks to six characters. A service of
    // "1" comes back as "001", and a country of "0840" as "840". In the size row, 23.2 x 22.2 mm
    // is below both lower limits, 24 and 22.9.
    const Case cases[] = {
        {"a mode-2 postal code with a letter",
         {"--mode", "2", "--zip", "AB12", "--country", "840", "--service", "1", "-d", "X", "-o", "x"},
         "hexolan: warning: postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3\n",
         "AB12  " + GS + "840" + GS + "001" + GS + "X",
         "3"},
        {"a blank in a mode-2 postal code",
         {"--mode", "2", "--zip", "12 34", "--country", "250", "--service", "1", "-d", "X", "-o", "x"},
         "hexolan: warning: postal code \"12 34\": a blank (character 3) is not a digit, so the symbol is mode 3\n",
         "12 34 " + GS + "250" + GS + "001" + GS + "X",
         "3"},
        {"fields from the message",
         {"--mode", "2", "-d", "12345~d029840~d029001~d029X", "-o", "x"},
         "hexolan: warning: a US postal code of 5 digits: carriers expect 9 (ZIP+4); --zip-fill adds 0000\n",
         "12345" + GS + "840" + GS + "001" + GS + "X",
         "2"},
        {"a module width off the size tolerance",
         {"-d", "X", "--dpi", "300", "--module-mm", "0.8", "-o", "x"},
         "hexolan: warning: at 300 dpi the symbol is 23.2 x 22.2 mm, outside the 24-27 x 22.9-25.8 mm of the "
         "symbology\n",
         "X",
         "4"},
        {"an eight-digit US postal code",
         {"--mode", "2", "--zip", "15238280", "--country", "840", "--service", "1", "-d", "X", "-o", "x"},
         "hexolan: warning: a US postal code has 5 or 9 digits; 15238280 has 8\n",
         "15238280" + GS + "840" + GS + "001" + GS + "X",
         "2"},
        {"blanks and leading zeros",
         {"--mode", "2", "--zip", "1", "--country", "0840", "--service", "001", "-d", "X", "-o", "x"},
         "hexolan: warning: a US postal code has 5 or 9 digits; 1 has 1\n",
         "1" + GS + "840" + GS + "001" + GS + "X",
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        // Compared whole, so an additional or missing warning fails the row as well.
        EXPECT_EQ(r.err, c.err);
        const hexolan::testkit::Decoded d = decodeBmp("x.bmp");
        EXPECT_EQ(d.bytes, c.decoded);
        // The mode is checked on the symbol itself, as it may differ from the one asked for: the
        // first two rows ask for 2 and get 3.
        EXPECT_EQ(d.mode, c.mode);
        // The rows share one output name. Removing the picture keeps a later row from passing on
        // an earlier one's result.
        fs::remove(dir / "x.bmp");
    }
}

TEST_F(Cli, MessageFilesAreUtf8AndBounded) {
    // The bytes C3 A9 are é in UTF-8. The table reads this one file twice, once as text and once
    // as raw bytes.
    std::ofstream(dir / "cafe.txt", std::ios::binary) << "caf\xc3\xa9";
    std::ofstream(dir / "euro.txt", std::ios::binary) << "5 \xe2\x82\xac";
    // ED A0 80 follows the UTF-8 bit pattern but would stand for U+D800, a surrogate, which UTF-8
    // does not allow. The A in front makes it character 2 in the expected error.
    std::ofstream(dir / "surrogate.txt", std::ios::binary) << "A\xed\xa0\x80";
    fs::create_directories(dir / "folder");
    // The text member has a default so that rows checked by their bytes can leave it out.
    struct Case {
        const char* note;
        std::vector<std::string> args;
        int status;
        std::string err, decoded;
        std::string text = {}; // the decoded text, for a symbol carried with ECI
    };
    // From cafe.txt, é becomes the single byte E9 when read as UTF-8, while --latin1 keeps C3 and
    // A9 as two characters. /dev/zero has no end, so that row finishes only if the tool stops
    // reading at its limit.
    const Case cases[] = {
        {"UTF-8 text", {"--data-file", "cafe.txt", "-o", "x"}, 0, "", "caf\xe9"},
        {"the same as -d", {"-d", "caf\xc3\xa9", "-o", "x"}, 0, "", "caf\xe9"},
        {"bytes as they are", {"--data-file", "cafe.txt", "--latin1", "-o", "x"}, 0, "", "caf\xc3\xa9"},
        {"standard input", {"--data-file", "-", "-o", "x"}, 0, "", "STDIN \xe9"},
        {"beyond ISO-8859-1, carried with ECI", {"--data-file", "euro.txt", "-o", "x"}, 0, "", "", "5 \xe2\x82\xac"},
        {"a surrogate is not UTF-8",
         {"--data-file", "surrogate.txt", "-o", "x"},
         1,
         "hexolan: error 5: --data-file surrogate.txt: invalid UTF-8 at character 2; use --latin1 to pass bytes as "
         "they are\n",
         ""},
        {"an endless file",
         {"--data-file", "/dev/zero", "-o", "x"},
         1,
         "hexolan: error 6: /dev/zero is longer than 131068 bytes\n",
         ""},
        {"a directory", {"--data-file", "folder", "-o", "x"}, 1, "hexolan: error 75: folder: is a directory\n", ""},
        {"no such file",
         {"--data-file", "none.txt", "-o", "x"},
         1,
         "hexolan: error 53: none.txt: File not found\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Standard input is supplied to each run, but only the row with "--data-file -" asks for
        // it.
        const Outcome r = run(c.args, "STDIN \xc3\xa9");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // A row with text is compared after the reader has applied the ECI, as the euro sign has
        // no ISO-8859-1 byte to compare. The other successes are compared byte by byte, and a
        // failure must leave no picture.
        if (c.status == 0 && !c.text.empty()) {
            EXPECT_EQ(decodeBmp("x.bmp").text, c.text);
        } else if (c.status == 0) {
            EXPECT_EQ(decodeBmp("x.bmp").bytes, c.decoded);
        } else {
            EXPECT_FALSE(fs::exists(dir / "x.bmp"));
        }
        // Harmless after a failed row: fs::remove returns false when there is nothing to remove.
        fs::remove(dir / "x.bmp");
    }
    // Root may read a file whatever its permission bits say, so the check would fail there and is
    // skipped.
    if (::geteuid() != 0) {
        std::ofstream(dir / "locked.txt") << "X";
        fs::permissions(dir / "locked.txt", fs::perms::none);
        EXPECT_EQ(run({"--data-file", "locked.txt", "-o", "x"}).err,
                  "hexolan: error 70: locked.txt: Permission denied\n");
    }
}

// A settings file that holds no message is no message, whatever the tool is asked to do; the
// message may come from the file, -d or --data-file.
TEST_F(Cli, ASettingsFileWithoutAMessageIsNoMessage) {
    // Valid settings that lack bcCode. The same file is refused on its own and accepted further
    // down, once -d or --data-file supplies the message.
    std::ofstream(dir / "mode5.json") << R"({"bcMode": 5})";
    std::ofstream(dir / "empty.json") << "{}";
    std::ofstream(dir / "message.json") << R"({"bcCode": "FROM FILE", "bcMode": 5})";
    std::ofstream(dir / "text.txt") << "FROM DATA FILE";
    // The same text is expected whether the tool is to draw, dump or save, so the check does not
    // depend on the output chosen.
    const std::string noMessage = "hexolan: no message: give -d TEXT or --data-file PATH" + kRunHelp;
    const Refusal refused[] = {
        {"a mode alone, to a file", {"--settings", "mode5.json", "-o", "x"}, 2, noMessage},
        {"an empty object, to a file", {"--settings", "empty.json", "-o", "x"}, 2, noMessage},
        {"a mode alone, dumped", {"--settings", "mode5.json", "--dump", "codewords"}, 2, noMessage},
        {"a mode alone, saved", {"--settings", "mode5.json", "--save-settings", "out.json"}, 2, noMessage},
        {"from standard input", {"--settings", "-", "-o", "x"}, 2, noMessage},
    };
    // Runs the rows itself instead of using expectRefused, because the last row needs settings on
    // standard input. They match mode5.json, so the source is the one thing that differs.
    for (const Refusal& c : refused) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args, R"({"bcMode": 5})");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    // Checked once after the loop, as no row is allowed to write either file.
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    EXPECT_FALSE(fs::exists(dir / "out.json"));

    // The mode is kept next to the text to show that the settings still count when the message
    // comes from elsewhere.
    struct Accepted {
        const char* note;
        std::vector<std::string> args;
        std::string text;
        std::string mode;
    };
    // Mode 5 is expected in each row and is set nowhere but in the settings files, so losing them
    // would show up as another mode.
    const Accepted accepted[] = {
        {"the message in the file", {"--settings", "message.json"}, "FROM FILE", "5"},
        {"the message of -d", {"--settings", "mode5.json", "-d", "FROM OPTION"}, "FROM OPTION", "5"},
        {"the message of --data-file", {"--settings", "mode5.json", "--data-file", "text.txt"}, "FROM DATA FILE", "5"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> args = c.args;
        // The output option is the same for each row, so it is added here to a copy of the row's
        // arguments.
        args.insert(args.end(), {"-o", "ok"});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const hexolan::testkit::Decoded d = decodeBmp(dir / "ok.bmp");
        // The rows share ok.bmp without removing it, but their texts differ, so a picture left
        // from the row before would not match.
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.mode, c.mode);
    }
}

TEST_F(Cli, SettingsFilesRefuseNumbersOutsideTheirField) {
    // Errors name the file, the line and the field, then the range that applies to that field.
    // 18446744073709551615 is 2^64 - 1; cut to 32 bits it would be all ones, which reads as -1 in
    // a signed field, so it has to be refused before it is narrowed. Colours end at 16777215,
    // which is 0xFFFFFF.
    const Refusal cases[] = {
        {"a colour of 2^64 - 1",
         {"--settings", "s.json", "-o", "x"},
         1,
         "hexolan: error 6: s.json:1: bcColor: 18446744073709551615 does not fit 32 bits\n"},
        {"a set of 2^64 - 1",
         {"--settings", "t.json", "-o", "x"},
         1,
         "hexolan: error 6: t.json:1: bcStructuredAppendCounter: 18446744073709551615 does not fit 32 bits\n"},
        {"a negative colour",
         {"--settings", "u.json", "-o", "x"},
         1,
         "hexolan: error 6: u.json:1: bcBackColor: -1 is not a colour 0x00BBGGRR (0 to 16777215)\n"},
        {"a negative ECI is named as an ECI, not a colour",
         {"--settings", "e.json", "-o", "x"},
         1,
         "hexolan: error 6: e.json:1: bcEci: -5 is not an ECI number (0 to 999999)\n"},
        {"an ECI beyond the six digits of ECI numbers",
         {"--settings", "f.json", "-o", "x"},
         1,
         "hexolan: error 6: f.json:1: bcEci: 1000000 is not an ECI number (0 to 999999)\n"},
        {"a settings format this version does not read",
         {"--settings", "g.json", "-o", "x"},
         1,
         "hexolan: error 5: g.json:2: bcFormat: 3 is not a settings format this version reads (2)\n"},
        {"an endless file",
         {"--settings", "/dev/zero", "-o", "x"},
         1,
         "hexolan: error 6: /dev/zero is longer than 1048576 bytes\n"},
    };
    // This and the next four files hold no message, yet the expected error is about the number
    // with status 1. The fields must therefore be checked before the tool asks for a message.
    std::ofstream(dir / "s.json") << "{\"bcColor\": 18446744073709551615}";
    std::ofstream(dir / "t.json") << "{\"bcStructuredAppendCounter\": 18446744073709551615}";
    std::ofstream(dir / "u.json") << "{\"bcBackColor\": -1}";
    std::ofstream(dir / "e.json") << "{\"bcEci\": -5}";
    std::ofstream(dir / "f.json") << "{\"bcEci\": 1000000}";
    std::ofstream(dir / "g.json") << "{\"bcCode\": \"X\",\n \"bcFormat\": 3}";
    for (const Refusal& c : cases) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    }

    // The background survives a settings file, and a file read from standard input.
    ASSERT_EQ(run({"-d", "YELLOW", "--bg", "#FFFF00", "--save-settings", "bg.json"}).status, 0);
    // No --bg here, so the yellow can come from the settings file alone.
    ASSERT_EQ(run({"--settings", "bg.json", "-o", "restored"}).status, 0);
    // Sends the very same settings through standard input, so both ways of reading them can be
    // held to one result.
    ASSERT_EQ(run({"--settings", "-", "-o", "piped"}, slurp(dir / "bg.json")).status, 0);
    for (const char* file : {"restored.bmp", "piped.bmp"}) {
        SCOPED_TRACE(file);
        // The option is written #RRGGBB and the pixel is 0x00BBGGRR: FFFF00 has red FF, green FF
        // and blue 00, which gives 0x00FFFF. The corner pixel is background, outside the symbol.
        EXPECT_EQ(readBmp(file).at(0, 0), 0x00FFFFu) << "yellow, 0x00BBGGRR";
        EXPECT_EQ(decodeBmp(file).bytes, "YELLOW");
    }
    // Saved with --dump as well.
    ASSERT_EQ(run({"-d", "DUMPED", "--dump", "codewords", "--save-settings", "dump.json"}).status, 0);
    // Dumping draws no picture, but the settings must still be saved, message included.
    EXPECT_NE(slurp(dir / "dump.json").find("\"bcCode\": \"DUMPED\""), std::string::npos);
}

// Text beyond ISO-8859-1 on the command line, in a settings file and in batch records.
TEST_F(Cli, UnicodeTextIsCarriedWithEci) {
    // UTF-8 bytes written as escapes, so the test does not depend on the encoding of the source.
    // The blank after the last one ends the escape; a digit in its place would be taken into it.
    const std::string greek = "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1 105 58"; // Αθήνα 105 58
    // Draws and saves in one run, so a.bmp and a.json come from the same settings and can be
    // compared with the restored symbol below.
    const Outcome first = run({"-d", greek, "-o", "a", "--save-settings", "a.json"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(decodeBmp("a.bmp").text, greek);
    // The settings file keeps the text as UTF-8 and says so; restored, it draws the same symbol.
    const std::string saved = slurp(dir / "a.json");
    EXPECT_NE(saved.find("\"bcCode\": \"" + greek + "\""), std::string::npos) << saved;
    // Tells the reader of the file how to take bcCode, so that the bytes of the Greek text are not
    // read as single ISO-8859-1 characters.
    EXPECT_NE(saved.find("\"bcUnicode\": true"), std::string::npos) << saved;
    const Outcome restored = run({"--settings", "a.json", "-o", "b"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    // Comparing the files byte by byte also covers size, colours and resolution, which decoding
    // would not show.
    EXPECT_EQ(slurp(dir / "a.bmp"), slurp(dir / "b.bmp"));

    // An ECI asked for is used when its set holds the text: UTF-8 here.
    const Outcome utf8 = run({"-d", "caf\xc3\xa9", "--eci", "26", "-o", "c"});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    // Without --eci the same text is carried as the ISO-8859-1 byte E9, as the message-file test
    // expects. Here the decoded text has to match after the reader has applied ECI 26.
    EXPECT_EQ(decodeBmp("c.bmp").text, "caf\xc3\xa9");

    // A batch takes an eci column, and text of any script.
    std::ofstream(dir / "u.csv") << "data,eci,name\n"
                                 << greek << ",,g\n"
                                 << "\xd0\x96\xd0\xb8\xd0\xb2,7,r\n" // Жив in ISO-8859-5
                                 << "\xd0\x96,4,x\n";                // ISO-8859-2 has no Ж
    fs::create_directories(dir / "u");
    const Outcome batch = run({"--batch", "u.csv", "-o", "u", "--jobs", "1"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, "hexolan: u.csv:4: error 5: character U+0416 '\xd0\x96' at position 1 has no code in "
                         "ISO-8859-2 (ECI 4)\nhexolan: 2 symbols written, 1 failed\n");
    // This record leaves its eci column blank, so the tool has to find a character set for the
    // Greek text by itself.
    EXPECT_EQ(decodeBmp("u/g.bmp").text, greek);
    EXPECT_EQ(decodeBmp("u/r.bmp").text, "\xd0\x96\xd0\xb8\xd0\xb2");
    EXPECT_FALSE(fs::exists(dir / "u/x.bmp"));
}

TEST_F(Cli, CarrierFieldsAsCarriersTakeThem) {
    // Two command lines that are complete but for the postal code, one for country 124 in mode 3
    // and one for country 840 in mode 2. The rows add a postal code and whatever option they test.
    const std::vector<std::string> ca = {"--mode", "3", "--country", "124", "--service", "1", "-d", "X", "-o", "x"};
    const std::vector<std::string> us = {"--mode", "2", "--country", "840", "--service", "1", "-d", "X", "-o", "x"};
    // Takes the arguments by value, so the two base lists stay unchanged from row to row.
    auto with = [](std::vector<std::string> args, std::vector<std::string> extra) {
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const std::string controls = "; a carrier field holds no control characters\n";
    // Nothing is shortened or replaced to make a field fit. "K1A 0B1" has 7 characters against the
    // 6 of mode 3, and the error offers the form without the blank instead of using it. Errors
    // quote the field as it was typed: the superscript two is shown as UTF-8 while its code is
    // given as 178. The last two rows are mere warnings in
    // NumbersAreDecimalAndCarrierChangesAreSaid; --strict turns them into errors.
    const Refusal refused[] = {
        {"a postal code cut to six", with(ca, {"--zip", "K1A 0B1"}), 1,
         "hexolan: error 5: mode 3 holds 6 characters; \"K1A 0B1\" has 7 \u2014 without the blank: K1A0B1\n"},
        {"a carriage return", with(ca, {"--zip", "AB\rCD"}), 1,
         "hexolan: error 5: postal code \"AB\rCD\": character 3 is CR (code 13)" + controls},
        {"a character without a value in set A, named as typed", with(ca, {"--zip", "12\xc2\xb2"}), 1,
         "hexolan: error 5: postal code \"12\xc2\xb2\": character 3 (code 178) has no value in code set A\n"},
        {"full-width digits", with(us, {"--zip", "\xef\xbc\x91\xef\xbc\x92"}), 1,
         "hexolan: error 5: postal code: '\xef\xbc\x91' is not an ISO-8859-1 character\n"},
        {"a header year of one digit", with(us, {"--zip", "123456789", "--carrier-header", "9"}), 2,
         "hexolan: --carrier-header takes the year of the format as two digits, 00 to 99, not \"9\"" + kRunHelp},
        {"a header in mode 4",
         {"-d", "X", "--carrier-header", "96", "-o", "x"},
         1,
         "hexolan: error 5: a carrier header is for modes 2 and 3; mode 4 carries no carrier message\n"},
        {"strict: a five-digit US postal code", with(us, {"--zip", "12345", "--strict"}), 1,
         "hexolan: error 5: a US postal code of 5 digits: carriers expect 9 (ZIP+4); --zip-fill adds 0000\n"},
        {"strict: a letter makes mode 3", with(us, {"--zip", "AB12", "--strict"}), 1,
         "hexolan: error 5: postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3\n"},
    };
    for (const Refusal& c : refused) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    }

    // An empty decoded member means that the bytes are not compared, which the ECI row relies on.
    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::string err, decoded, mode;
    };
    // The literal is split after the RS because 0 and 1 are hexadecimal digits and would be read
    // as part of the \x1e escape.
    const std::string header = "[)>\x1e"
                               "01" +
                               GS + "96";
    // With --zip-fill, 12345 becomes 123450000, and the warning about five digits must be gone.
    // The header option puts RS, 01, GS and the year 96 in front of the postal code. The blank in
    // " 840" is dropped, so the field decodes as 840.
    const Case cases[] = {
        {"the US postal code fill", with(us, {"--zip", "12345", "--zip-fill"}), "",
         "123450000" + GS + "840" + GS + "001" + GS + "X", "2"},
        {"the transportation header", with(us, {"--zip", "123456789", "--carrier-header", "96"}), "",
         header + "123456789" + GS + "840" + GS + "001" + GS + "X", "2"},
        {"a country with blanks, as the library reads it",
         {"--mode", "2", "--zip", "123456789", "--country", " 840", "--service", "1", "-d", "X", "-o", "x"},
         "",
         "123456789" + GS + "840" + GS + "001" + GS + "X",
         "2"},
        {"ECI in a carrier symbol",
         {"--mode", "2", "--zip", "123456789", "--country", "840", "--service", "1", "-d", "\xd0\x96", "-o", "x"},
         "hexolan: warning: the message is carried with ECI in a mode-2 symbol: some carriers' readers expect no "
         "ECI there\n",
         "",
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // An empty string here demands silence: a fill or a header that was asked for is no reason
        // to warn.
        EXPECT_EQ(r.err, c.err);
        const hexolan::testkit::Decoded d = decodeBmp("x.bmp");
        // For the ECI row the mode and the warning are what is checked. The remaining rows compare
        // the carrier fields and the message in full.
        if (!c.decoded.empty()) {
            EXPECT_EQ(d.bytes, c.decoded);
        }
        EXPECT_EQ(d.mode, c.mode);
        // Removed so that the next row has to draw its own picture.
        fs::remove(dir / "x.bmp");
    }
    // The header option draws the symbol of the typed header, byte for byte.
    ASSERT_EQ(run({"--mode", "2", "--zip", "123456789", "--country", "840", "--service", "1", "-d", "X",
                   "--carrier-header", "96", "-o", "a.png"})
                  .status,
              0);
    // Types the header as escapes in front of the message and leaves out --carrier-header, while
    // the postal code still comes from the option.
    ASSERT_EQ(run({"--mode", "2", "--zip", "123456789", "--country", "840", "--service", "1", "-d",
                   "[)>~d03001~d02996X", "-o", "b.png"})
                  .status,
              0);
    // The extension in the name selects PNG here. Equal files mean that the typed header was
    // recognised as a header and not encoded as part of the message.
    EXPECT_EQ(slurp(dir / "a.png"), slurp(dir / "b.png"));
}

TEST_F(Cli, TheEncoderIsTheRuleOrderUntilOnlyTheShortestPathFits) {
    // 94 codewords by the rule order, 93 by the shortest path; mode 4 holds 93.
    const std::string tight = "ab1ab1a,a 112345678a1b2c3a1b2c3a11a\xc3\x80"
                              "a\xc3\x80"
                              "aBab1aB\xc3\xa9"
                              "1a1b2c3\xc3\xa9"
                              "1aBAb12345678\xc3\x80"
                              "a\xc3\x80";
    // One wording for two outcomes: a warning in the default run, and error 5 under --strict.
    const std::string fallback = "encoded by the shortest path: the rule order needs 94 codewords";
    // Error 9 is the plain lack of room, 94 codewords against 93. Under --strict the text would
    // fit, but the switch to the other encoder was not asked for, so it is refused with a
    // different error.
    const Refusal refused[] = {
        {"the rule order asked for",
         {"-d", tight, "--encoder", "rules", "-o", "x"},
         1,
         "hexolan: error 9: message needs 94 codewords; mode 4 holds 93\n"},
        {"strict: the shortest path only where asked for",
         {"-d", tight, "--strict", "-o", "x"},
         1,
         "hexolan: error 5: " + fallback + "\n"},
    };
    for (const Refusal& c : refused) {
        expectRefused(c);
        EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    }
    // An unknown encoder name is a command-line mistake, hence status 2 and not 1.
    EXPECT_EQ(run({"-d", tight, "--encoder", "fewest", "-o", "x"}).status, 2);

    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::string err;
    };
    // Asking for the shortest path by name removes the warning, and --strict then has nothing to
    // object to. The first row gets the same path by default and must say so.
    const Case cases[] = {
        {"falls back with a warning", {"-d", tight, "-o", "x"}, "hexolan: warning: " + fallback + "\n"},
        {"the shortest path asked for", {"-d", tight, "--encoder", "shortest", "--strict", "-o", "x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        // The last spare codeword is gained without losing text: the whole message has to come
        // back, accents included.
        EXPECT_EQ(decodeBmp("x.bmp").text, tight);
        fs::remove(dir / "x.bmp");
    }
    // Saved with the settings, and a batch column.
    ASSERT_EQ(run({"-d", "X", "--encoder", "rules", "--save-settings", "rules.json"}).status, 0);
    // The file was saved with the message X, which -d replaces, while its encoder setting stays in
    // force. Had that setting been lost, the run would fall back with a warning instead of
    // failing.
    EXPECT_EQ(run({"--settings", "rules.json", "-d", tight, "-o", "x"}).err,
              "hexolan: error 9: message needs 94 codewords; mode 4 holds 93\n");
    fs::create_directories(dir / "out");
    // The text can stand in the JSON as it is, since it holds no quote, backslash or control
    // character.
    std::ofstream(dir / "in.jsonl") << "{\"data\": \"" << tight << "\", \"name\": \"auto\"}\n"
                                    << "{\"data\": \"" << tight << "\", \"name\": \"rules\", \"encoder\": \"rules\"}\n"
                                    << "{\"data\": \"X\", \"name\": \"bad\", \"encoder\": \"fewest\"}\n";
    // The records cover the three outcomes in order: drawn with the fallback, too long for the
    // rules, and an unknown encoder.
    const Outcome r = run({"--batch", "in.jsonl", "-o", "out", "--jobs", "1"});
    EXPECT_EQ(r.status, 1);
    // A warning names its record like an error does but does not count as a failure, so the first
    // record is the one symbol written. The unknown encoder is an error 5 of its own record here
    // and leaves the rest of the batch running.
    EXPECT_EQ(r.err, "hexolan: in.jsonl:1: warning: " + fallback + "\n" +
                         "hexolan: in.jsonl:2: error 9: message needs 94 codewords; mode 4 holds 93\n" +
                         "hexolan: in.jsonl:3: error 5: encoder takes rules or shortest, not \"fewest\"\n" +
                         "hexolan: 1 symbols written, 2 failed\n");
    // The record that drew a warning must still give the full text.
    EXPECT_EQ(decodeBmp("out/auto.bmp").text, tight);
}

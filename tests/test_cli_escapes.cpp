// SPDX-License-Identifier: MIT
// Escapes in the tool's messages: a malformed one is refused, never drawn as other text, and
// the escape styles of other tools make the same symbol as the tilde form.
#include <gtest/gtest.h>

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

// Expected end of the messages for command-line mistakes, which exit with status 2. The status 1
// errors below end in a plain newline instead and carry an error number.
const std::string kRunHelp = "\nRun with --help for more information.\n";

// A carrier's message as it is read back, and as each style types it.
const std::string kMessage = "[)>\x1e"
                             "01\x1d"
                             "96152382802\x1d"
                             "840\x1d"
                             "001\x1d"
                             "1Z00004951\x1dUPSN\x1d"
                             "06X610\x1d"
                             "159\x1d"
                             "1234567\x1d"
                             "1/1\x1d\x1dY\x1d"
                             "634 ALPHA DR\x1dPITTSBURGH\x1dPA~\x1e\x04";
// An escape takes exactly three digits, so "~d0291Z" is code 29 followed by the text "1Z". Near
// the end, "PA~~~d030" reads as "PA", an escaped tilde, then code 30.
const std::string kTilde = "[)>~d03001~d02996152382802~d029840~d029001~d0291Z00004951~d029UPSN~d02906X610~d029159"
                           "~d0291234567~d0291/1~d029~d029Y~d029634 ALPHA DR~d029PITTSBURGH~d029PA~~~d030~d004";
// Mixes the forms on purpose: \G, \x1D and \d029 all give code 29, and \R and \E give the closing
// codes 30 and 4. The tilde after PA is typed once, because it is plain text in this style.
const std::string kZint = "[)>\\R01\\G96152382802\\G840\\x1D001\\d0291Z00004951\\GUPSN\\G06X610\\G159\\G1234567\\G1/"
                          "1\\G\\GY\\G634 ALPHA DR\\GPITTSBURGH\\GPA~\\R\\E";
// Names and codes are mixed here too: ^GS and ^029 both give code 29. As with the tilde form three
// digits are read, so "^0291Z" is code 29 and then "1Z".
const std::string kCaret = "[)>^RS01^GS96152382802^029840^029001^0291Z00004951^GSUPSN^GS06X610^GS159^GS1234567^GS1/"
                           "1^GS^GSY^GS634 ALPHA DR^GSPITTSBURGH^GSPA~^030^004";

} // namespace

// Each row is run through expectRefused with its exact status and error text. Status 1 is for a
// message that cannot be read, status 2 for options that contradict each other or name an unknown
// style.
TEST_F(Cli, MalformedEscapesAreRefusedNotDrawn) {
    // The two files hold the same message and differ in bcProcessTilde alone. The first must be
    // refused for its ~x, and the second is drawn as typed at the end of the test.
    std::ofstream(dir / "tilde.json") << R"({"bcCode": "A~xB"})";
    std::ofstream(dir / "literal.json") << R"({"bcCode": "A~xB", "bcProcessTilde": false})";
    const std::string error = "hexolan: error 5: ";
    // Shared end of the tilde-style errors. The zint and caret rows spell out their own endings,
    // since the way to type a literal backslash or caret differs.
    const std::string tilde = "; ~~ is a tilde; --no-tilde takes ~ literally\n";
    // Positions count characters from 1, not bytes. "1Z00004951" has ten characters, so the tilde
    // after it is at 11; in "Stück~x" the ü takes two bytes of UTF-8 but counts once, which puts
    // the tilde at 6. With --latin1 the single byte E9 is one character, so the last tilde of that
    // row is at 5.
    const Refusal cases[] = {
        {"the group separator without its d, under --strict too",
         {"-d", "1Z00004951~029UPSN~030~004", "--strict", "-o", "x"},
         1,
         error + "\"~029\" at character 11 is not an escape: the group separator is ~d029" + tilde},
        {"a tilde before a letter",
         {"-d", "Stück~x", "-o", "x"},
         1,
         error + "\"~x\" at character 6 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {"a code beyond 255",
         {"-d", "~d256", "-o", "x"},
         1,
         error + "\"~d256\" at character 1 is not an escape: ~dNNN takes a code 000 to 255" + tilde},
        {"letters for digits",
         {"-d", "A~dabc", "--dump", "codewords"},
         1,
         error + "\"~dabc\" at character 2 is not an escape: ~d takes three digits, a code 000 to 255" + tilde},
        {"a tilde at the end of ISO-8859-1 bytes",
         {"--latin1", "-d", "caf\xe9~", "-o", "x"},
         1,
         error + "\"~\" at character 5 is not an escape: the text ends in a lone ~" + tilde},
        {"a message kept in a settings file",
         {"--settings", "tilde.json", "-o", "x"},
         1,
         error + "\"~x\" at character 2 is not an escape: ~dNNN is the character of code NNN (000 to 255)" + tilde},
        {"zint's escapes: a letter zint has not",
         {"--escapes", "zint", "-d", "A\\FB", "-o", "x"},
         1,
         error + "\"\\F\" at character 2 is not an escape: zint's escapes are \\G (the group separator), \\R (the "
                 "record separator), \\E (end of transmission), \\0 \\a \\b \\t \\n \\v \\f \\r \\e, and \\dNNN \\oNNN "
                 "\\xNN \\uNNNN \\UNNNNNN for codes; \\\\ is a backslash\n"},
        {"caret escapes: a code beyond 255",
         {"--escapes", "caret", "-d", "A^256", "-o", "x"},
         1,
         error + "\"^256\" at character 2 is not an escape: ^NNN takes a code 000 to 255; ^094 is a caret\n"},
        {"no escapes and a style of them",
         {"--no-tilde", "--escapes", "zint", "-d", "A", "-o", "x"},
         2,
         "hexolan: --no-tilde takes the message as it stands, with no escapes; it cannot be used with --escapes" +
             kRunHelp},
        {"a settings file without escapes and a style of them",
         {"--settings", "literal.json", "--escapes", "caret", "-d", "A", "-o", "x"},
         2,
         "hexolan: --escapes caret reads escapes, and the settings of literal.json take the message as it stands "
         "(bcProcessTilde false)" +
             kRunHelp},
        {"a style the tool does not know",
         {"--escapes", "bwipp", "-d", "A", "-o", "x"},
         2,
         "hexolan: --escapes takes tilde, zint or caret, not \"bwipp\"" + kRunHelp},
    };
    for (const Refusal& c : cases) {
        expectRefused(c);
        // A refusal must also leave no picture behind. The tool adds .bmp to the name given with
        // -o, hence x.bmp for "-o x".
        EXPECT_FALSE(fs::exists(dir / "x.bmp")) << c.note;
    }
    // Taken literally, the same text is drawn as typed.
    ASSERT_EQ(run({"--no-tilde", "-d", "1Z00004951~029UPSN", "-o", "lit"}).status, 0);
    EXPECT_EQ(decodeBmp("lit.bmp").bytes, "1Z00004951~029UPSN");
    // No --no-tilde here: the setting stored in the file has to be enough to keep ~x as text.
    const Outcome saved = run({"--settings", "literal.json", "-o", "saved"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(decodeBmp("saved.bmp").bytes, "A~xB");
}

// The carrier's message typed in each style makes the same symbol, on the command line, in a
// message file and in a batch record's escapes column.
TEST_F(Cli, EveryEscapeStyleMakesTheSameSymbol) {
    // Pairs the name passed to --escapes with the same message typed in that style.
    struct Case {
        const char* style;
        std::string typed;
    };
    const Case cases[] = {{"tilde", kTilde}, {"zint", kZint}, {"caret", kCaret}};
    // The reference run names no style, so the "tilde" row below also proves that tilde is the
    // default. Mode 2 gets no --zip, which means the carrier fields come from the front of the
    // message.
    const Outcome reference = run({"--mode", "2", "-d", kTilde, "--dump", "codewords"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    fs::create_directories(dir / "out");
    std::ofstream jsonl(dir / "styles.jsonl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Outcome dumped = run({"--mode", "2", "--escapes", c.style, "-d", c.typed, "--dump", "codewords"});
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        EXPECT_EQ(dumped.out, reference.out);
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the tool opens msg.txt.
        std::ofstream(dir / "msg.txt", std::ios::binary) << c.typed;
        const std::string name = std::string("f-") + c.style;
        const Outcome drawn = run({"--mode", "2", "--escapes", c.style, "--data-file", "msg.txt", "-o", name});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // Equal codewords show that the styles agree with each other; decoding the picture also
        // ties them to kMessage, the bytes a reader should get.
        const auto d = decodeBmp(name + ".bmp");
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, kMessage);
        EXPECT_EQ(d.mode, "2");
        std::string quoted; // the JSON string of the typed text
        // JSON has its own backslash escapes, so zint's \G must be written \\G to reach the tool
        // as \G. Doubling backslashes is enough because none of the typed texts holds a quote or a
        // control character.
        for (const char ch : c.typed) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        jsonl << R"({"data": ")" << quoted << R"(", "mode": 2, "escapes": ")" << c.style << R"(", "name": "b-)"
              << c.style << R"(.bmp"})" << '\n';
    }
    // A record typed in zint's style with a malformed escape fails alone, naming its field.
    jsonl << R"({"data": "A\\q", "escapes": "zint", "name": "bad.bmp"})" << '\n';
    // Names no style, so it is read with tildes and fails on ~q.
    jsonl << R"({"data": "A~q", "name": "worse.bmp"})" << '\n';
    // An unknown style in a record is an error 5 of that record, whereas on the command line it
    // stops the run with status 2.
    jsonl << R"({"data": "A", "escapes": "esc", "name": "worst.bmp"})" << '\n';
    // Closed before the run, since buffered records might otherwise not be in the file when the
    // tool reads it.
    jsonl.close();
    const Outcome batch = run({"--batch", "styles.jsonl", "-o", "out", "--jobs", "1"});
    // One failed record is enough for status 1, even though the three good ones are still written.
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err,
              "hexolan: styles.jsonl:4: error 5: \"\\q\" at character 2 is not an escape: zint's escapes are \\G (the "
              "group separator), \\R (the record separator), \\E (end of transmission), \\0 \\a \\b \\t \\n \\v \\f "
              "\\r \\e, and \\dNNN \\oNNN \\xNN \\uNNNN \\UNNNNNN for codes; \\\\ is a backslash\n"
              "hexolan: styles.jsonl:5: error 5: \"~q\" at character 2 is not an escape: ~dNNN is the character of "
              "code NNN (000 to 255); ~~ is a tilde; --no-tilde takes ~ literally\n"
              "hexolan: styles.jsonl:6: error 5: escapes takes tilde, zint or caret, not \"esc\"\n"
              "hexolan: 3 symbols written, 3 failed\n");
    for (const Case& c : cases) {
        const auto d = decodeBmp(std::string("out/b-") + c.style + ".bmp");
        ASSERT_TRUE(d.valid) << c.style << ": " << d.error;
        EXPECT_EQ(d.bytes, kMessage) << c.style;
    }
    // The names the three failed records asked for must not appear in the output folder.
    for (const char* never : {"out/bad.bmp", "out/worse.bmp", "out/worst.bmp"}) {
        EXPECT_FALSE(fs::exists(dir / never)) << never;
    }
    // With --no-tilde a record asking for escapes is refused; --escapes gives the batch's style.
    std::ofstream(dir / "plain.csv") << "data,escapes,name\nA\\GB,zint,z\nA\\GB,,t\n";
    const Outcome literal = run({"--batch", "plain.csv", "-o", "lit", "--no-tilde", "--jobs", "1"});
    EXPECT_EQ(literal.status, 1);
    EXPECT_EQ(literal.err, "hexolan: plain.csv:2: error 5: escapes: \"zint\" has no escapes to read: the data is "
                           "taken as it stands (--no-tilde, bcProcessTilde false)\n"
                           "hexolan: 1 symbols written, 1 failed\n");
    // Four characters, backslash included: nothing was read as an escape.
    EXPECT_EQ(decodeBmp("lit/t.bmp").bytes, "A\\GB");
    // Now the blank column of the second record takes its style from the option, so both records
    // give A, code 29, B.
    const Outcome styled = run({"--batch", "plain.csv", "-o", "styled", "--escapes", "zint", "--jobs", "1"});
    EXPECT_EQ(styled.status, 0) << styled.err;
    // The expected text is split into two literals because B is a hexadecimal digit: "\x1dB" would
    // be read as one escape.
    for (const char* name : {"styled/z.bmp", "styled/t.bmp"})
        EXPECT_EQ(decodeBmp(name).bytes, "A\x1d"
                                         "B")
            << name;
}

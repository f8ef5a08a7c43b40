// SPDX-License-Identifier: MIT
// hexolan: MaxiCode symbols from the command line.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <thread>
#include <variant>

#include <CLI/CLI.hpp>

#include "cli.hpp"
#include "hexolan/persisted.hpp"
#include "hexolan/version.hpp"
#include "serve.hpp"

using namespace hexolan;
using namespace hexolan::cli;

namespace {

const std::string kVersion = std::string("hexolan ") + hexolan::version();

// What the command line asks for, as typed.
struct CommandLine {
    // An option that was not typed stays without a value, and the code below tests for that rather
    // than for an empty text. This is how checkCombinations sees conflicts and how overridesOf
    // passes on only what was given.
    std::optional<std::string> data, dataFile, output, zip, country, service, fg, bg, settings, saveSettings, dumpWhat,
        batch, batchFormat;
    std::optional<std::string> mode, codes, position, dpi, jobs, eci; // numbers, read as decimal below
    std::optional<std::string> format, quietZone, rotate, moduleMm;
    std::optional<std::string> carrierHeader, encoder, escapes;
    // Flags as typed: "true" for the flag alone, else the value given with '='.
    std::optional<std::string> noTildeText, latin1Text, zipFillText, strictText, verifyText;
    // Filled in by parseCommandLine from the texts above once parsing has succeeded; a flag left
    // out keeps false. Later checks of --no-tilde, --latin1, --strict and --verify use these
    // values, while overridesOf hands on zipFillText itself, the way a batch field arrives.
    bool noTilde = false, latin1 = false, zipFill = false, strict = false, verify = false;
};

// Returns exit status 2, so that a caller can report and end the run in one return statement.
int usage(const std::string& text) {
    std::cerr << "hexolan: " << text << "\nRun with --help for more information.\n";
    return 2;
}

// Returns exit status 1, which keeps a failed run apart from a mistyped command line (2). The
// detail goes through printable before it reaches the terminal, since it may quote input.
int fail(const Error& e) {
    std::cerr << "hexolan: error " << e.number() << ": " << printable(e.detail()) << '\n';
    return 1;
}

// Backslashes are doubled for C++, so \\dNNN here is shown as \dNNN. The limits and defaults
// quoted in the text are plain words: a change to an option's range has to be repeated here by
// hand.
const char* const kDescription =
    "Draws MaxiCode symbols (ISO/IEC 16023) as PNG, BMP, SVG, EPS or PDF files.\n\n"
    "Texts (-d, --data-file, --zip, the fields of --batch records) are UTF-8. Text that\n"
    "ISO-8859-1 holds is carried in it; other text is carried with ECI designators in the\n"
    "character sets that take the fewest codewords (or the one of --eci N, a batch column eci).\n"
    "--latin1 takes the texts' bytes as ISO-8859-1, or with --eci N as bytes of that set\n"
    "(checked to be text of it; after an ECI 0-999999 that names no set the tool converts to,\n"
    "as they are).\n"
    "A character whose code in a set readers read as another is not carried in that set.\n"
    "Tilde escapes (unless --no-tilde): ~~ is ~; ~dNNN (NNN 000-255) is the character U+00NN\n"
    "whatever the script (~d029 the group separator GS, ~d200 E with grave), or with --eci N the\n"
    "byte NNN of that set; bytes that do not make text of the set are refused naming their\n"
    "position. Any other ~ is refused naming its position and what was meant (~029 is not an\n"
    "escape: the group separator is ~d029).\n"
    "--escapes zint takes zint's --esc escapes instead (\\G \\R \\E \\0 \\a \\b \\t \\n \\v \\f \\r \\e,\n"
    "\\dNNN \\oNNN \\xNN \\uNNNN \\UNNNNNN, \\\\ is \\), --escapes caret BWIPP's parse escapes (^NNN, and\n"
    "^GS ^RS ^EOT ... by name); a ~ is then literal, and a malformed escape is refused alike.\n"
    "Numbers are decimal (--dpi 0200 is 200), with nothing around them. A flag takes a value\n"
    "as a batch field does: --strict=false is off (1, 0, true or false).\n\n"
    "Examples:\n"
    "  hexolan -d 'HELLO WORLD' -o hello                      mode 4, writes hello.bmp\n"
    "  hexolan --mode 2 --zip 152382802 --country 840 --service 001 -d 'PARCEL' -o label\n"
    "  hexolan --mode 3 -d '[)>~d03001~d02996B1050A~d029056~d029999~d029REST' -o carrier\n"
    "  hexolan --batch labels.csv -o out/ --jobs 8 --format png\n"
    "  hexolan -d 'X' --dump codewords\n"
    "  hexolan -d 'HELLO' -o hello.png --verify                read it back before writing\n\n"
    "hexolan serve [--listen ADDR:PORT] ... answers the same options over HTTP (hexolan serve --help).\n"
    "hexolan read FILE... prints the symbols in pictures (hexolan read --help).";

// The default listening address stands here, in the help of --listen and in the initial value of
// listen in runServe; the three have to change together.
const char* const kServeDescription =
    "Serves symbols over HTTP/1.1 on ADDR:PORT (default 127.0.0.1:8080):\n"
    "  GET|POST /v1/symbol.png|.bmp|.svg|.eps|.pdf   one symbol; the batch's column names as\n"
    "      parameters (data, mode, zip, country, service, codes, position, eci, encoder, zip_fill,\n"
    "      carrier_header, escapes) and dpi, module_mm, quiet_zone, rotate, fg, bg (none: transparent),\n"
    "      strict, verify (read each file back before it is sent: 500, error 51, when it does not read\n"
    "      as made)\n"
    "  GET|POST /v1/describe   the codewords the message takes and the mode holds, as JSON\n"
    "  POST /v1/batch          JSON Lines (application/x-ndjson) or CSV (text/csv) records in, as\n"
    "      --batch takes them; a ZIP archive of their files out\n"
    "  GET /healthz, GET /metrics, GET / (the web page)\n"
    "GET takes query parameters, POST a JSON object (Content-Type: application/json).\n"
    "Errors are JSON: {\"error\": N, \"description\": \"...\", \"field\": \"...\"}.\n"
    "SIGINT or SIGTERM: stop accepting, finish the requests in flight, exit 0.\n\n"
    "Example:\n"
    "  hexolan serve --listen 127.0.0.1:8080 --workers 4 &\n"
    "  curl -o hello.png 'http://127.0.0.1:8080/v1/symbol.png?data=HELLO%20WORLD'";

const char* const kReadDescription =
    "Reads the MaxiCode symbols in pictures (PNG, JPEG, BMP, PGM/PPM, TIFF; '-' reads standard\n"
    "input) and prints, for each, the file, its text, the mode, the carrier fields (modes 2 and 3),\n"
    "the structured-append position, the ECIs, the codewords corrected per block (errors and\n"
    "erasures of the capacity), and where it is in the picture.\n"
    "Plain text shows control characters (C1 ones too) and '~' as the tool's tilde escapes (GS as\n"
    "~d029, ~ as ~~), so the text can be given back to -d; a text with a bidirectional control is\n"
    "shown as \"text (zint escapes):\" in the escapes of --escapes zint (\\u202E). Every page of a\n"
    "TIFF is read (to 256). --json prints one JSON object a symbol a line (the fields are in\n"
    "hexolan(1)). Warnings (places like finders left untried, pages left unread) go to standard\n"
    "error, and into --json as \"warnings\".\n"
    "A symbol read with too little error correction left over to confirm it (it may be another\n"
    "symbol's) is printed marked doubtful and said on standard error.\n"
    "Exit status: 0 when a symbol was read, 1 when none was, 2 for a usage error, 3 when a symbol\n"
    "read was doubtful (unless --accept-doubtful).\n\n"
    "Examples:\n"
    "  hexolan read label.png\n"
    "  hexolan read --json scans/*.jpg\n"
    "  hexolan -d HELLO -o - --format png | hexolan read -";

// The options of hexolan read, or the exit status when parsing ends the run.
std::variant<ReadOptions, int> parseReadCommandLine(int argc, char** argv) {
    // main passes the arguments from the word "read" on, and CLI11 skips the first one as the
    // program's name. The full name is therefore given here, so that the help shows both words.
    CLI::App app{kReadDescription, "hexolan read"};
    app.get_formatter()->column_width(34);
    ReadOptions r;
    app.add_option("files", r.files, "Picture files, '-' for standard input")->required();
    app.add_flag("--json", r.json, "Print JSON Lines: one object a symbol");
    app.add_flag("--grade", r.grade,
                 "Also grade each symbol's print quality (the parameters of ISO/IEC 15415 a picture shows; "
                 "not a calibrated verifier)");
    app.add_flag("--accept-doubtful", r.acceptDoubtful,
                 "Exit 0 with a doubtful symbol too (it is still marked doubtful)");
    try {
        // The options were registered by reference to the fields of r, and parse writes through
        // those references, so r has to outlive app's use of it and holds the typed values only
        // from here on.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing too. exit prints the help or the error message and
        // returns 0 for help and a non-zero code that differs by kind of error; the next line
        // folds the non-zero ones into the single usage status 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // A second '-' would find standard input already read to its end. One '-' among other files is
    // accepted: "a.png - b.png" counts 1, "- a.png -" counts 2 and is refused.
    if (std::count(r.files.begin(), r.files.end(), "-") > 1) {
        return usage("standard input can be read once; give '-' once");
    }
    return r;
}

// The options, or the exit status when parsing ends the run (help, version, a usage error).
std::variant<CommandLine, int> parseCommandLine(int argc, char** argv) {
    CLI::App app{kDescription, "hexolan"};
    app.get_formatter()->column_width(34);
    CommandLine c;
    app.add_option("-d,--data", c.data, "Message text, UTF-8 (e.g. -d 'HELLO WORLD')");
    app.add_option("--data-file", c.dataFile, "Read the message from a UTF-8 file, '-' for standard input");
    app.add_option("-o,--output", c.output,
                   "Output file, .png .bmp .svg .eps or .pdf (e.g. -o label.png; no extension: BMP; any other "
                   "extension needs --format), '-' for standard output; with --batch, a directory");
    app.add_option("--mode", c.mode, "Symbol mode 2-6 (default 4; 2 and 3 carry postal code, country, service)");
    app.add_option("--zip", c.zip, "Postal code (e.g. --zip 152382802); empty: taken from the message");
    app.add_option("--country", c.country, "Country code 0-1023 (e.g. --country 840)");
    app.add_option("--service", c.service, "Class of service 0-1023 (e.g. --service 001)");
    app.add_flag("--zip-fill", c.zipFillText,
                 "Carry a 5-digit US postal code (mode 2, country 840) as 9 digits, adding 0000 for the +4");
    app.add_option("--carrier-header", c.carrierHeader,
                   "Put the transportation header [)> RS 01 GS YY in front of a mode-2/3 message (YY: 00-99)");
    app.add_option("--encoder", c.encoder,
                   "rules: the symbology's rule order; shortest: the fewest codewords (default: rules for "
                   "ISO-8859-1 text, shortest where it alone fits or for text that needs ECI)");
    app.add_option("--codes", c.codes, "Symbols in a structured-append set, 2-8 (e.g. --codes 3)");
    app.add_option("--position", c.position, "This symbol's position in the set, 1 to --codes (e.g. --position 2)");
    app.add_flag("--no-tilde", c.noTildeText,
                 "Take the message as it stands: '~' literally, no escapes (otherwise ~d029 is code 29)");
    app.add_option("--escapes", c.escapes,
                   "How escapes are typed in the message: tilde (~d029, ~~; the default), zint (\\G, \\x1D, "
                   "\\d029, \\\\) or caret (^029, ^GS)");
    app.add_option("--dpi", c.dpi, "Output resolution in dots per inch (default 200, e.g. --dpi 600)");
    app.add_option("--fg", c.fg, "Colour of the dark modules, #RRGGBB (e.g. --fg '#000000')");
    app.add_option("--bg", c.bg, "Background colour, #RRGGBB, or none for transparent (PNG, SVG, EPS, PDF)");
    // The check refuses any other name while parsing, so the lookups by formatNamed in run only
    // see these five.
    app.add_option("--format", c.format, "png, bmp, svg, eps or pdf (default: from the -o name's extension, else bmp)")
        ->check(CLI::IsMember({"png", "bmp", "svg", "eps", "pdf"}));
    app.add_option("--quiet-zone", c.quietZone, "Light margin in module widths on every side (default 1, e.g. 0 or 2)");
    app.add_option("--rotate", c.rotate, "Turn the symbol clockwise: 0, 90, 180 or 270 degrees");
    // The default is printed from the constant, so the help follows it when it changes. The fixed
    // words take 54 characters and %g at most 13, which with the ending zero fits the 80 bytes; a
    // longer text needs a larger buffer.
    char moduleHelp[80];
    std::snprintf(moduleHelp, sizeof moduleHelp, "Module width in mm (default %g); rasters fit it at --dpi",
                  symbology::kNominalModuleMm);
    app.add_option("--module-mm", c.moduleMm, moduleHelp);
    app.add_flag("--latin1", c.latin1Text, "Take texts as ISO-8859-1 bytes instead of UTF-8");
    app.add_option("--eci", c.eci,
                   "Carry the whole message in the character set of this ECI (e.g. --eci 26 for UTF-8, 7 for "
                   "ISO-8859-5, 25 for UTF-16BE), or bytes (--latin1) after any ECI 0-999999; without it, text "
                   "beyond ISO-8859-1 takes the sets of fewest codewords");
    app.add_option("--settings", c.settings, "Restore settings from a JSON file, '-' for standard input");
    app.add_option("--save-settings", c.saveSettings, "Write the settings as given to a JSON file");
    // run relies on this list: it compares the word with "codewords" and "grid" and takes whatever
    // is left as geometry, so a new word here needs a branch there.
    app.add_option("--dump", c.dumpWhat, "Print codewords, grid or geometry instead of writing a file")
        ->check(CLI::IsMember({"codewords", "grid", "geometry"}));
    app.add_option("--batch", c.batch,
                   "CSV (with header) or JSON Lines (.jsonl) of records: data, mode, zip, country, service, "
                   "codes, position, eci, zip_fill, carrier_header, encoder, escapes, name (the options' values; a CSV "
                   "field left empty is not given); '-' for standard input");
    app.add_option("--batch-format", c.batchFormat, "csv or jsonl (default: from the file name; csv for '-')")
        ->check(CLI::IsMember({"csv", "jsonl"}));
    app.add_option("--jobs", c.jobs, "Parallel workers for --batch, 1-256 (default: all cores)");
    app.add_flag("--verify", c.verifyText,
                 "Read the symbol back before writing it: a file that does not read as made is an error, and is "
                 "not written (checked in the file's colours, a transparent background as white; SVG, EPS and PDF "
                 "through a raster of 6 px a module)");
    app.add_flag("--strict", c.strictText,
                 "Every warning is an error: exit 1 and no file (in a batch, the record fails)");
    // The version flag ends parsing by an exception, as --help does, so the catch below returns 0
    // for it and checkCombinations does not get to complain about a missing message.
    app.set_version_flag("--version", kVersion);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // A flag takes a value as a batch field does: --strict=false is off.
    for (const auto& [text, flag, name] :
         {std::tuple{&c.noTildeText, &c.noTilde, "--no-tilde"}, std::tuple{&c.latin1Text, &c.latin1, "--latin1"},
          std::tuple{&c.zipFillText, &c.zipFill, "--zip-fill"}, std::tuple{&c.strictText, &c.strict, "--strict"},
          std::tuple{&c.verifyText, &c.verify, "--verify"}}) {
        // Works through pointers into c, so one loop serves the five flags. A flag that was not
        // typed is skipped; --strict=0 has a text, is read as a value, and leaves strict false
        // just as leaving it out does.
        if (*text) *flag = flagField(**text, name);
    }
    return c;
}

// A decimal number option within [min, max], or a usage error naming the option and the value.
std::optional<long long> number(const std::optional<std::string>& text, const char* name, long long min, long long max,
                                const char* what) {
    return numberOption(text, name, min, max, what);
}

// Options that cannot go together, or that would be ignored.
void checkCombinations(const CommandLine& c) {
    // These checks look only at what was typed and run before any input is read, so a wrong
    // combination is reported without consuming standard input or writing a file.
    if (c.data && c.dataFile) throw UsageError{"give either -d or --data-file, not both"};
    // An optional without a value compares unequal to "-", so the sum counts the options that
    // really ask for standard input. With --data-file - and --batch - it is 1 + 0 + 1 = 2, which
    // is refused.
    const int stdinReaders = (c.dataFile == "-") + (c.settings == "-") + (c.batch == "-");
    if (stdinReaders > 1) throw UsageError{"only one of --data-file, --settings and --batch can read standard input"};
    // A name ending in '/' is a directory, which only --batch can use: "out/" passes with it and
    // is refused without it. The test for empty has to come first, because back() on an empty
    // string is undefined.
    if (c.output && (c.output->empty() || c.output->back() == '/') && !c.batch) {
        throw UsageError{"-o takes a file name without extension, not \"" + *c.output + "\""};
    }
    if (c.batch) {
        if (c.data || c.dataFile) throw UsageError{"--batch takes its data from the records"};
        if (c.dumpWhat) throw UsageError{"--dump prints one symbol; it cannot be used with --batch"};
        if (c.saveSettings)
            throw UsageError{"--save-settings saves one symbol's settings; it cannot be used with --batch"};
        // Has to stand before the next line, which reads *c.output. run also depends on it when it
        // copies the directory into the batch options.
        if (!c.output || c.output->empty()) throw UsageError{"--batch needs -o DIR"};
        if (*c.output == "-") throw UsageError{"--batch writes files into a directory; -o - is for one symbol"};
    } else {
        if (c.batchFormat) throw UsageError{"--batch-format goes with --batch"};
        if (c.jobs) throw UsageError{"--jobs goes with --batch"};
        if (c.dumpWhat && c.output) throw UsageError{"--dump prints to standard output; it takes no -o"};
        // Since --dump takes no -o, this also refuses --verify together with --dump.
        if (c.verify && !c.output) throw UsageError{"--verify checks a file written: give -o NAME"};
        // One of the three is enough: --save-settings alone is a complete run that draws nothing.
        if (!c.dumpWhat && !c.output && !c.saveSettings) {
            throw UsageError{"nothing to do: give -o NAME, --dump or --save-settings"};
        }
        // A settings file counts as a possible source of the message at this point. Whether it
        // really holds one is known only after it is read, and run checks that then.
        if (!c.data && !c.dataFile && !c.settings) throw UsageError{"no message: give -d TEXT or --data-file PATH"};
    }
    // Tests the flag's value, not its presence, so --no-tilde=false may stand beside --escapes.
    if (c.noTilde && c.escapes) {
        throw UsageError{"--no-tilde takes the message as it stands, with no escapes; it cannot be used with "
                         "--escapes"};
    }
}

// The message and carrier options, checked by the rules a batch's fields are.
Overrides overridesOf(const CommandLine& c) {
    // Keyed by the batch's column names, hence zip_fill for --zip-fill, so that one set of rules
    // checks both ways of giving a value. Options that were not typed get no entry, which keeps
    // them from replacing a saved setting.
    std::map<std::string, std::string> given;
    for (const auto& [column, option] :
         {std::pair{"data", &c.data}, std::pair{"mode", &c.mode}, std::pair{"zip", &c.zip},
          std::pair{"country", &c.country}, std::pair{"service", &c.service}, std::pair{"codes", &c.codes},
          std::pair{"position", &c.position}, std::pair{"eci", &c.eci}, std::pair{"zip_fill", &c.zipFillText},
          std::pair{"carrier_header", &c.carrierHeader}, std::pair{"encoder", &c.encoder},
          std::pair{"escapes", &c.escapes}}) {
        if (*option) given[column] = **option;
    }
    Overrides o = fieldOverrides(given, {}, {{true}, c.latin1, c.settings.has_value()});
    // --zip-fill=false is the fill not asked for, as the flag left out is.
    if (o.zipFill == false) o.zipFill.reset();
    // The file's contents are set directly on the result instead of going through the map.
    // checkCombinations has refused -d together with --data-file, so no typed message is
    // overwritten here.
    if (c.dataFile) {
        std::string bytes;
        if (*c.dataFile == "-") {
            // Standard input has no size to ask for beforehand, so the limit is applied while
            // reading; a file is held to the same limit below.
            bytes = readBounded(std::cin, kMaxMessageBytes, "the message on standard input");
        } else {
            std::ifstream in = openInput(*c.dataFile);
            bytes = readBounded(in, kMaxMessageBytes, *c.dataFile);
        }
        // Under --latin1 the bytes need not be UTF-8: a lone byte E9 is a letter in ISO-8859-1 but
        // a broken sequence in UTF-8, and the check would refuse it.
        if (!c.latin1) checkUtf8(bytes, "--data-file " + *c.dataFile);
        o.data = bytes;
    }
    return o;
}

// Goes from cheap checks to lasting effects: combinations, output name, message, settings file,
// drawing options, then either the batch or one symbol. Typed options are laid over saved
// settings, which are laid over the defaults. For one symbol, warnings are settled before anything
// is written. Failures leave as exceptions, which main turns into an exit status.
int run(const CommandLine& c) {
    checkCombinations(c);
    if (c.output && !c.batch && *c.output != "-") {
        try {
            // Called only for the error it raises; the result is dropped. Asking now reports a bad
            // name before the message is read, and the rethrow as a usage error makes the exit
            // status 2 instead of 1. A batch's directory and '-' have no file name to check.
            outputFileOf(*c.output, c.format ? output::formatNamed(*c.format) : std::nullopt);
        } catch (const Error& e) {
            throw UsageError{"-o \"" + *c.output + "\": " + e.detail()};
        }
    }
    Overrides o = overridesOf(c);
    // Stays without a value when --jobs was not typed; the batch branch then picks a number from
    // the cores.
    const auto jobs = number(c.jobs, "--jobs", 1, 256, "a number of workers 1 to 256");
    std::optional<host::MemoryPropertyBag> saved;
    if (c.settings) saved = readSettingsFile(*c.settings);
    // A settings file without a message is no message: the control's own default text is not
    // one anybody asked for.
    if (saved && !c.batch && !o.data && !saved->contains(std::string(persistedSetting(Persisted::Data).key))) {
        throw UsageError{"no message: give -d TEXT or --data-file PATH"};
    }

    // The names in the inner braces stand in the same order as the values before them, --dpi for
    // c.dpi and so on; a new option has to be added at the same place in both.
    const DrawingOptions drawing{c.dpi,
                                 c.fg,
                                 c.bg,
                                 c.quietZone,
                                 c.rotate,
                                 c.moduleMm,
                                 {"--dpi", "--fg", "--bg", "--quiet-zone", "--rotate", "--module-mm"}};
    FileOptions files;
    if (c.format) files.format = output::formatNamed(*c.format);
    // Standard output has no extension to tell the format by, so PNG is taken unless --format
    // named one. For a named file the format may stay open here and is found from the name later.
    if (c.output == "-" && !files.format) files.format = output::Format::Png;
    takeLayoutOptions(drawing, files);
    files.verify = c.verify;
    Canvas canvas;
    // Worked out before the saved settings are restored, and put on base after they are read back,
    // so a typed --dpi wins over the saved resolution.
    const auto dpi = resolutionOption(drawing, canvas);
    if (saved) canvas.restore(*saved);
    // Without a settings file the starting point is a plain ControlSettings, and the canvas is not
    // read.
    ControlSettings base = saved ? canvas.read() : ControlSettings{};
    if (dpi) base.dpi = *dpi;
    // The flag can only turn escapes off. Without it, or with --no-tilde=false, a saved "off"
    // stays off.
    if (c.noTilde) base.tilde = false;
    // --no-tilde with --escapes was refused earlier, so an "off" here comes from the settings
    // file, and its name can be quoted. This relies on ControlSettings starting with tilde on;
    // otherwise c.settings could be without a value here.
    if (!base.tilde && c.escapes) {
        throw UsageError{"--escapes " + *c.escapes + " reads escapes, and the settings of " + *c.settings +
                         " take the message as it stands (bcProcessTilde false)"};
    }
    takeColourOptions(drawing, base, files);

    if (c.batch) {
        // The batch gets the base settings and the typed overrides separately, not merged, because
        // the records bring values of their own. The steps after this block, such as the carrier
        // checks and the warnings, are for one symbol and are not reached.
        BatchOptions b;
        b.input = *c.batch;
        b.outputDir = *c.output;
        b.base = base;
        b.overrides = o;
        b.settings = saved;
        b.fromSettingsFile = saved.has_value();
        b.latin1 = c.latin1;
        // --batch-format decides when given. Otherwise the ending does, compared case by case:
        // "a.jsonl" is JSON Lines, while "a.JSONL", "a.csv" and '-' are taken as CSV.
        b.jsonLines =
            c.batchFormat ? *c.batchFormat == "jsonl" : b.input.ends_with(".jsonl") || b.input.ends_with(".ndjson");
        b.files = files;
        b.strict = c.strict;
        // hardware_concurrency may return 0 when the number of cores is not known, hence the lower
        // bound; the upper one matches the range of --jobs. So 0 gives 1 worker, 16 gives 16 and
        // 512 gives 256.
        b.jobs =
            jobs ? static_cast<unsigned>(*jobs) : std::max(1u, std::min(256u, std::thread::hardware_concurrency()));
        return runBatch(b);
    }

    // Deals with the typed message's escapes under the final tilde setting, so it has to come
    // after base is complete and before withOverrides merges the message in.
    takeEscapes(o, base.tilde, "--no-tilde");
    if (saved && !o.data && base.tilde) {
        // A message kept in a settings file is read as the control reads it, and checked alike.
        encoding::canonicalEscapes(base.data, encoding::EscapeStyle::Tilde, base.unicode, "--no-tilde");
    }
    const ControlSettings settings = withOverrides(base, o, saved.has_value());
    // With a settings file a carrier field that was not typed may have been saved, so its absence
    // from the command line is no usage error. The check that follows looks at the merged settings
    // and holds in both cases, with exit status 1.
    if (!saved) {
        if (const auto missing = missingCarrierField(settings, o, "--")) throw UsageError{*missing};
    }
    if (const auto none = noCarrierFields(settings, "--")) throw Error::invalidArgument(*none);
    std::vector<std::string> warnings = carrierWarnings(settings);
    // The encoding warnings are taken from the canvas, so the settings have to be applied first;
    // the carrier warnings need only the settings.
    canvas.apply(settings);
    for (std::string& warning : encodingWarnings(canvas)) warnings.push_back(std::move(warning));
    // Warnings about the output depend on the layout and the format, so they are asked for only
    // when there is a file or stream to write. --dump and a lone --save-settings skip them.
    if (c.output) {
        for (const std::string& warning : outputWarnings(layoutOf(canvas, files), formatFor(*c.output, files))) {
            warnings.push_back(warning);
        }
    }
    // Stands before the dump, the symbol and the settings file, so under --strict a warning ends
    // the run with nothing written.
    for (const std::string& warning : strictly(warnings, c.strict)) {
        std::cerr << "hexolan: warning: " << warning << '\n';
    }
    // The settings as given, before a paint stores what packing the carrier message makes
    // of Mode and ZipCode: saved alike whether or not a file is drawn.
    host::MemoryPropertyBag given;
    saveHostSettings(canvas.control, canvas.surface.BackColor(), given);
    if (c.dumpWhat) {
        const Dump what = *c.dumpWhat == "codewords" ? Dump::Codewords
                          : *c.dumpWhat == "grid"    ? Dump::Grid
                                                     : Dump::Geometry;
        // The text is made in full before the settings are saved, and printed last: a failure in
        // either step leaves standard output without a partial dump.
        const std::string text = dump(canvas, what, files);
        if (c.saveSettings) writeSettingsFile(given, *c.saveSettings);
        std::cout << text;
        return 0;
    }
    // The symbol goes first, so when drawing, verifying or writing it fails, the exception leaves
    // before a settings file is written.
    if (c.output) writeSymbol(canvas, *c.output, files);
    if (c.saveSettings) writeSettingsFile(given, *c.saveSettings);
    return 0;
}

} // namespace

// hexolan serve [options]: the options, then the service until a signal stops it.
int runServe(int argc, char** argv) {
    CLI::App app{kServeDescription, "hexolan serve"};
    app.get_formatter()->column_width(34);
    std::string listen = "127.0.0.1:8080";
    std::optional<std::string> workers, maxConnections, maxPerPeer, maxRequests, maxHeader, maxLine, maxBody, maxBatch,
        maxBatchPixels, readTimeout, idleTimeout, firstByteTimeout, shutdownGrace, maxAge;
    // Its initial values are the defaults: the numeric limits below pass a field as its own
    // fallback, and the timeouts are assigned only when typed. The defaults quoted in the help are
    // separate text and have to be kept in step.
    ServeOptions o;
    app.add_option("--listen", listen, "ADDR:PORT to listen on (default 127.0.0.1:8080; port 0: any free port)");
    app.add_option("--workers", workers, "Threads that serve the connections, 1-1024 (default: all cores)");
    app.add_option("--max-connections", maxConnections,
                   "Connections open at once, 1-100000 (default 256; beyond, the one idle longest is closed, or 503)");
    app.add_option("--max-connections-per-peer", maxPerPeer,
                   "Connections open at once from one address, 0-100000 (default 64; 0: no cap of its own)");
    app.add_option("--max-requests-per-connection", maxRequests, "Requests on one kept-alive connection (default 100)");
    app.add_option("--max-request-line", maxLine, "Bytes of the request line (default 8192; 414 beyond)");
    app.add_option("--max-header-bytes", maxHeader,
                   "Bytes of the request line and headers (default 16384; 431 beyond)");
    app.add_option("--max-body-bytes", maxBody, "Bytes of a symbol request's body (default 1048576; 413 beyond)");
    app.add_option("--max-batch-bytes", maxBatch, "Bytes of a batch's records (default 16777216; 413 beyond)");
    app.add_option("--max-batch-pixels", maxBatchPixels,
                   "Pixels of a batch's rasters in all (default 4000000000; 413 beyond, before drawing)");
    app.add_option("--shutdown-grace", shutdownGrace,
                   "Seconds a batch goes on after SIGTERM, then its archive closes over what it wrote (default 10)");
    app.add_option("--read-timeout", readTimeout,
                   "Seconds to receive a request's headers, and again its body, each in all (default 10)");
    app.add_option("--idle-timeout", idleTimeout, "Seconds a kept-alive connection waits for a request (default 5)");
    app.add_option("--first-byte-timeout", firstByteTimeout,
                   "Seconds a new connection waits for its first byte (default 2; at most --read-timeout)");
    app.add_option("--max-age", maxAge, "Cache-Control max-age of a symbol in seconds (default 86400)");
    // Written straight into the options, unlike the other values, which are first taken as text:
    // there is no number to check, and repeated uses add up.
    app.add_option("--cors", o.corsOrigins,
                   "An origin allowed to call the service from a browser, exactly (repeatable)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // Splits at the last colon, since an IPv6 address has colons of its own: "[A:B]:80" gives
    // "[A:B]" and "80".
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) throw UsageError{"--listen takes ADDR:PORT, not \"" + listen + "\""};
    o.address = listen.substr(0, colon);
    // Takes off the brackets that set an IPv6 address apart from the port, so "[A:B]" becomes
    // "A:B". The size test keeps front and back off an empty string and stops a lone "[" from
    // counting as a pair.
    if (o.address.size() >= 2 && o.address.front() == '[' && o.address.back() == ']') {
        o.address = o.address.substr(1, o.address.size() - 2);
    }
    const std::string portText = listen.substr(colon + 1);
    // portText is a text that is present, even if empty, so the result is read without a test for
    // a missing value. The range 0 to 65535 is what makes the cast to unsigned short lossless.
    o.port =
        static_cast<unsigned short>(*numberOption(portText, "--listen", 0, 65535, "ADDR:PORT with a port 0 to 65535"));
    // Turns one typed limit into a size, or keeps the fallback when the option was not typed. The
    // range goes into the message too, as "a number 1 to 1024". The casts need min to be at least
    // 0, which holds for the calls below; the fallback itself is not checked against the range.
    const auto size = [](const std::optional<std::string>& t, const char* name, long long min, long long max,
                         std::size_t fallback) {
        const auto v = numberOption(t, name, min, max,
                                    std::string("a number ") + std::to_string(min) + " to " + std::to_string(max));
        return v ? static_cast<std::size_t>(*v) : fallback;
    };
    // Same reasoning as for the batch's workers, with the cap of this option: an unknown number of
    // cores (0) gives 1 thread.
    o.workers = static_cast<unsigned>(
        size(workers, "--workers", 1, 1024, std::max(1u, std::min(1024u, std::thread::hardware_concurrency()))));
    o.maxConnections = size(maxConnections, "--max-connections", 1, 100000, o.maxConnections);
    o.maxConnectionsPerPeer = size(maxPerPeer, "--max-connections-per-peer", 0, 100000, o.maxConnectionsPerPeer);
    o.maxRequestsPerConnection =
        size(maxRequests, "--max-requests-per-connection", 1, 1000000, o.maxRequestsPerConnection);
    o.maxRequestLine = size(maxLine, "--max-request-line", 64, 1 << 20, o.maxRequestLine);
    o.maxHeader = size(maxHeader, "--max-header-bytes", 256, 1 << 24, o.maxHeader);
    o.maxBody = size(maxBody, "--max-body-bytes", 0, 1 << 30, o.maxBody);
    // The shift needs the LL: 1 << 32 would overflow a 32-bit int, whereas 1 << 30 just above
    // still fits.
    o.maxBatch = size(maxBatch, "--max-batch-bytes", 0, 1LL << 32, o.maxBatch);
    o.maxBatchPixels = size(maxBatchPixels, "--max-batch-pixels", 1, 1LL << 50, o.maxBatchPixels);
    o.maxAge = static_cast<unsigned>(size(maxAge, "--max-age", 0, 31536000, o.maxAge));
    // The header limit counts the request line as well, so a longer line limit could not be used.
    // With --max-header-bytes 4096 alone, a line limit of 8192 is lowered to 4096 rather than
    // refused.
    if (o.maxRequestLine > o.maxHeader) o.maxRequestLine = o.maxHeader;
    // The timeouts start at 0.01, so 0 cannot be typed to mean "no waiting" or "no limit"; only
    // the shutdown grace below accepts 0.
    if (readTimeout) o.readTimeout = decimalOption(*readTimeout, "--read-timeout", 0.01, 3600, "seconds 0.01 to 3600");
    if (idleTimeout) o.idleTimeout = decimalOption(*idleTimeout, "--idle-timeout", 0.01, 3600, "seconds 0.01 to 3600");
    if (shutdownGrace) {
        o.shutdownGrace = decimalOption(*shutdownGrace, "--shutdown-grace", 0, 3600, "seconds 0 to 3600");
    }
    if (firstByteTimeout) {
        o.firstByteTimeout =
            decimalOption(*firstByteTimeout, "--first-byte-timeout", 0.01, 3600, "seconds 0.01 to 3600");
    }
    return serve(o);
}

// Picks the command by the first argument alone, so "serve" or "read" further along is an ordinary
// argument. Each command gets the arguments from its own name on, with that name in the program
// name's place. Errors from all three end up in the catches below: 2 for usage, 1 for the rest.
int main(int argc, char** argv) {
    try {
        if (argc >= 2 && std::string_view(argv[1]) == "serve") return runServe(argc - 1, argv + 1);
        if (argc >= 2 && std::string_view(argv[1]) == "read") {
            const std::variant<ReadOptions, int> parsed = parseReadCommandLine(argc - 1, argv + 1);
            // A status instead of options means that parsing has already printed what was needed,
            // be it help (0) or an error (2), and the command must not run.
            if (const int* status = std::get_if<int>(&parsed)) return *status;
            return runRead(std::get<ReadOptions>(parsed));
        }
        const std::variant<CommandLine, int> parsed = parseCommandLine(argc, argv);
        if (const int* status = std::get_if<int>(&parsed)) return *status;
        return run(std::get<CommandLine>(parsed));
    } catch (const UsageError& e) {
        return usage(e.text);
    } catch (const Error& e) {
        return fail(e);
    } catch (const std::exception& e) {
        // Exceptions from the standard library or other libraries, such as a failed allocation,
        // are wrapped as an internal error, so they are reported in the same form with a number
        // and end with status 1 instead of terminating the program.
        return fail(Error::internal(e.what()));
    }
}

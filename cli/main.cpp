// hexolan: MaxiCode symbols from the command line.
#include <fstream>
#include <iostream>
#include <thread>
#include <variant>

#include <CLI/CLI.hpp>

#include "cli.hpp"

using namespace hexolan;
using namespace hexolan::cli;

namespace {

constexpr const char* kVersion = "hexolan 0.1.0";

// What the command line asks for, as typed.
struct CommandLine {
    std::optional<std::string> data, dataFile, output, zip, country, service, fg, bg, settings, saveSettings, dumpWhat,
        batch;
    std::optional<std::int16_t> mode, codes, position, dpi;
    bool noTilde = false, latin1 = false;
    std::string format = "bmp";
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

int usage(const std::string& text) {
    std::cerr << "hexolan: " << text << "\nRun with --help for more information.\n";
    return 2;
}

int fail(const Error& e) {
    std::cerr << "hexolan: error " << e.number() << ": " << e.description() << '\n';
    return 1;
}

// The options, or the exit status when parsing ends the run (help, version, a usage error).
std::variant<CommandLine, int> parseCommandLine(int argc, char** argv) {
    CLI::App app{"Draws MaxiCode symbols (ISO/IEC 16023) as BMP or PNG files.\n\n"
                 "Examples:\n"
                 "  hexolan -d 'HELLO WORLD' -o hello                      mode 4, writes hello.bmp\n"
                 "  hexolan --mode 2 --zip 152382802 --country 840 --service 001 -d 'PARCEL' -o label\n"
                 "  hexolan --mode 3 -d '[)>~d03001~d02996B1050A~d029056~d029999~d029REST' -o carrier\n"
                 "  hexolan --batch labels.csv -o out/ --jobs 8 --format png\n"
                 "  hexolan -d 'X' --dump codewords",
                 "hexolan"};
    app.get_formatter()->column_width(34);
    CommandLine c;
    app.add_option("-d,--data", c.data, "Message text, UTF-8 (e.g. -d 'HELLO WORLD')");
    app.add_option("--data-file", c.dataFile,
                   "Read the message from a file, '-' for standard input (bytes as they are)");
    app.add_option("-o,--output", c.output, "Output name without extension (e.g. -o label); with --batch, a directory");
    app.add_option("--mode", c.mode, "Symbol mode 2-6 (default 4; 2 and 3 carry postal code, country, service)");
    app.add_option("--zip", c.zip, "Postal code (e.g. --zip 152382802); empty: taken from the message");
    app.add_option("--country", c.country, "Country code, 3 digits (e.g. --country 840)");
    app.add_option("--service", c.service, "Class of service, 3 digits (e.g. --service 001)");
    app.add_option("--codes", c.codes, "Symbols in a structured-append set, 2-8 (e.g. --codes 3)");
    app.add_option("--position", c.position, "This symbol's position in the set, 1-8 (e.g. --position 2)");
    app.add_flag("--no-tilde", c.noTilde, "Take '~' literally instead of as an escape (~d029 is code 29)");
    app.add_option("--dpi", c.dpi, "Output resolution in dots per inch (default 200, e.g. --dpi 600)");
    app.add_option("--fg", c.fg, "Colour of the dark modules, #RRGGBB (e.g. --fg '#000000')");
    app.add_option("--bg", c.bg, "Background colour, #RRGGBB (e.g. --bg '#FFFFFF')");
    app.add_option("--format", c.format, "bmp or png (e.g. --format png)")->check(CLI::IsMember({"bmp", "png"}));
    app.add_flag("--latin1", c.latin1, "Take texts as ISO-8859-1 bytes instead of UTF-8");
    app.add_option("--settings", c.settings, "Restore settings from a JSON file (e.g. --settings label.json)");
    app.add_option("--save-settings", c.saveSettings, "Write the settings as given to a JSON file");
    app.add_option("--dump", c.dumpWhat, "Print codewords, grid or geometry instead of writing a file")
        ->check(CLI::IsMember({"codewords", "grid", "geometry"}));
    app.add_option("--batch", c.batch,
                   "CSV (with header) or JSON Lines (.jsonl) of records: data, mode, zip, country, "
                   "service, codes, position, name");
    app.add_option("--jobs", c.jobs, "Parallel workers for --batch (default: all cores)")->check(CLI::PositiveNumber);
    app.set_version_flag("--version", kVersion);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (c.data && c.dataFile) return usage("give either -d or --data-file, not both");
    if (c.batch && (c.data || c.dataFile || c.dumpWhat)) return usage("--batch takes its data from the records");
    if (c.batch && !c.output) return usage("--batch needs -o DIR");
    if (!c.batch && !c.dumpWhat && !c.output && !c.saveSettings) {
        return usage("nothing to do: give -o NAME, --dump or --save-settings");
    }
    if (!c.batch && !c.data && !c.dataFile && !c.settings) return usage("no message: give -d TEXT or --data-file PATH");
    return c;
}

// The message and carrier options as the symbol carries them (ISO-8859-1).
Overrides overridesOf(const CommandLine& c) {
    auto text = [&](const std::optional<std::string>& v, const char* what) -> std::optional<std::string> {
        if (!v) return std::nullopt;
        return c.latin1 ? *v : utf8ToLatin1(*v, what);
    };
    Overrides o;
    o.zip = text(c.zip, "zip");
    o.country = text(c.country, "country");
    o.service = text(c.service, "service");
    o.mode = c.mode;
    o.codes = c.codes;
    o.position = c.position;
    if (c.data) o.data = text(c.data, "data");
    if (c.dataFile) {
        if (*c.dataFile == "-") {
            o.data = readAll(std::cin);
        } else {
            std::ifstream in = openInput(*c.dataFile);
            o.data = readAll(in);
        }
    }
    return o;
}

int run(const CommandLine& c) {
    const Overrides o = overridesOf(c);
    Canvas canvas;
    if (c.settings) readSettingsFile(canvas, *c.settings);
    ControlSettings base = c.settings ? canvas.read() : ControlSettings{};
    if (c.dpi) base.dpi = *c.dpi;
    if (c.noTilde) base.tilde = false;
    for (const auto& [given, target, name] :
         {std::tuple{&c.fg, &base.fg, "--fg"}, std::tuple{&c.bg, &base.bg, "--bg"}}) {
        if (!*given) continue;
        const auto colour = parseColour(**given);
        if (!colour) return usage(std::string(name) + " takes a colour as #RRGGBB, not \"" + **given + "\"");
        *target = colour;
    }
    const Format format = c.format == "png" ? Format::Png : Format::Bmp;

    if (c.batch) {
        BatchOptions b;
        b.input = *c.batch;
        b.outputDir = *c.output;
        b.base = base;
        b.overrides = o;
        b.settingsFile = c.settings.value_or("");
        b.fromSettingsFile = c.settings.has_value();
        b.latin1 = c.latin1;
        b.format = format;
        b.jobs = c.jobs;
        return runBatch(b) == 0 ? 0 : 1;
    }

    canvas.apply(withOverrides(base, o, c.settings.has_value()));
    // The settings as given, before a paint stores what packing the carrier message makes
    // of Mode and ZipCode: saved alike whether or not a file is drawn.
    host::MemoryPropertyBag given;
    canvas.control.WriteProperties(given);
    if (c.dumpWhat) {
        const Dump what = *c.dumpWhat == "codewords" ? Dump::Codewords
                          : *c.dumpWhat == "grid"    ? Dump::Grid
                                                     : Dump::Geometry;
        std::cout << dump(canvas, what);
        return 0;
    }
    if (c.output) writeSymbol(canvas, *c.output, format);
    if (c.saveSettings) writeSettingsFile(given, *c.saveSettings);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::variant<CommandLine, int> parsed = parseCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    try {
        return run(std::get<CommandLine>(parsed));
    } catch (const Error& e) {
        return fail(e);
    } catch (const std::exception& e) {
        return fail(Error::internal(e.what()));
    }
}

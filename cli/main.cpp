// hexolan: MaxiCode symbols from the command line.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "cli.hpp"

using namespace hexolan;
using namespace hexolan::cli;

namespace {

constexpr const char* kVersion = "hexolan 0.1.0";

int fail(const Error& e) {
    std::cerr << "hexolan: error " << e.number() << ": " << e.description() << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Draws MaxiCode symbols (ISO/IEC 16023) as BMP or PNG files.\n\n"
                 "Examples:\n"
                 "  hexolan -d 'HELLO WORLD' -o hello                      mode 4, writes hello.bmp\n"
                 "  hexolan --mode 2 --zip 152382802 --country 840 --service 001 -d 'PARCEL' -o label\n"
                 "  hexolan --mode 3 -d '[)>~d03001~d02996B1050A~d029056~d029999~d029REST' -o carrier\n"
                 "  hexolan --batch labels.csv -o out/ --jobs 8 --format png\n"
                 "  hexolan -d 'X' --dump codewords",
                 "hexolan"};
    app.get_formatter()->column_width(34);

    std::optional<std::string> data, dataFile, output, zip, country, service, fg, bg, settings, saveSettings, dumpWhat, batch;
    std::optional<std::int16_t> mode, codes, position, dpi;
    bool noTilde = false, latin1 = false;
    std::string format = "bmp";
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());

    app.add_option("-d,--data", data, "Message text, UTF-8 (e.g. -d 'HELLO WORLD')");
    app.add_option("--data-file", dataFile, "Read the message from a file, '-' for standard input (bytes as they are)");
    app.add_option("-o,--output", output, "Output name without extension (e.g. -o label); with --batch, a directory");
    app.add_option("--mode", mode, "Symbol mode 2-6 (default 4; 2 and 3 carry postal code, country, service)");
    app.add_option("--zip", zip, "Postal code (e.g. --zip 152382802); empty: taken from the message");
    app.add_option("--country", country, "Country code, 3 digits (e.g. --country 840)");
    app.add_option("--service", service, "Class of service, 3 digits (e.g. --service 001)");
    app.add_option("--codes", codes, "Symbols in a structured-append set, 2-8 (e.g. --codes 3)");
    app.add_option("--position", position, "This symbol's position in the set, 1-8 (e.g. --position 2)");
    app.add_flag("--no-tilde", noTilde, "Take '~' literally instead of as an escape (~d029 is code 29)");
    app.add_option("--dpi", dpi, "Output resolution in dots per inch (default 200, e.g. --dpi 600)");
    app.add_option("--fg", fg, "Colour of the dark modules, #RRGGBB (e.g. --fg '#000000')");
    app.add_option("--bg", bg, "Background colour, #RRGGBB (e.g. --bg '#FFFFFF')");
    app.add_option("--format", format, "bmp or png (e.g. --format png)")->check(CLI::IsMember({"bmp", "png"}));
    app.add_flag("--latin1", latin1, "Take texts as ISO-8859-1 bytes instead of UTF-8");
    app.add_option("--settings", settings, "Restore settings from a JSON file (e.g. --settings label.json)");
    app.add_option("--save-settings", saveSettings, "Write the settings to a JSON file");
    app.add_option("--dump", dumpWhat, "Print codewords, grid or geometry instead of writing a file")
        ->check(CLI::IsMember({"codewords", "grid", "geometry"}));
    app.add_option("--batch", batch, "CSV (with header) or JSON Lines (.jsonl) of records: data, mode, zip, country, "
                                     "service, codes, position, name");
    app.add_option("--jobs", jobs, "Parallel workers for --batch (default: all cores)")->check(CLI::PositiveNumber);
    app.set_version_flag("--version", kVersion);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    auto usage = [](const std::string& text) {
        std::cerr << "hexolan: " << text << "\nRun with --help for more information.\n";
        return 2;
    };
    if (data && dataFile) return usage("give either -d or --data-file, not both");
    if (batch && (data || dataFile || dumpWhat)) return usage("--batch takes its data from the records");
    if (batch && !output) return usage("--batch needs -o DIR");
    if (!batch && !dumpWhat && !output && !saveSettings) return usage("nothing to do: give -o NAME, --dump or --save-settings");
    if (!batch && !data && !dataFile && !settings) return usage("no message: give -d TEXT or --data-file PATH");

    try {
        auto text = [&](const std::optional<std::string>& v, const char* what) -> std::optional<std::string> {
            if (!v) return std::nullopt;
            return latin1 ? *v : utf8ToLatin1(*v, what);
        };
        Overrides o;
        o.zip = text(zip, "zip");
        o.country = text(country, "country");
        o.service = text(service, "service");
        o.mode = mode;
        o.codes = codes;
        o.position = position;
        if (data) o.data = text(data, "data");
        if (dataFile) {
            if (*dataFile == "-") {
                o.data = readAll(std::cin);
            } else {
                std::ifstream in = openInput(*dataFile);
                o.data = readAll(in);
            }
        }

        Canvas canvas;
        if (settings) readSettingsFile(canvas, *settings);
        SymbolSpec spec = settings ? canvas.read() : SymbolSpec{};
        if (dpi) spec.dpi = *dpi;
        if (noTilde) spec.tilde = false;
        for (const auto& [given, target, name] : {std::tuple{&fg, &spec.fg, "--fg"}, std::tuple{&bg, &spec.bg, "--bg"}}) {
            if (!*given) continue;
            const auto colour = parseColour(**given);
            if (!colour) return usage(std::string(name) + " takes a colour as #RRGGBB, not \"" + **given + "\"");
            *target = colour;
        }
        const Format fmt = format == "png" ? Format::Png : Format::Bmp;

        if (batch) {
            BatchOptions b;
            b.input = *batch;
            b.outputDir = *output;
            b.base = spec;
            b.overrides = o;
            b.settingsFile = settings.value_or("");
            b.fromSettingsFile = settings.has_value();
            b.latin1 = latin1;
            b.format = fmt;
            b.jobs = jobs;
            return runBatch(b) == 0 ? 0 : 1;
        }

        canvas.apply(resolve(spec, o, settings.has_value()));
        if (dumpWhat) {
            const Dump what = *dumpWhat == "codewords" ? Dump::Codewords : *dumpWhat == "grid" ? Dump::Grid : Dump::Geometry;
            std::cout << dump(canvas, what);
            return 0;
        }
        if (output) writeSymbol(canvas, *output, fmt);
        if (saveSettings) writeSettingsFile(canvas, *saveSettings);
        return 0;
    } catch (const Error& e) {
        return fail(e);
    } catch (const std::exception& e) {
        return fail(Error(51, std::string("Internal error: ") + e.what()));
    }
}

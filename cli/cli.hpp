// SPDX-License-Identifier: MIT
// The command-line host: shared pieces of the hexolan tool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hexolan/encoding/escapes.hpp"
#include "hexolan/encoding/primary.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/hexolan.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/host/file_writer.hpp"
#include "hexolan/host/raster_surface.hpp"
#include "hexolan/model/symbology.hpp"
#include "hexolan/model/warnings.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/reading/read.hpp"

#include <nlohmann/json_fwd.hpp>

namespace hexolan::cli {

// ---- Text: what people type (UTF-8) and what the symbol carries (ISO-8859-1) ----

// Converts UTF-8 to ISO-8859-1. Raises error 5 naming `what`, the character and its
// position (counted in characters from 1) for a character above U+00FF or invalid UTF-8.
std::string utf8ToLatin1(std::string_view text, std::string_view what);
using encoding::latin1ToUtf8;
// Raises error 5 as utf8ToLatin1 does for text that is not valid UTF-8.
void checkUtf8(std::string_view text, std::string_view what);
// A library message for the terminal (encoding::printable).
using encoding::holdsLatin1;
using encoding::printable;

// ---- Input files ----

// Opens `path` for reading bytes as they are. Raises error 53 "PATH: File not found", 70
// "PATH: Permission denied", or 75 "PATH: is a directory" when it cannot.
std::ifstream openInput(const std::string& path);
// Everything left in `in`.
std::string readAll(std::istream& in);
// Everything left in `in`, or error 6 "WHAT is longer than LIMIT bytes" as soon as more than
// `limit` bytes are there (reading stops there: /dev/zero does not exhaust memory).
std::string readBounded(std::istream& in, std::size_t limit, const std::string& what);

// The bytes a message file may hold: four bytes of UTF-8 for each of the 32,767 characters
// a message holds.
inline constexpr std::size_t kMaxMessageBytes = 4 * 32767;
// The bytes a settings file or a batch record may hold.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;
inline constexpr std::size_t kMaxRecordBytes = 2 * kMaxMessageBytes;

// A whole number in decimal digits with an optional sign, nothing around it; nullopt for
// anything else ("0x10", "1e2", " 5", "010" is 10).
std::optional<long long> parseDecimal(std::string_view text);

// A yes-or-no field: 1 or true, 0 or false, nothing around them; nullopt for anything else
// (every host takes the same spellings).
std::optional<bool> parseFlag(std::string_view text);

// "#RRGGBB" (or "RRGGBB") to a host colour 0x00BBGGRR; nullopt when malformed.
using output::parseColour;

// ---- What one symbol is made of ----

// Every setting the tool gives a control, starting at the tool's own defaults: mode 4 with no
// carrier fields, the rest as the control's. Texts are ISO-8859-1. Colours left empty keep
// what the control holds (setting one also paints the background).
struct ControlSettings {
    std::string data = "AAA";
    std::int16_t mode = 4;
    std::string zip, country, service;
    std::int16_t codes = 0, position = 1, dpi = 200;
    bool tilde = true, autoResize = false, standAlone = false;
    std::optional<Colour> fg, bg;
    // The texts are UTF-8 and carried with ECI where ISO-8859-1 does not hold them; else
    // they are ISO-8859-1 bytes. An ECI for the whole message, when one is given.
    bool unicode = false;
    std::optional<std::int32_t> eci;
    // Five-digit US postal codes get "0000"; the transportation header's year in front.
    bool zipFill = false;
    std::optional<std::int16_t> carrierHeader;
    // The rule order or the shortest path; unset, the automatic choice.
    std::optional<encoding::Encoder> encoder;
};

// Values the user gave (on the command line or in a batch record); unset ones keep the base.
struct Overrides {
    // As the user typed them: valid UTF-8, or with `latin1` bytes of ISO-8859-1.
    std::optional<std::string> data, zip, country, service;
    std::optional<std::int16_t> mode, codes, position;
    std::optional<std::int32_t> eci;
    std::optional<bool> zipFill;
    std::optional<std::int16_t> carrierHeader;
    std::optional<encoding::Encoder> encoder;
    // How escapes are typed in `data`; unset, the tilde form.
    std::optional<encoding::EscapeStyle> escapes;
    bool latin1 = false;
    // With none of mode, zip, country and service given, the symbol is mode 4; a carrier
    // field without a mode is mode 3; with mode 2 or 3 and no zip, the postal code is empty
    // so the carrier fields come from the message.
    bool carrierGiven() const { return mode || zip || country || service; }
};

// The base settings with `o` applied. Unless the base comes from a settings file, a symbol
// with no carrier option is mode 4, a carrier field without a mode makes it mode 3, and mode
// 2 or 3 without a zip has an empty postal code.
// The symbol is Unicode when the base is, or when UTF-8 texts are given with an ECI or with
// a character ISO-8859-1 does not hold (the base's texts are then taken to UTF-8); otherwise
// the texts are ISO-8859-1.
ControlSettings withOverrides(ControlSettings base, const Overrides& o, bool fromSettingsFile);

// The message of `o`, as typed with the escapes of `o.escapes`, put in the tilde form the
// control reads (encoding::canonicalEscapes); a malformed escape raises error 5 naming its
// place, and `literalSwitch` how to take "~" literally. With `tilde` off the message stands
// as typed (the host refuses a style given with it).
void takeEscapes(Overrides& o, bool tilde, std::string_view literalSwitch);

// What is missing for a structured carrier message, or nothing: in modes 2 and 3 a postal
// code needs a country and a class of service, and a country or class of service needs a
// postal code (without one the fields come from the message, and the ones given would be
// dropped). Field names are `prefix` + "zip", "country", "service" ("--" on the command line).
std::optional<std::string> missingCarrierField(const ControlSettings& resolved, const Overrides& given,
                                               const std::string& prefix);
// The refusal of a mode-2 or mode-3 symbol that takes its carrier fields from a message that
// starts with none, naming the tool's own settings as `prefix` + "zip", "country", "service";
// nothing when the fields are given or the message has some (the library names what is
// wrong with those).
std::optional<std::string> noCarrierFields(const ControlSettings& resolved, const std::string& prefix);
// What the carrier message will make of the carrier fields that a user should hear about
// (model::carrierWarnings, the fill called --zip-fill).
std::vector<std::string> carrierWarnings(const ControlSettings& resolved,
                                         std::string_view zipFillOption = "--zip-fill");

// A country or class of service as typed, checked by the library's rule (encoding::carrierNumber);
// nullopt when the library refuses it.
bool validCarrierNumber(std::string_view text);

// The transportation header's year as typed (encoding::parseCarrierYear).
using encoding::parseCarrierYear;

struct Canvas;
// What the encoding of the canvas's symbol reports (model::encodingWarnings). Nothing when the
// symbol cannot be made: that error comes when it is drawn.
std::vector<std::string> encodingWarnings(Canvas& canvas);

// Warnings become errors with --strict (model::strictly).
using model::strictly;

// Said once for a whole batch, not for each record.
inline const std::string kUsPostalCodeWarning = model::usPostalCodeWarning("--zip-fill");
// A control on an in-memory surface: the tool's settings go through its properties, as a
// host's would. Files come from the output module, so the surface is never painted and
// stays empty.
struct Canvas {
    host::RasterSurface surface{0, 0};
    struct : host::Ambient {
        bool UserMode() const override { return true; }
    } ambient;
    host::ConsoleRuntime runtime{host::ConsoleRuntime::standardError()};
    Hexolan control{{surface, ambient, runtime}};

    // Sets every property of `settings` through the setters.
    void apply(const ControlSettings& settings);
    // Restores a settings file over the tool's defaults (ControlSettings{}), not over the
    // control's creation defaults: keys the file does not hold are the tool's. The restored
    // background follows restoreHostSettings.
    void restore(const host::MemoryPropertyBag& bag);
    ControlSettings read();
};

// How the tool writes files: the format (from --format, else from the name's extension,
// else BMP) and the layout options; the resolution and colours come from the control.
struct FileOptions {
    std::optional<output::Format> format; // --format
    double quietZone = 1.0;
    int rotation = 0;
    double moduleMm = symbology::kNominalModuleMm;
    bool transparent = false; // --bg none
    // Read the picture back before writing (reading::checkDrawn): a file that does not read
    // as made is not written.
    bool verify = false;
};

// Where a symbol called `name` is written, and in which format (output::outputFileOf; the
// refusal of an unknown extension points to --format).
using output::OutputFile;
OutputFile outputFileOf(const std::string& name, std::optional<output::Format> format);

// Writes the symbol of the control's settings through the output module: to the file of
// outputFileOf, or to standard output for "-". With options.verify the picture is read back
// first (error 51 and nothing written when it does not read as made). Raises the numbered
// error of whatever failed, a file error naming the file; no partial file is left behind.
// `links`: whether a symbolic link as the file is written through (output::save).
void writeSymbol(Canvas& canvas, const std::string& name, const FileOptions& options,
                 host::Links links = host::Links::Follow);

// Nothing when the control draws at `dpi`; else the largest resolution it draws at (its
// pixel geometry leaves 16 bits beyond it).
std::optional<std::int16_t> largestResolutionIfBeyond(Canvas& canvas, std::int16_t dpi);

// The bytes of the control's symbol in `format` (output::encode), at the layout of layoutOf.
std::vector<std::uint8_t> symbolBytes(Canvas& canvas, output::Format format, const FileOptions& options);

// The format a file NAME is written in: --format, else the name's extension, else BMP.
output::Format formatFor(const std::string& name, const FileOptions& options);
// The layout of the tool's files: the control's resolution and colours, the file options.
output::Layout layoutOf(Canvas& canvas, const FileOptions& options);

// What to tell the user about a file of `layout` in `format` (output::outputWarnings, the
// transparent background called --bg none).
std::vector<std::string> outputWarnings(const output::Layout& layout, output::Format format);

// A file error with the file named in front (host::namingFile).
using host::namingFile;

// ---- Options as typed ----

// An option or parameter that cannot be taken as given: the text names it and the value.
// The command line exits with status 2; a service answers that the request is bad. `field`
// is the option's name.
struct UsageError {
    UsageError(std::string text_, std::string field_ = {}) : text(std::move(text_)), field(std::move(field_)) {}
    std::string text;
    std::string field;
};

// A decimal number option within [min, max], or a UsageError "NAME takes WHAT in decimal
// digits, not "TEXT"".
std::optional<long long> numberOption(const std::optional<std::string>& text, const std::string& name, long long min,
                                      long long max, const std::string& what);
// A decimal number with an optional fraction (no sign, no exponent) within [min, max], or a
// UsageError as numberOption.
double decimalOption(const std::string& text, const std::string& name, double min, double max, const std::string& what);

// What a field is called in what is said about it: its column name ("zip_fill") in a batch or
// a request, the option ("--zip-fill") on the command line.
struct FieldNames {
    bool commandLine = false;
    std::string of(std::string_view column) const;
};

// A yes-or-no option or field (parseFlag), or a UsageError "NAME takes 1, 0, true or false".
bool flagField(const std::string& text, const std::string& name);

// How fieldOverrides takes the fields.
struct FieldRules {
    FieldNames names;
    bool latin1 = false;           // texts are ISO-8859-1 bytes, not UTF-8
    bool fromSettingsFile = false; // a position may come without a set: the file may hold it
};

// The message and carrier fields typed (by column name: data, mode, zip, country, service,
// codes, position, eci, zip_fill, carrier_header, encoder) over `o`, each checked by the one
// rule every host applies: numbers in decimal digits within their range, nothing around them;
// flags as parseFlag; the encoder by its name. A value that cannot be taken raises a UsageError
// naming the field; a text that is not UTF-8 raises error 5.
Overrides fieldOverrides(const std::map<std::string, std::string>& given, Overrides o, const FieldRules& rules);

// The options of how a symbol is drawn, as typed, and what they are called where they were
// typed ("--quiet-zone" on the command line, "quiet_zone" in a request).
struct DrawingOptions {
    std::optional<std::string> dpi, fg, bg, quietZone, rotate, moduleMm;
    struct Names {
        std::string dpi, fg, bg, quietZone, rotate, moduleMm;
    } names;
};
// The resolution, checked against what the canvas's geometry draws at; nullopt when not given.
std::optional<std::int16_t> resolutionOption(const DrawingOptions& given, Canvas& canvas);
// The quiet zone, module width and rotation into `files`.
void takeLayoutOptions(const DrawingOptions& given, FileOptions& files);
// The colours into `settings`; a background "none" is a transparent file.
void takeColourOptions(const DrawingOptions& given, ControlSettings& settings, FileOptions& files);

// ---- Settings files ----

// The batch columns (and JSON Lines fields).
bool knownColumn(const std::string& name);

// The settings of a JSON object of the thirteen keys (text called `path`), checked and
// converted before anything reaches a control. Raises error 13/6/5 with the line and key
// for a malformed file, an unknown key, a value of the wrong type or out of its range (a
// colour is 0 to 0xFFFFFF).
host::MemoryPropertyBag parseSettings(const std::string& text, const std::string& path);
// The same from a file, "-" for standard input; at most kMaxSettingsBytes.
host::MemoryPropertyBag readSettingsFile(const std::string& path);
// Writes the settings in `bag` (as saveHostSettings left them) as a JSON object.
void writeSettingsFile(const host::MemoryPropertyBag& bag, const std::string& path);

// ---- Inspection ----
enum class Dump { Codewords, Grid, Geometry };
// The geometry dump ends with the printed size of the raster file at --module-mm and
// --quiet-zone (see output::printedSizeMm), when it can be drawn.
std::string dump(Canvas& canvas, Dump what, const FileOptions& files);

// ---- Batches ----
struct BatchOptions {
    std::string input, outputDir;
    ControlSettings base;
    Overrides overrides;
    std::optional<host::MemoryPropertyBag> settings; // restored into every worker's control first
    bool fromSettingsFile = false;
    bool latin1 = false;
    bool jsonLines = false; // records are JSON Lines, not CSV
    FileOptions files;
    unsigned jobs = 1;
    bool strict = false; // a record with a warning fails
};

// One record of a batch file: its fields by column name, or why it could not be read.
struct Record {
    std::size_t line = 0;   // where the record starts in the input (the header is line 1)
    std::size_t number = 0; // 1 for the first record
    std::map<std::string, std::string> fields;
    std::string error;                                  // a record that could not be read
    std::int32_t errorNumber = Error::kInvalidArgument; // and the number it fails with
};

// Reads CSV (RFC 4180, with a header row of known columns) or JSON Lines records one at a
// time, so memory does not grow with the input. A header it cannot use raises error 5. A
// UTF-8 byte-order mark in front is skipped; CRLF ends a line as LF does (a CR inside quotes
// is data). A record longer than kMaxRecordBytes fails alone with error 6, read past in
// constant memory; a quoted field without its closing quote fails with the line it began on.
class RecordReader {
  public:
    RecordReader(std::istream& in, bool jsonLines);
    // The next record; false at the end of the input.
    bool next(Record& r);

  private:
    // One CSV row; false at the end. `error` says why the row cannot be used.
    bool readCsvRow(std::vector<std::string>& row, std::string& error, std::int32_t& errorNumber);
    bool nextCsv(Record& r);
    bool nextJson(Record& r);

    std::istream& in_;
    bool jsonLines_;
    std::vector<std::string> columns_;
    std::size_t line_ = 1; // the line the reader is on
    std::size_t rowLine_ = 1;
    std::size_t records_ = 0;
};

// An error in one of a record's fields, or in one option of a request, naming it.
class FieldError : public Error {
  public:
    FieldError(const Error& e, std::string field) : Error(e), field_(std::move(field)) {}
    const std::string& field() const noexcept { return field_; }

  private:
    std::string field_;
};

// How a record's fields become a symbol's settings: over `base` and the command line's
// `overrides`, texts UTF-8 unless `latin1`.
struct RecordRules {
    const ControlSettings& base;
    const Overrides& overrides;
    bool fromSettingsFile = false;
    bool latin1 = false;
    // How the host takes "~" literally, said when an escape is malformed; empty: it has no way.
    std::string_view literalSwitch = "--no-tilde";
};

// The settings of one record's fields (by column name), checked: a field that cannot be
// taken raises a FieldError naming it; carrier fields missing raise error 5 as a FieldError
// naming the field to fill in (zip, else the first of country and service missing).
ControlSettings recordSettings(const std::map<std::string, std::string>& fields, const RecordRules& rules);
// Puts `settings` on the canvas and returns what the user should hear about them (the carrier
// and encoding warnings, strictly: with `strict` the first is raised as error 5).
std::vector<std::string> applyRecord(Canvas& canvas, const ControlSettings& settings, bool strict,
                                     std::string_view zipFillOption = "--zip-fill");

// The file name of a record: its `name` field (a plain file name, with an extension the
// output module knows unless `format` is given) or its number padded to six digits. Raises
// error 5 for a name that cannot be used.
std::string recordName(const Record& record, std::optional<output::Format> format);

// The files a batch has claimed, letter case folded (ASCII) as a case-insensitive file system
// compares them, each the line of the record that claimed it. A name is kept as its 64-bit
// digest, in one flat open-addressed table of 16 bytes a slot, however long the names: two
// different names share a digest with a chance of about n * n / 2^65 among n names.
class ClaimedNames {
  public:
    // 0 after claiming the file `name` for the record on `line` (above 0); the line of the
    // record that claimed it first when it is taken.
    std::size_t claim(std::string_view name, std::size_t line);

  private:
    struct Slot {
        std::uint64_t digest = 0;
        std::size_t line = 0; // 0: free
    };
    static Slot& find(std::vector<Slot>& slots, std::uint64_t digest);
    void grow();

    std::vector<Slot> slots_; // a power of two in size, at most three quarters used
    std::size_t used_ = 0;
};

// The fields of a JSON record as the batch takes them: text, or whole numbers as their
// decimal digits; null is a field not given. Raises error 13 naming a field of another type.
std::map<std::string, std::string> recordFieldsOf(const nlohmann::json& object);

// Writes one symbol per record, each failure reported on standard error with its line, and
// a summary last. Returns the exit status: 0 when every record was written, 1 when any
// failed, 130 or 143 after SIGINT or SIGTERM (the workers finish or drop the record at hand).
// Raises for an input that cannot be read at all.
int runBatch(const BatchOptions& options);

// ---- Reading pictures ----
struct ReadOptions {
    std::vector<std::string> files; // "-" is standard input
    bool json = false;              // JSON Lines, one object a symbol
    bool grade = false;             // each symbol's print-quality report too (reading::grade)
    bool acceptDoubtful = false;    // a doubtful symbol (DecodedSymbol::doubtful) does not fail the run
};

using reading::ReadSymbol;

// Prints every symbol read from each picture to standard output, plain or as JSON Lines; a
// picture that cannot be read is an error on standard error, and the others go on; a symbol
// found but not decoded, or a picture without a symbol, is said on standard error, and so is
// a doubtful symbol, which is printed marked as such. Returns 3 when a symbol read is doubtful
// (unless options.acceptDoubtful), else 0 when at least one symbol was read, 1 when none was.
int runRead(const ReadOptions& options);

} // namespace hexolan::cli

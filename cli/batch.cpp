// SPDX-License-Identifier: MIT
// Batches: one symbol per CSV or JSON Lines record, written by parallel workers.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "json.hpp"

namespace hexolan::cli {

namespace {

const char* const kColumns[] = {"data", "mode", "zip",      "country",        "service", "codes",  "position",
                                "eci",  "name", "zip_fill", "carrier_header", "encoder", "escapes"};

} // namespace

bool knownColumn(const std::string& name) {
    return std::find(std::begin(kColumns), std::end(kColumns), name) != std::end(kColumns);
}

namespace {

// Skips a UTF-8 byte-order mark at the start of `in`, as spreadsheet programs write one.
void skipByteOrderMark(std::istream& in) {
    if (in.peek() != 0xEF) return;
    in.get();
    if (in.peek() == 0xBB) {
        in.get();
        if (in.peek() == 0xBF) {
            in.get();
            return;
        }
        in.unget();
    }
    in.unget();
}

std::string tooLong() { return "the record is longer than " + std::to_string(kMaxRecordBytes) + " bytes"; }

} // namespace

RecordReader::RecordReader(std::istream& in, bool jsonLines) : in_(in), jsonLines_(jsonLines) {
    skipByteOrderMark(in_);
    if (!jsonLines_) {
        std::vector<std::string> header;
        std::string error;
        std::int32_t number = 0;
        if (!readCsvRow(header, error, number)) throw Error::invalidArgument("line 1: the CSV file has no header row");
        if (!error.empty()) throw Error::invalidArgument("line 1: " + error);
        for (auto h = header.begin(); h != header.end(); ++h) {
            if (!knownColumn(*h)) throw Error::invalidArgument("line 1: unknown column \"" + *h + "\"");
            // Of two columns with one name only one could be kept.
            if (std::find(header.begin(), h, *h) != h) {
                throw Error::invalidArgument("line 1: the header has the column \"" + *h + "\" twice");
            }
        }
        if (std::find(header.begin(), header.end(), "data") == header.end()) {
            throw Error::invalidArgument("line 1: the header has no data column");
        }
        columns_ = header;
    }
}

bool RecordReader::next(Record& r) {
    r = Record{};
    return jsonLines_ ? nextJson(r) : nextCsv(r);
}

// RFC 4180: commas, double quotes, "" inside quotes; LF or CRLF ends the row outside quotes.
bool RecordReader::readCsvRow(std::vector<std::string>& row, std::string& error, std::int32_t& errorNumber) {
    row.clear();
    error.clear();
    rowLine_ = line_;
    std::string field;
    std::size_t bytes = 0;
    std::size_t quoteLine = 0; // where the open quoted field began
    bool quoted = false, any = false, wasQuoted = false;
    auto add = [&](char c) {
        // Past the limit the row is only read to its end, not kept.
        if (++bytes > kMaxRecordBytes) return;
        field += c;
    };
    int c;
    while ((c = in_.get()) != EOF) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in_.peek() == '"') {
                    add('"');
                    in_.get();
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line_;
                add(static_cast<char>(c));
            }
            continue;
        }
        if (c == '\r' && in_.peek() == '\n') continue; // the LF ends the row
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line_;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\n') {
            ++line_;
            break;
        } else {
            add(static_cast<char>(c));
        }
    }
    if (!any) return false;
    row.push_back(std::move(field));
    if (quoted) {
        error = "the quoted field that begins on line " + std::to_string(quoteLine) + " has no closing quote";
        errorNumber = Error::kInvalidArgument;
        rowLine_ = quoteLine;
    } else if (bytes > kMaxRecordBytes) {
        error = tooLong();
        errorNumber = Error::kOverflow;
        row.clear();
    }
    return true;
}

bool RecordReader::nextCsv(Record& r) {
    std::vector<std::string> row;
    do {
        if (!readCsvRow(row, r.error, r.errorNumber)) return false;
    } while (r.error.empty() && row.size() == 1 && row[0].empty()); // blank lines
    r.line = rowLine_;
    r.number = ++records_;
    if (!r.error.empty()) return true;
    if (row.size() != columns_.size()) {
        r.error = "the record has " + std::to_string(row.size()) + " fields; the header has " +
                  std::to_string(columns_.size());
        return true;
    }
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (!row[k].empty() || columns_[k] == "data") r.fields[columns_[k]] = row[k];
    }
    return true;
}

std::map<std::string, std::string> recordFieldsOf(const nlohmann::json& object) {
    std::map<std::string, std::string> fields;
    for (const auto& [key, value] : object.items()) {
        if (value.is_string()) {
            fields[key] = value.get<std::string>();
        } else if (value.is_boolean() && key == "zip_fill") {
            // A yes-or-no field takes JSON's true and false as well as its texts.
            fields[key] = value.get<bool>() ? "true" : "false";
        } else if (value.is_number_unsigned()) {
            fields[key] = std::to_string(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            fields[key] = std::to_string(value.get<std::int64_t>());
        } else if (!value.is_null()) {
            throw FieldError(Error::typeMismatch("field \"" + key + "\" must be text or a whole number"), key);
        }
    }
    return fields;
}

bool RecordReader::nextJson(Record& r) {
    std::string text;
    bool overlong = false;
    for (;;) {
        text.clear();
        overlong = false;
        int c;
        bool any = false;
        while ((c = in_.get()) != EOF && c != '\n') {
            any = true;
            if (text.size() < kMaxRecordBytes) {
                text += static_cast<char>(c);
            } else {
                overlong = true; // read to the end of the line, keeping nothing more
            }
        }
        if (!any && c == EOF) return false;
        ++line_;
        if (overlong || text.find_first_not_of(" \t\r") != std::string::npos) break;
    }
    r.line = line_ - 1;
    r.number = ++records_;
    if (overlong) {
        r.error = tooLong();
        r.errorNumber = Error::kOverflow;
        return true;
    }
    try {
        std::string repeated;
        const nlohmann::json object = parseJson(text, repeated);
        if (!object.is_object()) throw Error::typeMismatch("a record is one JSON object");
        if (!repeated.empty()) throw Error::overflow("field \"" + repeated + "\" is given twice");
        for (const auto& item : object.items()) {
            if (!knownColumn(item.key())) throw Error::invalidArgument("unknown field \"" + item.key() + "\"");
        }
        r.fields = recordFieldsOf(object);
    } catch (const nlohmann::json::exception& e) {
        r.error = std::string("malformed JSON: ") + e.what();
    } catch (const Error& e) {
        r.error = e.detail();
        r.errorNumber = e.number();
    }
    return true;
}

namespace {

// The message and carrier settings of one record over the command line's, by the rules of
// the command line's options; an error names the field it is in.
Overrides recordOverrides(const std::map<std::string, std::string>& fields, const RecordRules& rules) {
    try {
        Overrides o = fieldOverrides(fields, rules.overrides, {{}, rules.latin1, rules.fromSettingsFile});
        if (fields.count("escapes") != 0 && !rules.base.tilde && *o.escapes != encoding::EscapeStyle::Tilde) {
            throw FieldError(Error::invalidArgument("escapes: \"" + fields.at("escapes") +
                                                    "\" has no escapes to read: the data is taken as it stands "
                                                    "(--no-tilde, bcProcessTilde false)"),
                             "escapes");
        }
        if (!o.data) throw FieldError(Error::invalidArgument("the record has no data"), "data");
        try {
            takeEscapes(o, rules.base.tilde, rules.literalSwitch);
        } catch (const FieldError&) {
            throw;
        } catch (const Error& e) {
            throw FieldError(e, "data");
        }
        return o;
    } catch (const UsageError& e) {
        throw FieldError(Error::invalidArgument(e.text), e.field);
    }
}

} // namespace

ControlSettings recordSettings(const std::map<std::string, std::string>& fields, const RecordRules& rules) {
    const Overrides o = recordOverrides(fields, rules);
    ControlSettings settings = withOverrides(rules.base, o, rules.fromSettingsFile);
    if (!rules.fromSettingsFile) {
        if (const auto missing = missingCarrierField(settings, o, "")) {
            // Named by the field to fill in: the postal code the others need, or the first of
            // the others the postal code needs.
            const bool zip = o.zip && !o.zip->empty();
            throw FieldError(Error::invalidArgument(*missing), !zip ? "zip" : !o.country ? "country" : "service");
        }
    }
    // Without carrier fields given, they are the message's to carry.
    if (const auto none = noCarrierFields(settings, "")) throw FieldError(Error::invalidArgument(*none), "data");
    return settings;
}

std::vector<std::string> applyRecord(Canvas& canvas, const ControlSettings& settings, bool strict,
                                     std::string_view zipFillOption) {
    std::vector<std::string> warnings = strictly(carrierWarnings(settings, zipFillOption), strict);
    canvas.apply(settings);
    for (std::string& warning : strictly(encodingWarnings(canvas), strict)) warnings.push_back(std::move(warning));
    return warnings;
}

std::string recordName(const Record& record, std::optional<output::Format> format) {
    const auto it = record.fields.find("name");
    std::string name = output::batchFileName(
        it != record.fields.end() ? std::optional<std::string>(it->second) : std::nullopt, record.number);
    output::batchFileOf(name, format, "--format"); // refuses a name no file can have
    return name;
}

namespace {

// A 64-bit digest of a name: FNV-1a, then a finaliser that spreads it over the table.
std::uint64_t digestOf(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53u;
    return h ^ (h >> 33);
}

// The signal that asks a batch to stop, or 0.
// A lock-free atomic, not a volatile flag: the workers read it on other threads, and a
// lock-free atomic store is safe in a signal handler.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void askToStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

// SIGINT and SIGTERM ask the batch to stop for as long as this lives; then the handlers
// before it are back.
class StopOnSignals {
  public:
    StopOnSignals() {
        stopSignal.store(0);
        struct sigaction action {};
        action.sa_handler = askToStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: a worker blocked reading standard input returns
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopOnSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// One batch: the shared reader, the names taken, the counts and the reports of its workers.
class Batch {
  public:
    Batch(const BatchOptions& options, RecordReader& reader)
        : options_(options), reader_(reader), where_(options.input == "-" ? "stdin" : options.input),
          progress_(::isatty(STDERR_FILENO) == 1) {}

    // One worker: takes records until the input ends or a signal asks to stop, writing each
    // symbol or reporting why not. Nothing it meets leaves it as an exception.
    void work() noexcept {
        try {
            Canvas canvas;
            if (options_.settings) canvas.restore(*options_.settings);
            Record record;
            std::string name;
            while (nextRecord(record, name)) {
                writeRecord(canvas, record, name);
                reportProgress();
            }
        } catch (const std::exception& e) {
            ++failed_;
            report("hexolan: a worker stopped: " + std::string(e.what()));
        }
    }

    // Says that `started` of the `wanted` workers could be started.
    void fewerWorkers(unsigned started, unsigned wanted, const char* why) {
        report("hexolan: started " + std::to_string(started) + " of " + std::to_string(wanted) + " workers (" + why +
               "); carrying on with those");
    }

    // Prints the summary; returns the exit status.
    int finish() {
        std::string summary =
            "hexolan: " + std::to_string(written_) + " symbols written, " + std::to_string(failed_) + " failed";
        const int signal = stopSignal.load();
        if (signal) summary += "; stopped by " + std::string(signal == SIGINT ? "SIGINT" : "SIGTERM");
        report(summary);
        if (signal) return 128 + signal;
        return failed_ == 0 ? 0 : 1;
    }

  private:
    // The next record and the name its file takes, claimed in the order of the input so that
    // the first of two records with one file is written, whatever the workers' timing. Two
    // names are one file when their keys are once the extension is added (output::batchFileKey).
    bool nextRecord(Record& record, std::string& name) {
        std::lock_guard<std::mutex> lock(readLock_);
        if (stopSignal.load(std::memory_order_relaxed) || !reader_.next(record)) return false;
        name.clear();
        if (!record.error.empty()) return true;
        try {
            name = recordName(record, options_.files.format);
        } catch (const Error& e) {
            record.error = e.detail();
            name.clear();
            return true;
        }
        if (const std::size_t earlier = names_.claim(outputFileOf(name, options_.files.format).path, record.line)) {
            record.error = "name \"" + name + "\" is taken by the record on line " + std::to_string(earlier);
            name.clear();
        }
        return true;
    }

    void writeRecord(Canvas& canvas, const Record& record, const std::string& name) {
        try {
            if (!record.error.empty()) {
                throw Error(record.errorNumber, Error::standardDescription(record.errorNumber) + ": " + record.error);
            }
            const ControlSettings settings = recordSettings(
                record.fields, {options_.base, options_.overrides, options_.fromSettingsFile, options_.latin1});
            for (const std::string& warning : applyRecord(canvas, settings, options_.strict)) {
                if (warning == kUsPostalCodeWarning && usWarned_.exchange(true)) continue;
                report("hexolan: " + where_ + ":" + std::to_string(record.line) + ": warning: " + warning);
            }
            // The output directory may be shared: a link put there by someone else is refused,
            // never written through to a file outside it.
            writeSymbol(canvas, (std::filesystem::path(options_.outputDir) / name).string(), options_.files,
                        host::Links::Refuse);
            ++written_;
        } catch (const Error& e) {
            fail(record, e);
        } catch (const std::bad_alloc&) {
            fail(record, Error::outOfMemory());
        } catch (const std::exception& e) {
            fail(record, Error::internal(e.what()));
        }
    }

    void fail(const Record& record, const Error& e) {
        ++failed_;
        report("hexolan: " + where_ + ":" + std::to_string(record.line) + ": error " + std::to_string(e.number()) +
               ": " + printable(e.detail()));
    }

    void report(const std::string& line) {
        std::lock_guard<std::mutex> lock(reportLock_);
        std::cerr << (progress_ ? "\r" : "") << line << '\n';
    }

    void reportProgress() {
        const std::size_t done = written_ + failed_;
        if (!progress_ || done % 64 != 0) return;
        std::lock_guard<std::mutex> lock(reportLock_);
        std::cerr << "\rhexolan: " << done << " records done" << std::flush;
    }

    const BatchOptions& options_;
    RecordReader& reader_;
    const std::string where_;
    const bool progress_;
    std::mutex readLock_, reportLock_;
    ClaimedNames names_;
    std::atomic<std::size_t> written_{0}, failed_{0};
    std::atomic<bool> usWarned_{false}; // the US postal code warning is said once a batch
};

} // namespace

std::size_t ClaimedNames::claim(std::string_view name, std::size_t line) {
    if (4 * (used_ + 1) > 3 * slots_.size()) grow();
    const std::uint64_t digest = digestOf(output::batchFileKey(std::string(name)));
    Slot& slot = find(slots_, digest);
    if (slot.line != 0) return slot.line;
    slot = {digest, line};
    ++used_;
    return 0;
}

// The slot of `digest`, or the free slot where it goes (linear probing).
ClaimedNames::Slot& ClaimedNames::find(std::vector<Slot>& slots, std::uint64_t digest) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = static_cast<std::size_t>(digest) & mask;; k = (k + 1) & mask) {
        if (slots[k].line == 0 || slots[k].digest == digest) return slots[k];
    }
}

void ClaimedNames::grow() {
    std::vector<Slot> bigger(slots_.empty() ? 1024 : 2 * slots_.size());
    for (const Slot& s : slots_) {
        if (s.line != 0) find(bigger, s.digest) = s;
    }
    slots_.swap(bigger);
}

int runBatch(const BatchOptions& options) {
    // The output directory is made when it is not there.
    std::error_code ec;
    std::filesystem::create_directories(options.outputDir, ec);
    if (!std::filesystem::is_directory(options.outputDir, ec)) {
        throw Error(Error::kPathNotFound, options.outputDir + ": Path not found");
    }
    host::removeStaleTemporaries(options.outputDir);
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options.input != "-") {
        file = openInput(options.input);
        in = &file;
    }
    RecordReader reader(*in, options.jsonLines);
    {
        // Every record is drawn at the same resolution, module width and colours: one check and
        // one set of warnings serve all (in the format --format names, else BMP, as records
        // without an extension in their name are written).
        Canvas canvas;
        if (options.settings) canvas.restore(*options.settings);
        canvas.apply(options.base);
        const output::Layout layout = layoutOf(canvas, options.files);
        const output::Format format = options.files.format.value_or(output::Format::Bmp);
        output::checkColours(layout, format);
        for (const std::string& warning : strictly(outputWarnings(layout, format), options.strict)) {
            std::cerr << "hexolan: warning: " << warning << '\n';
        }
    }
    const StopOnSignals stop;
    Batch batch(options, reader);
    std::vector<std::thread> workers;
    const unsigned wanted = std::max(1u, options.jobs);
    for (unsigned k = 1; k < wanted; ++k) {
        try {
            workers.emplace_back([&] { batch.work(); });
        } catch (const std::system_error& e) {
            batch.fewerWorkers(k, wanted, e.what());
            break;
        }
    }
    batch.work();
    for (std::thread& t : workers) t.join();
    return batch.finish();
}

} // namespace hexolan::cli

// Batches: one symbol per CSV or JSON Lines record, written by parallel workers.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli.hpp"

namespace hexolan::cli {

namespace {

const char* const kColumns[] = {"data", "mode", "zip", "country", "service", "codes", "position", "name"};

} // namespace

bool knownColumn(const std::string& name) {
    return std::find(std::begin(kColumns), std::end(kColumns), name) != std::end(kColumns);
}

RecordReader::RecordReader(std::istream& in, bool jsonLines) : in_(in), jsonLines_(jsonLines) {
    if (!jsonLines_) {
        std::vector<std::string> header;
        if (!readCsvRow(header)) throw Error::invalidArgument("line 1: the CSV file has no header row");
        for (const std::string& h : header) {
            if (!knownColumn(h)) throw Error::invalidArgument("line 1: unknown column \"" + h + "\"");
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

// One CSV row (RFC 4180: commas, double quotes, "" inside quotes, LF or CRLF); false at the end.
bool RecordReader::readCsvRow(std::vector<std::string>& row) {
    row.clear();
    rowLine_ = line_;
    std::string field;
    bool quoted = false, any = false, wasQuoted = false;
    int c;
    while ((c = in_.get()) != EOF) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in_.peek() == '"') {
                    field += '"';
                    in_.get();
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line_;
                field += static_cast<char>(c);
            }
            continue;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\n') {
            ++line_;
            if (!field.empty() && field.back() == '\r' && !wasQuoted) field.pop_back();
            row.push_back(std::move(field));
            return true;
        } else {
            field += static_cast<char>(c);
        }
    }
    if (!any) return false;
    if (!field.empty() && field.back() == '\r') field.pop_back();
    row.push_back(std::move(field));
    return true;
}

bool RecordReader::nextCsv(Record& r) {
    std::vector<std::string> row;
    do {
        if (!readCsvRow(row)) return false;
    } while (row.size() == 1 && row[0].empty()); // blank lines
    r.line = rowLine_;
    r.number = ++records_;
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

bool RecordReader::nextJson(Record& r) {
    std::string text;
    do {
        if (!std::getline(in_, text)) return false;
        ++line_;
    } while (text.find_first_not_of(" \t\r") == std::string::npos);
    r.line = line_ - 1;
    r.number = ++records_;
    try {
        const nlohmann::json object = nlohmann::json::parse(text);
        if (!object.is_object()) throw Error::typeMismatch("a record is one JSON object");
        for (const auto& [key, value] : object.items()) {
            if (!knownColumn(key)) throw Error::invalidArgument("unknown field \"" + key + "\"");
            if (value.is_string()) {
                r.fields[key] = value.get<std::string>();
            } else if (value.is_number_integer()) {
                r.fields[key] = std::to_string(value.get<std::int64_t>());
            } else if (!value.is_null()) {
                throw Error::typeMismatch("field \"" + key + "\" must be text or a whole number");
            }
        }
    } catch (const nlohmann::json::exception& e) {
        r.error = std::string("malformed JSON: ") + e.what();
    } catch (const Error& e) {
        r.error = e.description();
    }
    return true;
}

namespace {

std::int16_t wholeField(const std::string& text, const std::string& name) {
    double v = 0;
    if (!parseNumber(text, v) || v != static_cast<double>(static_cast<long long>(v))) {
        throw Error::typeMismatch(name + " \"" + text + "\" is not a whole number");
    }
    return roundTo16(v);
}

// A file name of the output directory: no directories, no way out of it.
std::string safeName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\", 0) != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw Error::invalidArgument("name \"" + name + "\" must be a plain file name");
    }
    return name;
}

std::string paddedNumber(std::size_t n) {
    std::string s = std::to_string(n);
    return s.size() < 6 ? std::string(6 - s.size(), '0') + s : s;
}

// The message and carrier settings of one record over the command line's.
Overrides recordOverrides(const Record& record, const BatchOptions& options) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = record.fields.find(key);
        if (it == record.fields.end()) return std::nullopt;
        return options.latin1 ? it->second : utf8ToLatin1(it->second, key);
    };
    auto number = [&](const char* key) -> std::optional<std::int16_t> {
        const auto it = record.fields.find(key);
        if (it == record.fields.end()) return std::nullopt;
        return wholeField(it->second, key);
    };
    Overrides o = options.overrides;
    if (auto v = text("data")) o.data = v;
    if (auto v = number("mode")) o.mode = v;
    if (auto v = text("zip")) o.zip = v;
    if (auto v = text("country")) o.country = v;
    if (auto v = text("service")) o.service = v;
    if (auto v = number("codes")) o.codes = v;
    if (auto v = number("position")) o.position = v;
    if (!o.data) throw Error::invalidArgument("the record has no data");
    return o;
}

// The file name of a record's symbol, without extension: its name column, or its number.
std::string recordName(const Record& record) {
    const auto it = record.fields.find("name");
    return it != record.fields.end() ? safeName(it->second) : paddedNumber(record.number);
}

// One batch: the shared reader, the counts and the reports of its workers.
class Batch {
  public:
    Batch(const BatchOptions& options, RecordReader& reader)
        : options_(options), reader_(reader), where_(options.input == "-" ? "stdin" : options.input),
          progress_(::isatty(STDERR_FILENO) == 1) {}

    // One worker: takes records until the input ends, writing each symbol or reporting why not.
    void work() {
        Canvas canvas;
        if (!options_.settingsFile.empty()) readSettingsFile(canvas, options_.settingsFile);
        Record record;
        while (nextRecord(record)) {
            try {
                if (!record.error.empty()) throw Error::invalidArgument(record.error);
                canvas.apply(
                    withOverrides(options_.base, recordOverrides(record, options_), options_.fromSettingsFile));
                writeSymbol(canvas, (std::filesystem::path(options_.outputDir) / recordName(record)).string(),
                            options_.format);
                ++written_;
            } catch (const Error& e) {
                reportFailure(record, e);
            } catch (const std::exception& e) {
                reportFailure(record, Error::internal(e.what()));
            }
            reportProgress();
        }
    }

    // Prints the summary; returns the number of records that failed.
    std::size_t finish() {
        std::cerr << (progress_ ? "\r" : "") << "hexolan: " << written_ << " symbols written, " << failed_
                  << " failed\n";
        return failed_;
    }

  private:
    bool nextRecord(Record& record) {
        std::lock_guard<std::mutex> lock(readLock_);
        return reader_.next(record);
    }

    void reportFailure(const Record& record, const Error& e) {
        ++failed_;
        std::lock_guard<std::mutex> lock(reportLock_);
        std::cerr << (progress_ ? "\r" : "") << "hexolan: " << where_ << ":" << record.line << ": error " << e.number()
                  << ": " << e.description() << '\n';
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
    std::atomic<std::size_t> written_{0}, failed_{0};
};

} // namespace

std::size_t runBatch(const BatchOptions& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.outputDir, ec)) throw Error::file(Error::kPathNotFound);
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options.input != "-") {
        file = openInput(options.input);
        in = &file;
    }
    const bool jsonLines = options.input.ends_with(".jsonl") || options.input.ends_with(".ndjson");
    RecordReader reader(*in, jsonLines);
    Batch batch(options, reader);
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < std::max(1u, options.jobs); ++k) workers.emplace_back([&] { batch.work(); });
    batch.work();
    for (std::thread& t : workers) t.join();
    return batch.finish();
}

} // namespace hexolan::cli

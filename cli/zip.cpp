// SPDX-License-Identifier: MIT
#include "zip.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>

#include "hexolan/error.hpp"

namespace hexolan::cli {

namespace {

// Builds a ZIP archive in pieces, appending each to a string the caller passes. write puts out one
// entry and records it in entries_, and finish turns those records into the central directory.
// written_ counts the bytes of all calls and supplies the offsets, so the caller must send the
// pieces in order, but may empty the string between calls. finish comes once, after the last add.
constexpr std::uint16_t kFlags = 0x0008 | 0x0800; // sizes in a data descriptor; UTF-8 names
constexpr std::uint16_t kVersion = 20;            // 2.0: deflate, data descriptors
constexpr std::uint16_t kStored = 0, kDeflated = 8;
// Every entry is dated 1980-01-01 00:00, the first date the format has: the same records give
// the same archive.
constexpr std::uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;
// The fixed sizes of the records that write and finish put out, names and data apart. The limit
// check relies on them, so a field added there must be counted here.
constexpr std::uint64_t kLocalHeader = 30, kDescriptor = 16, kCentralHeader = 46, kEnd = 22;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// Lowest byte first whatever the machine's own order: 0x04034b50 goes out as 50 4B 03 04.
void put32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The data deflated, or empty when deflating does not make it smaller.
std::vector<std::uint8_t> deflated(std::span<const std::uint8_t> data) {
    // An empty result tells write to store the data as it is, which also serves for empty data.
    if (data.empty()) return {};
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(6));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    const std::size_t n =
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    // A tie is stored too: 100 bytes that deflate to 100 gain nothing.
    if (n == 0 || n >= data.size()) return {};
    out.resize(n);
    return out;
}

} // namespace

// The clamps keep the counts, sizes and offsets of checked entries within the 16-bit and 32-bit
// fields they are cast to.
ZipWriter::ZipWriter(std::uint64_t maxBytes, std::size_t maxEntries)
    : maxBytes_(std::min(maxBytes, kMostBytes)), maxEntries_(std::min(maxEntries, kMostEntries)) {}

// Summed afresh on each call, so its cost grows with the entries. Two names of 5 bytes give 22 + 2
// * (46 + 5) = 124.
std::uint64_t ZipWriter::directoryBytes() const {
    std::uint64_t n = kEnd;
    for (const Entry& e : entries_) n += kCentralHeader + e.name.size();
    return n;
}

bool ZipWriter::add(std::string_view name, std::span<const std::uint8_t> data, std::string& out,
                    std::uint64_t reserve) {
    // A closed log would not say what became of this entry.
    if (logClosed_) return false;
    bool fitted = false;
    write(name, data, out, true, reserve + log_.size(), fitted);
    return fitted;
}

bool ZipWriter::log(std::string_view line, std::string_view closing) {
    if (logClosed_) return false;
    // What the last entry may still take: the limit less what is written, the directory so far
    // and the last entry's own headers and directory record.
    const std::uint64_t taken =
        written_ + directoryBytes() + kLocalHeader + kDescriptor + kCentralHeader + 2 * kMostLogNameBytes;
    const std::uint64_t room = taken < maxBytes_ ? maxBytes_ - taken : 0;
    if (log_.size() + line.size() + closing.size() <= room) {
        log_ += line;
        return true;
    }
    log_ += closing;
    logClosed_ = true;
    return false;
}

void ZipWriter::finish(std::string_view lastName, std::string& out) {
    const std::string log = std::move(log_);
    finish(lastName, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()), out);
}

void ZipWriter::write(std::string_view name, std::span<const std::uint8_t> data, std::string& out, bool checked,
                      std::uint64_t reserve, bool& fitted) {
    fitted = false;
    if (name.size() > 0xFFFF) {
        throw Error::invalidArgument("an archive's entry name is at most 65535 bytes, not " +
                                     std::to_string(name.size()));
    }
    const std::vector<std::uint8_t> packed = deflated(data);
    const std::span<const std::uint8_t> body = packed.empty() ? data : std::span<const std::uint8_t>(packed);
    const std::uint64_t entryBytes = kLocalHeader + name.size() + body.size() + kDescriptor;
    if (checked) {
        // This entry, its directory record, and room for one more entry of `reserve` bytes
        // with a name of up to 64 bytes.
        const std::uint64_t last = kLocalHeader + kDescriptor + kCentralHeader + 64 + reserve;
        if (entries_.size() + 2 > maxEntries_ ||
            written_ + entryBytes + directoryBytes() + kCentralHeader + name.size() + last > maxBytes_) {
            return;
        }
    }
    Entry e;
    e.name = std::string(name);
    e.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size()));
    e.compressed = static_cast<std::uint32_t>(body.size());
    e.size = static_cast<std::uint32_t>(data.size());
    e.offset = static_cast<std::uint32_t>(written_);
    e.method = packed.empty() ? kStored : kDeflated;
    const std::size_t before = out.size();
    put32(out, 0x04034b50);
    put16(out, kVersion);
    put16(out, kFlags);
    put16(out, e.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, 0); // CRC-32 and the sizes follow the data
    put32(out, 0);
    put32(out, 0);
    put16(out, static_cast<std::uint16_t>(name.size()));
    put16(out, 0);
    out += name;
    out.append(reinterpret_cast<const char*>(body.data()), body.size());
    put32(out, 0x08074b50);
    put32(out, e.crc);
    put32(out, e.compressed);
    put32(out, e.size);
    written_ += out.size() - before;
    entries_.push_back(std::move(e));
    fitted = true;
}

void ZipWriter::finish(std::string_view lastName, std::span<const std::uint8_t> last, std::string& out) {
    bool fitted = false;
    // Written without the limit check: it relies on each add having kept a reserve no smaller than
    // this body, and on a name of at most 64 bytes.
    write(lastName, last, out, false, 0, fitted);
    // Taken after the last entry, where the directory begins.
    const std::uint64_t directoryAt = written_;
    const std::size_t before = out.size();
    for (const Entry& e : entries_) {
        put32(out, 0x02014b50);
        put16(out, kVersion); // made by: MS-DOS attributes, version 2.0
        put16(out, kVersion);
        put16(out, kFlags);
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, e.compressed);
        put32(out, e.size);
        put16(out, static_cast<std::uint16_t>(e.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, e.offset);
        out += e.name;
    }
    // Measured before the end record, which is not part of the directory's size.
    const auto directorySize = static_cast<std::uint32_t>(out.size() - before);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count goes in twice, for this disk and for the whole archive, which are the same in a
    // single-part archive.
    put16(out, static_cast<std::uint16_t>(entries_.size()));
    put16(out, static_cast<std::uint16_t>(entries_.size()));
    put32(out, directorySize);
    put32(out, static_cast<std::uint32_t>(directoryAt));
    put16(out, 0);
    written_ += out.size() - before;
}

} // namespace hexolan::cli

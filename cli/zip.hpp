// SPDX-License-Identifier: MIT
// A ZIP archive written front to back, for a stream that cannot seek.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hexolan::cli {

// Each entry is a local header whose sizes and CRC-32 follow the data in a data descriptor
// (general purpose bit 3), the data stored or deflated (whichever is smaller), then the
// central directory and its end record at finish(). Names are UTF-8 (bit 11). No ZIP64: the
// archive holds at most `maxEntries` entries (65535 at most) and `maxBytes` bytes (below
// 4 GiB); an entry that would pass either is refused whole, so the archive stays valid. A name
// is at most 65535 bytes, as its length field holds (error 5 otherwise).
// Memory holds the central directory (the names and a few numbers per entry), not the data.
class ZipWriter {
  public:
    static constexpr std::size_t kMostEntries = 65535;
    static constexpr std::uint64_t kMostBytes = 0xFFFFFFFFu;

    explicit ZipWriter(std::uint64_t maxBytes = kMostBytes, std::size_t maxEntries = kMostEntries);

    // Appends the entry's bytes to `out`; false, with nothing appended, when the entry would
    // not leave room for `reserve` more bytes and one more entry (the archive's last, see
    // finish) below the limits.
    bool add(std::string_view name, std::span<const std::uint8_t> data, std::string& out, std::uint64_t reserve = 0);
    // Appends `last` as the final entry (it always fits when every add kept room for it), then
    // the central directory and its end record.
    void finish(std::string_view lastName, std::span<const std::uint8_t> last, std::string& out);

    // A log kept for the final entry, named `lastName` of up to kMostLogNameBytes bytes: each add
    // keeps room for it, and a line goes in only while room is left for the `closing` line
    // after it. The first line that does not fit is replaced by `closing` and the log takes no
    // more, and no entry more is added; false then. So a batch whose every record fails still
    // makes an archive within its limits, the log saying where it stopped.
    static constexpr std::size_t kMostLogNameBytes = 64;
    bool log(std::string_view line, std::string_view closing);
    const std::string& logged() const { return log_; }
    // finish with the log as the final entry.
    void finish(std::string_view lastName, std::string& out);

    std::size_t entries() const { return entries_.size(); }
    std::uint64_t bytesWritten() const { return written_; }

  private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
        std::uint16_t method = 0;
    };
    void write(std::string_view name, std::span<const std::uint8_t> data, std::string& out, bool checked,
               std::uint64_t reserve, bool& fitted);
    // The bytes the central directory takes so far, and its end record.
    std::uint64_t directoryBytes() const;

    std::uint64_t maxBytes_;
    std::size_t maxEntries_;
    std::uint64_t written_ = 0;
    std::vector<Entry> entries_;
    std::string log_;
    bool logClosed_ = false;
};

} // namespace hexolan::cli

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
// 4 GiB); an entry that would pass either is refused whole, so the archive stays valid.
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
};

} // namespace hexolan::cli

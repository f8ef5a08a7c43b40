// Windows bitmap files, and the runtime services of a console host.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hexolan/host/surface.hpp"

namespace hexolan::host {

// A 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to
// four bytes, 2835 pixels per metre) of the whole picture.
std::vector<std::uint8_t> encodeBmp(const ImageView& picture);
// The same into `out`, whose capacity is reused.
void encodeBmp(const ImageView& picture, std::vector<std::uint8_t>& out);

// Writes `bytes` to `path` so that the name only ever shows a complete file: into an
// unnamed file in the target's directory, linked into place when done (renamed over an
// existing target), or where unnamed files are not available into a temporary file beside
// it that is renamed into place. A failure leaves no partial file and an existing file as
// it was. Raises the file errors: 76 "Path not found" (no such directory), 70 "Permission
// denied", 61 "Disk full", 52 "Bad file name or number" (empty or over-long name), 75
// "Path/File access error".
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
// The same, always through a named temporary file renamed into place: what
// writeFileAtomically falls back to where the file system has no unnamed files.
void writeFileByRename(const std::string& path, std::span<const std::uint8_t> bytes);

// The runtime of a console or library host: SavePicture writes a bitmap file atomically,
// MsgBox hands its text to a sink the host chooses (standard error by default).
class ConsoleRuntime : public Runtime {
public:
    using Sink = std::function<void(const std::string&)>;
    explicit ConsoleRuntime(Sink sink = {});

    void SavePicture(const ImageView& picture, const std::string& path) override;
    void MsgBox(const std::string& text) override;

private:
    Sink sink_;
    std::vector<std::uint8_t> file_; // the last bitmap file, kept for its capacity
};

} // namespace hexolan::host

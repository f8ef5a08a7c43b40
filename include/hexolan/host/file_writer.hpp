// SPDX-License-Identifier: MIT
// Writing files so that a name only ever shows a complete file.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hexolan/error.hpp"

namespace hexolan::host {

// What a writer does with a symbolic link as its target: write the file it leads to (Follow),
// or refuse it with error 5 naming it and leave both alone (Refuse), as a batch does in a
// directory others may write to, where a link could lead anywhere.
enum class Links { Follow, Refuse };

// Writes `bytes` to `path` so that the name only ever shows a complete file: into an
// unnamed file in the target's directory, linked into place when done (renamed over an
// existing target), or where unnamed files are not available into a temporary file beside
// it that is renamed into place. A failure leaves no partial file and an existing file as
// it was. Raises the file errors: 76 "Path not found" (no such directory), 70 "Permission
// denied", 61 "Disk full", 52 "Bad file name or number" (empty or over-long name), 75
// "Path/File access error"; and error 5 for a name that holds a NUL character (checkFileName).
HEXOLAN_API void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
HEXOLAN_API void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, Links links);
// A symbolic link as the target is written through unless `links` is Links::Refuse: the link
// stays and the file it leads to is replaced. A target that exists and is not a regular file (a directory, a FIFO, a
// device) is refused with error 75 and left alone. A replaced file keeps its permission
// bits; a new one gets 0666 less the umask. Temporary names are hidden: ".NAME.tmp-PID-N".
//
// The same, always through a named temporary file renamed into place: what
// writeFileAtomically falls back to where the file system has no unnamed files.
HEXOLAN_API void writeFileByRename(const std::string& path, std::span<const std::uint8_t> bytes);

// Raises error 5 when `path` holds a NUL character: the system would read the name only up
// to it and write another file. Both writers call it before they touch the file system; a
// host that hands names to its own writer calls it too.
HEXOLAN_API void checkFileName(std::string_view path);

// A file error (52, 61, 70, 75, 76) carries the runtime's own words only: the same error with
// the file named in front ("out/x.bmp: Path not found"); any other error as it is.
HEXOLAN_API Error namingFile(const Error& e, const std::string& path);

// Removes the temporary files that writers which no longer run left in `directory` (a
// process killed while writing); returns how many. Those of running processes stay.
HEXOLAN_API std::size_t removeStaleTemporaries(const std::string& directory);

} // namespace hexolan::host

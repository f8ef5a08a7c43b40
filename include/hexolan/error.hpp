// SPDX-License-Identifier: MIT
// The numbered error every member of the library raises.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace hexolan {

// A failure carries the runtime triple a host expects from a control: a stable number, the
// name of what raised it, and a description a person can act on. Callers recover by
// correcting the setting named in the description and painting again; nothing is half-done
// except what the member's contract says (a failed paint leaves what it had drawn).
class HEXOLAN_API Error : public std::runtime_error {
  public:
    // Every number the library and the tool raise, with its standard description.
    static constexpr std::int32_t kInvalidArgument = 5;     // "Invalid procedure call or argument"
    static constexpr std::int32_t kOverflow = 6;            // "Overflow"
    static constexpr std::int32_t kOutOfMemory = 7;         // "Out of memory"
    static constexpr std::int32_t kSubscriptOutOfRange = 9; // "Subscript out of range"
    static constexpr std::int32_t kTypeMismatch = 13;       // "Type mismatch"
    static constexpr std::int32_t kInternalError = 51;      // "Internal error"
    static constexpr std::int32_t kBadFileName = 52;        // "Bad file name or number"
    static constexpr std::int32_t kFileNotFound = 53;       // "File not found"
    static constexpr std::int32_t kDiskFull = 61;           // "Disk full"
    static constexpr std::int32_t kPermissionDenied = 70;   // "Permission denied"
    static constexpr std::int32_t kPathFileAccess = 75;     // "Path/File access error"
    static constexpr std::int32_t kPathNotFound = 76;       // "Path not found"
    static constexpr std::int32_t kNoSuchMember = 438;      // "Object doesn't support this property or method"
    static constexpr std::int32_t kWrongArguments = 450; // "Wrong number of arguments or invalid property assignment"

    // The source of every error the library raises.
    static constexpr const char* kSource = "Hexolan";

    // An error whose description is `description` exactly.
    Error(std::int32_t number, std::string description, std::string source = kSource);

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& source() const noexcept { return source_; }
    // The description without the standard text in front: what a tool prints after
    // "error N: ". The whole description when it does not start with the standard text.
    std::string detail() const;

    // Named constructors. The description is the standard text, followed by ": " and the
    // detail when one is given.
    static Error invalidArgument(const std::string& detail = {});
    static Error overflow(const std::string& detail = {});
    static Error outOfMemory(const std::string& detail = {});
    static Error subscriptOutOfRange(const std::string& detail = {});
    static Error typeMismatch(const std::string& detail = {});
    static Error internal(const std::string& detail = {});
    static Error fileNotFound(const std::string& detail = {});
    // A file error of the host layer (52, 61, 70, 75, 76) with the runtime's own description
    // and nothing after it, which hosts match as it stands.
    static Error file(std::int32_t number);

    // The standard description of a number ("Overflow", "Path not found", ...);
    // "Application-defined or object-defined error" for a number not listed above.
    static std::string standardDescription(std::int32_t number);

  private:
    std::int32_t number_;
    std::string description_;
    std::string source_;
};

} // namespace hexolan

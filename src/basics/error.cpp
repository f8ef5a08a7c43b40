// SPDX-License-Identifier: MIT
#include "hexolan/error.hpp"

namespace hexolan {

namespace {

// Builds the form "standard text: detail", for example "Overflow: 70000 does not fit 16 bits".
// Error::detail() relies on that separator to take the two apart again. With an empty detail the
// standard text stands alone, without a colon.
Error standardError(std::int32_t number, const std::string& detail) {
    std::string text = Error::standardDescription(number);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return Error(number, std::move(text));
}

} // namespace

// The base class is initialised first and copies description before the member takes it by move,
// so what() and description_ hold the same text.
Error::Error(std::int32_t number, std::string description, std::string source)
    : std::runtime_error(description), number_(number), description_(std::move(description)),
      source_(std::move(source)) {}

// Strips the standard text and ": " when the description starts with them, so "Overflow: x" gives
// "x". A description in another form, or the bare standard text, comes back whole.
std::string Error::detail() const {
    const std::string standard = standardDescription(number_) + ": ";
    if (description_.compare(0, standard.size(), standard) == 0) return description_.substr(standard.size());
    return description_;
}

// Numbers without a case share the default text. Both the building of descriptions and the
// stripping in detail() read their wording here, so a changed text stays consistent between them.
std::string Error::standardDescription(std::int32_t number) {
    switch (number) {
    case kInvalidArgument: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kTypeMismatch: return "Type mismatch";
    case kInternalError: return "Internal error";
    case kBadFileName: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kDiskFull: return "Disk full";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    case kNoSuchMember: return "Object doesn't support this property or method";
    case kWrongArguments: return "Wrong number of arguments or invalid property assignment";
    default: return "Application-defined or object-defined error";
    }
}

Error Error::invalidArgument(const std::string& detail) { return standardError(kInvalidArgument, detail); }
Error Error::overflow(const std::string& detail) { return standardError(kOverflow, detail); }
Error Error::outOfMemory(const std::string& detail) { return standardError(kOutOfMemory, detail); }
Error Error::subscriptOutOfRange(const std::string& detail) { return standardError(kSubscriptOutOfRange, detail); }
Error Error::typeMismatch(const std::string& detail) { return standardError(kTypeMismatch, detail); }
Error Error::internal(const std::string& detail) { return standardError(kInternalError, detail); }
Error Error::fileNotFound(const std::string& detail) { return standardError(kFileNotFound, detail); }
// Takes only the number, so the description is the bare standard text and detail() returns that
// same text.
Error Error::file(std::int32_t number) { return Error(number, standardDescription(number)); }

} // namespace hexolan

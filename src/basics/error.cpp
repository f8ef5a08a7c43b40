#include "hexolan/error.hpp"

namespace hexolan {

namespace {

std::string joined(std::int32_t number, const std::string& detail) {
    std::string text = Error::standardDescription(number);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

} // namespace

Error::Error(std::int32_t number, std::string description, std::string source)
    : std::runtime_error(description), number_(number), description_(std::move(description)),
      source_(std::move(source)) {}

std::string Error::standardDescription(std::int32_t number) {
    switch (number) {
    case kInvalidArgument: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kBadFileName: return "Bad file name or number";
    case kDiskFull: return "Disk full";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Application-defined or object-defined error";
    }
}

Error Error::invalidArgument(const std::string& detail) {
    return Error(kInvalidArgument, joined(kInvalidArgument, detail));
}

Error Error::overflow(const std::string& detail) { return Error(kOverflow, joined(kOverflow, detail)); }

Error Error::subscriptOutOfRange(const std::string& detail) {
    return Error(kSubscriptOutOfRange, joined(kSubscriptOutOfRange, detail));
}

Error Error::typeMismatch(const std::string& detail) {
    return Error(kTypeMismatch, joined(kTypeMismatch, detail));
}

Error Error::file(std::int32_t number) { return Error(number, standardDescription(number)); }

} // namespace hexolan

// SPDX-License-Identifier: MIT
#include "hexolan/host/file_writer.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hexolan/error.hpp"

namespace hexolan::host {

namespace {

std::int32_t fileError(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return Error::kPathNotFound;
    case EACCES:
    case EPERM: return Error::kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return Error::kDiskFull;
    case ENAMETOOLONG: return Error::kBadFileName;
    default: return Error::kPathFileAccess;
    }
}

// Writes all of `bytes` to `fd`; 0 or the errno of the failure.
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

[[noreturn]] void failAndRemove(int err, const std::filesystem::path& temp) {
    ::unlink(temp.c_str());
    throw Error::file(fileError(err));
}

[[noreturn]] void closeAndFail(int fd, int err) {
    ::close(fd);
    throw Error::file(fileError(err));
}

// Closes the finished temporary file and renames it over the target; on failure the
// temporary goes and the target stays as it was.
void closeAndReplace(int fd, const std::filesystem::path& temp, const std::filesystem::path& target) {
    if (::close(fd) != 0) failAndRemove(errno, temp);
    if (std::rename(temp.c_str(), target.c_str()) != 0) failAndRemove(errno, temp);
}

// A hidden name beside the target: ".NAME.tmp-PID-N". One left by a process that was killed
// is found again by removeStaleTemporaries.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    return target.parent_path() / name;
}

// Where the bytes go: the target, or the file a symbolic link as the target leads to (the
// link stays), and the permission bits of the file that is replaced, if one is.
struct Destination {
    std::filesystem::path path;
    std::optional<mode_t> keepMode;
};

// With Links::Refuse a link as the target is refused rather than followed. Nothing after
// this opens the target by name: the bytes go into an unnamed or a new hidden file (created
// exclusively, so never through a link) that is linked or renamed onto the name itself, so
// a link put there after this check is replaced, not written through.
Destination destinationOf(std::filesystem::path target, Links links) {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) return {target, std::nullopt};
            throw Error::file(fileError(errno));
        }
        if (S_ISREG(st.st_mode)) return {target, st.st_mode & 07777};
        if (S_ISLNK(st.st_mode) && links == Links::Refuse) {
            throw Error::invalidArgument(target.string() +
                                         " is a symbolic link, and a link is not written through here");
        }
        if (!S_ISLNK(st.st_mode) || hops == 40) {
            // A directory, a FIFO, a device or a socket is never replaced by a file.
            throw Error::file(Error::kPathFileAccess);
        }
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec) throw Error::file(Error::kPathFileAccess);
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// Gives the finished file the permission bits of the one it replaces.
void keepMode(int fd, const Destination& d) {
    if (d.keepMode && ::fchmod(fd, *d.keepMode) != 0) closeAndFail(fd, errno);
}

// The portable way: a named temporary file beside the target, renamed over it.
void writeThroughNamedFile(const Destination& target, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path temp = temporaryName(target.path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw Error::file(fileError(errno));
    if (const int err = writeAll(fd, bytes)) {
        ::close(fd);
        failAndRemove(err, temp);
    }
    if (target.keepMode && ::fchmod(fd, *target.keepMode) != 0) {
        const int err = errno;
        ::close(fd);
        failAndRemove(err, temp);
    }
    closeAndReplace(fd, temp, target.path);
}

#ifdef O_TMPFILE
// Where the file system has unnamed files: the bytes go into a file that has no name until
// it is complete, and a new target is then one link. That spares the directory a create
// and a rename per file, which matters when many writers fill one directory (a batch).
// An existing target is still replaced by a rename. False when unnamed files are not
// available here, so the caller takes the portable way.
bool writeThroughUnnamedFile(const Destination& destination, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path& target = destination.path;
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
        throw Error::file(fileError(errno));
    }
    if (const int err = writeAll(fd, bytes)) closeAndFail(fd, err); // the unnamed file goes with its descriptor
    keepMode(fd, destination);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // A target that was there a moment ago is replaced by a rename at once: a link to its name
    // would only fail.
    const bool existed = destination.keepMode.has_value();
    if (!existed && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::close(fd) != 0) failAndRemove(errno, target); // the target was new: nothing old is lost
        return true;
    }
    if (!existed && errno != EEXIST) {
        const int err = errno;
        if (err == ENOENT || err == EPERM || err == EXDEV) { // no /proc, or links refused
            ::close(fd);
            return false;
        }
        closeAndFail(fd, err);
    }
    const std::filesystem::path temp = temporaryName(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) closeAndFail(fd, errno);
    closeAndReplace(fd, temp, target);
    return true;
}
#endif

std::filesystem::path fileTarget(const std::string& path) {
    checkFileName(path);
    std::filesystem::path target(path);
    if (path.empty() || target.filename().empty()) throw Error::file(Error::kBadFileName);
    return target;
}

} // namespace

void checkFileName(std::string_view path) {
    const std::size_t nul = path.find('\0');
    if (nul == std::string_view::npos) return;
    throw Error::invalidArgument("the file name has a NUL character at position " + std::to_string(nul + 1) +
                                 "; no file can be named so");
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, Links links) {
    const Destination target = destinationOf(fileTarget(path), links);
#ifdef O_TMPFILE
    if (writeThroughUnnamedFile(target, bytes)) return;
#endif
    writeThroughNamedFile(target, bytes);
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    writeFileAtomically(path, bytes, Links::Follow);
}

void writeFileByRename(const std::string& path, std::span<const std::uint8_t> bytes) {
    writeThroughNamedFile(destinationOf(fileTarget(path), Links::Follow), bytes);
}

std::size_t removeStaleTemporaries(const std::string& directory) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t at = name.rfind(".tmp-");
        if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2) continue;
        const std::string tail = name.substr(at + 5); // PID-N
        const std::size_t dash = tail.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size() ||
            tail.find_first_not_of("0123456789-") != std::string::npos ||
            tail.find('-', dash + 1) != std::string::npos) {
            continue;
        }
        const long pid = std::stol(tail.substr(0, dash));
        // A temporary of a process that no longer exists is stale; one of a live process is
        // still being written.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

Error namingFile(const Error& e, const std::string& path) {
    const std::int32_t n = e.number();
    const bool fileError = n == Error::kBadFileName || n == Error::kDiskFull || n == Error::kPermissionDenied ||
                           n == Error::kPathFileAccess || n == Error::kPathNotFound;
    return fileError ? Error(n, path + ": " + e.description()) : e;
}

} // namespace hexolan::host

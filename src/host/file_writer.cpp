#include "hexolan/host/file_writer.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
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

std::filesystem::path temporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temp;
}

// The portable way: a named temporary file beside the target, renamed over it.
void writeThroughNamedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path temp = temporaryName(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw Error::file(fileError(errno));
    if (const int err = writeAll(fd, bytes)) {
        ::close(fd);
        failAndRemove(err, temp);
    }
    closeAndReplace(fd, temp, target);
}

#ifdef O_TMPFILE
// Where the file system has unnamed files: the bytes go into a file that has no name until
// it is complete, and a new target is then one link. That spares the directory a create
// and a rename per file, which matters when many writers fill one directory (a batch).
// An existing target is still replaced by a rename. False when unnamed files are not
// available here, so the caller takes the portable way.
bool writeThroughUnnamedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
        throw Error::file(fileError(errno));
    }
    if (const int err = writeAll(fd, bytes)) closeAndFail(fd, err); // the unnamed file goes with its descriptor
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::close(fd) != 0) failAndRemove(errno, target); // the target was new: nothing old is lost
        return true;
    }
    if (errno != EEXIST) {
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
    std::filesystem::path target(path);
    if (path.empty() || target.filename().empty()) throw Error::file(Error::kBadFileName);
    return target;
}

} // namespace

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = fileTarget(path);
#ifdef O_TMPFILE
    if (writeThroughUnnamedFile(target, bytes)) return;
#endif
    writeThroughNamedFile(target, bytes);
}

void writeFileByRename(const std::string& path, std::span<const std::uint8_t> bytes) {
    writeThroughNamedFile(fileTarget(path), bytes);
}

} // namespace hexolan::host

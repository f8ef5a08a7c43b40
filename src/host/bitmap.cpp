#include "hexolan/host/bitmap.hpp"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "hexolan/error.hpp"

namespace hexolan::host {

namespace {

// Little-endian fields of a file header, written one after the other.
struct HeaderWriter {
    std::uint8_t* at;
    void put16(std::uint32_t v) {
        *at++ = static_cast<std::uint8_t>(v & 0xFF);
        *at++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    void put32(std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
};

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

// 0x00BBGGRR lies in memory as R, G, B, 0; a file pixel is B, G, R.
std::uint32_t filePixel(Colour c) { return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16); }

// Four pixels at a time, where the compiler has vector types: one 16-byte load, one byte
// shuffle, one 16-byte store of which the next group overwrites the last four bytes.
// On x86-64 the shuffle gets an SSSE3 clone (one instruction) beside the baseline one.
#if defined(__GNUC__) && defined(__x86_64__)
#define HEXOLAN_BYTE_SHUFFLE_CLONES __attribute__((target_clones("ssse3", "default")))
#else
#define HEXOLAN_BYTE_SHUFFLE_CLONES
#endif

#if defined(__GNUC__)
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

HEXOLAN_BYTE_SHUFFLE_CLONES std::uint32_t packGroups(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    std::uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 6 <= w; x += 4) { // the store's 16 bytes stay inside the row's 3 * w
            Bytes16 in;
            std::memcpy(&in, line + x, 16);
            const Bytes16 out = __builtin_shufflevector(in, in, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 15, 15, 15, 15);
            std::memcpy(dst + 3 * static_cast<std::size_t>(x), &out, 16);
        }
    }
    return x;
}
#else
std::uint32_t packGroups(const Colour*, std::uint32_t, std::uint8_t*) { return 0; }
#endif

// One row of file pixels: the groups of four, then the rest one by one.
void packRow(const Colour* line, std::uint32_t w, std::uint8_t* dst) {
    for (std::uint32_t x = packGroups(line, w, dst); x < w; ++x) {
        const std::uint32_t v = filePixel(line[x]);
        dst[3 * x] = static_cast<std::uint8_t>(v);
        dst[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        dst[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
    }
}

} // namespace

void encodeBmp(const ImageView& picture, std::vector<std::uint8_t>& out) {
    const auto w = static_cast<std::uint32_t>(picture.width);
    const auto h = static_cast<std::uint32_t>(picture.height);
    const std::uint32_t rowBytes = 3 * w;
    const std::uint32_t stride = (rowBytes + 3) & ~3u;
    const std::uint32_t imageSize = stride * h;
    // Every byte is written below, so a buffer of the right size is reused as it is
    // rather than cleared first.
    out.resize(54 + static_cast<std::size_t>(imageSize));
    HeaderWriter header{out.data()};
    header.put16('B' | ('M' << 8));
    header.put32(54 + imageSize); // file size
    header.put32(0);              // reserved
    header.put32(54);             // offset of the pixels
    header.put32(40);             // BITMAPINFOHEADER
    header.put32(w);
    header.put32(h); // positive: bottom-up
    header.put16(1); // planes
    header.put16(24);
    header.put32(0); // BI_RGB
    header.put32(imageSize);
    header.put32(2835); // 72 dpi
    header.put32(2835);
    header.put32(0);
    header.put32(0);
    std::uint8_t* dst = out.data() + 54;
    for (std::uint32_t row = h; row-- > 0; dst += stride) {
        packRow(picture.pixels + static_cast<std::size_t>(row) * w, w, dst);
        std::memset(dst + rowBytes, 0, stride - rowBytes); // row padding
    }
}

std::vector<std::uint8_t> encodeBmp(const ImageView& picture) {
    std::vector<std::uint8_t> out;
    encodeBmp(picture, out);
    return out;
}

namespace {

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

ConsoleRuntime::ConsoleRuntime(Sink sink) : sink_(std::move(sink)) {
    if (!sink_) sink_ = [](const std::string& text) { std::cerr << text << '\n'; };
}

void ConsoleRuntime::SavePicture(const ImageView& picture, const std::string& path) {
    encodeBmp(picture, file_);
    writeFileAtomically(path, file_);
}

void ConsoleRuntime::MsgBox(const std::string& text) { sink_(text); }

} // namespace hexolan::host

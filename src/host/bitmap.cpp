#include "hexolan/host/bitmap.hpp"

#include <atomic>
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

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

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

} // namespace

std::vector<std::uint8_t> encodeBmp(const ImageView& picture) {
    const auto w = static_cast<std::uint32_t>(picture.width);
    const auto h = static_cast<std::uint32_t>(picture.height);
    const std::uint32_t stride = (3 * w + 3) & ~3u;
    const std::uint32_t imageSize = stride * h;
    std::vector<std::uint8_t> out;
    out.reserve(54);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageSize); // file size
    put32(out, 0);              // reserved
    put32(out, 54);             // offset of the pixels
    put32(out, 40);             // BITMAPINFOHEADER
    put32(out, w);
    put32(out, h); // positive: bottom-up
    put16(out, 1); // planes
    put16(out, 24);
    put32(out, 0); // BI_RGB
    put32(out, imageSize);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.resize(54 + static_cast<std::size_t>(imageSize), 0); // row padding stays 0
    std::uint8_t* dst = out.data() + 54;
    for (std::uint32_t row = h; row-- > 0; dst += stride) {
        const Colour* line = picture.pixels + static_cast<std::size_t>(row) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            const Colour c = line[x]; // 0x00BBGGRR; the file wants blue, green, red
            dst[3 * x] = static_cast<std::uint8_t>(c >> 16);
            dst[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(c);
        }
    }
    return out;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    namespace fs = std::filesystem;
    if (path.empty()) throw Error::file(Error::kBadFileName);
    const fs::path target(path);
    if (target.filename().empty()) throw Error::file(Error::kBadFileName);
    std::error_code ec;
    if (fs::is_directory(target, ec)) throw Error::file(Error::kPathFileAccess);

    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) throw Error::file(fileError(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw Error::file(fileError(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error::file(fileError(err));
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error::file(fileError(err));
    }
}

ConsoleRuntime::ConsoleRuntime(Sink sink) : sink_(std::move(sink)) {
    if (!sink_) sink_ = [](const std::string& text) { std::cerr << text << '\n'; };
}

void ConsoleRuntime::SavePicture(const ImageView& picture, const std::string& path) {
    writeFileAtomically(path, encodeBmp(picture));
}

void ConsoleRuntime::MsgBox(const std::string& text) { sink_(text); }

} // namespace hexolan::host

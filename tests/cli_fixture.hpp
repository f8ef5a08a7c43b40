// SPDX-License-Identifier: MIT
// The hexolan executable, run as people and label pipelines run it: the fixture.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hexolan/basics.hpp"
#include "hexolan/reading/verify.hpp"
#include "reader.hpp"
#include "scratch.hpp"

namespace hexolan::testkit {

namespace fs = std::filesystem;

// A command that must be refused: its exit status and the whole of its standard error.
struct Refusal {
    const char* note;
    std::vector<std::string> args;
    int status;
    std::string err;
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// While it lives, the tools and services this process starts check a blank picture instead of
// the one they drew (reading::kBlankVerifiedPictures), so that every --verify refuses: every
// raster the output module draws reads back, and the refusal must still be seen.
class BlankVerifiedPictures {
  public:
    BlankVerifiedPictures() { ::setenv(reading::kBlankVerifiedPictures, "1", 1); }
    ~BlankVerifiedPictures() { ::unsetenv(reading::kBlankVerifiedPictures); }
    BlankVerifiedPictures(const BlankVerifiedPictures&) = delete;
    BlankVerifiedPictures& operator=(const BlankVerifiedPictures&) = delete;
};

class Cli : public ScratchDir {
  protected:
    // Runs the tool in the test directory with `input` on standard input; arguments are
    // passed through the shell, quoted. A command that writes files (-o) reads each back
    // before writing it (--verify) unless `verifyWrites` is off.
    Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
        std::string command = "'" HEXOLAN_CLI_PATH "'";
        std::vector<std::string> all = args;
        const bool writes = std::find(args.begin(), args.end(), "-o") != args.end() ||
                            std::find(args.begin(), args.end(), "--output") != args.end();
        if (verifyWrites && writes && (args.empty() || args[0] != "read")) all.push_back("--verify");
        for (const std::string& a : all) {
            std::string quoted;
            for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            command += " '" + quoted + "'";
        }
        const fs::path in = dir / ".stdin";
        std::ofstream(in, std::ios::binary) << input;
        Outcome r = runShell(command, in);
        fs::remove(in);
        return r;
    }

    bool verifyWrites = true;

    // Runs a refused command and checks its exit status and the whole of its standard error.
    void expectRefused(const Refusal& c) {
        SCOPED_TRACE(c.note);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }

    // Runs `command` with /bin/sh in the test directory, standard input from `input`.
    Outcome runShell(const std::string& command, const fs::path& input = "/dev/null") {
        const fs::path out = dir / ".stdout", err = dir / ".stderr";
        const std::string full = "cd '" + dir.string() + "' && (" + command + ") <'" + input.string() + "' >'" +
                                 out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(full.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // The pixels of a 24-bit bottom-up bitmap written by the tool.
    struct Picture {
        std::int32_t width = 0, height = 0;
        std::vector<Colour> pixels;
        Colour at(std::int32_t x, std::int32_t y) const {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        }
    };
    Picture readBmp(const fs::path& p) { return pictureOf(slurp(dir / p)); }
    static Picture pictureOf(const std::string& b) {
        Picture out;
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
        auto le32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(
                static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 3]) << 24);
        };
        const auto w = static_cast<std::int32_t>(le32(18)), h = static_cast<std::int32_t>(le32(22));
        const unsigned bits = static_cast<unsigned char>(b[28]);
        const std::size_t stride = bits == 1 ? ((static_cast<std::size_t>(w) + 31) / 32) * 4
                                             : (3 * static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
        auto colourAt = [&](std::size_t at) {
            return static_cast<Colour>(static_cast<unsigned char>(b[at])) << 16 |
                   static_cast<Colour>(static_cast<unsigned char>(b[at + 1])) << 8 |
                   static_cast<unsigned char>(b[at + 2]);
        };
        std::vector<Colour> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::int32_t y = 0; y < h; ++y) {
            const std::size_t row = le32(10) + static_cast<std::size_t>(h - 1 - y) * stride;
            for (std::int32_t x = 0; x < w; ++x) {
                Colour c;
                if (bits == 1) {
                    // A two-colour palette (B, G, R, 0) after the 40-byte header.
                    const int bit =
                        (static_cast<unsigned char>(b[row + static_cast<std::size_t>(x / 8)]) >> (7 - x % 8)) & 1;
                    c = colourAt(54 + 4 * static_cast<std::size_t>(bit));
                } else {
                    c = colourAt(row + 3 * static_cast<std::size_t>(x));
                }
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = c;
            }
        }
        out.width = w;
        out.height = h;
        out.pixels = std::move(pixels);
        return out;
    }

    // Reads a bitmap written by the tool and decodes it.
    Decoded decodeBmp(const fs::path& p) {
        const Picture picture = readBmp(p);
        return decode({picture.width, picture.height, picture.pixels.data()});
    }
};

} // namespace hexolan::testkit

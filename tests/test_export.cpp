// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sys/stat.h>

#include "expect_error.hpp"
#include "fakes.hpp"
#include "hexolan/dispatch.hpp"
#include "hexolan/host/bmp.hpp"
#include "hexolan/host/file_writer.hpp"
#include "hexolan/output/output.hpp"
#include "reader.hpp"
#include "scratch.hpp"

using namespace hexolan;
using hexolan::testkit::Host;
using hexolan::testkit::raises;
namespace fs = std::filesystem;

namespace {

// Checks the path from a painted control to a bitmap file on disk: the pixels and header, the
// names refused, and what is left behind after a failure. Tests on this fixture work in the
// scratch directory `dir` and read results back through the two helpers below, so a file is judged
// by its bytes and not by the code that wrote it. Two ways of reporting errors are told apart:
// saveToBMP returns the number and shows a message through the runtime, while writeBMP and the
// file writers raise. The last test needs no files and compares the bitmap encoder with a plain
// pixel-by-pixel one.
class Export : public hexolan::testkit::ScratchDir {
  protected:
    // Goes through unsigned bytes because a plain char may be signed, and a value such as 0xFF
    // would then not compare equal to 255.
    static std::vector<std::uint8_t> bytesOf(const fs::path& p) {
        const std::string text = slurp(p);
        return {text.begin(), text.end()};
    }
    // Reads the highest byte first and shifts it up, so the bytes 36 00 00 00 (hex) give 54. There
    // is no bounds check: the caller must make sure that at + 4 bytes exist.
    static std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 4; k-- > 0;) v = (v << 8) | b[at + k];
        return v;
    }
};

} // namespace

TEST_F(Export, WritesAWindowsBitmapOfTheWholeSurface) {
    Host h;
    h.control.setStandAlone(true); // exports work on never-painted, stand-alone controls
    h.control.setBcBarColor(0x0000FF);
    h.control.setSize(261, 250); // an odd width needs row padding
    const std::string name = (dir / "symbol").string();
    EXPECT_EQ(h.control.saveToBMP(name), 0);
    EXPECT_TRUE(h.runtime.messages.empty());
    // The export itself counts as the first paint, although nothing painted the control before.
    EXPECT_FALSE(h.control.firstPaintPending());
    EXPECT_FALSE(h.surface.autoRedraw());

    const auto b = bytesOf(dir / "symbol.bmp");
    // Stops the test here if the file is too short, because the header reads below index straight
    // into it.
    ASSERT_GE(b.size(), 54u);
    // Rows are rounded up to a multiple of four bytes: 3 * 261 = 783 becomes 784, one byte of
    // padding.
    const std::uint32_t stride = (3 * 261 + 3) & ~3u;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    // The pixels start after a 14-byte file header and the 40-byte information header whose size
    // is read next.
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 261u);
    EXPECT_EQ(le32(b, 22), 250u);
    EXPECT_EQ(b[28], 24);
    // 200 dots per inch / 0.0254 metres per inch = 7874.02, stored as a whole number.
    EXPECT_EQ(le32(b, 38), 7874u) << "200 dpi in pixels per metre: the file prints at its true size";
    EXPECT_EQ(le32(b, 42), 7874u);
    EXPECT_EQ(b.size(), 54u + stride * 250);

    // Repaint and compare every pixel of the file (bottom-up, blue-green-red).
    h.control.paintBarcode();
    const host::ImageView image = h.surface.Image();
    int red = 0;
    for (int y = 0; y < 250; ++y) {
        for (int x = 0; x < 261; ++x) {
            // The picture's top row is stored last: y = 0 starts at 54 + 249 * 784 = 195270, and y
            // = 249 at 54.
            const std::size_t at = 54 + static_cast<std::size_t>(249 - y) * stride + 3 * static_cast<std::size_t>(x);
            // A Colour keeps red in its low byte and blue in its third, so the file's
            // blue-green-red order takes the bytes from the top down.
            const Colour c = image.at(x, y);
            ASSERT_EQ(b[at], (c >> 16) & 0xFF);
            ASSERT_EQ(b[at + 1], (c >> 8) & 0xFF);
            ASSERT_EQ(b[at + 2], c & 0xFF);
            red += c == 0x0000FF;
        }
    }
    // Without this count a blank surface exported as a blank file would pass the comparison above.
    EXPECT_GT(red, 1000);
    EXPECT_EQ(h.control.activePattern(), drawing::builtinPatterns()[3]);
}

// The extension is appended without looking at the name, so a caller who passes one gets it twice.
TEST_F(Export, NamesAlwaysGetTheExtension) {
    Host h;
    EXPECT_EQ(h.control.saveToBMP((dir / "twice.bmp").string()), 0);
    EXPECT_TRUE(fs::exists(dir / "twice.bmp.bmp"));
}

// Names the file system would read as another name, and pictures no bitmap can hold, are
// refused by every way a file is written, and nothing is written.
TEST_F(Export, NamesWithANulAndEmptyPicturesAreRefusedAndNothingIsWritten) {
    using namespace std::string_literals;
    // The working directory belongs to the whole process and is put back at the end. The loop uses
    // EXPECT and not ASSERT, since an ASSERT that failed would return before that line.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir); // relative names, so that the texts are exact
    // One value for each entry point under test; the switch below maps it to the call and to the
    // way that call reports its error.
    enum class Way { SaveToBmp, Invoke, WriteBmp, FileWriter, FileByRename, OutputSave };
    struct Case {
        const char* note;
        Way way;
        std::string name;
        std::int16_t width = 320, height = 240; // the surface
        std::int32_t number;
        std::string description;
    };
    // Positions count from one. Both "nul\0x" and "w/a\0b.png" have three characters before the
    // NUL, so one text serves for all these cases.
    const std::string nul = "Invalid procedure call or argument: the file name has a NUL character at position 4; "
                            "no file can be named so";
    const std::string empty =
        "Invalid procedure call or argument: saveToBMP needs a file name; an empty one would write a file called .bmp";
    // The s suffix on the names matters: it keeps the characters after the NUL, where a conversion
    // from a plain literal would stop at "nul".
    const Case cases[] = {
        {.note = "saveToBMP, NUL", .way = Way::SaveToBmp, .name = "nul\0x"s, .number = 5, .description = nul},
        {.note = "saveToBMP, empty name", .way = Way::SaveToBmp, .name = "", .number = 5, .description = empty},
        {.note = "through the table, NUL", .way = Way::Invoke, .name = "nul\0x"s, .number = 5, .description = nul},
        {.note = "writeBMP, NUL", .way = Way::WriteBmp, .name = "nul\0x"s, .number = 5, .description = nul},
        {.note = "writeBMP, empty name", .way = Way::WriteBmp, .name = "", .number = 5, .description = empty},
        {.note = "file writer, NUL", .way = Way::FileWriter, .name = "nul\0x.bmp"s, .number = 5, .description = nul},
        {.note = "file writer by rename, NUL",
         .way = Way::FileByRename,
         .name = "nul\0x.bmp"s,
         .number = 5,
         .description = nul},
        {.note = "output::save, NUL", .way = Way::OutputSave, .name = "w/a\0b.png"s, .number = 5, .description = nul},
        {.note = "a 0 x 0 surface",
         .way = Way::SaveToBmp,
         .name = "zero",
         .width = 0,
         .height = 0,
         .number = 5,
         .description = "Invalid procedure call or argument: the surface is 0 x 0 pixels, which no bitmap can hold; "
                        "size it with setSize first"},
        {.note = "a surface 0 pixels high",
         .way = Way::WriteBmp,
         .name = "flat",
         .width = 50,
         .height = 0,
         .number = 5,
         .description = "Invalid procedure call or argument: the surface is 50 x 0 pixels, which no bitmap can hold; "
                        "size it with setSize first"},
    };
    // With this directory in place, a name cut short at its NUL would be the writable "w/a". The
    // output::save case therefore cannot pass merely because a directory is missing.
    fs::create_directory("w");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Host h;
        h.control.setStandAlone(true);
        h.control.setSize(c.width, c.height);
        // What the runtime shows is the raised description wrapped in this frame. The cases that
        // raise are compared with the bare description instead.
        const std::string shown = "Error " + std::to_string(c.number) + " Desc " + c.description + " ,  source Hexolan";
        switch (c.way) {
        case Way::SaveToBmp:
            EXPECT_EQ(h.control.saveToBMP(c.name), c.number);
            EXPECT_EQ(h.runtime.messages, std::vector<std::string>{shown});
            break;
        case Way::Invoke: {
            std::vector<dispatch::Variant> args{c.name};
            // A call by name behaves like the direct one: the error comes back as the 16-bit
            // result and is shown, not raised.
            EXPECT_EQ(dispatch::invoke(h.control, "saveToBMP", dispatch::Kind::Method, args),
                      dispatch::Variant(static_cast<std::int16_t>(c.number)));
            EXPECT_EQ(h.runtime.messages, std::vector<std::string>{shown});
            break;
        }
        case Way::WriteBmp: EXPECT_TRUE(raises([&] { h.control.writeBMP(c.name); }, c.number, c.description)); break;
        case Way::FileWriter:
            EXPECT_TRUE(raises([&] { host::writeFileAtomically(c.name, std::vector<std::uint8_t>{1}); }, c.number,
                               c.description));
            break;
        case Way::FileByRename:
            EXPECT_TRUE(raises([&] { host::writeFileByRename(c.name, std::vector<std::uint8_t>{1}); }, c.number,
                               c.description));
            break;
        case Way::OutputSave:
            EXPECT_TRUE(
                raises([&] { output::save(makeSymbol({.message = "X", .mode = 4}), {}, output::Format::Png, c.name); },
                       c.number, c.description));
            break;
        }
        EXPECT_EQ(h.runtime.savedPaths, std::vector<std::string>{}) << "the runtime is never asked";
        EXPECT_FALSE(h.surface.autoRedraw());
        std::vector<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(".")) {
            // The directory made above is the only entry allowed; the iterator starts from "." and
            // so reports it as "./w".
            if (entry.path() != fs::path("./w")) written.push_back(entry.path().string());
        }
        EXPECT_EQ(written, std::vector<std::string>{}) << "nothing is written";
    }
    fs::current_path(cwd);
}

// A library host's runtime shows its messages nowhere: the host reads them. Only a tool that
// asks for standard error gets them there.
TEST_F(Export, TheConsoleRuntimeWritesToStandardErrorOnlyWhenAsked) {
    struct Case {
        const char* note;
        bool standardError;
        std::string printed;
    };
    const Case cases[] = {
        {.note = "a library host", .standardError = false, .printed = ""},
        {.note = "the tool", .standardError = true, .printed = "Error 76 Desc Path not found ,  source Hexolan\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        host::RasterSurface surface;
        testkit::FixedAmbient ambient;
        host::ConsoleRuntime runtime =
            c.standardError ? host::ConsoleRuntime(host::ConsoleRuntime::standardError()) : host::ConsoleRuntime();
        // The surface, ambient and runtime are declared before the control, so they are destroyed
        // after it.
        Hexolan control({surface, ambient, runtime});
        ::testing::internal::CaptureStderr();
        const std::int16_t result = control.saveToBMP((dir / "missing" / "x").string());
        // Ends the capture started before the export, so it must run once in each round, before
        // the next capture begins.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(result, 76);
        // The message is kept whether or not it was printed, and without the newline that the
        // printed form has.
        EXPECT_EQ(runtime.lastMessage(), "Error 76 Desc Path not found ,  source Hexolan");
    }
}

TEST_F(Export, AStandardToolReadsTheFile) {
    if (std::system("command -v file >/dev/null 2>&1") != 0) GTEST_SKIP() << "the file tool is not installed";
    Host h;
    ASSERT_EQ(h.control.saveToBMP((dir / "tool").string()), 0);
    // The single quotes keep the shell from splitting the paths at spaces.
    const std::string command = "file -b '" + (dir / "tool.bmp").string() + "' > '" + (dir / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out.txt");
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(said.find("PC bitmap"), std::string::npos) << said;
    // The size is that of a fresh Host, which nothing here changes, followed by 24 bits a pixel.
    EXPECT_NE(said.find("320 x 240 x 24"), std::string::npos) << said;
}

TEST_F(Export, FailuresAreShownAndReturnedNeverRaised) {
    Host h;
    EXPECT_EQ(h.control.saveToBMP((dir / "missing" / "symbol").string()), 76);
    ASSERT_EQ(h.runtime.messages.size(), 1u);
    EXPECT_EQ(h.runtime.messages[0], "Error 76 Desc Path not found ,  source Hexolan");
    EXPECT_FALSE(h.surface.autoRedraw());

    // A paint error is reported the same way.
    h.control.setMode(9);
    // Setting the mode to 9 raises nothing; the value is refused only when the export paints.
    EXPECT_EQ(h.control.saveToBMP((dir / "bad").string()), 5);
    EXPECT_EQ(h.runtime.messages[1],
              "Error 5 Desc Invalid procedure call or argument: Mode 9; Mode must be 2 to 6 ,  source Hexolan");
    EXPECT_FALSE(fs::exists(dir / "bad.bmp"));

    // A failed export leaves an existing file as it was and no temporary beside it.
    {
        // The enclosing block closes the stream, so the old contents are on disk before the next
        // export starts.
        std::ofstream keep(dir / "keep.bmp");
        keep << "old contents";
    }
    // Takes write permission from the directory, not from keep.bmp, so no new file can be created
    // in it or renamed into place.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool enforced = ::access(dir.c_str(), W_OK) != 0; // root may write anyway
    if (enforced) {
        // Back to a valid mode, as mode 9 would fail with 5 before any file is touched and the 70
        // would never be reached.
        h.control.setMode(4);
        EXPECT_EQ(h.control.saveToBMP((dir / "keep").string()), 70);
    }
    fs::permissions(dir, fs::perms::owner_all);
    // This failure happens under root too, so the check of the old contents always follows at
    // least one failed export.
    h.control.setMode(9);
    EXPECT_EQ(h.control.saveToBMP((dir / "keep").string()), 5);
    EXPECT_EQ(bytesOf(dir / "keep.bmp"),
              (std::vector<std::uint8_t>{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST_F(Export, WriteBmpRaisesWhatSaveToBmpShows) {
    Host h;
    h.control.setStandAlone(true);
    h.control.setMode(9);
    EXPECT_TRUE(raises([&] { h.control.writeBMP((dir / "bad").string()); }, 5,
                       "Invalid procedure call or argument: Mode 9; Mode must be 2 to 6"));
    // Both the mode and the path are bad here, and the mode is what gets reported: painting comes
    // before the file is opened.
    EXPECT_TRUE(raises([&] { h.control.writeBMP((dir / "missing" / "x").string()); }, 5,
                       "Invalid procedure call or argument: Mode 9; Mode must be 2 to 6"));
    h.control.setMode(4);
    EXPECT_TRUE(raises([&] { h.control.writeBMP((dir / "missing" / "x").string()); }, 76, "Path not found"));
    EXPECT_TRUE(h.runtime.messages.empty()) << "nothing is shown";
    EXPECT_FALSE(h.surface.autoRedraw());
    EXPECT_EQ(h.surface.pixel(h.control.geometry().centreX, h.control.geometry().centreY - 1), 0xFFFFFFu)
        << "the surface is cleared after a failure";
    EXPECT_FALSE(fs::exists(dir / "bad.bmp"));
    // The same control still exports after three failures, so none of them leaves it in a state
    // that blocks the next call.
    h.control.writeBMP((dir / "good").string());
    EXPECT_EQ(h.runtime.savedPaths.back(), (dir / "good.bmp").string());
    EXPECT_TRUE(fs::exists(dir / "good.bmp"));
}

// The file writer on its own, both ways: through an unnamed file where the file system has
// them, and through a named temporary file renamed into place.
TEST_F(Export, BothFileWritersReplaceAtomicallyAndKeepTheOldFileOnFailure) {
    using Writer = void (*)(const std::string&, std::span<const std::uint8_t>);
    const std::pair<const char*, Writer> writers[] = {{"atomic", host::writeFileAtomically},
                                                      {"by rename", host::writeFileByRename}};
    // umask can only be read by setting it, so the value is swapped out here and put straight back
    // on the next line.
    const auto mask = ::umask(0022);
    ::umask(mask);
    for (const auto& writer : writers) {
        const char* const label = writer.first;
        const Writer write = writer.second; // a plain variable: lambdas below capture it
        SCOPED_TRACE(label);
        const fs::path sub = dir / label;
        // Also creates `sub` itself. The directory called taken.bin stands where a file is to be
        // written.
        fs::create_directories(sub / "taken.bin");
        auto writing = [&](const fs::path& target) {
            // The target is captured by value because the argument is a temporary path that is
            // gone by the time the returned lambda runs.
            return [&write, target] { write(target.string(), std::vector<std::uint8_t>{1, 2, 3}); };
        };
        EXPECT_TRUE(raises(writing(sub / "taken.bin"), 75, "Path/File access error")); // a directory is not replaced
        EXPECT_TRUE(fs::is_directory(sub / "taken.bin"));
        EXPECT_TRUE(raises(writing(sub / "missing" / "x.bin"), 76, "Path not found"));
        // Joining an empty path adds a trailing separator, so the name ends in "new.bin/" and has
        // no file part.
        EXPECT_TRUE(raises(writing(sub / "new.bin" / ""), 52, "Bad file name or number"));

        write((sub / "new.bin").string(), std::vector<std::uint8_t>{1, 2, 3});
        EXPECT_EQ(bytesOf(sub / "new.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
        // The file gets the permissions of an ordinary new file, for example 0644 under a mask of
        // 022, and not the private ones usual for temporary files.
        EXPECT_EQ(fs::status(sub / "new.bin").permissions(), static_cast<fs::perms>(0666 & ~mask));
        // The second content is shorter on purpose: a file overwritten in place without being cut
        // would still end in 3.
        write((sub / "new.bin").string(), std::vector<std::uint8_t>{4, 5});
        EXPECT_EQ(bytesOf(sub / "new.bin"), (std::vector<std::uint8_t>{4, 5}));
        write((sub / "empty.bin").string(), {});
        EXPECT_EQ(fs::file_size(sub / "empty.bin"), 0u);
        int entries = 0;
        for (const auto& entry : fs::directory_iterator(sub)) {
            ++entries;
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        }
        // The three are taken.bin, new.bin and empty.bin; the failed writes have added nothing.
        EXPECT_EQ(entries, 3);
    }
}

TEST(BitmapEncoding, EveryWidthPacksPixelsAndZeroPaddingIntoAReusedBuffer) {
    // Widths around the four-pixel groups, colours with every byte distinct, and a buffer that
    // already holds a file of the same size full of 0xAA: nothing of it may survive.
    for (int w = 1; w <= 13; ++w) {
        for (int h = 1; h <= 3; ++h) {
            SCOPED_TRACE("width " + std::to_string(w) + " height " + std::to_string(h));
            std::vector<Colour> pixels(static_cast<std::size_t>(w * h));
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                // The first pixel is 0x010203 + 0x402010 = 0x412213. Even the largest picture, 39
                // pixels, ends at 0x676E85, so no byte carries into the next and swapped channels
                // or pixels show up.
                pixels[i] = static_cast<Colour>(0x010203 * (i + 1) + 0x402010);
            }
            const host::ImageView image{w, h, pixels.data()};
            // Widths 1, 2, 3 and 4 give strides of 4, 8, 12 and 12, that is 1, 2, 3 and 0 bytes of
            // padding.
            const std::size_t stride = (3 * static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
            // The zeros stand for the row padding, which the loops below never write. The first 54
            // stay zero too and are not compared.
            std::vector<std::uint8_t> expected(54 + stride * static_cast<std::size_t>(h), 0);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Colour c = image.at(x, y);
                    std::uint8_t* at =
                        &expected[54 + static_cast<std::size_t>(h - 1 - y) * stride + 3 * static_cast<std::size_t>(x)];
                    at[0] = static_cast<std::uint8_t>(c >> 16);
                    at[1] = static_cast<std::uint8_t>(c >> 8);
                    at[2] = static_cast<std::uint8_t>(c);
                }
            }
            // The buffer already has the right size, so a byte the encoder skips, padding
            // included, stays 0xAA and fails a comparison.
            std::vector<std::uint8_t> file(expected.size(), 0xAA);
            host::encodeBmp(image, file);
            ASSERT_EQ(file.size(), expected.size());
            EXPECT_EQ(file[28], 24);
            EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), expected.begin() + 54));
            // Here the header is compared as well: the form that returns a new buffer must agree
            // with the reused one in every byte.
            EXPECT_EQ(host::encodeBmp(image), file);
        }
    }
}

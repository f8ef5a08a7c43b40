// SPDX-License-Identifier: MIT
#include "degrade.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#if HEXOLAN_TEST_ZINT
#include <zint.h>
#endif

#include "hexolan/output/raster.hpp"

namespace hexolan::testkit {

using reading::GreyImage;

namespace {

std::uint8_t clampGrey(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The source between its pixels, light outside it.
double between(const GreyImage& in, double x, double y) {
    // Whole coordinates name pixel centres, so the picture reaches half a pixel past its outer
    // centres. In a picture 10 wide, x = 9.4 is still inside and 9.6 is light.
    if (x < -0.5 || y < -0.5 || x > in.width - 0.5 || y > in.height - 0.5) return 255;
    // Points in the outer half pixel take the value of the edge pixel instead of blending with the
    // light outside.
    const double cx = std::clamp(x, 0.0, in.width - 1.0), cy = std::clamp(y, 0.0, in.height - 1.0);
    // The left neighbour stops at width - 2 so that a right one exists: in a width of 10, cx = 9
    // gives x0 = 8 and fx = 1, which is the last column alone. The inner max keeps the index at 0
    // when there is one column.
    const int x0 = std::min(static_cast<int>(cx), std::max(in.width - 2, 0));
    const int y0 = std::min(static_cast<int>(cy), std::max(in.height - 2, 0));
    const int x1 = std::min(x0 + 1, in.width - 1), y1 = std::min(y0 + 1, in.height - 1);
    const double fx = cx - x0, fy = cy - y0;
    const double top = in.at(x0, y0) * (1 - fx) + in.at(x1, y0) * fx;
    const double bottom = in.at(x0, y1) * (1 - fx) + in.at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Every output pixel from the source point `back` maps it to, 3 x 3 points a pixel.
template <typename Back> GreyImage resample(std::int32_t width, std::int32_t height, const GreyImage& in, Back back) {
    // Going from each output pixel back to the source leaves no holes, which mapping source pixels
    // forward could. `back` takes output coordinates and returns a pair of source coordinates,
    // which may lie outside the picture.
    GreyImage out(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            double sum = 0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    // Offsets of -1/3, 0 and 1/3 are the centres of the nine equal cells of the
                    // pixel, so fine detail is averaged instead of skipped when the picture
                    // shrinks.
                    const auto [sx, sy] = back(x + i / 3.0, y + j / 3.0);
                    sum += between(in, sx, sy);
                }
            }
            out.at(x, y) = clampGrey(sum / 9);
        }
    }
    return out;
}

} // namespace

GreyImage render(const Symbol& symbol, int dpi, double moduleMm, double quietZone) {
    output::Layout layout;
    layout.dpi = dpi;
    layout.moduleMm = moduleMm;
    layout.quietZone = quietZone;
    return reading::greyOf(output::rasterize(symbol, layout));
}

GreyImage rotateScale(const GreyImage& in, double degrees, double scale) {
    const double a = degrees * std::numbers::pi / 180, co = std::cos(a), si = std::sin(a);
    const double w = in.width * scale, h = in.height * scale;
    // The bounding box of the turned picture: 100 x 100 at 45 degrees and scale 1 needs 70.71 +
    // 70.71 = 141.42, so 142 pixels. The absolute values keep the sizes positive when a sine or
    // cosine is negative.
    const auto width = static_cast<std::int32_t>(std::ceil(std::abs(w * co) + std::abs(h * si)));
    const auto height = static_cast<std::int32_t>(std::ceil(std::abs(w * si) + std::abs(h * co)));
    // The centre is (width - 1) / 2 because coordinates name pixel centres: 2 for five columns,
    // 1.5 for four. The centre of the source lands on the centre of the canvas.
    const double icx = (in.width - 1) / 2.0, icy = (in.height - 1) / 2.0;
    const double ocx = (width - 1) / 2.0, ocy = (height - 1) / 2.0;
    return resample(width, height, in, [&](double x, double y) {
        // Clockwise on the picture (y down) is the ordinary rotation matrix; back is its inverse.
        const double dx = (x - ocx) / scale, dy = (y - ocy) / scale;
        // At 90 degrees this is (icx + dy, icy - dx): a point right of the output centre comes
        // from above the source centre, so the top edge ends up on the right.
        return std::pair{icx + co * dx + si * dy, icy - si * dx + co * dy};
    });
}

GreyImage tilt(const GreyImage& in, double degrees, double distance) {
    // The picture in a plane turned about its vertical axis, seen by a pinhole camera
    // `distance` widths in front of its centre, and scaled so the centre keeps its size.
    const double a = degrees * std::numbers::pi / 180, co = std::cos(a), si = std::sin(a);
    // The camera distance in pixels, the unit of the coordinates below.
    const double d = distance * in.width;
    const double cx = (in.width - 1) / 2.0, cy = (in.height - 1) / 2.0;
    // Forward: x' = d X co / (d + X si), y' = d Y / (d + X si) with X, Y from the centre.
    // Back: X = x' d / (d co - x' si), Y = y' (d + X si) / d.
    return resample(in.width, in.height, in, [&](double x, double y) {
        const double px = x - cx, py = y - cy;
        // The divisor stays positive over the whole width while distance * co exceeds si / 2,
        // which at a distance of 3 holds up to about 80 degrees. Width 101 at 30 degrees maps px =
        // 50 to about 63.8, beyond the source edge at 50, so the narrowed picture gets a light
        // margin.
        const double bx = px * d / (d * co - px * si);
        // The row depends on the depth of the source column, so bx has to be found first.
        const double by = py * (d + bx * si) / d;
        return std::pair{cx + bx, cy + by};
    });
}

GreyImage blur(const GreyImage& in, double sigma) {
    // Returns an unchanged copy, and keeps the division by sigma squared below away from zero.
    if (sigma <= 0) return in;
    // Three sigmas hold nearly all the weight of the bell curve; sigma 1.5 gives a reach of 5 and
    // 11 weights.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(static_cast<std::size_t>(2 * reach + 1));
    double total = 0;
    for (int k = -reach; k <= reach; ++k) {
        kernel[static_cast<std::size_t>(k + reach)] = std::exp(-k * k / (2 * sigma * sigma));
        total += kernel[static_cast<std::size_t>(k + reach)];
    }
    // The sampled, cut-off weights don't add up to one by themselves; dividing by their total
    // keeps a flat area at its own level.
    for (double& k : kernel) k /= total;
    // A Gaussian separates into a row pass and a column pass, which costs two short sums a pixel
    // instead of a full square. The result between them stays in doubles so that rounding happens
    // once, at the end.
    std::vector<double> across(in.pixels.size());
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            double s = 0;
            for (int k = -reach; k <= reach; ++k) {
                // Past the border the edge pixel is repeated, so the rim is not lightened or
                // darkened by what lies outside.
                s += kernel[static_cast<std::size_t>(k + reach)] * in.at(std::clamp(x + k, 0, in.width - 1), y);
            }
            across[static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(x)] = s;
        }
    }
    GreyImage out(in.width, in.height);
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            double s = 0;
            for (int k = -reach; k <= reach; ++k) {
                const std::int32_t yy = std::clamp(y + k, 0, in.height - 1);
                s += kernel[static_cast<std::size_t>(k + reach)] *
                     across[static_cast<std::size_t>(yy) * static_cast<std::size_t>(in.width) +
                            static_cast<std::size_t>(x)];
            }
            out.at(x, y) = clampGrey(s);
        }
    }
    return out;
}

GreyImage noise(const GreyImage& in, double sigma, std::uint32_t seed) {
    // One generator runs through the pixels in storage order, so the same seed and size give the
    // same noise with the same standard library; the standard leaves the method of
    // normal_distribution open.
    std::mt19937 random(seed);
    std::normal_distribution<double> n(0, sigma);
    GreyImage out = in;
    // Clamping makes the noise one-sided at the extremes: on a level of 255, +6 stays 255 while -6
    // gives 249.
    for (std::uint8_t& p : out.pixels) p = clampGrey(p + n(random));
    return out;
}

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, and jpegFailed casts
// that to the whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces the libjpeg handler that ends the process. It must not return, and it jumps instead of
// throwing because the frames in between are C code; jpeg() throws once control is back in its own
// frame.
[[noreturn]] void jpegFailed(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    std::longjmp(failure->jump, 1);
}

} // namespace

GreyImage jpeg(const GreyImage& in, int quality) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    {
        jpeg_compress_struct c{};
        JpegFailure failure{};
        // The error manager has to be in place before the compressor is created, since creation
        // itself can report an error.
        c.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = jpegFailed;
        // Gives 0 when first passed and 1 when jpegFailed jumps back here, so it must be armed
        // before the first library call that can fail.
        if (setjmp(failure.jump) != 0) {
            jpeg_destroy_compress(&c);
            std::free(buffer);
            throw std::runtime_error("JPEG compression failed");
        }
        jpeg_create_compress(&c);
        // With a null buffer, libjpeg allocates the memory and leaves freeing it to the caller;
        // the decoding half reads it before it is released.
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = static_cast<JDIMENSION>(in.width);
        c.image_height = static_cast<JDIMENSION>(in.height);
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        // The defaults depend on the input colour space, set just above, and would overwrite a
        // quality chosen earlier, so the order of these calls matters.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, quality, TRUE);
        jpeg_start_compress(&c, TRUE);
        // The library advances next_scanline itself as rows are written.
        while (c.next_scanline < c.image_height) {
            // The C interface wants a non-const row though it only reads it. Rows are `width`
            // bytes apart, one byte a pixel.
            auto* row = const_cast<JSAMPLE*>(in.pixels.data() + static_cast<std::size_t>(c.next_scanline) *
                                                                    static_cast<std::size_t>(in.width));
            jpeg_write_scanlines(&c, &row, 1);
        }
        // Flushes the last data; the buffer and its size are final only after this call.
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
    }
    GreyImage out(in.width, in.height);
    jpeg_decompress_struct d{};
    JpegFailure failure{};
    d.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&d);
        std::free(buffer);
        throw std::runtime_error("JPEG decompression failed");
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buffer, size);
    jpeg_read_header(&d, TRUE);
    // Reading the header picks a default output colour space, so this must follow it, and it must
    // come before decompression starts. Grey output gives one byte a pixel, as the rows of `out`
    // expect.
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        // Rows are decoded straight into the result, without a buffer between.
        JSAMPLE* row =
            out.pixels.data() + static_cast<std::size_t>(d.output_scanline) * static_cast<std::size_t>(out.width);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::free(buffer);
    return out;
}

GreyImage gradient(const GreyImage& in, double right) {
    GreyImage out = in;
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            // A straight fall from 1 in the first column to `right` in the last: with width 101
            // and right 0.4, column 50 gets 0.7, so 200 becomes 140. The max avoids dividing by
            // zero in a single column.
            const double f = 1 - (1 - right) * x / std::max(in.width - 1, 1);
            out.at(x, y) = clampGrey(in.at(x, y) * f);
        }
    }
    return out;
}

GreyImage spread(const GreyImage& in, double pixels) {
    const int reach = static_cast<int>(std::ceil(pixels));
    GreyImage out = in;
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = 0; x < in.width; ++x) {
            // Starts from the pixel itself and reads only from `in`; reading pixels already
            // written to `out` would let the ink creep on across the picture.
            std::uint8_t m = in.at(x, y);
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Keeps the offsets inside the disc: for 1.5 pixels the limit is 2.25, so (1,
                    // 1) with 2 counts and (2, 0) with 4 does not, which leaves a 3 x 3 block.
                    if (dx * dx + dy * dy > pixels * pixels) continue;
                    const std::int32_t xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= in.width || yy >= in.height) continue;
                    m = std::min(m, in.at(xx, yy));
                }
            }
            out.at(x, y) = m;
        }
    }
    return out;
}

GreyImage invert(const GreyImage& in) {
    GreyImage out = in;
    for (std::uint8_t& p : out.pixels) p = static_cast<std::uint8_t>(255 - p);
    return out;
}

GreyImage mirror(const GreyImage& in) {
    GreyImage out = in;
    for (std::int32_t y = 0; y < in.height; ++y) {
        // Reads from `in`, since swapping within one picture would overwrite pixels still needed
        // for the other half.
        for (std::int32_t x = 0; x < in.width; ++x) out.at(x, y) = in.at(in.width - 1 - x, y);
    }
    return out;
}

GreyImage canvas(std::int32_t width, std::int32_t height) { return GreyImage(width, height, 255); }

void place(GreyImage& onto, const GreyImage& piece, std::int32_t x, std::int32_t y) {
    for (std::int32_t j = 0; j < piece.height; ++j) {
        for (std::int32_t i = 0; i < piece.width; ++i) {
            const std::int32_t xx = x + i, yy = y + j;
            // The corner may be negative or the piece may overhang; what falls outside is dropped.
            // Light pixels are copied too, so a later piece covers whatever was drawn beneath it.
            if (xx < 0 || yy < 0 || xx >= onto.width || yy >= onto.height) continue;
            onto.at(xx, yy) = piece.at(i, j);
        }
    }
}

void text(GreyImage& onto, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t letter,
          std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> word(2, 9), stroke(0, 99);
    const std::int32_t lineHeight = letter * 3 / 2 + 2;
    // A line is begun only if a whole letter height fits, and the loops below test the letter
    // width in the same way.
    for (std::int32_t row = y; row + letter <= y + height; row += lineHeight) {
        std::int32_t column = x;
        while (column + letter <= x + width) {
            const int letters = word(random);
            for (int k = 0; k < letters && column + letter <= x + width; ++k) {
                // A letter: a few strokes in a box of letter x letter pixels.
                const std::int32_t w = letter * 3 / 4, t = std::max(1, letter / 6);
                for (std::int32_t j = 0; j < letter; ++j) {
                    for (std::int32_t i = 0; i < w; ++i) {
                        // The left stroke draws a random number for each of its pixels and keeps
                        // about nine in ten, which makes it ragged. The right stroke drops every
                        // third row, shifted by the letter's place in the word: rows 0, 3, 6 for
                        // the first letter, 2, 5, 8 for the second.
                        const bool vertical = (i < t && stroke(random) < 90) || (i >= w - t && (j * 7 + k) % 3 != 0);
                        // Every other letter, from the first, gets a top and a middle bar, so
                        // neighbours differ.
                        const bool horizontal = (j < t || (j >= letter / 2 && j < letter / 2 + t)) && (k % 2 == 0);
                        if (vertical || horizontal) {
                            const std::int32_t xx = column + i, yy = row + j;
                            // Clipping comes after the random draw, so marks over the edge don't
                            // change the pattern of the rest.
                            if (xx >= 0 && yy >= 0 && xx < onto.width && yy < onto.height) onto.at(xx, yy) = 20;
                        }
                    }
                }
                // Letters of 12 pixels are 9 wide with a gap of 2, so the next starts 11 columns
                // on.
                column += w + std::max(1, letter / 5);
            }
            // An extra letter's width separates the words.
            column += letter;
        }
    }
}

void line(GreyImage& onto, double x0, double y0, double x1, double y1, double thickness) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    // About two stamps per pixel of length keep the line unbroken. The added one keeps `steps`
    // above zero, so a line of no length still draws a dot without dividing by zero.
    const int steps = static_cast<int>(std::ceil(length * 2)) + 1;
    const int r = static_cast<int>(std::ceil(thickness / 2));
    for (int s = 0; s <= steps; ++s) {
        const double f = static_cast<double>(s) / steps;
        const double cx = x0 + (x1 - x0) * f, cy = y0 + (y1 - y0) * f;
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                // Compares with the squared radius: a thickness of 1 allows 0.25, which is the
                // centre pixel alone, and 3 allows 2.25, a 3 x 3 block.
                if (dx * dx + dy * dy > thickness * thickness / 4) continue;
                const auto xx = static_cast<std::int32_t>(std::lround(cx)) + dx;
                const auto yy = static_cast<std::int32_t>(std::lround(cy)) + dy;
                if (xx >= 0 && yy >= 0 && xx < onto.width && yy < onto.height) onto.at(xx, yy) = 0;
            }
        }
    }
}

#if HEXOLAN_TEST_ZINT
namespace {
// What zint draws of `z` once set up; empty when it refuses the data.
GreyImage zintDrawn(zint_symbol* z, const std::string& data) {
    GreyImage out;
    // In zint, codes below 5 are success or warnings, and a picture drawn with a warning is kept;
    // from 5 up they are errors.
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) < 5 &&
        ZBarcode_Buffer(z, 0) < 5) {
        out = GreyImage(z->bitmap_width, z->bitmap_height);
        for (std::int32_t y = 0; y < out.height; ++y) {
            for (std::int32_t x = 0; x < out.width; ++x) {
                // The bitmap holds three bytes a pixel, with no padding between rows.
                const unsigned char* p =
                    z->bitmap + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                     static_cast<std::size_t>(x));
                out.at(x, y) = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
        }
    }
    // Takes over the symbol from the caller and frees it whether or not it was drawn. The bitmap
    // belongs to it, so the pixels are copied out first.
    ZBarcode_Delete(z);
    return out;
}

GreyImage zintSymbol(int symbology, const std::string& data, int scale) {
    zint_symbol* z = ZBarcode_Create();
    z->symbology = symbology;
    z->scale = static_cast<float>(scale) / 2; // zint draws 2 pixels a module at scale 1
    return zintDrawn(z, data);
}
} // namespace

GreyImage code128(const std::string& data, int scale) { return zintSymbol(BARCODE_CODE128, data, scale); }
GreyImage qrCode(const std::string& data, int scale) { return zintSymbol(BARCODE_QRCODE, data, scale); }
GreyImage dataMatrix(const std::string& data, int scale) { return zintSymbol(BARCODE_DATAMATRIX, data, scale); }
GreyImage aztec(const std::string& data, int scale) { return zintSymbol(BARCODE_AZTEC, data, scale); }
GreyImage pdf417(const std::string& data, int scale) { return zintSymbol(BARCODE_PDF417, data, scale); }
GreyImage zintMaxiCode(const std::string& data, int mode, const std::string& primary, double scale) {
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_MAXICODE;
    z->option_1 = mode;
    z->input_mode = DATA_MODE;
    // Passed on as it is, not halved as in zintSymbol, so the two scales are not in the same unit.
    z->scale = static_cast<float>(scale);
    // The field is a fixed array: longer text is cut to fit and still ends in a null.
    if (!primary.empty()) std::snprintf(z->primary, sizeof z->primary, "%s", primary.c_str());
    return zintDrawn(z, data);
}
// Lets a caller tell a build without zint from data that zint refused, as both give an empty
// picture.
bool haveZint() { return true; }
#else
// The same signatures as above, so callers compile and link in either build.
GreyImage code128(const std::string&, int) { return {}; }
GreyImage qrCode(const std::string&, int) { return {}; }
GreyImage dataMatrix(const std::string&, int) { return {}; }
GreyImage aztec(const std::string&, int) { return {}; }
GreyImage pdf417(const std::string&, int) { return {}; }
GreyImage zintMaxiCode(const std::string&, int, const std::string&, double) { return {}; }
bool haveZint() { return false; }
#endif

} // namespace hexolan::testkit

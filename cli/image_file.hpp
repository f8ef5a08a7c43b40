// SPDX-License-Identifier: MIT
// Pictures from files for the reading side: PNG, JPEG, BMP, PGM and PPM, TIFF, told apart by
// their first bytes, never by their names, and turned grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hexolan/reading/image.hpp"

namespace hexolan::cli {

enum class ImageFormat { Png, Jpeg, Bmp, Pnm, Tiff };

// The format whose signature `bytes` start with: PNG's eight bytes, JPEG's FF D8 FF, "BM",
// "P2", "P3", "P5" or "P6" followed by white space, TIFF's "II*\0" or "MM\0*".
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes) noexcept;

// "PNG", "JPEG", ...
const char* nameOf(ImageFormat format) noexcept;

// The bytes a picture file may hold: 256 MB.
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{256} << 20;

// The picture in `bytes`, grey (colours by their luma, transparency over white). `name` names
// it in messages. Raises error 13 "NAME is not a PNG, JPEG, BMP, PGM, PPM or TIFF picture",
// error 5 "NAME: a damaged FORMAT picture: ..." for one that cannot be read, error 7 for a
// picture beyond the library's pixel limit (64 M pixels), checked before its pixels are read.
// `page` picks a page of a TIFF of several (from 0; error 5 for one it does not have); the
// other formats hold one picture, and take only page 0.
reading::GreyImage decodeImage(std::span<const std::uint8_t> bytes, const std::string& name, std::size_t page = 0);

// How many pictures `bytes` hold: a TIFF's pages (1 when they cannot be counted: decodeImage
// then says what is wrong), 1 for every other format.
std::size_t pictureCount(std::span<const std::uint8_t> bytes);

// The picture in the file at `path`: the errors of openInput (53, 70, 75), error 6 for a file
// larger than kMaxImageFileBytes, and those of decodeImage.
reading::GreyImage readImageFile(const std::string& path);

} // namespace hexolan::cli

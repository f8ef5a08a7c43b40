// SPDX-License-Identifier: MIT
// The files of the web page, built into the tool.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hexolan::cli {

struct WebAsset {
    std::string_view name; // the file name in cli/web, served as /NAME
    std::span<const unsigned char> bytes;
};

// Every file of cli/web, by name.
std::span<const WebAsset> webAssets();

} // namespace hexolan::cli

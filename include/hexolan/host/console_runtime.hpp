// SPDX-License-Identifier: MIT
// The runtime services of a console or library host.
#pragma once

#include "hexolan/export.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hexolan/host/surface.hpp"

namespace hexolan::host {

// The runtime of a console or library host: SavePicture writes a bitmap file atomically,
// MsgBox hands its text to a sink the host chooses (standard error by default).
class HEXOLAN_API ConsoleRuntime : public Runtime {
  public:
    using Sink = std::function<void(const std::string&)>;
    explicit ConsoleRuntime(Sink sink = {});

    void SavePicture(const ImageView& picture, const std::string& path) override;
    void MsgBox(const std::string& text) override;

  private:
    Sink sink_;
    std::vector<std::uint8_t> file_; // the last bitmap file, kept for its capacity
};

} // namespace hexolan::host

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
// MsgBox hands its text to the sink the host chooses. Without a sink a message is only kept
// (lastMessage): a library inside another program never writes to that program's streams.
// A console tool that wants its messages on standard error passes standardError().
class HEXOLAN_API ConsoleRuntime : public Runtime {
  public:
    using Sink = std::function<void(const std::string&)>;
    explicit ConsoleRuntime(Sink sink = {});

    // A sink that writes each message on a line of standard error.
    static Sink standardError();

    void SavePicture(const ImageView& picture, const std::string& path) override;
    void MsgBox(const std::string& text) override;

    // The text of the last MsgBox, whether or not a sink took it; empty before the first.
    const std::string& lastMessage() const noexcept { return lastMessage_; }

  private:
    Sink sink_;
    std::string lastMessage_;
    std::vector<std::uint8_t> file_; // the last bitmap file, kept for its capacity
};

} // namespace hexolan::host

// SPDX-License-Identifier: MIT
#include "hexolan/host/console_runtime.hpp"

#include <iostream>

#include "hexolan/host/bmp.hpp"
#include "hexolan/host/file_writer.hpp"

namespace hexolan::host {

// Saves pictures as BMP files by way of one reused buffer, and passes messages to an optional sink
// while remembering the latest.
ConsoleRuntime::ConsoleRuntime(Sink sink) : sink_(std::move(sink)) {}

ConsoleRuntime::Sink ConsoleRuntime::standardError() {
    return [](const std::string& text) { std::cerr << text << '\n'; };
}

void ConsoleRuntime::SavePicture(const ImageView& picture, const std::string& path) {
    encodeBmp(picture, file_);
    writeFileAtomically(path, file_);
}

void ConsoleRuntime::MsgBox(const std::string& text) {
    // Stored before the sink runs, so the text is kept even without a sink.
    lastMessage_ = text;
    if (sink_) sink_(text);
}

} // namespace hexolan::host

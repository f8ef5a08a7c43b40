// SPDX-License-Identifier: MIT
// JSON as the tool reads it: settings files and JSON Lines records.
#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace hexolan::cli {

// Parses `text` as nlohmann::json::parse does (raising its exceptions), and sets `repeated`
// to the first key that the top-level object holds twice, compared after unescaping (""
// when none is): a document with a key twice keeps only the last one, so the caller refuses
// it rather than guess.
inline nlohmann::json parseJson(const std::string& text, std::string& repeated) {
    repeated.clear();
    std::set<std::string> seen;
    return nlohmann::json::parse(text, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && repeated.empty() &&
            !seen.insert(parsed.get<std::string>()).second) {
            repeated = parsed.get<std::string>();
        }
        return true;
    });
}

} // namespace hexolan::cli

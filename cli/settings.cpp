// SPDX-License-Identifier: MIT
// Settings files: the control's thirteen persisted values as a JSON object.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "hexolan/encoding/secondary.hpp"
#include "hexolan/persisted.hpp"
#include "json.hpp"

namespace hexolan::cli {

namespace {

std::size_t lineOfOffset(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of the `nth` (from 1) place where `key` stands as a key, followed by its colon;
// 0 when it is not found as written (a key spelt with escapes).
std::size_t lineOfKey(const std::string& text, const std::string& key, int nth = 1) {
    const std::string quoted = '"' + key + '"';
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        const std::size_t next = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (next != std::string::npos && text[next] == ':' && --nth == 0) return lineOfOffset(text, at);
    }
    return 0;
}

Error located(const Error& e, const std::string& path, std::size_t line, const std::string& key) {
    return Error(e.number(), path + ":" + std::to_string(line) + ": " + key + ": " + e.detail());
}

// The numbers a 32-bit key holds, and what they are called in a refusal. A colour is
// 0x00BBGGRR: anything above 0xFFFFFF, or below 0, is not one.
struct NumberRange {
    std::int64_t min, max;
    const char* what;
};
std::optional<NumberRange> rangeOf(Persisted what) {
    if (what == Persisted::BackColor || what == Persisted::BarColor)
        return NumberRange{0, 0xFFFFFF, "a colour 0x00BBGGRR (0 to 16777215)"};
    if (what == Persisted::Eci) return NumberRange{0, encoding::kMaxEci, "an ECI number (0 to 999999)"};
    return std::nullopt;
}

const std::string kUnicodeKey(persistedSetting(Persisted::Unicode).key);

} // namespace

host::MemoryPropertyBag readSettingsFile(const std::string& path) {
    if (path == "-") return parseSettings(readBounded(std::cin, kMaxSettingsBytes, "standard input"), "stdin");
    std::ifstream in = openInput(path);
    return parseSettings(readBounded(in, kMaxSettingsBytes, path), path);
}

host::MemoryPropertyBag parseSettings(const std::string& text, const std::string& path) {
    nlohmann::json document;
    std::string repeated;
    try {
        document = parseJson(text, repeated);
    } catch (const nlohmann::json::parse_error& e) {
        throw Error(Error::kTypeMismatch, path + ":" + std::to_string(lineOfOffset(text, e.byte > 0 ? e.byte - 1 : 0)) +
                                              ": malformed JSON: " + e.what());
    } catch (const nlohmann::json::exception& e) {
        // A number beyond the range of a double, for instance; the parser gives no position.
        throw Error(Error::kTypeMismatch, path + ": malformed JSON: " + e.what());
    }
    if (!document.is_object()) throw Error(Error::kTypeMismatch, path + ":1: a settings file is one JSON object");
    if (!repeated.empty()) {
        throw located(
            Error::overflow("the key is given twice (first on line " + std::to_string(lineOfKey(text, repeated)) + ")"),
            path, lineOfKey(text, repeated, 2), repeated);
    }

    // Every value is converted and checked before anything reaches the control. The texts
    // of a Unicode symbol are kept as the UTF-8 they are; others are ISO-8859-1.
    const auto unicodeKey = document.find(kUnicodeKey);
    const bool unicode = unicodeKey != document.end() && unicodeKey->is_boolean() && unicodeKey->get<bool>();
    host::MemoryPropertyBag bag;
    for (const auto& [name, value] : document.items()) {
        const std::size_t line = lineOfKey(text, name);
        const PersistedSetting* key = findPersisted(name);
        try {
            if (!key) throw Error::invalidArgument("unknown key");
            host::PropertyValue stored;
            if (value.is_string() && unicode) {
                checkUtf8(value.get<std::string>(), name);
                stored = value.get<std::string>();
            } else if (value.is_string()) {
                stored = utf8ToLatin1(value.get<std::string>(), name);
            } else if (value.is_boolean()) {
                stored = value.get<bool>();
            } else if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT32_MAX) {
                throw Error::overflow(std::to_string(value.get<std::uint64_t>()) + " does not fit 32 bits");
            } else if (value.is_number_integer()) {
                const auto n = value.get<std::int64_t>();
                if (n < INT32_MIN || n > INT32_MAX) throw Error::overflow(std::to_string(n) + " does not fit 32 bits");
                if (const auto range = rangeOf(key->holds); range && (n < range->min || n > range->max)) {
                    throw Error::overflow(std::to_string(n) + " is not " + range->what);
                }
                stored = static_cast<std::int32_t>(n);
            } else {
                throw Error::typeMismatch("expected text, a whole number or true/false, found " +
                                          std::string(value.type_name()));
            }
            bag.WriteProperty(name, convertPersisted(*key, stored));
        } catch (const Error& e) {
            throw located(e, path, line, name);
        }
    }
    return bag;
}

void Canvas::restore(const host::MemoryPropertyBag& bag) {
    // Keys a file leaves out are the tool's defaults: a file of only a message is a mode-4
    // symbol, not the control's creation default of mode 3 with a carrier of its own.
    apply(ControlSettings{});
    host::MemoryPropertyBag copy = bag; // ReadProperties reads through a non-const bag
    restoreHostSettings(control, copy);
}

void writeSettingsFile(const host::MemoryPropertyBag& bag, const std::string& path) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    const bool unicode = bag.contains(kUnicodeKey) && host::toBool(bag.at(kUnicodeKey));
    for (const std::string& key : bag.keys()) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    document[key] = unicode ? v : latin1ToUtf8(v);
                } else {
                    document[key] = v;
                }
            },
            bag.at(key));
    }
    const std::string text = document.dump(2) + "\n";
    try {
        host::writeFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const Error& e) {
        throw namingFile(e, path);
    }
}

} // namespace hexolan::cli

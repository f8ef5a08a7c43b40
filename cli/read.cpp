// SPDX-License-Identifier: MIT
// hexolan read: the symbols in pictures, their messages and where they are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hexolan/reading/grade.hpp"

#include "cli.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/reading/read.hpp"
#include "image_file.hpp"

namespace hexolan::cli {

namespace {

// Pixels and degrees to a tenth.
double tenth(double v) { return std::round(v * 10) / 10; }

// A direction to a tenth of a degree in [0, 360): just under 360 rounds to 0, not 360.0.
double directionTenth(double degrees) {
    const double d = tenth(degrees);
    return d >= 360 ? d - 360 : d;
}

// Rounds through tenth first, so the plain report and the JSON show the same value: 0.25 becomes
// 2.5, then 3, then 0.3, where "%.1f" alone would print 0.2.
std::string fixed1(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", tenth(v));
    return buffer;
}

// Pads with zeros on the left, so 56 prints as 056; a longer number keeps all its digits.
std::string threeDigits(std::int16_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(v));
    return buffer;
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char b : bytes) {
        // The cast keeps a byte of 0x80 or more from becoming a negative index where char is
        // signed: 0xE9 gives 14 and 9, hence "e9".
        const auto code = static_cast<unsigned char>(b);
        out += digits[code >> 4];
        out += digits[code & 15];
    }
    return out;
}

// Characters that change how a terminal shows the text around them: the C1 controls, and the
// marks and overrides of bidirectional text (which can show a line reordered).
bool isC1(char32_t c) { return c >= 0x80 && c <= 0x9F; }
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string hex4(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
    return buffer;
}

// A message's text (UTF-8) on one line, as it is typed back to -d: "~~" for "~", "~dNNN" for
// the controls 0-31, 127 and 128-159. A bidirectional control has no tilde escape, so a text
// holding one is shown in zint's escapes instead (-d takes it back with --escapes zint): "\\"
// for "\", "\dNNN" for the controls 0-31 and 127, "\uNNNN" for the C1 and bidirectional ones.
// The bool says which: true for zint's.
std::pair<std::string, bool> typedForm(const std::string& text) {
    const std::u32string points = encoding::decodeUtf8(text, "text");
    const bool zint = std::any_of(points.begin(), points.end(), isBidiControl);
    std::string out;
    out.reserve(text.size());
    const auto decimal = [&](char escape, char32_t c) {
        out += escape;
        out += 'd';
        out += static_cast<char>('0' + c / 100);
        out += static_cast<char>('0' + c / 10 % 10);
        out += static_cast<char>('0' + c % 10);
    };
    for (const char32_t c : points) {
        if (c < 32 || c == 127) {
            decimal(zint ? '\\' : '~', c);
        } else if (zint && (isC1(c) || isBidiControl(c))) {
            out += "\\u" + hex4(c);
        } else if (isC1(c)) {
            decimal('~', c);
        } else if (c == (zint ? U'\\' : U'~')) {
            out += zint ? "\\\\" : "~~";
        } else {
            out += encoding::utf8Of(c);
        }
    }
    return {out, zint};
}

// JSON as nlohmann writes it, with the C1 and bidirectional controls in its strings written
// as \u escapes too, as it writes the C0 ones: the line then shows no such character raw.
std::string withControlsEscaped(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    std::size_t i = 0;
    while (i < json.size()) {
        const auto lead = static_cast<unsigned char>(json[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (n > 1 && i + n <= json.size()) {
            // The dump is UTF-8 (invalid bytes were replaced), so each sequence is whole.
            const std::u32string c = encoding::decodeUtf8(std::string_view(json).substr(i, n), "text");
            if (c.size() == 1 && (isC1(c[0]) || isBidiControl(c[0]))) {
                out += "\\u" + hex4(c[0]);
                i += n;
                continue;
            }
        }
        out.append(json, i, n);
        i += n;
    }
    return out;
}

// k follows the order of kBlockNames, and both reports loop over the two together, so they must
// stay in step. The pointer leads into c and is good only as long as c is.
const ecc::BlockCorrection* blockOf(const ecc::SymbolCorrection& c, int k) {
    return k == 0 ? &c.primary : k == 1 ? &c.even : &c.odd;
}
constexpr const char* kBlockNames[] = {"primary", "even", "odd"};

std::string plainOf(const std::string& file, const ReadSymbol& s, std::size_t number, std::size_t count) {
    const reading::Message& m = *s.decoded.message;
    std::ostringstream out;
    out << file << ": symbol " << number << " of " << count << '\n';
    const auto [typed, zint] = typedForm(m.text);
    out << (zint ? "  text (zint escapes): " : "  text: ") << typed << '\n';
    out << "  mode: " << m.mode << '\n';
    if (m.postalCode) out << "  postal code: " << latin1ToUtf8(*m.postalCode) << '\n';
    if (m.country) out << "  country: " << threeDigits(*m.country) << '\n';
    if (m.service) out << "  class of service: " << threeDigits(*m.service) << '\n';
    if (m.structuredAppend) out << "  structured append: " << m.position << " of " << m.count << '\n';
    for (const auto& [at, eci] : m.ecis) out << "  ECI: " << eci << " at byte " << at << '\n';
    out << "  corrected:";
    for (int k = 0; k < 3; ++k) {
        const ecc::BlockCorrection* b = blockOf(s.decoded.correction, k);
        out << (k ? ", " : " ") << kBlockNames[k] << ' ' << b->errors + b->erasures << '/' << b->checkSymbols;
    }
    out << '\n';
    if (s.decoded.doubtful()) out << "  doubtful: " << s.decoded.correction.doubt() << '\n';
    out << "  centre: " << fixed1(s.found.centreX) << ", " << fixed1(s.found.centreY) << " px\n";
    out << "  rotation: " << fixed1(directionTenth(s.found.rotation)) << " degrees\n";
    out << "  module: " << fixed1(s.found.moduleSize) << " px\n";
    if (s.found.mirrored) out << "  mirrored\n";
    if (s.found.inverted) out << "  inverted\n";
    return out.str();
}

std::string jsonOf(const std::string& file, std::size_t page, const std::vector<std::string>& warnings,
                   const ReadSymbol& s) {
    const reading::Message& m = *s.decoded.message;
    nlohmann::ordered_json j;
    j["file"] = file;
    j["page"] = page;
    j["text"] = m.text;
    j["bytes"] = hexOf(m.bytes);
    j["mode"] = m.mode;
    j["postal_code"] = m.postalCode ? nlohmann::ordered_json(latin1ToUtf8(*m.postalCode)) : nullptr;
    j["country"] = m.country ? nlohmann::ordered_json(*m.country) : nullptr;
    j["service"] = m.service ? nlohmann::ordered_json(*m.service) : nullptr;
    j["position"] = m.structuredAppend ? nlohmann::ordered_json(m.position) : nullptr;
    j["count"] = m.structuredAppend ? nlohmann::ordered_json(m.count) : nullptr;
    nlohmann::ordered_json ecis = nlohmann::ordered_json::array();
    for (const auto& [at, eci] : m.ecis) ecis.push_back({{"eci", eci}, {"at", at}});
    j["ecis"] = ecis;
    nlohmann::ordered_json correction;
    for (int k = 0; k < 3; ++k) {
        const ecc::BlockCorrection* b = blockOf(s.decoded.correction, k);
        correction[kBlockNames[k]] = {{"errors", b->errors}, {"erasures", b->erasures}, {"capacity", b->checkSymbols}};
    }
    j["correction"] = correction;
    j["doubtful"] = s.decoded.doubtful();
    j["centre"] = {tenth(s.found.centreX), tenth(s.found.centreY)};
    j["rotation"] = directionTenth(s.found.rotation);
    j["module_px"] = tenth(s.found.moduleSize);
    j["mirrored"] = s.found.mirrored;
    j["inverted"] = s.found.inverted;
    j["warnings"] = warnings;
    return withControlsEscaped(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The bytes of a picture file, or of standard input for "-".
std::string bytesOf(const std::string& file) {
    if (file != "-") {
        std::ifstream in = openInput(file);
        return readBounded(in, kMaxImageFileBytes, file);
    }
    return readBounded(std::cin, kMaxImageFileBytes, "standard input");
}

// The pages of a TIFF read: each is a picture, and a file of more is said to hold more.
constexpr std::size_t kMostPages = 256;

} // namespace

int runRead(const ReadOptions& options) {
    std::size_t read = 0;
    std::size_t doubtful = 0;
    bool firstBlock = true;
    for (const std::string& file : options.files) {
        const std::string fileName = file == "-" ? "standard input" : file;
        std::string bytes;
        try {
            bytes = bytesOf(file);
        } catch (const Error& e) {
            std::cerr << "hexolan: error " << e.number() << ": " << printable(e.detail()) << '\n';
            continue;
        }
        const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const std::size_t pages = pictureCount(data);
        for (std::size_t page = 0; page < std::min(pages, kMostPages); ++page) {
            const std::string name = pages > 1 ? fileName + ", page " + std::to_string(page + 1) : fileName;
            reading::PictureRead found;
            reading::GreyImage picture(1, 1);
            try {
                picture = decodeImage(data, name, page);
                found = reading::readPicture(picture.view());
            } catch (const Error& e) {
                std::cerr << "hexolan: error " << e.number() << ": " << printable(e.detail()) << '\n';
                continue;
            }
            // What the reader could not do in this picture, said on standard error and with
            // each symbol of it in --json.
            std::vector<std::string> warnings;
            if (found.untried > 0) {
                warnings.push_back("more places looked like finders than the 512 tried (" +
                                   std::to_string(found.untried) + " more); symbols there were not looked for");
            }
            if (page == 0 && pages > kMostPages) {
                warnings.push_back("a TIFF of " + std::to_string(pages) + " pages: only the first " +
                                   std::to_string(kMostPages) + " are read");
            }
            for (const std::string& w : warnings) std::cerr << "hexolan: warning: " << name << ": " << w << '\n';
            for (const ReadSymbol& s : found.unread) {
                std::cerr << "hexolan: " << name << ": a symbol at (" << fixed1(s.found.centreX) << ", "
                          << fixed1(s.found.centreY) << ") could not be decoded: " << s.decoded.failure << '\n';
            }
            if (found.symbols.empty() && found.unread.empty()) {
                std::cerr << "hexolan: " << name << ": no symbol found\n";
            }
            for (std::size_t i = 0; i < found.symbols.size(); ++i) {
                const ReadSymbol& s = found.symbols[i];
                if (s.decoded.doubtful()) {
                    ++doubtful;
                    std::cerr << "hexolan: " << name << ": the symbol at (" << fixed1(s.found.centreX) << ", "
                              << fixed1(s.found.centreY) << ") is doubtful: " << s.decoded.correction.doubt()
                              << ", and it may read as another symbol"
                              << (options.acceptDoubtful ? "\n" : " (--accept-doubtful takes it)\n");
                }
                if (options.json) {
                    std::string line = jsonOf(fileName, page + 1, warnings, s);
                    if (options.grade) {
                        line.pop_back(); // the object's closing brace: the grade goes inside
                        line += ",\"grade\":" + reading::gradeJson(reading::grade(picture.view(), s)) + "}";
                    }
                    std::cout << line << '\n';
                } else {
                    if (!firstBlock) std::cout << '\n';
                    std::cout << plainOf(name, s, i + 1, found.symbols.size());
                    if (options.grade) {
                        std::istringstream report(reading::formatGrade(reading::grade(picture.view(), s)));
                        for (std::string line; std::getline(report, line);) std::cout << "  " << line << '\n';
                    }
                }
                firstBlock = false;
            }
            read += found.symbols.size();
        }
    }
    std::cout.flush();
    if (doubtful > 0 && !options.acceptDoubtful) return 3;
    return read > 0 ? 0 : 1;
}

} // namespace hexolan::cli

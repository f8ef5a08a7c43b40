// SPDX-License-Identifier: MIT
// hexolan read: the symbols in pictures, their messages and where they are.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "hexolan/reading/grade.hpp"

#include "cli.hpp"
#include "hexolan/encoding/tilde.hpp"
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

std::string fixed1(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", tenth(v));
    return buffer;
}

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
        const auto code = static_cast<unsigned char>(b);
        out += digits[code >> 4];
        out += digits[code & 15];
    }
    return out;
}

const ecc::BlockCorrection* blockOf(const ecc::SymbolCorrection& c, int k) {
    return k == 0 ? &c.primary : k == 1 ? &c.even : &c.odd;
}
constexpr const char* kBlockNames[] = {"primary", "even", "odd"};

std::string plainOf(const std::string& file, const ReadSymbol& s, std::size_t number, std::size_t count) {
    const reading::Message& m = *s.decoded.message;
    std::ostringstream out;
    out << file << ": symbol " << number << " of " << count << '\n';
    out << "  text: " << encoding::withTildeEscapes(m.text) << '\n';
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

std::string jsonOf(const std::string& file, const ReadSymbol& s) {
    const reading::Message& m = *s.decoded.message;
    nlohmann::ordered_json j;
    j["file"] = file;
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
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

reading::GreyImage pictureOf(const std::string& file) {
    if (file != "-") return readImageFile(file);
    const std::string bytes = readBounded(std::cin, kMaxImageFileBytes, "standard input");
    return decodeImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "standard input");
}

} // namespace

int runRead(const ReadOptions& options) {
    std::size_t read = 0;
    std::size_t doubtful = 0;
    bool firstBlock = true;
    for (const std::string& file : options.files) {
        const std::string name = file == "-" ? "standard input" : file;
        reading::PictureRead found;
        reading::GreyImage picture(1, 1);
        try {
            picture = pictureOf(file);
            found = reading::readPicture(picture.view());
        } catch (const Error& e) {
            std::cerr << "hexolan: error " << e.number() << ": " << printable(e.detail()) << '\n';
            continue;
        }
        for (const ReadSymbol& s : found.unread) {
            std::cerr << "hexolan: " << name << ": a symbol at (" << fixed1(s.found.centreX) << ", "
                      << fixed1(s.found.centreY) << ") could not be decoded: " << s.decoded.failure << '\n';
        }
        if (found.symbols.empty() && found.unread.empty()) std::cerr << "hexolan: " << name << ": no symbol found\n";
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
                std::string line = jsonOf(name, s);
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
    std::cout.flush();
    if (doubtful > 0 && !options.acceptDoubtful) return 3;
    return read > 0 ? 0 : 1;
}

} // namespace hexolan::cli

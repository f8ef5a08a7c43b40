// SPDX-License-Identifier: MIT
// hexolan serve: the symbol of a request's parameters, a description of it, a batch as a ZIP
// archive, and the web page, over HTTP/1.1 with keep-alive.
//
// Connections are coroutines on a fixed pool of threads; reads and writes wait without a
// thread, so a slow client holds none. Each read has a deadline for the whole of it (the
// headers, then the body), not one per packet: a client that sends a byte a second is cut off
// when the deadline passes.
#include <utility> // before Asio: its awaitable uses std::exchange

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "hexolan/model/compose.hpp"
#include "hexolan/version.hpp"
#include "json.hpp"
#include "serve.hpp"
#include "web_assets.hpp"
#include "zip.hpp"

namespace hexolan::cli {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// ---- SHA-256, for the entity tags ----

class Sha256 {
  public:
    // Fills block_ and compresses it whenever it holds 64 bytes, so used_ is below 64 each time
    // this returns. The input may come in pieces of any size: adding "ab" and then "c" hashes as
    // "abc" does.
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            block_[used_++] = static_cast<std::uint8_t>(c);
            if (used_ == 64) compress();
        }
        length_ += bytes.size();
    }
    // Pads and compresses in place, so the object is spent afterwards: a further add or a second
    // call of hex would work on the padded state and not give the digest of the input. The result
    // has 64 lowercase digits.
    std::string hex() {
        // The length of the input alone, in bits: the padding below goes straight into block_ and
        // does not pass through add. An input of 3 bytes gives 24.
        const std::uint64_t bits = 8 * length_;
        block_[used_++] = 0x80;
        // The last 8 of the 64 bytes are kept for the length, so the data and the 0x80 byte may
        // take 56 at most. A tail of 55 bytes makes 56 and fits; a tail of 56 makes 57, so this
        // block is filled up with zeros and the length goes into one more.
        if (used_ > 56) {
            while (used_ < 64) block_[used_++] = 0;
            compress();
        }
        while (used_ < 56) block_[used_++] = 0;
        // The most significant byte comes first, as SHA-256 lays the length down; after eight
        // bytes used_ is 64 and the block is full.
        for (int k = 7; k >= 0; --k) block_[used_++] = static_cast<std::uint8_t>(bits >> (8 * k));
        compress();
        std::string out;
        // Eight digits for 32 bits, and the terminating NUL.
        char digits[9];
        for (const std::uint32_t h : state_) {
            std::snprintf(digits, sizeof digits, "%08x", h);
            out += digits;
        }
        return out;
    }

  private:
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the calls
    // below pass constants from 2 to 25.
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    // Needs all 64 bytes of block_ to be filled. It mixes them into state_ and sets used_ back to
    // 0, but does not wipe the bytes, which is why hex() writes its zeros one by one.
    void compress() {
        static constexpr std::array<std::uint32_t, 64> k = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::array<std::uint32_t, 64> w{};
        for (std::size_t i = 0; i < 16; ++i) {
            // Puts the words together with the high byte first, whatever the byte order of the
            // machine: the bytes of "abc" followed by 0x80 give 0x61626380.
            w[i] = static_cast<std::uint32_t>(block_[4 * i]) << 24 |
                   static_cast<std::uint32_t>(block_[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
        }
        // Stretches the 16 words of the block to 64, one for each round. These sums, like those of
        // the rounds, wrap modulo 2^32, which the algorithm counts on; the type must stay unsigned
        // and 32 bits wide.
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = state_;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + maj;
            // Each value moves down one place, with new ones entering at the first and the fifth.
            // The whole right side is worked out before v changes, so no old value is lost
            // halfway.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        // Added to the earlier state and not put in its place: this chains the blocks, so that the
        // digest depends on all of them.
        for (std::size_t i = 0; i < 8; ++i) state_[i] += v[i];
        used_ = 0;
    }

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

// ---- What a request asks and what it is answered ----

// An answer that is not the file asked for: HTTP status, error number, description, field.
struct Refusal {
    unsigned status;
    std::int32_t number;
    std::string description;
    std::string field;
};

// The status is the caller's choice, because the same Error type can mean a bad parameter in one
// place and a fault of the service in another. Without a field the answer names none.
Refusal refusal(unsigned status, const Error& e, std::string field = {}) {
    return {status, e.number(), printable(e.detail()), std::move(field)};
}

struct Reply {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    // A list and not a map, since a name may come more than once: each warning gets an
    // X-Hexolan-Warning header of its own.
    std::vector<std::pair<std::string, std::string>> headers;
};

std::string errorJson(const Refusal& r) {
    nlohmann::json j;
    j["error"] = r.number;
    j["description"] = r.description;
    if (!r.field.empty()) j["field"] = r.field;
    // The replace handler matters here: with the default one, a description that is not valid
    // UTF-8 would make dump throw while an error is being answered.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Reply errorReply(const Refusal& r) {
    Reply reply;
    reply.status = r.status;
    reply.contentType = "application/json";
    reply.body = errorJson(r);
    return reply;
}

// Takes both letter cases. The -1 for anything else lets percentDecoded test both digits at once
// before it uses them.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query component with %XX decoded and '+' a blank; nullopt for a malformed escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // An escape needs two characters after the '%', and this test has to precede the reads
            // below. "%4" has size 2, so 0 + 2 >= 2 refuses it; "%41" has size 3 and goes on.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. The 2 added below and the loop's own step then
            // pass over all three characters.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A warning as a header value: printable ASCII as it is, every other byte (and '%') as %XX.
std::string headerSafe(std::string_view text) {
    std::string out;
    char escape[4];
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // A line break in a warning becomes %0D or %0A and so cannot end the header early. '%'
        // itself becomes %25, which keeps a real escape apart from plain text. The two UTF-8 bytes
        // of "é" go out as %C3%A9.
        if (b >= 0x20 && b < 0x7F && b != '%') {
            out += c;
        } else {
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            out += escape;
        }
    }
    return out;
}

using Parameters = std::map<std::string, std::string>;

// The parameters of a query string; a name given twice is error 6.
Parameters queryParameters(std::string_view query) {
    Parameters out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        // The text is split at '&' and '=' first and decoded afterwards, so that %26 or %3D stays
        // inside the name or value it belongs to. Without a further '&' the piece is the whole
        // rest, and the query becomes empty, which ends the loop.
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Passes over the empty piece in "a=1&&b=2", and a leading '&'.
        if (pair.empty()) continue;
        // Only the first '=' parts name from value: "a=b=c" is the name a with the value b=c, and
        // "strict" alone is a name with an empty value.
        const std::size_t eq = pair.find('=');
        const auto name = percentDecoded(pair.substr(0, eq));
        const auto value = percentDecoded(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value) {
            // The field can be named only when the name itself was decoded; if the name is the
            // malformed part, the field stays empty and the description shows the raw pair.
            throw FieldError(Error::invalidArgument("\"" + std::string(pair) + "\" is not percent-encoded"),
                             name ? *name : std::string{});
        }
        // emplace leaves the map as it is when the name is there already, and says so. Names are
        // compared after decoding, so "dpi" and "%64pi" count as the same one.
        if (!out.emplace(*name, *value).second) {
            throw FieldError(Error::overflow("parameter \"" + *name + "\" is given twice"), *name);
        }
    }
    return out;
}

// The parameters of a JSON object; a key twice is error 6, another document error 13 or 5.
Parameters jsonParameters(const std::string& body, const std::set<std::string>& flags) {
    nlohmann::json object;
    std::string repeated;
    try {
        object = parseJson(body, repeated);
    } catch (const nlohmann::json::exception& e) {
        throw Error::invalidArgument(std::string("malformed JSON: ") + e.what());
    }
    // The shape is checked before repeated keys, so an array gets the type error even if an object
    // inside it repeats a key.
    if (!object.is_object()) throw Error::typeMismatch("the body is one JSON object");
    if (!repeated.empty()) throw FieldError(Error::overflow("\"" + repeated + "\" is given twice"), repeated);
    // A flag may be true or false as well as its text.
    for (auto& [key, value] : object.items()) {
        // Only names in flags are turned into text; a boolean under another name is left for
        // recordFieldsOf to judge. value refers into the object, so the change is made in place.
        if (value.is_boolean() && flags.count(key)) value = value.get<bool>() ? "true" : "false";
    }
    return recordFieldsOf(object);
}

// A flag parameter, taken as the batch's zip_fill column is.
bool flagParameter(const Parameters& p, const std::string& name) {
    const auto it = p.find(name);
    if (it == p.end()) return false;
    try {
        return flagField(it->second, name);
    } catch (const UsageError& e) {
        throw FieldError(Error::invalidArgument(e.text), name);
    }
}

std::optional<std::string> parameter(const Parameters& p, const std::string& name) {
    const auto it = p.find(name);
    return it == p.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// prepare() takes these out of the record's fields and reads each by its own name, and batch()
// allows them in its query next to "format". A name added here but not read in prepare() would be
// accepted and have no effect.
const std::set<std::string> kDrawingParameters = {"dpi",    "fg",        "bg",     "quiet_zone",
                                                  "rotate", "module_mm", "strict", "verify"};
const std::set<std::string> kFlags = {"strict", "zip_fill", "verify"};

// How the service names output formats in paths and types.
struct FormatInfo {
    const char* extension;
    output::Format format;
    const char* contentType;
};
// Both answer() and routeOf() walk this table, so an entry here opens the path "/v1/symbol." plus
// its extension and gives that path its own metrics route.
constexpr FormatInfo kFormats[] = {{"png", output::Format::Png, "image/png"},
                                   {"bmp", output::Format::Bmp, "image/bmp"},
                                   {"svg", output::Format::Svg, "image/svg+xml"},
                                   {"eps", output::Format::Eps, "application/postscript"},
                                   {"pdf", output::Format::Pdf, "application/pdf"}};

// One symbol's request, taken apart: its canvas with the settings on it, and what to say.
struct Prepared {
    Canvas canvas;
    FileOptions files;
    std::vector<std::string> warnings;
};

// The library's judgement of a symbol's settings, one input at a time in the order the encoder
// takes them, so that a refusal names the parameter the library refused: the mode, a carrier
// header in a mode without carrier fields, the carrier fields (each by the library's own
// check of it), and last the message, which is all that is left. Raises a 422 refusal.
void checkEachInput(const model::SymbolSettings& s) {
    const auto refused = [](const Error& e, std::string field) {
        return Refusal{422, e.number(), printable(e.detail()), std::move(field)};
    };
    try {
        model::checkMode(s.mode);
    } catch (const Error& e) {
        throw refused(e, "mode");
    }
    const bool carrier = s.mode == 2 || s.mode == 3;
    SymbolWorkspace workspace;
    if (s.carrierHeader && !carrier) {
        // The header alone, on a message that cannot be refused.
        model::SymbolSettings header;
        header.mode = s.mode;
        header.carrierHeader = s.carrierHeader;
        header.message = "A";
        try {
            encodeSymbol(header, workspace);
        } catch (const Error& e) {
            throw refused(e, "carrier_header");
        }
    }
    if (carrier && !s.postalCode.empty()) {
        // The carrier fields alone, on a message that cannot be refused: the library's own
        // refusal of them.
        model::SymbolSettings fields;
        fields.mode = s.mode;
        fields.postalCode = s.postalCode;
        fields.country = s.country;
        fields.serviceClass = s.serviceClass;
        fields.zipFill = s.zipFill;
        fields.unicode = s.unicode;
        fields.message = "A";
        try {
            encodeSymbol(fields, workspace);
        } catch (const Error& e) {
            // Named in the order the library takes them: as ISO-8859-1 text (Unicode fields),
            // then packed, the class of service first and the postal code, which is checked
            // against the country, last.
            const auto text = [&](const std::string& t) { return !s.unicode || encoding::holdsLatin1(t); };
            throw refused(e, !text(s.postalCode)                   ? "zip"
                             : !text(s.country)                    ? "country"
                             : !text(s.serviceClass)               ? "service"
                             : !validCarrierNumber(s.serviceClass) ? "service"
                             : !validCarrierNumber(s.country)      ? "country"
                                                                   : "zip");
        }
    }
    try {
        encodeSymbol(s, workspace);
    } catch (const Error& e) {
        throw refused(e, "data");
    }
}

// The parameters checked and put on a canvas. A parameter that cannot be taken is a 400
// refusal naming it; settings the library refuses, or a warning with strict, 422 (naming the
// parameter when the library refused one).
void prepare(const Parameters& params, bool allowName, std::optional<output::Format> format, Prepared& out) {
    Parameters fields;
    for (const auto& [name, value] : params) {
        if (kDrawingParameters.count(name)) continue;
        if (!knownColumn(name) || (name == "name" && !allowName)) {
            throw FieldError(Error::invalidArgument("unknown parameter \"" + name + "\""), name);
        }
        fields[name] = value;
    }
    const DrawingOptions drawing{parameter(params, "dpi"),
                                 parameter(params, "fg"),
                                 parameter(params, "bg"),
                                 parameter(params, "quiet_zone"),
                                 parameter(params, "rotate"),
                                 parameter(params, "module_mm"),
                                 {"dpi", "fg", "bg", "quiet_zone", "rotate", "module_mm"}};
    out.files.format = format;
    ControlSettings base;
    const bool strict = flagParameter(params, "strict");
    // With verify, each file is read back by the library's reader before it is sent.
    out.files.verify = flagParameter(params, "verify");
    try {
        takeLayoutOptions(drawing, out.files);
        if (const auto dpi = resolutionOption(drawing, out.canvas)) base.dpi = *dpi;
        takeColourOptions(drawing, base, out.files);
    } catch (const UsageError& e) {
        throw FieldError(Error::invalidArgument(e.text), e.field);
    }
    const Overrides none;
    const ControlSettings settings = recordSettings(fields, {base, none, false, false, ""});
    // What follows is the library's judgement of the settings: a symbol it cannot make.
    try {
        out.warnings = applyRecord(out.canvas, settings, strict, "zip_fill");
        checkEachInput(out.canvas.control.symbolSettings());
        const output::Layout layout = layoutOf(out.canvas, out.files);
        const output::Format f = format.value_or(output::Format::Png);
        output::checkColours(layout, f);
        for (std::string& w : strictly(output::outputWarnings(layout, f, "bg=none"), strict)) {
            out.warnings.push_back(std::move(w));
        }
    } catch (const Error& e) {
        throw Refusal{422, e.number(), printable(e.detail()), {}};
    }
}

// What the bytes of a file depend on, in one text: the library's version, the format, the
// settings the symbol is made from and the layout it is drawn at. Parameters that come to the
// same symbol (in any order, spelt differently) have the same text.
std::string canonicalText(Prepared& p, output::Format format) {
    // This text is what the ETag is hashed from. A setting that can change a file's bytes has to
    // be in it: left out, two different files would share one tag, and a client could be told 304
    // for a file it does not have. nlohmann::json sorts its keys, so the order of the lines below
    // does not matter.
    const model::SymbolSettings s = p.canvas.control.symbolSettings();
    const output::Layout l = layoutOf(p.canvas, p.files);
    nlohmann::json j;
    j["version"] = version();
    j["format"] = static_cast<int>(format);
    // Held as a byte string, which CBOR does not require to be UTF-8, so the message goes in byte
    // for byte.
    j["message"] = nlohmann::json::binary_t(std::vector<std::uint8_t>(s.message.begin(), s.message.end()));
    j["mode"] = s.mode;
    j["zip"] = nlohmann::json::binary_t(std::vector<std::uint8_t>(s.postalCode.begin(), s.postalCode.end()));
    j["country"] = nlohmann::json::binary_t(std::vector<std::uint8_t>(s.country.begin(), s.country.end()));
    j["service"] = nlohmann::json::binary_t(std::vector<std::uint8_t>(s.serviceClass.begin(), s.serviceClass.end()));
    j["codes"] = s.numberOfCodes;
    j["position"] = s.positionOfCode;
    j["tilde"] = s.processTilde;
    j["unicode"] = s.unicode;
    // -1 stands for an absent value and keeps it apart from a 0 that was really set.
    j["eci"] = s.eci ? *s.eci : -1;
    j["zipFill"] = s.zipFill;
    j["carrierHeader"] = s.carrierHeader ? *s.carrierHeader : -1;
    j["encoder"] = s.encoder ? static_cast<int>(*s.encoder) : -1;
    j["dpi"] = l.dpi;
    j["moduleMm"] = l.moduleMm;
    j["quietZone"] = l.quietZone;
    j["rotation"] = l.rotation;
    j["bar"] = l.bar;
    j["background"] = l.background;
    j["transparent"] = l.transparent;
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(j);
    return {cbor.begin(), cbor.end()};
}

// Whether an If-None-Match value holds `tag` (compared weakly, as that header is) or is "*".
bool matchesTag(std::string_view header, const std::string& tag) {
    while (!header.empty()) {
        // Takes one item at a time. For the header W/"a", "b" and the tag "b", the first item
        // loses its W/ and does not match, the second loses its blank and does. Cutting at commas
        // is enough because the tags made in answer() are hex digits in quotes. An empty header
        // matches nothing.
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
    }
    return false;
}

// ---- Metrics ----

class Metrics {
  public:
    // Upper bounds in seconds, in ascending order, which text() prints as the "le" labels. There
    // is no entry for +Inf; that line is printed from the histogram's count.
    static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,   0.25,   0.5,   1,    2.5,   5};

    void request(const std::string& route, unsigned status, double seconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++requests_[{route, status}];
        Histogram& h = latency_[route];
        for (std::size_t k = 0; k < kBuckets.size(); ++k) {
            if (seconds <= kBuckets[k]) ++h.counts[k];
        }
        ++h.count;
        h.sum += seconds;
    }
    void symbols(std::size_t n) { symbols_ += n; }
    void connections(long delta) { connections_ += delta; }
    void evicted() { ++evicted_; }

    std::string text() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::ostringstream out;
        out.imbue(std::locale("C")); // numbers with a dot and no grouping, whatever the environment
        out << "# HELP hexolan_http_requests_total Requests answered, by route and status.\n"
               "# TYPE hexolan_http_requests_total counter\n";
        for (const auto& [key, n] : requests_) {
            out << "hexolan_http_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << n
                << '\n';
        }
        out << "# HELP hexolan_http_request_duration_seconds Time from a request's headers to its answer.\n"
               "# TYPE hexolan_http_request_duration_seconds histogram\n";
        for (const auto& [route, h] : latency_) {
            for (std::size_t k = 0; k < kBuckets.size(); ++k) {
                out << "hexolan_http_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << kBuckets[k]
                    << "\"} " << h.counts[k] << '\n';
            }
            out << "hexolan_http_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << h.count
                << '\n'
                << "hexolan_http_request_duration_seconds_sum{route=\"" << route << "\"} " << h.sum << '\n'
                << "hexolan_http_request_duration_seconds_count{route=\"" << route << "\"} " << h.count << '\n';
        }
        out << "# HELP hexolan_symbols_written_total Symbols drawn into answers (batch entries included).\n"
               "# TYPE hexolan_symbols_written_total counter\n"
               "hexolan_symbols_written_total "
            << symbols_.load() << '\n'
            << "# HELP hexolan_connections_evicted_total Connections waiting for a request that were closed to "
               "make room for a new one.\n"
               "# TYPE hexolan_connections_evicted_total counter\n"
               "hexolan_connections_evicted_total "
            << evicted_.load() << '\n'
            << "# HELP hexolan_connections_open Connections open now.\n"
               "# TYPE hexolan_connections_open gauge\n"
               "hexolan_connections_open "
            << connections_.load() << '\n';
        return out.str();
    }

  private:
    struct Histogram {
        // Filled by the constructor of the array with zeros, so a route's first request can simply
        // be added to the entry that latency_ creates for it.
        std::array<std::uint64_t, kBuckets.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    std::mutex mutex_;
    std::map<std::pair<std::string, unsigned>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::atomic<std::uint64_t> symbols_{0};
    std::atomic<long> connections_{0};
    std::atomic<std::uint64_t> evicted_{0};
};

// ---- The server ----

const char* assetType(std::string_view name) {
    static const std::pair<const char*, const char*> types[] = {{".html", "text/html; charset=utf-8"},
                                                                {".js", "text/javascript; charset=utf-8"},
                                                                {".css", "text/css; charset=utf-8"},
                                                                {".svg", "image/svg+xml"},
                                                                {".png", "image/png"},
                                                                {".json", "application/json"},
                                                                {".ico", "image/x-icon"},
                                                                {".txt", "text/plain; charset=utf-8"}};
    // The first extension that ends the name decides, and letter case counts. A name that ends in
    // none of them is sent as plain bytes.
    for (const auto& [extension, type] : types) {
        if (name.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

// What one read of a connection asks for.
constexpr std::size_t kReadSize = 4096;

// Whether a Transfer-Encoding value is "chunked" alone, in any letter case, blanks around.
bool isChunked(beast::string_view value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == beast::string_view::npos) return false;
    return beast::iequals(value.substr(first, value.find_last_not_of(" \t") - first + 1), "chunked");
}

// Cuts down to whole milliseconds: 2.5 gives 2500 and 0.0004 gives 0.
std::chrono::milliseconds durationOf(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

class Server;

// One connection.
struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket socket) : stream(std::move(socket)) {
        boost::system::error_code ec;
        const tcp::endpoint remote = stream.socket().remote_endpoint(ec);
        if (!ec) peer = remote.address().to_string();
    }
    beast::tcp_stream stream;
    std::string peer; // the client's address
    // Waiting for a request to begin, and since when: written on the connection's strand, read
    // by the accepting one when a cap is reached.
    std::atomic<bool> idle{false};
    std::atomic<Clock::rep> idleSince{0};
    void setIdle(bool now) {
        if (now) idleSince.store(Clock::now().time_since_epoch().count());
        idle.store(now);
    }
};

using Request = http::request<http::string_body>;

class Server {
  public:
    explicit Server(const ServeOptions& options)
        : options_(options), io_(static_cast<int>(std::max(1u, options.workers))), strand_(net::make_strand(io_)),
          acceptor_(strand_), signals_(strand_, SIGINT, SIGTERM), drawPool_(std::max(1u, options.workers)) {}

    int run() {
        checkDescriptors();
        boost::system::error_code ec;
        const net::ip::address address = net::ip::make_address(options_.address, ec);
        if (ec) throw Error::invalidArgument("--listen: \"" + options_.address + "\" is not an IP address");
        const tcp::endpoint endpoint(address, options_.port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            throw Error::invalidArgument("--listen: cannot listen on " + options_.address + ":" +
                                         std::to_string(options_.port) + ": " + ec.message());
        }
        const tcp::endpoint bound = acceptor_.local_endpoint();
        const std::string shown =
            bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
        std::cerr << "hexolan: listening on http://" << shown << ":" << bound.port() << std::endl;
        signals_.async_wait([this](const boost::system::error_code& e, int) {
            if (!e) stop();
        });
        net::co_spawn(strand_, accept(), net::detached);
        std::vector<std::thread> threads;
        const unsigned workers = std::max(1u, options_.workers);
        for (unsigned k = 1; k < workers; ++k) threads.emplace_back([this] { runGuarded(); });
        runGuarded();
        for (std::thread& t : threads) t.join();
        drawPool_.join();
        return 0;
    }

  private:
    // Descriptors the service needs besides its connections: standard streams, the listening
    // socket, the event queue and its wake-ups, the spare descriptor, and those the
    // connections over the cap hold while they are refused.
    static constexpr std::size_t kDescriptorsBesides = 64;

    // Every connection takes a descriptor: a cap the process cannot reach is refused at start
    // (after the soft limit is raised as far as the hard one allows), and one descriptor is
    // kept spare to refuse a client when they run out.
    void checkDescriptors() {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            const rlim_t wanted = static_cast<rlim_t>(options_.maxConnections + kDescriptorsBesides);
            if (limit.rlim_cur < wanted) {
                limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
                ::setrlimit(RLIMIT_NOFILE, &limit);
                ::getrlimit(RLIMIT_NOFILE, &limit);
            }
            if (limit.rlim_cur < wanted) {
                throw Error::invalidArgument(
                    "--max-connections " + std::to_string(options_.maxConnections) + " needs " +
                    std::to_string(wanted) + " descriptors, and this process may open " +
                    std::to_string(limit.rlim_cur) + " (ulimit -n); give at most " +
                    std::to_string(limit.rlim_cur > kDescriptorsBesides ? limit.rlim_cur - kDescriptorsBesides : 0));
            }
        }
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    // No descriptor was left for a connection: the spare one is given up to take the waiting
    // client, which is answered 503 and closed, then taken back; and the loop waits a moment
    // before it accepts again rather than spinning on the same error.
    net::awaitable<void> refuseWithoutDescriptors() {
        if (spare_ >= 0) {
            ::close(spare_);
            spare_ = -1;
            const int client = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const Reply reply = errorReply({503,
                                                Error::kInvalidArgument,
                                                "the service has no descriptor left for a connection; try again",
                                                {}});
                std::string text =
                    "HTTP/1.1 503 Service Unavailable\r\nServer: hexolan\r\nContent-Type: " + reply.contentType +
                    "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                    "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + reply.body;
                // The listening socket does not block, and neither does what it accepts on
                // Linux: an answer that does not fit the socket's buffer at once is dropped.
                [[maybe_unused]] const ssize_t sent =
                    ::send(client, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(client);
                metrics_.request("-", 503, 0);
            }
            spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        net::steady_timer pause(strand_, std::chrono::milliseconds(50));
        boost::system::error_code ignored;
        co_await pause.async_wait(net::redirect_error(net::use_awaitable, ignored));
    }

    // Runs the connections until the service stops. Whatever a handler throws ends that
    // handler's work (its connection is dropped), never the service.
    void runGuarded() {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (const std::exception& e) {
                std::cerr << "hexolan: a connection ended by an error: " << e.what() << std::endl;
            }
        }
    }

    // Stops accepting, wakes the connections that wait for a request, and lets the others
    // finish theirs.
    void stop() {
        stoppedAt_.store(Clock::now().time_since_epoch().count());
        stopping_ = true;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        std::lock_guard<std::mutex> lock(sessionsLock_);
        for (const std::shared_ptr<Session>& s : sessions_) {
            net::post(s->stream.get_executor(), [s] {
                if (s->idle) s->stream.cancel();
            });
        }
    }

    net::awaitable<void> accept() {
        while (!stopping_) {
            boost::system::error_code ec;
            tcp::socket socket =
                co_await acceptor_.async_accept(net::make_strand(io_), net::redirect_error(net::use_awaitable, ec));
            if (ec) {
                if (stopping_ || ec == net::error::operation_aborted) break;
                if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_buffer_space ||
                    ec == net::error::no_memory) {
                    co_await refuseWithoutDescriptors();
                }
                continue; // else a connection that went away before it was accepted
            }
            admit(std::move(socket));
        }
    }

    // A connection accepted: served, or refused when there is no room for it.
    void admit(tcp::socket socket) {
        auto session = std::make_shared<Session>(std::move(socket));
        const auto executor = session->stream.get_executor();
        if (std::optional<std::string> full = takeRoom(session)) {
            net::co_spawn(executor, refuseBusy(session, std::move(*full)), net::detached);
            return;
        }
        metrics_.connections(1);
        net::co_spawn(executor, serveConnection(session), [this, session](const std::exception_ptr&) {
            std::lock_guard<std::mutex> lock(sessionsLock_);
            sessions_.erase(session);
            if (--perPeer_[session->peer] == 0) perPeer_.erase(session->peer);
            --open_;
            metrics_.connections(-1);
        });
    }

  public:
    // One connection over a socket pair instead of the network: a client that sends `bytes`,
    // then closes its side, and reads the answers until the service closes; the connection is
    // run on this thread, as run() would run it. Returns what the client read.
    std::string converse(std::string_view bytes) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            throw Error::internal("socketpair: " + std::string(std::strerror(errno)));
        }
        tcp::socket socket(net::make_strand(io_));
        boost::system::error_code ec;
        // The connection code asks a stream socket only what any stream socket answers.
        socket.assign(tcp::v4(), pair[0], ec);
        if (ec) {
            ::close(pair[0]);
            ::close(pair[1]);
            throw Error::internal("socket pair: " + ec.message());
        }
        const int client = pair[1];
        // The client writes and reads at once: an answer larger than the socket's buffer
        // waits for the client to read it, perhaps before the client has sent everything.
        std::thread writer([client, bytes] {
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = ::send(client, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_WR);
        });
        std::string answer;
        std::thread reader([client, &answer] {
            std::array<char, 65536> chunk;
            for (;;) {
                const ssize_t n = ::recv(client, chunk.data(), chunk.size(), 0);
                if (n <= 0) break;
                answer.append(chunk.data(), static_cast<std::size_t>(n));
            }
        });
        admit(std::move(socket));
        io_.restart();
        runGuarded();
        writer.join();
        reader.join();
        ::close(client);
        return answer;
    }

  private:
    // Writes `reply` (with the headers every answer has) and reports whether the connection
    // may carry another request.
    net::awaitable<bool> send(Session& s, const Request* request, Reply reply, bool keepAlive, bool headOnly = false) {
        http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
        res.set(http::field::server, "hexolan");
        if (!reply.contentType.empty()) res.set(http::field::content_type, reply.contentType);
        // insert and not set: set would replace an earlier header of the same name, and of several
        // warnings only the last would go out.
        for (const auto& [name, value] : reply.headers) res.insert(name, value);
        // request is null when a connection is turned away or ended by a refusal. There is no
        // Origin to compare then, and the answer goes without these headers.
        if (request) addCors(*request, res);
        res.keep_alive(keepAlive);
        res.body() = std::move(reply.body);
        // Has to run while the body is still there, since it takes Content-Length from it. A HEAD
        // answer thus gives the length a GET would have, though its body is cleared next. The 304
        // loses its length again: it would say 0, which is not the size of the file the client
        // holds.
        res.prepare_payload();
        if (reply.status == 304 || headOnly) res.body().clear();
        if (reply.status == 304) res.erase(http::field::content_length);
        s.stream.expires_after(durationOf(options_.readTimeout));
        boost::system::error_code ec;
        if (headOnly) {
            // Only the header is written for HEAD, as the length in it no longer fits the emptied
            // body.
            http::response_serializer<http::string_body> sr{res};
            co_await http::async_write_header(s.stream, sr, net::redirect_error(net::use_awaitable, ec));
        } else {
            co_await http::async_write(s.stream, res, net::redirect_error(net::use_awaitable, ec));
        }
        co_return !ec && keepAlive;
    }

    // The origin and the method of a request, for the CORS headers of its answer: from its
    // parsed headers, or, when they were too long to parse, from the bytes read of them.
    static Request corsPartOf(const http::request_header<>& header, const beast::flat_buffer& buffer) {
        Request out;
        // A request line that did not parse has no method; setting "unknown" would throw.
        if (header.method() != http::verb::unknown) out.method(header.method());
        if (const auto origin = header.find(http::field::origin); origin != header.end()) {
            out.set(http::field::origin, origin->value());
            return out;
        }
        const auto data = buffer.data();
        const std::string_view raw(static_cast<const char*>(data.data()), data.size());
        const std::string_view head = raw.substr(0, raw.find("\r\n\r\n"));
        for (std::size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1)) {
            constexpr std::string_view kName = "origin:";
            const std::string_view line = head.substr(at + 1, head.find('\r', at + 1) - at - 1);
            if (line.size() < kName.size() || !std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
                    return a == std::tolower(static_cast<unsigned char>(b));
                })) {
                continue;
            }
            std::string_view value = line.substr(kName.size());
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            out.set(http::field::origin, beast::string_view(value.data(), value.size()));
            break;
        }
        return out;
    }

    void addCors(const Request& request, http::response<http::string_body>& res) const {
        if (options_.corsOrigins.empty()) return;
        // Set before the request's origin is looked at, so it is on answers without a match too.
        // Otherwise a shared cache could hand an answer made for one origin, or for none, to a
        // page of another.
        res.set(http::field::vary, "Origin");
        const auto origin = request.find(http::field::origin);
        if (origin == request.end()) return;
        const std::string given(origin->value());
        // The match is on the whole text of the origin, and the header then repeats that one
        // origin, since it cannot carry a list.
        if (std::find(options_.corsOrigins.begin(), options_.corsOrigins.end(), given) == options_.corsOrigins.end()) {
            return;
        }
        res.set(http::field::access_control_allow_origin, given);
        res.set(http::field::access_control_expose_headers, "ETag, X-Hexolan-Warning, Content-Length");
        // The preflight of a browser: it asks which methods and headers it may use, and may keep
        // the answer for 600 seconds. If-None-Match is listed so that a page can make conditional
        // requests.
        if (request.method() == http::verb::options) {
            res.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
            res.set(http::field::access_control_allow_headers, "Content-Type, If-None-Match");
            res.set(http::field::access_control_max_age, "600");
        }
    }

    // How long a connection being closed or refused is waited on: a second, or the read
    // timeout when that is shorter.
    std::chrono::milliseconds aMoment() const {
        return std::min(std::chrono::milliseconds(1000), durationOf(options_.readTimeout));
    }

    // Closes after the answer: the client's further bytes are read and dropped for a moment,
    // so that closing does not reset the connection under the answer.
    net::awaitable<void> linger(Session& s) {
        boost::system::error_code ec;
        s.stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        s.stream.expires_after(aMoment());
        std::array<char, 4096> scrap;
        for (std::size_t total = 0; total < (1u << 20);) {
            const std::size_t n =
                co_await s.stream.async_read_some(net::buffer(scrap), net::redirect_error(net::use_awaitable, ec));
            if (ec) break;
            total += n;
        }
        s.stream.close();
    }

    // Counts `session` in, or says why there is no room for it. At a cap (the service's, or
    // that of connections from one address), the connection that has waited longest for a
    // request (from that address, at its cap) is closed to make room: connections that say
    // nothing, or keep themselves alive doing nothing, never lock others out. Only when every
    // connection there is busy is the new one refused.
    std::optional<std::string> takeRoom(const std::shared_ptr<Session>& session) {
        std::lock_guard<std::mutex> lock(sessionsLock_);
        const bool peerFull =
            options_.maxConnectionsPerPeer != 0 && perPeer_[session->peer] >= options_.maxConnectionsPerPeer;
        const bool serviceFull = open_.load() >= options_.maxConnections;
        if (peerFull || serviceFull) {
            const std::shared_ptr<Session> oldest = oldestIdle(peerFull ? &session->peer : nullptr);
            if (!oldest) {
                if (perPeer_[session->peer] == 0) perPeer_.erase(session->peer);
                return peerFull ? "the service has " + std::to_string(options_.maxConnectionsPerPeer) +
                                      " connections open from " + session->peer +
                                      ", as many as it takes from one "
                                      "address; try again"
                                : "the service has " + std::to_string(options_.maxConnections) +
                                      " connections open, as many as it takes; try again";
            }
            // Counted out when its coroutine ends; meanwhile the new one is counted in.
            oldest->idle.store(false);
            net::post(oldest->stream.get_executor(), [oldest] { oldest->stream.cancel(); });
            metrics_.evicted();
        }
        ++open_;
        ++perPeer_[session->peer];
        sessions_.insert(session);
        return std::nullopt;
    }

    // The connection that has waited longest for a request (from `peer` when given); null when
    // none waits. Called with sessionsLock_ held.
    std::shared_ptr<Session> oldestIdle(const std::string* peer) const {
        std::shared_ptr<Session> oldest;
        Clock::rep since = 0;
        for (const std::shared_ptr<Session>& s : sessions_) {
            if (!s->idle.load() || (peer && s->peer != *peer)) continue;
            const Clock::rep t = s->idleSince.load();
            if (!oldest || t < since) {
                oldest = s;
                since = t;
            }
        }
        return oldest;
    }

    net::awaitable<void> refuseBusy(std::shared_ptr<Session> session, std::string why) {
        // The request's headers first, for a moment, so that the refusal carries the CORS
        // headers its origin is allowed.
        beast::flat_buffer buffer{options_.maxHeader + kReadSize};
        http::request_parser<http::empty_body> head;
        head.header_limit(static_cast<std::uint32_t>(options_.maxHeader));
        // The wait is cut short by cancelling the read, not by the stream's deadline, which would
        // close the socket before the client hears why.
        session->stream.expires_never();
        net::steady_timer patience(session->stream.get_executor(), aMoment());
        patience.async_wait([session](const boost::system::error_code& e) {
            boost::system::error_code ignored;
            if (!e) session->stream.socket().cancel(ignored);
        });
        boost::system::error_code ec;
        co_await http::async_read_header(session->stream, buffer, head, net::redirect_error(net::use_awaitable, ec));
        patience.cancel();
        Request askedBy = corsPartOf(head.get(), buffer);
        Reply reply = errorReply({503, Error::kInvalidArgument, std::move(why), {}});
        reply.headers.emplace_back("Retry-After", "1");
        metrics_.request("-", 503, 0);
        co_await send(*session, &askedBy, std::move(reply), false);
        co_await linger(*session);
    }

    // Coroutines here take no temporaries in a co_await expression (named values only): the
    // compiler this builds with has destroyed such temporaries twice.

    net::awaitable<void> serveConnection(std::shared_ptr<Session> session) {
        Session& s = *session;
        // The buffer holds what is read and not yet parsed: the headers, a chunk's header, the
        // trailer. Bounded, a trailer longer than the headers may be is refused (buffer_overflow)
        // instead of reaching the parser's 64 KiB field limit, which throws.
        beast::flat_buffer buffer{options_.maxHeader + kReadSize};
        // A refusal that ends the connection, since the rest of its request cannot be read, and
        // what of the request its CORS headers need (the origin and the method).
        std::optional<Refusal> closing;
        Request askedBy;
        std::string closingRoute = "-";
        Clock::time_point started = Clock::now();
        const Clock::time_point connected = started;
        for (std::size_t served = 0;; ++served) {
            // Waiting for the next request: a shutdown ends the wait.
            if (stopping_) break;
            boost::system::error_code ec;
            if (buffer.size() == 0) {
                s.setIdle(true);
                if (served == 0) {
                    // A client that connects says something soon: a connection that stays
                    // silent holds a place others wait for.
                    s.stream.expires_at(connected +
                                        durationOf(std::min(options_.firstByteTimeout, options_.readTimeout)));
                } else {
                    s.stream.expires_after(durationOf(options_.idleTimeout));
                }
                const std::size_t n = co_await s.stream.async_read_some(buffer.prepare(kReadSize),
                                                                        net::redirect_error(net::use_awaitable, ec));
                s.setIdle(false);
                if (ec) break;
                buffer.commit(n);
            }
            started = Clock::now();
            // The headers, with one deadline for all of them: the first request's from the
            // connection's start, a later one's from its first byte.
            http::request_parser<http::empty_body> head;
            head.header_limit(static_cast<std::uint32_t>(options_.maxHeader));
            head.body_limit(std::max(options_.maxBody, options_.maxBatch));
            if (served == 0) {
                s.stream.expires_at(connected + durationOf(options_.readTimeout));
            } else {
                s.stream.expires_after(durationOf(options_.readTimeout));
            }
            co_await http::async_read_header(s.stream, buffer, head, net::redirect_error(net::use_awaitable, ec));
            askedBy = corsPartOf(head.get(), buffer);
            if (ec == http::error::header_limit) {
                // The parser has taken the request line when it has its target: then the
                // headers after it are too long, else the line itself.
                if (head.get().target().empty() || head.get().target().size() + 10 > options_.maxRequestLine) {
                    closing = uriTooLong();
                    closingRoute = "-";
                } else {
                    closing = headersTooLong("the request's headers are");
                }
                break;
            }
            if (ec == http::error::body_limit) {
                closing = bodyTooLarge(std::max(options_.maxBody, options_.maxBatch));
                closingRoute = "-";
                break;
            }
            if (ec) {
                // A deadline passed (the stream is closed), the client left, or the request is
                // not HTTP: a malformed one is told so.
                if (!endsTheConnection(ec)) {
                    closing = {400, Error::kInvalidArgument, "malformed request: " + ec.message(), {}};
                    closingRoute = "-";
                }
                break;
            }
            const auto& header = head.get();
            // A request whose headers came in after the signal is not begun.
            const bool tooLate = stopping_;
            if (std::optional<Refusal> framing = framingFault(header)) {
                closing = std::move(framing);
                closingRoute = "-";
                break;
            }
            const std::string target(header.target());
            const std::string path = target.substr(0, target.find('?'));
            const std::string route = routeOf(path);
            if (header.method_string().size() + target.size() + 10 > options_.maxRequestLine) {
                closing = uriTooLong();
                closingRoute = route;
                break;
            }
            const bool lastAllowed = served + 1 >= options_.maxRequestsPerConnection;
            const std::size_t limit = route == "/v1/batch" ? options_.maxBatch : options_.maxBody;
            if (header.has_content_length() && head.content_length() && *head.content_length() > limit) {
                closing = bodyTooLarge(limit);
                closingRoute = route;
                break;
            }
            if (header[http::field::expect] == "100-continue") {
                http::response<http::empty_body> go{http::status::continue_, 11};
                co_await http::async_write(s.stream, go, net::redirect_error(net::use_awaitable, ec));
                if (ec) break;
            }
            // The body, with a deadline of its own.
            http::request_parser<http::string_body> full{std::move(head)};
            full.body_limit(limit);
            s.stream.expires_after(durationOf(options_.readTimeout));
            co_await http::async_read(s.stream, buffer, full, net::redirect_error(net::use_awaitable, ec));
            if (ec == http::error::body_limit) {
                closing = bodyTooLarge(limit);
                closingRoute = route;
                break;
            }
            if (ec == http::error::buffer_overflow) {
                closing = headersTooLong("the request's trailer is");
                closingRoute = route;
                break;
            }
            if (ec == http::error::partial_message) {
                closing = {400, Error::kInvalidArgument, "the body ends before its length", {}};
                closingRoute = route;
                break;
            }
            if (ec) {
                if (!endsTheConnection(ec)) {
                    closing = {400, Error::kInvalidArgument, "malformed body: " + ec.message(), {}};
                    closingRoute = route;
                }
                break;
            }
            Request request = full.release();
            bool keepAlive = request.keep_alive() && !lastAllowed;
            if (tooLate) {
                Reply r = errorReply({503, Error::kInvalidArgument, "the service is shutting down", {}});
                metrics_.request(route, 503, std::chrono::duration<double>(Clock::now() - started).count());
                co_await send(s, &request, std::move(r), false);
                break;
            }
            if (route == "/v1/batch" && request.method() == http::verb::post) {
                const unsigned status = co_await batch(s, request, keepAlive);
                metrics_.request(route, status, std::chrono::duration<double>(Clock::now() - started).count());
                if (!keepAlive) break;
                continue;
            }
            Reply reply = answer(request, path, target);
            metrics_.request(route, reply.status, std::chrono::duration<double>(Clock::now() - started).count());
            const bool headOnly = request.method() == http::verb::head;
            if (!co_await send(s, &request, std::move(reply), keepAlive && !stopping_, headOnly)) break;
        }
        if (closing) {
            metrics_.request(closingRoute, closing->status,
                             std::chrono::duration<double>(Clock::now() - started).count());
            Reply reply = errorReply(*closing);
            co_await send(s, &askedBy, std::move(reply), false);
            co_await linger(s);
        }
        if (s.stream.socket().is_open()) {
            boost::system::error_code ignored;
            s.stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            s.stream.close();
        }
    }

    // Errors after which nothing can be answered: a deadline passed (the stream is closed), or
    // the client left.
    static bool endsTheConnection(const boost::system::error_code& ec) {
        return ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
               ec == net::error::operation_aborted || ec == net::error::connection_reset;
    }

    Refusal headersTooLong(const std::string& what) const {
        return {431, Error::kOverflow, what + " longer than " + std::to_string(options_.maxHeader) + " bytes", {}};
    }

    // What makes a request's framing or target unsafe to act on: a transfer coding other than
    // exactly "chunked" (a proxy in front may frame the body otherwise, and its rest would be
    // read as another request), an HTTP/1.1 request without exactly one Host, or two Host
    // fields in any version, and a target that is not a path.
    static std::optional<Refusal> framingFault(const http::request_header<>& header) {
        const auto fault = [](std::string description) {
            return Refusal{400, Error::kInvalidArgument, std::move(description), {}};
        };
        const auto codings = header.equal_range(http::field::transfer_encoding);
        const auto codingCount = static_cast<std::size_t>(std::distance(codings.first, codings.second));
        if (codingCount > 1 || (codingCount == 1 && !isChunked(codings.first->value()))) {
            return fault("Transfer-Encoding must be \"chunked\" alone");
        }
        if (codingCount == 1 && header.count(http::field::content_length) != 0) {
            return fault("a request has Transfer-Encoding or Content-Length, not both");
        }
        const std::size_t hosts = header.count(http::field::host);
        if (hosts > 1 || (hosts == 0 && header.version() >= 11)) {
            return fault("an HTTP/1.1 request has exactly one Host field, not " + std::to_string(hosts));
        }
        const std::string_view target(header.target().data(), header.target().size());
        if (target.empty() || target.front() != '/') {
            return fault("the request target must be a path starting with /");
        }
        return std::nullopt;
    }

    Refusal uriTooLong() const {
        return {414,
                Error::kOverflow,
                "the request line is longer than " + std::to_string(options_.maxRequestLine) + " bytes",
                {}};
    }
    static Refusal bodyTooLarge(std::size_t limit) {
        return {413, Error::kOverflow, "the body is longer than " + std::to_string(limit) + " bytes", {}};
    }

    // What a batch may draw: the pixels of its records at its resolution, within
    // ServeOptions::maxBatchPixels, refused before anything is drawn (a few bytes a record
    // would otherwise ask for gigabytes of pixels). Vector files are drawn by their geometry
    // and count as none.
    void checkBatchWork(std::size_t records, Prepared& base, std::optional<output::Format> format) const {
        if (format && *format != output::Format::Png && *format != output::Format::Bmp) return;
        const output::Layout layout = layoutOf(base.canvas, base.files);
        const output::SizeMm size = output::printedSizeMm(layout);
        const double perSymbol = (size.width / 25.4 * layout.dpi) * (size.height / 25.4 * layout.dpi);
        const double pixels = perSymbol * static_cast<double>(records);
        if (pixels <= static_cast<double>(options_.maxBatchPixels)) return;
        const auto millions = [](double n) { return std::to_string(static_cast<long long>(std::ceil(n / 1e6))); };
        throw Refusal{413,
                      Error::kOverflow,
                      "a batch of " + std::to_string(records) + " records at " + std::to_string(layout.dpi) +
                          " dpi draws " + millions(pixels) + " M pixels; the service draws at most " +
                          millions(static_cast<double>(options_.maxBatchPixels)) +
                          " M pixels a batch (--max-batch-pixels): send fewer records a batch or a lower dpi",
                      {}};
    }

    // Whether the service was stopped longer ago than the grace its batches have.
    bool pastGrace() const {
        if (!stopping_) return false;
        return Clock::now().time_since_epoch().count() - stoppedAt_.load() >
               std::chrono::duration_cast<Clock::duration>(durationOf(options_.shutdownGrace)).count();
    }

    // The route a path is counted under.
    static std::string routeOf(const std::string& path) {
        if (path == "/healthz" || path == "/metrics" || path == "/v1/describe" || path == "/v1/batch") return path;
        for (const FormatInfo& f : kFormats) {
            if (path == std::string("/v1/symbol.") + f.extension) return path;
        }
        if (path == "/") return "/";
        for (const WebAsset& a : webAssets()) {
            // The size test keeps substr from being called on an empty path, which would throw.
            if (path.size() > 1 && path.substr(1) == a.name) return "/";
        }
        return "other";
    }

    static Reply methodNotAllowed(const std::string& path, const char* allow) {
        Reply r = errorReply({405, Error::kInvalidArgument, path + " takes " + allow, {}});
        // The same list goes into the description and the Allow header, which HTTP requires of a
        // 405.
        r.headers.emplace_back("Allow", allow);
        return r;
    }

    // The parameters of a GET's query or a POST's JSON body.
    static Parameters parametersOf(const Request& request, const std::string& target) {
        const std::size_t q = target.find('?');
        if (request.method() == http::verb::post) {
            // A bare '?' with nothing after it is let through; only a query with content is
            // refused, so that no parameter is dropped in silence.
            if (q != std::string::npos && q + 1 < target.size()) {
                throw Error::invalidArgument("a POST takes its parameters in its JSON body, not in the query");
            }
            const std::string type(request[http::field::content_type]);
            // Only the part before ';' is compared, so "application/json; charset=utf-8" is
            // accepted. Without a ';' the whole value is.
            if (type.substr(0, type.find(';')) != "application/json") {
                throw Refusal{415,
                              Error::kInvalidArgument,
                              "the body must be a JSON object (Content-Type: application/json), not \"" +
                                  printable(type) + "\"",
                              {}};
            }
            return jsonParameters(request.body(), kFlags);
        }
        // No '?' means no parameters. With the '?' at the very end, substr starts at the size of
        // the text, which is allowed and gives an empty view.
        return queryParameters(q == std::string::npos ? std::string_view{} : std::string_view(target).substr(q + 1));
    }

    // Works out the reply but sends nothing. The path is matched before the method, so a known
    // path with a wrong method gets 405 and an unknown path 404. It does not wait on anything, so
    // a drawing keeps its worker thread busy until it is done.
    Reply answer(const Request& request, const std::string& path, const std::string& target) {
        const http::verb method = request.method();
        if (path == "/healthz") {
            if (method != http::verb::get && method != http::verb::head) return methodNotAllowed(path, "GET, HEAD");
            // Seen by a request whose headers came before the stop; later ones are turned away in
            // serveConnection().
            if (stopping_) return errorReply({503, Error::kInvalidArgument, "the service is shutting down", {}});
            return {200, "text/plain; charset=utf-8", "ok\n", {{"Cache-Control", "no-store"}}};
        }
        if (path == "/metrics") {
            if (method != http::verb::get && method != http::verb::head) return methodNotAllowed(path, "GET, HEAD");
            return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_.text(), {{"Cache-Control", "no-store"}}};
        }
        const std::string name = path == "/" ? "index.html" : path.substr(1);
        for (const WebAsset& a : webAssets()) {
            if (name != a.name) continue;
            if (method != http::verb::get && method != http::verb::head) return methodNotAllowed(path, "GET, HEAD");
            return {200,
                    assetType(a.name),
                    std::string(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()),
                    {{"Content-Security-Policy", "default-src 'self'"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-cache"}}};
        }
        std::optional<FormatInfo> format;
        for (const FormatInfo& f : kFormats) {
            if (path == std::string("/v1/symbol.") + f.extension) format = f;
        }
        const bool describe = path == "/v1/describe";
        // A POST to this path has gone to batch() already, so what arrives here is a preflight or
        // a wrong method.
        if (path == "/v1/batch") {
            if (method == http::verb::options) return {204, "", "", {{"Allow", "POST, OPTIONS"}}};
            return methodNotAllowed(path, "POST, OPTIONS");
        }
        if (!format && !describe) {
            return errorReply({404, Error::kInvalidArgument, "no such path: " + printable(path), {}});
        }
        // Only the Allow header is given here; send() adds the CORS headers a preflight asks for.
        if (method == http::verb::options) return {204, "", "", {{"Allow", "GET, POST, OPTIONS"}}};
        if (method != http::verb::get && method != http::verb::post)
            return methodNotAllowed(path, "GET, POST, OPTIONS");
        try {
            const Parameters params = parametersOf(request, target);
            Prepared p;
            // Without a format for /v1/describe. A parameter that cannot be taken leaves this call
            // as an Error, settings that make no symbol as a Refusal with 422.
            prepare(params, false, format ? std::optional<output::Format>(format->format) : std::nullopt, p);
            std::vector<std::pair<std::string, std::string>> headers;
            for (const std::string& w : p.warnings) headers.emplace_back("X-Hexolan-Warning", headerSafe(w));
            if (describe) return describeReply(p, std::move(headers));
            // The tag comes from the settings and not from the finished file, so a client that has
            // the file gets its 304 before anything is drawn. The quotes belong to the tag, and
            // matchesTag compares them too.
            Sha256 hash;
            hash.add(canonicalText(p, format->format));
            const std::string tag = "\"" + hash.hex() + "\"";
            headers.emplace_back("ETag", tag);
            headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(options_.maxAge));
            // A conditional GET; a POST is answered in full (If-None-Match on it would be 412).
            if (const auto inm = request.find(http::field::if_none_match);
                inm != request.end() && method == http::verb::get) {
                if (matchesTag(std::string_view(inm->value().data(), inm->value().size()), tag))
                    return {304, "", "", std::move(headers)};
            }
            std::vector<std::uint8_t> bytes;
            try {
                bytes = symbolBytes(p.canvas, format->format, p.files);
            } catch (const Error& e) {
                // A file that does not read back as made is the service's fault, not the request's.
                return errorReply(refusal(e.number() == Error::kInternalError ? 500 : 422, e));
            }
            metrics_.symbols(1);
            return {200, format->contentType, std::string(bytes.begin(), bytes.end()), std::move(headers)};
        } catch (const Refusal& r) {
            // Carries its own status, unlike the errors below, for which the handler chooses it.
            return errorReply(r);
        } catch (const FieldError& e) {
            // Stands ahead of the handler for Error, so that the name of the parameter gets into
            // the answer.
            return errorReply(refusal(400, e, e.field()));
        } catch (const Error& e) {
            return errorReply(refusal(400, e));
        } catch (const std::bad_alloc&) {
            return errorReply(refusal(500, Error::outOfMemory()));
        } catch (const std::exception& e) {
            return errorReply(refusal(500, Error::internal(e.what())));
        }
    }

    static Reply describeReply(Prepared& p, std::vector<std::pair<std::string, std::string>> headers) {
        EncodedSymbol encoded;
        output::SizeMm size{};
        try {
            SymbolWorkspace workspace;
            // Runs the encoder but draws nothing, so the counter of symbols written is not raised.
            // Settings that do not encode show up here as a 422.
            encoded = encodeSymbol(p.canvas.control.symbolSettings(), workspace);
            size = output::printedSizeMm(layoutOf(p.canvas, p.files));
        } catch (const Error& e) {
            return errorReply(refusal(422, e));
        }
        nlohmann::json j;
        j["mode"] = encoded.mode;
        j["codewords"] = encoded.messageCodewords;
        j["capacity"] = messageCapacity(encoded.mode);
        j["encoder"] = encoded.encoder == encoding::Encoder::Shortest ? "shortest" : "rules";
        j["warnings"] = p.warnings;
        j["width_mm"] = size.width;
        j["height_mm"] = size.height;
        headers.emplace_back("Cache-Control", "no-cache");
        return {200, "application/json", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                std::move(headers)};
    }

    // A batch: JSON Lines or CSV records (the tool's batch files) in, a ZIP archive out as it
    // is made, in chunks. Returns the status answered.
    net::awaitable<unsigned> batch(Session& s, const Request& request, bool& keepAlive) {
        const std::string target(request.target());
        const std::size_t q = target.find('?');
        Parameters params;
        std::optional<output::Format> format;
        Prepared base;
        bool csv = false; // the tool's CSV batch file, else JSON Lines
        std::optional<Reply> refused;
        try {
            params =
                queryParameters(q == std::string::npos ? std::string_view{} : std::string_view(target).substr(q + 1));
            for (const auto& [name, value] : params) {
                if (!kDrawingParameters.count(name) && name != "format") {
                    throw FieldError(Error::invalidArgument("unknown parameter \"" + name + "\""), name);
                }
            }
            if (const auto f = parameter(params, "format")) {
                format = output::formatNamed(*f);
                if (!format)
                    throw FieldError(Error::invalidArgument("format: \"" + *f + "\" is not png, bmp, svg, eps or pdf"),
                                     "format");
            }
            const std::string type(request[http::field::content_type]);
            const std::string bare = type.substr(0, type.find(';'));
            csv = bare == "text/csv";
            if (!csv && bare != "application/x-ndjson" && bare != "application/jsonl" &&
                bare != "application/json-lines" && bare != "application/json") {
                throw Refusal{415,
                              Error::kInvalidArgument,
                              "the body must be JSON Lines (Content-Type: application/x-ndjson) or CSV "
                              "(Content-Type: text/csv), not \"" +
                                  printable(type) + "\"",
                              {}};
            }
            // The records the archive can hold: one entry is errors.jsonl. CSV records are
            // counted by reading them, as a quoted field may hold a line break; a header the
            // reader cannot use is refused here, before the archive begins.
            std::size_t records = 0;
            std::istringstream lines(request.body());
            if (csv) {
                RecordReader counting(lines, false);
                for (Record r; counting.next(r);) ++records;
            } else {
                for (std::string line; std::getline(lines, line);) {
                    if (line.find_first_not_of(" \t\r") != std::string::npos) ++records;
                }
            }
            if (records > ZipWriter::kMostEntries - 1) {
                throw Refusal{413,
                              Error::kOverflow,
                              "a batch holds at most " + std::to_string(ZipWriter::kMostEntries - 1) +
                                  " records, not " + std::to_string(records),
                              {}};
            }
            // The drawing parameters, checked once for the whole batch.
            Parameters drawing = params;
            drawing.erase("format");
            drawing["data"] = "A";
            prepare(drawing, false, format.value_or(output::Format::Bmp), base);
            checkBatchWork(records, base, format);
        } catch (const Refusal& r) {
            refused = errorReply(r);
        } catch (const FieldError& e) {
            refused = errorReply(refusal(400, e, e.field()));
        } catch (const Error& e) {
            refused = errorReply(refusal(400, e));
        }
        if (refused) {
            const unsigned status = refused->status;
            if (!co_await send(s, &request, std::move(*refused), keepAlive)) keepAlive = false;
            co_return status;
        }
        Parameters drawingOnly = params;
        drawingOnly.erase("format");

        http::response<http::empty_body> res{http::status::ok, 11};
        res.set(http::field::server, "hexolan");
        res.set(http::field::content_type, "application/zip");
        res.set(http::field::content_disposition, "attachment; filename=\"symbols.zip\"");
        res.set(http::field::cache_control, "no-store");
        if (!options_.corsOrigins.empty()) {
            http::response<http::string_body> probe;
            addCors(request, probe);
            for (const auto& field : probe) res.set(field.name_string(), field.value());
        }
        // HTTP/1.0 has no chunks: the archive goes as it is, and the end of the connection ends it.
        const bool chunked = request.version() >= 11;
        if (!chunked) keepAlive = false;
        res.keep_alive(keepAlive);
        res.chunked(chunked);
        http::response_serializer<http::empty_body> sr{res};
        boost::system::error_code ec;
        s.stream.expires_after(durationOf(options_.readTimeout));
        co_await http::async_write_header(s.stream, sr, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            keepAlive = false;
            co_return 200u;
        }

        ZipWriter zip;
        std::string out;
        std::size_t written = 0;
        auto flush = [&](bool force) -> net::awaitable<bool> {
            if (out.empty() || (!force && out.size() < (64u << 10))) co_return true;
            s.stream.expires_after(durationOf(options_.readTimeout));
            boost::system::error_code e;
            if (chunked) {
                co_await net::async_write(s.stream, http::make_chunk(net::buffer(out)),
                                          net::redirect_error(net::use_awaitable, e));
            } else {
                co_await net::async_write(s.stream, net::buffer(out), net::redirect_error(net::use_awaitable, e));
            }
            out.clear();
            co_return !e;
        };
        auto fail = [&](std::size_t line, std::int32_t number, const std::string& description,
                        const std::string& field) {
            nlohmann::json j;
            j["line"] = line;
            j["error"] = number;
            j["description"] = printable(description);
            if (!field.empty()) j["field"] = field;
            nlohmann::json closing;
            closing["line"] = line;
            closing["error"] = Error::kOverflow;
            closing["description"] = "the archive would pass 4 GiB: the errors of this record and the ones after it "
                                     "were not recorded";
            zip.log(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", closing.dump() + "\n");
        };
        std::istringstream in(request.body());
        RecordReader reader(in, !csv);
        ClaimedNames names;
        Record record;
        bool full = false;
        while (reader.next(record)) {
            if (full) continue;
            try {
                if (!record.error.empty()) {
                    throw Error(record.errorNumber,
                                Error::standardDescription(record.errorNumber) + ": " + record.error);
                }
                std::string name;
                try {
                    name = recordName(record, format);
                } catch (const Error& e) {
                    throw FieldError(e, "name");
                }
                const OutputFile file = outputFileOf(name, format);
                if (const std::size_t earlier = names.claim(file.path, record.line)) {
                    throw FieldError(Error::invalidArgument("name \"" + name + "\" is taken by the record on line " +
                                                            std::to_string(earlier)),
                                     "name");
                }
                if (pastGrace()) {
                    fail(record.line, Error::kInternalError,
                         "the service was stopped: this record and the ones after it were not written", {});
                    break;
                }
                Parameters fields = record.fields;
                fields.erase("name");
                for (const auto& [k, v] : drawingOnly) fields[k] = v;
                // Drawn on the drawing threads, so that the connections on this one go on.
                auto draw = [&]() -> net::awaitable<std::vector<std::uint8_t>> {
                    Prepared p;
                    prepare(fields, false, file.format, p);
                    co_return symbolBytes(p.canvas, file.format, p.files);
                };
                net::awaitable<std::vector<std::uint8_t>> drawing = net::co_spawn(drawPool_, draw, net::use_awaitable);
                const std::vector<std::uint8_t> bytes = co_await std::move(drawing);
                if (!zip.add(file.path, bytes, out, 4096)) {
                    full = true;
                    fail(record.line, Error::kOverflow,
                         "the archive would pass 4 GiB: this record and the ones after it were not written", {});
                    continue;
                }
                ++written;
                metrics_.symbols(1);
            } catch (const Refusal& r) {
                fail(record.line, r.number, r.description, r.field);
            } catch (const FieldError& e) {
                fail(record.line, e.number(), e.detail(), e.field());
            } catch (const Error& e) {
                fail(record.line, e.number(), e.detail(), {});
            } catch (const std::exception& e) {
                fail(record.line, Error::kInternalError, e.what(), {});
            }
            if (!co_await flush(false)) {
                keepAlive = false;
                co_return 200u;
            }
        }
        zip.finish("errors.jsonl", out);
        if (!co_await flush(true)) {
            keepAlive = false;
            co_return 200u;
        }
        if (chunked) {
            s.stream.expires_after(durationOf(options_.readTimeout));
            co_await net::async_write(s.stream, http::make_chunk_last(), net::redirect_error(net::use_awaitable, ec));
            if (ec) keepAlive = false;
        }
        co_return 200u;
    }

    const ServeOptions& options_;
    net::io_context io_;
    // The acceptor and the signals are handled on one strand: a shutdown closes the acceptor
    // while no accept is being started.
    net::strand<net::io_context::executor_type> strand_;
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    std::atomic<bool> stopping_{false};
    std::atomic<Clock::rep> stoppedAt_{0};
    // The threads batches draw on; the connections' threads only read and write.
    net::thread_pool drawPool_;
    int spare_ = -1; // a descriptor held for the moment none is left (refuseWithoutDescriptors)
    std::atomic<std::size_t> open_{0};
    std::mutex sessionsLock_;
    std::set<std::shared_ptr<Session>> sessions_;
    std::map<std::string, std::size_t> perPeer_; // open connections by client address
    Metrics metrics_;
};

} // namespace

struct ServiceProbe::Impl {
    explicit Impl(const ServeOptions& o) : options(o), server(options) {}
    ServeOptions options; // the server keeps a reference to its options
    Server server;
};

ServiceProbe::ServiceProbe(const ServeOptions& options) : impl_(std::make_unique<Impl>(options)) {}
ServiceProbe::~ServiceProbe() = default;
std::string ServiceProbe::converse(std::string_view bytes) { return impl_->server.converse(bytes); }

int serve(const ServeOptions& options) {
    // A client that goes away does not end the service.
    ::signal(SIGPIPE, SIG_IGN);
    // The server refers to options instead of copying it. That holds because run() does not return
    // before the last connection is done.
    Server server(options);
    return server.run();
}

} // namespace hexolan::cli

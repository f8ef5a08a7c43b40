// SPDX-License-Identifier: MIT
// Any bytes as what a client sends on one connection to the service, with small limits so
// that they are reached: what comes back is whole HTTP answers, one after another, each of
// a status the service gives, an error as a JSON object with its number and description, and
// never a 500 (the service's own fault).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "serve.hpp"

namespace {

namespace http = boost::beast::http;

hexolan::cli::ServiceProbe& probe() {
    static hexolan::cli::ServiceProbe service([] {
        hexolan::cli::ServeOptions o;
        o.workers = 1;
        o.maxRequestsPerConnection = 8;
        o.maxRequestLine = 512;
        o.maxHeader = 1024;
        o.maxBody = 2048;
        o.maxBatch = 4096;
        o.maxBatchPixels = 4'000'000;
        o.readTimeout = 2;
        o.idleTimeout = 1;
        o.firstByteTimeout = 1;
        o.corsOrigins = {"https://a.example"};
        return o;
    }());
    return service;
}

const std::set<unsigned> kStatuses = {100, 200, 204, 304, 400, 404, 405, 413, 414, 415, 422, 431, 503};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer = probe().converse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string_view rest = answer;
    while (!rest.empty()) {
        boost::beast::error_code ec;
        // The header alone first: the answer to a HEAD has a length and no body, and the next
        // answer follows at once.
        http::response_parser<http::empty_body> head;
        head.eager(false);
        const std::size_t headLength = head.put(boost::asio::buffer(rest.data(), rest.size()), ec);
        if ((ec && ec != http::error::need_buffer) || !head.is_header_done()) std::abort();
        const std::string_view after = rest.substr(headLength);
        if (!head.is_done() && (after.empty() || after.starts_with("HTTP/1.1 "))) {
            rest = after;
            continue;
        }
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        parser.body_limit(64u << 20);
        std::size_t used = 0;
        while (!ec && !parser.is_done() && used < rest.size()) {
            used += parser.put(boost::asio::buffer(rest.data() + used, rest.size() - used), ec);
        }
        // An answer without a length or chunks (a batch to HTTP/1.0) ends with the connection,
        // which ended where the bytes end.
        if (!ec && !parser.is_done() && used == rest.size()) parser.put_eof(ec);
        if (ec || !parser.is_done()) std::abort();
        rest.remove_prefix(used);
        const auto& res = parser.get();
        const unsigned status = res.result_int();
        if (!kStatuses.count(status)) std::abort();
        if (status >= 400) {
            if (res[http::field::content_type] != "application/json") std::abort();
            const nlohmann::json error = nlohmann::json::parse(res.body(), nullptr, false);
            if (!error.is_object() || !error["error"].is_number_integer() || !error["description"].is_string()) {
                std::abort();
            }
        }
    }
    return 0;
}

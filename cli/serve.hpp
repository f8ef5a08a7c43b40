// SPDX-License-Identifier: MIT
// hexolan serve: symbols over HTTP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hexolan::cli {

struct ServeOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 8080; // 0: any free port
    unsigned workers = 1;       // threads that run the connections and draw the symbols
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerPeer = 64; // from one client address; 0: no cap of its own
    std::size_t maxRequestsPerConnection = 100;
    std::size_t maxRequestLine = 8192; // bytes of the request line: 414 beyond
    std::size_t maxHeader = 16384;     // bytes of the request line and the headers: 431 beyond
    std::size_t maxBody = 1 << 20;     // bytes of a symbol request's body: 413 beyond
    std::size_t maxBatch = 16u << 20;  // bytes of a batch's records: 413 beyond
    // Pixels a batch's rasters may take in all, their records by the pixels of one: 413 beyond.
    std::uint64_t maxBatchPixels = 4'000'000'000;
    double shutdownGrace = 10;   // seconds a batch goes on after SIGTERM before it closes its archive
    double readTimeout = 10;     // seconds for the headers, and again for the body, each in all
    double idleTimeout = 5;      // seconds a kept-alive connection waits for its next request
    double firstByteTimeout = 2; // seconds a new connection waits for its first byte
    unsigned maxAge = 86400;     // Cache-Control max-age of a symbol
    std::vector<std::string> corsOrigins;
};

// The service without a listening socket, for the fuzzer: converse hands `bytes` to the
// connection code as one client's, who then closes its side, and returns all the service
// wrote back (the same framing, limits and answers as serve's connections).
class ServiceProbe {
  public:
    explicit ServiceProbe(const ServeOptions& options);
    ~ServiceProbe();
    ServiceProbe(const ServiceProbe&) = delete;
    ServiceProbe& operator=(const ServiceProbe&) = delete;
    std::string converse(std::string_view bytes);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Serves until SIGINT or SIGTERM, then finishes the requests in flight; returns 0. Raises
// error 5 for an address it cannot listen on. Prints "hexolan: listening on
// http://ADDR:PORT" on standard error once listening.
int serve(const ServeOptions& options);

} // namespace hexolan::cli

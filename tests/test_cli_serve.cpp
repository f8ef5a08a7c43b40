// SPDX-License-Identifier: MIT
// hexolan serve, started on a free loopback port and spoken to over sockets as clients do.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli_fixture.hpp"
#include "expect_error.hpp"
#include "png_picture.hpp"
#include "zip.hpp"

using namespace hexolan;
using namespace hexolan::testkit;

namespace {

using Clock = std::chrono::steady_clock;

// The tool serving on a free port of 127.0.0.1, stopped by SIGTERM when it goes.
class Server {
  public:
    // `descriptors`: the process's limit of open descriptors, soft and hard (0: as inherited).
    explicit Server(std::vector<std::string> args, rlim_t descriptors = 0) {
        // The tool's path goes in front because it serves twice, as the program execv opens and as
        // its argv[0]. Port 0 lets the kernel pick a free port, so tests that run side by side do
        // not collide. The caller's options follow "--listen" and its address.
        args.insert(args.begin(), {HEXOLAN_CLI_PATH, "serve", "--listen", "127.0.0.1:0"});
        // The pipe carries the child's standard error back: err[1] becomes descriptor 2 in the
        // child, err[0] stays here as the end that reads the announced port.
        int err[2];
        if (::pipe(err) != 0) return;
        // If fork fails, pid_ is -1, which is also the value that tells the destructor there is
        // nothing to kill or reap.
        pid_ = ::fork();
        if (pid_ == 0) {
            // The limit is set between fork and exec, so it holds for the server alone and the
            // test process keeps its own. The hard limit goes down with the soft one, so that an
            // unprivileged server cannot raise it again.
            if (descriptors != 0) {
                const rlimit limit{descriptors, descriptors};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            ::dup2(err[1], 2);
            ::close(err[0]);
            ::close(err[1]);
            // These pointers lead into the strings of args, which live in the child's copy of the
            // memory until execv replaces it. The null pointer at the end is how execv knows where
            // the arguments stop.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        // The write end is closed on this side by now. Once the child has ended, by a failed
        // execv's _exit(127) for instance, read returns 0 and the loop below stops at once,
        // without waiting out its deadline.
        err_ = err[0];
        // The first line says where it listens.
        std::string line;
        // Twenty seconds bound the whole wait. The poll below waits 100 ms at a time, so the
        // deadline is looked at again even while the server prints nothing.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && Clock::now() < until) {
            pollfd p{err_, POLLIN, 0};
            // A timeout and an interrupted poll both just go round again; only the deadline, a
            // newline or the end of the pipe ends the loop.
            if (::poll(&p, 1, 100) <= 0) continue;
            char c[256];
            const ssize_t n = ::read(err_, c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<std::size_t>(n));
        }
        // Without a newline, find gives npos and the whole of what came is kept. The tests print
        // it when their check of the port fails, so a startup error shows up in the test's output.
        firstLine_ = line.substr(0, line.find('\n'));
        const std::string prefix = "hexolan: listening on http://127.0.0.1:";
        // stoi stops at the first character that is not a digit. When the line does not start with
        // the prefix, port_ stays 0, so each test that starts a server checks first that the port
        // is above 0.
        if (firstLine_.starts_with(prefix)) port_ = std::stoi(firstLine_.substr(prefix.size()));
    }
    // A test that leaves early through a failed ASSERT still has its server running. SIGKILL
    // cannot be ignored and waitpid collects the process, so neither a server nor a zombie is left
    // behind. After waitForExit has collected the child, pid_ is -1 and nothing is signalled.
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) ::close(err_);
    }
    // The object owns a process and a descriptor; a copy would kill the one and close the other a
    // second time.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // The processor time the service has used so far, in seconds.
    double processorSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        // Fields 14 and 15 (user and system time) are the 12th and 13th after the name.
        for (int k = 3; k <= 15 && fields >> field; ++k) {
            if (k >= 14) ticks += std::stod(field);
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::string errors() {
        std::string out;
        char c[4096];
        for (;;) {
            pollfd p{err_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) break;
            const ssize_t n = ::read(err_, c, sizeof c);
            if (n <= 0) break;
            out.append(c, static_cast<std::size_t>(n));
        }
        return out;
    }
    const std::string& firstLine() const { return firstLine_; }
    // Sends the signal without waiting, for tests that have something to do between the signal and
    // the exit. They call waitForExit afterwards, while stop does both in one step.
    void signal(int sig) const { ::kill(pid_, sig); }
    // Sends `sig` and waits for the exit status (-1 when it did not exit by itself).
    int stop(int sig = SIGTERM) {
        ::kill(pid_, sig);
        return waitForExit();
    }
    // Polls with WNOHANG every 10 ms in place of a blocking wait, so a server that hangs fails its
    // test after 20 seconds and does not stall the run. The result is -1 both when time runs out
    // and when a signal ended the process; a test that expects 0 fails either way.
    int waitForExit() {
        int raw = 0;
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                // The process number is free for reuse once the child is collected, so it is
                // forgotten here; otherwise the destructor could kill a stranger.
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    // Above 0 only while there is a child to signal and collect; -1 before the fork and after
    // waitForExit has seen the exit.
    pid_t pid_ = -1;
    int err_ = -1;
    // Stays 0 until the server has announced its port.
    int port_ = 0;
    std::string firstLine_;
};

// One HTTP answer as Connection::read took it apart. A status of 0 means that no readable head
// arrived. The headers are a multimap because a name may come more than once, as x-hexolan-warning
// may.
struct Response {
    int status = 0;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    // Set only when read reached the end of the body. An answer whose head arrived but whose body
    // was cut short has its status and headers and still false here.
    bool complete = false;

    // The name must be given in lower case, the way read stores it. A header that is absent gives
    // the empty string, and the tests use that: comparing with "" asserts that the header was not
    // sent.
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string{} : it->second;
    }
    // Values of equal names keep the order in which they were inserted, so the result lists them
    // in the order of the answer's header lines.
    std::vector<std::string> all(const std::string& name) const {
        std::vector<std::string> out;
        for (auto [it, end] = headers.equal_range(name); it != end; ++it) out.push_back(it->second);
        return out;
    }
};

// One connection to the server.
class Connection {
  public:
    // Connects to the loopback address at once. Failure is kept as a state and not reported: fd_
    // becomes -1, connected gives false, and send and read then return without result.
    explicit Connection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Port and address go into the structure in network byte order, hence htons and htonl.
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // Turns off the delay that gathers small writes into larger packets. Several tests send a
        // request in pieces, down to one byte at a time, and need each piece to leave when it is
        // sent.
        const int one = 1;
        if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The descriptor has one owner; a copy would close it twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Ends the client's side: the server reads the end of the stream after what was sent.
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    // The kernel may take fewer bytes than offered, so the rest is sent in further rounds.
    // MSG_NOSIGNAL turns a connection the server has closed into an error return; without it
    // SIGPIPE would end the test process. True means the kernel took the bytes, not that the
    // server read them.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Whether the server closed the connection within `ms` milliseconds, reading and dropping
    // what it sent first.
    bool closedWithin(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            // Short waits of 10 ms let the loop notice both a close and the deadline soon. A false
            // result from fill may mean mere silence, which is why closed_ is asked and not fill's
            // result.
            fill(10);
            if (closed_) return true;
            // The bytes are dropped, so a response that was still due on this connection cannot be
            // read afterwards.
            buffer_.clear();
        }
        return false;
    }
    // The next response, within a few seconds.
    Response read() {
        // Each early return below hands back this object with complete still false. Whatever was
        // parsed up to then, such as the status, stays in it for the test's message.
        Response r;
        // Goes round again only after an interim 100 response, which is a head without a body that
        // comes before the real answer.
        for (;;) {
            std::size_t end;
            // The five seconds count for each wait for more bytes, not for the response as a
            // whole, so a long answer that keeps coming is read to its end.
            while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
                if (!fill(5000)) return r;
            }
            const std::string head = buffer_.substr(0, end);
            // Only the head and its blank line are taken out. What arrived behind them is the
            // start of the body, or of the next response on a connection that is kept alive.
            buffer_.erase(0, end + 4);
            // Headers of an interim 100 response must not mix with those of the final one.
            r.headers.clear();
            std::size_t at = head.find("\r\n");
            const std::string statusLine = head.substr(0, at);
            // In "HTTP/1.1 200 OK" the code starts at index 9, after the eight characters of the
            // version and a blank, and ends at index 12. The length check keeps substr and stoi
            // away from a shorter line, which gives status 0.
            r.status = statusLine.size() >= 12 ? std::stoi(statusLine.substr(9, 3)) : 0;
            // Here at stands on the line break before the header line to read. The head was cut
            // before its final blank line, so the last header has no break after it: next is npos
            // there, the line runs to the end of the head and the loop stops.
            while (at != std::string::npos && at < head.size()) {
                const std::size_t next = head.find("\r\n", at + 2);
                const std::string line =
                    head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    // Header names are the same in either letter case, so they are stored in lower
                    // case and looked up that way. The cast to unsigned char is needed because
                    // tolower is undefined for negative values.
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    std::string value = line.substr(colon + 1);
                    // Removes the blanks after the colon. A value of blanks only gives npos, and
                    // the erase then empties it.
                    value.erase(0, value.find_first_not_of(' '));
                    r.headers.emplace(name, value);
                }
                at = next;
            }
            if (r.status != 100) break;
        }
        // HTTP gives these two statuses no body. Without this exit a 304 on a kept-alive
        // connection would fall through to the last branch below and wait for an end of stream
        // that does not come.
        if (r.status == 304 || r.status == 204) {
            r.complete = true;
            return r;
        }
        // Each round takes one chunk: a line with the size in hexadecimal, that many bytes, and a
        // line break.
        if (r.header("transfer-encoding") == "chunked") {
            for (;;) {
                std::size_t eol;
                while ((eol = buffer_.find("\r\n")) == std::string::npos) {
                    if (!fill(5000)) return r;
                }
                // Base 16: a size line of "7d0" stands for 2000 bytes. stoul stops at the first
                // character that is no hexadecimal digit, so an extension after the size is passed
                // over.
                const std::size_t size = std::stoul(buffer_.substr(0, eol), nullptr, 16);
                // Waits for the whole chunk before touching the buffer: the size line with its
                // break (eol + 2), the data, and the break after the data. For the last chunk, "0"
                // with two line breaks, that is 1 + 2 + 0 + 2 = 5 bytes.
                while (buffer_.size() < eol + 2 + size + 2) {
                    if (!fill(5000)) return r;
                }
                r.body += buffer_.substr(eol + 2, size);
                buffer_.erase(0, eol + 2 + size + 2);
                // The chunk of size 0 ends the body. It is erased before the loop stops, so the
                // buffer starts clean at the next response.
                if (size == 0) break;
            }
        } else if (const std::string length = r.header("content-length"); !length.empty()) {
            // Exactly this many bytes belong to the body; any more stay in the buffer for the next
            // call.
            const std::size_t n = std::stoul(length);
            while (buffer_.size() < n) {
                if (!fill(5000)) return r;
            }
            r.body = buffer_.substr(0, n);
            buffer_.erase(0, n);
        } else {
            // With neither header the body runs to the end of the stream, as a batch answered to
            // HTTP/1.0 does. The loop's work is all in its condition: fill adds to the buffer
            // until nothing more comes.
            while (fill(5000)) {
            }
            r.body = std::move(buffer_);
            // A moved-from string has no promised content, so the buffer is emptied explicitly.
            buffer_.clear();
        }
        r.complete = true;
        return r;
    }

  private:
    // Reads what arrives within `ms`; false at the end of the stream or when nothing came.
    bool fill(int ms) {
        // After the end of the stream nothing more can come, so a later call returns at once and
        // does not poll a closed connection again.
        if (fd_ < 0 || closed_) return false;
        pollfd p{fd_, POLLIN, 0};
        // Silence returns false and leaves closed_ alone. That is how closedWithin tells a quiet
        // connection from one the server has ended.
        if (::poll(&p, 1, ms) <= 0) return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // 0 is an orderly end of the stream and a negative result an error such as a reset; the
        // tests count both as closed by the server.
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    // Bytes received and not yet consumed by read. They outlive a single call, which is what lets
    // several responses follow one another on a connection.
    std::string buffer_;
    // Set by fill alone, and never cleared: a connection that has ended stays ended.
    bool closed_ = false;
};

// A whole exchange on a connection of its own.
Response exchange(int port, const std::string& request) {
    // The connection closes when the function returns, so the next exchange starts on a fresh one.
    // A failed connect or send gives an empty Response with status 0, which fails a test's check
    // of the status without a case of its own.
    Connection c(port);
    if (!c.send(request)) return {};
    return c.read();
}

// The target must come percent-encoded, since it goes into the request line as it is. Extra
// headers must each end with their own line break; the last line break here is the blank line that
// ends the head.
std::string get(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: test\r\n" + headers + "\r\n";
}

// The length is counted from the body in bytes, so a body with UTF-8 text is announced correctly.
// Tests that need a false or missing length write their request by hand.
std::string post(const std::string& target, const std::string& type, const std::string& body,
                 const std::string& headers = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: test\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body;
}

Decoded decodePng(const std::string& bytes) {
    // The view handed to decode only points at the pixels, so the picture is kept in a variable
    // that lives until decode has returned.
    const Picture p = readPng(bytes);
    return decode(host::ImageView{p.width, p.height, p.pixels.data()});
}

// The false turns off the parser's exceptions. Text that is not JSON gives a discarded value, for
// which is_object is false, so a test reports a failed check and not a stray exception.
nlohmann::json jsonOf(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

} // namespace

// The shortest way through the service: start it, take the port from its first line, get an answer
// there and end it by SIGTERM with status 0. The tests below rest on these steps.
TEST_F(Cli, ServeListensOnTheLoopbackPortItPrints) {
    Server server({"--workers", "2"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const Response r = exchange(server.port(), get("/healthz"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok\n");
    EXPECT_EQ(server.stop(), 0);
}

// Every PNG the service answers decodes with the reader to exactly what went in.
TEST_F(Cli, ServeSymbolsDecodeToWhatWentIn) {
    struct Case {
        const char* note;
        std::string request;
        // Literals with a group separator are split after \x1d, here and in the later tests. A
        // hexadecimal escape takes in all hexadecimal digits that follow, so "\x1d840" written in
        // one piece would not be the separator and then 840.
        std::string text;
        // A string, because the reader reports the mode as text.
        std::string mode;
    };
    // Mixes numbers and text on purpose: mode and country are JSON numbers, zip and service are
    // strings, and the leading zeros of "001" survive only as text.
    const std::string carrier = R"({"data":"PARCEL","mode":2,"zip":"152382802","country":840,"service":"001"})";
    const Case cases[] = {
        {.note = "GET, a blank percent-encoded",
         .request = get("/v1/symbol.png?data=HELLO%20WORLD"),
         .text = "HELLO WORLD",
         .mode = "4"},
        {.note = "'+' is a blank in a query; mode 5; 300 dpi",
         .request = get("/v1/symbol.png?mode=5&data=A+B&dpi=300"),
         .text = "A B",
         .mode = "5"},
        {.note = "UTF-8 beyond ISO-8859-1 goes with ECI, as the tool carries it",
         .request = get("/v1/symbol.png?data=%C5%81%C3%B3d%C5%BA"),
         .text = "Łódź",
         .mode = "4"},
        {.note = "tilde escapes as in the batch",
         .request = get("/v1/symbol.png?data=A~d066~~C"),
         .text = "AB~C",
         .mode = "4"},
        {.note = "POST: a JSON object, numbers as numbers, a structured carrier message",
         .request = post("/v1/symbol.png", "application/json", carrier),
         .text = "152382802\x1d"
                 "840\x1d"
                 "001\x1dPARCEL",
         .mode = "2"},
        {.note = "POST: the shortest path, transparent background, quiet zone 2, colours",
         .request = post("/v1/symbol.png", "application/json; charset=utf-8",
                         R"({"data":"12345678901234567890","encoder":"shortest","bg":"none","quiet_zone":"2",
                             "fg":"#102030","strict":true})"),
         .text = "12345678901234567890",
         .mode = "4"},
    };
    // One server answers all the cases, each on its own connection, so a case that upset the
    // service would also fail the ones after it.
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), c.request);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.header("content-type"), "image/png");
        // read takes as many bytes as this header says, so the check mainly proves that the header
        // is there. A chunked answer has none and would compare "" with the size.
        EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
        const Decoded d = decodePng(r.body);
        EXPECT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.mode, c.mode);
    }
    EXPECT_EQ(server.stop(), 0);
}

// The service reads escapes as the tool does: in the style asked for, a malformed one refused
// naming the data it is in.
TEST_F(Cli, ServeReadsEscapesInTheStyleAskedFor) {
    struct Case {
        const char* note;
        std::string request;
        int status;
        // Its meaning follows the status: for 200 the text the symbol decodes to, otherwise the
        // JSON of the refusal without its final line break.
        std::string body; // the text read back, or the refusal
    };
    // Positions in the refusals count from 1: "1Z00004951" fills characters 1 to 10, so the tilde
    // after it is character 11, and in "A\d256" the backslash is character 2. The queries carry
    // that backslash as %5C.
    const Case cases[] = {
        {.note = "the tilde form",
         .request = get("/v1/symbol.png?data=1Z~d029UPSN~~"),
         .status = 200,
         .body = "1Z\x1dUPSN~"},
        {.note = "zint's escapes",
         .request = get("/v1/symbol.png?escapes=zint&data=1Z%5CGUPSN~"),
         .status = 200,
         .body = "1Z\x1dUPSN~"},
        {.note = "caret escapes, in a JSON object",
         .request = post("/v1/symbol.png", "application/json", R"({"data":"1Z^029UPSN~","escapes":"caret"})"),
         .status = 200,
         .body = "1Z\x1dUPSN~"},
        {.note = "the group separator without its d",
         .request = get("/v1/symbol.png?data=1Z00004951~029UPSN"),
         .status = 400,
         .body =
             R"({"description":"\"~029\" at character 11 is not an escape: the group separator is ~d029; ~~ is a tilde","error":5,"field":"data"})"},
        {.note = "a zint escape beyond a byte",
         .request = get("/v1/symbol.png?escapes=zint&data=A%5Cd256"),
         .status = 400,
         .body =
             R"({"description":"\"\\d256\" at character 2 is not an escape: \\dNNN takes three decimal digits, a code 000 to 255; \\\\ is a backslash","error":5,"field":"data"})"},
        {.note = "a style the service does not know",
         .request = get("/v1/symbol.png?escapes=esc&data=A"),
         .status = 400,
         .body = R"({"description":"escapes takes tilde, zint or caret, not \"esc\"","error":5,"field":"escapes"})"},
    };
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), c.request);
        ASSERT_EQ(r.status, c.status) << r.body;
        if (c.status != 200) {
            // The raw literals above hold the JSON alone; the line break that ends the service's
            // answer is added here.
            EXPECT_EQ(r.body, c.body + "\n");
            continue;
        }
        const Decoded d = decodePng(r.body);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.text, c.body);
    }
    EXPECT_EQ(server.stop(), 0);
}

// The other formats come with their types; a BMP decodes as the PNG does.
TEST_F(Cli, ServeAnswersEachFormatWithItsType) {
    struct Case {
        const char* path;
        const char* type;
        // The first bytes by which the format is known. They are compared as a prefix, so the rest
        // of the file may vary.
        std::string start;
    };
    const Case cases[] = {
        {.path = "/v1/symbol.bmp", .type = "image/bmp", .start = "BM"},
        {.path = "/v1/symbol.svg", .type = "image/svg+xml", .start = "<?xml"},
        {.path = "/v1/symbol.eps", .type = "application/postscript", .start = "%!PS-Adobe-3.0 EPSF-3.0"},
        {.path = "/v1/symbol.pdf", .type = "application/pdf", .start = "%PDF-"},
    };
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Response r = exchange(server.port(), get(std::string(c.path) + "?data=FORMAT"));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.header("content-type"), c.type);
        EXPECT_EQ(r.body.substr(0, c.start.size()), c.start);
        EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
    }
    const Response bmp = exchange(server.port(), get("/v1/symbol.bmp?data=BITMAP&dpi=300"));
    // Unlike the PNG cases this goes through pictureOf, and the picture must again outlive the
    // view that points into it.
    const Picture p = pictureOf(bmp.body);
    const Decoded d = decode(host::ImageView{p.width, p.height, p.pixels.data()});
    EXPECT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.text, "BITMAP");
    EXPECT_EQ(server.stop(), 0);
}

// The entity tag is a hash of what the file is made from, not of how the query was spelt;
// If-None-Match with it is 304 without a body.
TEST_F(Cli, ServeEntityTagsAndNotModified) {
    Server server({"--max-age", "600"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    // This answer is the reference for the whole test: its tag is what equal requests must repeat
    // and different ones must not, and its body is what the unconditional answers must match.
    const Response first = exchange(server.port(), get("/v1/symbol.png?data=TAG&mode=5&dpi=300"));
    ASSERT_EQ(first.status, 200) << first.body;
    const std::string tag = first.header("etag");
    // 64 hexadecimal digits of the hash and the two quotation marks make 66 characters.
    ASSERT_EQ(tag.size(), 66u) << tag; // a quoted SHA-256
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(first.header("cache-control"), "public, max-age=600");
    // The same symbol asked otherwise: parameters in another order, a number with a leading 0,
    // POST instead of GET.
    for (const std::string& again :
         {get("/v1/symbol.png?dpi=300&mode=5&data=TAG"), get("/v1/symbol.png?dpi=0300&data=TAG&mode=5"),
          post("/v1/symbol.png", "application/json", R"({"mode":5,"dpi":300,"data":"TAG"})")}) {
        SCOPED_TRACE(again);
        // The tags agree only if the service hashes the values it read and not the text of the
        // request: "0300" and 300 are one resolution, and a JSON body has no query at all.
        EXPECT_EQ(exchange(server.port(), again).header("etag"), tag);
    }
    // Another symbol, another format, another layout: another tag.
    for (const std::string& other :
         {get("/v1/symbol.png?data=TAG&mode=4&dpi=300"), get("/v1/symbol.bmp?data=TAG&mode=5&dpi=300"),
          get("/v1/symbol.png?data=TAG&mode=5&dpi=300&quiet_zone=2"), get("/v1/symbol.png?data=TAg&mode=5&dpi=300")}) {
        SCOPED_TRACE(other);
        // Each request differs from the first in one thing: the mode, the format, the quiet zone,
        // or the letter case of the data. A tag that left one of them out would let a cache answer
        // with the wrong picture.
        EXPECT_NE(exchange(server.port(), other).header("etag"), tag);
    }
    struct Case {
        const char* note;
        std::string ifNoneMatch;
        int status;
    };
    // If-None-Match compares weakly, so a tag with W/ in front matches the plain one. The star
    // matches whatever the current tag is.
    const Case cases[] = {
        {.note = "the tag itself", .ifNoneMatch = tag, .status = 304},
        {.note = "among others, weak form", .ifNoneMatch = "\"x\", W/" + tag, .status = 304},
        {.note = "any", .ifNoneMatch = "*", .status = 304},
        {.note = "another tag", .ifNoneMatch = "\"0123\"", .status = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(
            server.port(), get("/v1/symbol.png?mode=5&data=TAG&dpi=300", "If-None-Match: " + c.ifNoneMatch + "\r\n"));
        EXPECT_EQ(r.status, c.status);
        // The tag comes with the 304 as well, so a client can go on using it.
        EXPECT_EQ(r.header("etag"), tag);
        if (c.status == 304) {
            EXPECT_EQ(r.body, "");
            // Empty stands for absent: the answer without a body must not announce a length
            // either.
            EXPECT_EQ(r.header("content-length"), "");
        } else {
            // Byte for byte the first body, which also shows that drawing the same request twice
            // gives the same file.
            EXPECT_EQ(r.body, first.body);
        }
    }
    // A POST is not a conditional request: it is answered in full.
    const Response posted =
        exchange(server.port(), post("/v1/symbol.png", "application/json", R"({"mode":5,"dpi":300,"data":"TAG"})",
                                     "If-None-Match: " + tag + "\r\n"));
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, first.body);
    EXPECT_EQ(server.stop(), 0);
}

// The codewords a message takes against what its mode holds: code set A takes a codeword a
// letter, structured append two more.
TEST_F(Cli, ServeDescribesTheCapacity) {
    struct Case {
        const char* note;
        std::string request;
        // codewords is what the message takes and capacity what its mode can hold, so a full
        // symbol has the two equal.
        int mode, codewords, capacity;
        std::string encoder;
        // Empty by default, so only the case that expects a warning has to name it.
        std::vector<std::string> warnings = {};
    };
    // One codeword a letter makes 93 letters an exactly full mode 4. One letter more is used
    // further down for the refusal.
    const std::string a93(93, 'A');
    // With structured append the same ten letters count 10 + 2 = 12 codewords while the capacity
    // stays 93. In the carrier case only the "X" is counted, 1 of 84: the postal code, country and
    // service do not use up the message's room.
    const Case cases[] = {
        {.note = "ten letters",
         .request = get("/v1/describe?data=AAAAAAAAAA"),
         .mode = 4,
         .codewords = 10,
         .capacity = 93,
         .encoder = "rules"},
        {.note = "a full mode 4",
         .request = get("/v1/describe?data=" + a93),
         .mode = 4,
         .codewords = 93,
         .capacity = 93,
         .encoder = "rules"},
        {.note = "mode 5 holds less",
         .request = get("/v1/describe?data=AAAAAAAAAA&mode=5"),
         .mode = 5,
         .codewords = 10,
         .capacity = 77,
         .encoder = "rules"},
        {.note = "structured append",
         .request = get("/v1/describe?data=AAAAAAAAAA&codes=3&position=2"),
         .mode = 4,
         .codewords = 12,
         .capacity = 93,
         .encoder = "rules"},
        {.note = "POST, the shortest path asked for",
         .request = post("/v1/describe", "application/json", R"({"data":"AAAAAAAAAA","encoder":"shortest"})"),
         .mode = 4,
         .codewords = 10,
         .capacity = 93,
         .encoder = "shortest"},
        {.note = "a carrier message in mode 2, with the warning of a five-digit code",
         .request = get("/v1/describe?data=X&mode=2&zip=12345&country=840&service=1"),
         .mode = 2,
         .codewords = 1,
         .capacity = 84,
         .encoder = "rules",
         .warnings = {"a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill adds 0000"}},
    };
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), c.request);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.header("content-type"), "application/json");
        const nlohmann::json j = jsonOf(r.body);
        EXPECT_EQ(j["mode"], c.mode);
        EXPECT_EQ(j["codewords"], c.codewords);
        EXPECT_EQ(j["capacity"], c.capacity);
        EXPECT_EQ(j["encoder"], c.encoder);
        // Compared as a JSON array, so a request without warnings must answer with an empty list;
        // a missing key would read as null and fail.
        EXPECT_EQ(j["warnings"], nlohmann::json(c.warnings));
        // At 200 dpi the raster of a mode-4 symbol with its quiet zone is a little over an inch.
        EXPECT_GT(j["width_mm"].get<double>(), 25.0);
        EXPECT_LT(j["width_mm"].get<double>(), 32.0);
        EXPECT_GT(j["height_mm"].get<double>(), 24.0);
        EXPECT_LT(j["height_mm"].get<double>(), 32.0);
    }
    // One letter more than the mode holds is the library's error 9.
    const Response over = exchange(server.port(), get("/v1/describe?data=" + a93 + "A"));
    // 422 and not 400: the request is well formed, but no symbol can be made from it.
    EXPECT_EQ(over.status, 422);
    EXPECT_EQ(over.body, R"({"description":"message needs 94 codewords; mode 4 holds 93","error":9,"field":"data"})"
                         "\n");
    EXPECT_EQ(server.stop(), 0);
}

// Every refusal is JSON with the library's number and description, and the field when one is
// at fault.
TEST_F(Cli, ServeRefusesWithStatusAndJson) {
    struct Case {
        const char* note;
        std::string request;
        int status;
        std::string body;
        // Empty by default, which asserts that a refusal other than 405 carries no Allow header.
        std::string allow = "";
    };
    // The sizes are chosen around the limits the server below is started with: bodies of 2000
    // bytes against 1000, a request line of more than 600 against 512, a header of more than 1200
    // against 1024. In the chunked case 7d0 is 2000 in hexadecimal. The messages of 94 and 100
    // letters stay below 512, so they reach the check of the capacity.
    const Case cases[] = {
        {.note = "an unknown parameter",
         .request = get("/v1/symbol.png?data=A&size=3"),
         .status = 400,
         .body = R"({"description":"unknown parameter \"size\"","error":5,"field":"size"})"},
        {.note = "a malformed number",
         .request = get("/v1/symbol.png?data=A&mode=4x"),
         .status = 400,
         .body =
             R"({"description":"mode takes a mode 2 to 6 in decimal digits, not \"4x\"","error":5,"field":"mode"})"},
        {.note = "a resolution out of range",
         .request = get("/v1/symbol.png?data=A&dpi=0"),
         .status = 400,
         .body =
             R"({"description":"dpi takes a resolution 1 to 32767 in decimal digits, not \"0\"","error":5,"field":"dpi"})"},
        {.note = "a colour",
         .request = get("/v1/symbol.svg?data=A&fg=red"),
         .status = 400,
         .body = R"({"description":"fg takes a colour as #RRGGBB, not \"red\"","error":5,"field":"fg"})"},
        {.note = "a flag that is none",
         .request = get("/v1/symbol.png?data=A&strict=yes"),
         .status = 400,
         .body = R"({"description":"strict takes 1, 0, true or false, not \"yes\"","error":5,"field":"strict"})"},
        {.note = "a parameter twice",
         .request = get("/v1/symbol.png?data=A&data=B"),
         .status = 400,
         .body = R"({"description":"parameter \"data\" is given twice","error":6,"field":"data"})"},
        {.note = "a malformed escape",
         .request = get("/v1/symbol.png?data=%G1"),
         .status = 400,
         .body = R"({"description":"\"data=%G1\" is not percent-encoded","error":5,"field":"data"})"},
        {.note = "no data",
         .request = get("/v1/symbol.png?mode=4"),
         .status = 400,
         .body = R"({"description":"the record has no data","error":5,"field":"data"})"},
        {.note = "carrier fields missing",
         .request = get("/v1/symbol.png?data=A&mode=2&zip=152382802"),
         .status = 400,
         .body =
             R"({"description":"zip needs country and service as well: mode 2 carries a postal code, a country and a class of service","error":5,"field":"country"})"},
        {.note = "malformed JSON",
         .request = post("/v1/symbol.png", "application/json", "{\"data\":"),
         .status = 400,
         .body =
             R"({"description":"malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal","error":5})"},
        {.note = "JSON that is not an object",
         .request = post("/v1/symbol.png", "application/json", "[1]"),
         .status = 400,
         .body = R"({"description":"the body is one JSON object","error":13})"},
        {.note = "a JSON key twice",
         .request = post("/v1/symbol.png", "application/json", R"({"data":"A","data":"B"})"),
         .status = 400,
         .body = R"({"description":"\"data\" is given twice","error":6,"field":"data"})"},
        {.note = "a JSON value of another type",
         .request = post("/v1/symbol.png", "application/json", R"({"data":["A"]})"),
         .status = 400,
         .body = R"({"description":"field \"data\" must be text or a whole number","error":13,"field":"data"})"},
        {.note = "a POST of another type",
         .request = post("/v1/symbol.png", "text/plain", "data=A"),
         .status = 415,
         .body =
             R"({"description":"the body must be a JSON object (Content-Type: application/json), not \"text/plain\"","error":5})"},
        {.note = "a mode out of range",
         .request = get("/v1/symbol.png?data=A&mode=9"),
         .status = 400,
         .body = R"({"description":"mode takes a mode 2 to 6 in decimal digits, not \"9\"","error":5,"field":"mode"})"},
        {.note = "a message the mode cannot hold",
         .request = get("/v1/symbol.png?data=" + std::string(100, 'A') + "&mode=5"),
         .status = 422,
         .body = R"({"description":"message needs 100 codewords; mode 5 holds 77","error":9,"field":"data"})"},
        {.note = "a warning with strict",
         .request = get("/v1/symbol.png?data=X&mode=2&zip=12345&country=840&service=1&strict=true"),
         .status = 422,
         .body =
             R"({"description":"a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill adds 0000","error":5})"},
        {.note = "a message too long",
         .request = get("/v1/symbol.pdf?data=" + std::string(94, 'A')),
         .status = 422,
         .body = R"({"description":"message needs 94 codewords; mode 4 holds 93","error":9,"field":"data"})"},
        {.note = "an unknown path",
         .request = get("/v2/symbol.png?data=A"),
         .status = 404,
         .body = R"({"description":"no such path: /v2/symbol.png","error":5})"},
        {.note = "a wrong method",
         .request = "DELETE /v1/symbol.png HTTP/1.1\r\nHost: test\r\n\r\n",
         .status = 405,
         .body = R"({"description":"/v1/symbol.png takes GET, POST, OPTIONS","error":5})",
         .allow = "GET, POST, OPTIONS"},
        {.note = "a batch is posted",
         .request = get("/v1/batch"),
         .status = 405,
         .body = R"({"description":"/v1/batch takes POST, OPTIONS","error":5})",
         .allow = "POST, OPTIONS"},
        {.note = "the health check is read",
         .request = post("/healthz", "application/json", "{}"),
         .status = 405,
         .body = R"({"description":"/healthz takes GET, HEAD","error":5})",
         .allow = "GET, HEAD"},
        {.note = "a body over the limit, said by its length",
         .request = post("/v1/symbol.png", "application/json", std::string(2000, ' ')),
         .status = 413,
         .body = R"({"description":"the body is longer than 1000 bytes","error":6})"},
        {.note = "a chunked body over the limit",
         .request = "POST /v1/symbol.png HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n7d0\r\n" +
                    std::string(2000, ' ') + "\r\n0\r\n\r\n",
         .status = 413,
         .body = R"({"description":"the body is longer than 1000 bytes","error":6})"},
        {.note = "a request line over its limit",
         .request = get("/v1/symbol.png?data=" + std::string(600, 'A')),
         .status = 414,
         .body = R"({"description":"the request line is longer than 512 bytes","error":6})"},
        {.note = "headers over their limit",
         .request = get("/v1/symbol.png?data=A", "X-Padding: " + std::string(1200, 'p') + "\r\n"),
         .status = 431,
         .body = R"({"description":"the request's headers are longer than 1024 bytes","error":6})"},
        {.note = "not HTTP",
         .request = "HELLO\r\n\r\n",
         .status = 400,
         .body = R"({"description":"malformed request: bad method","error":5})"},
    };
    // Small limits let a case pass one of them with a short request, and keep the others out of
    // its way.
    Server server({"--max-body-bytes", "1000", "--max-request-line", "512", "--max-header-bytes", "1024"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), c.request);
        EXPECT_EQ(r.status, c.status);
        // Holds for each case, also for a request that was never valid HTTP, so a client can parse
        // a refusal without looking at the status first.
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.body, c.body + "\n");
        EXPECT_EQ(r.header("allow"), c.allow);
    }
    EXPECT_EQ(server.stop(), 0);
}

// A refusal about one input names it as the request does, whichever check refused it: the
// fields the library packs, the ones a carrier message needs, and the message itself. The
// page shows the description beside that field.
TEST_F(Cli, ServeNamesTheFieldOfEachRefusal) {
    struct Case {
        const char* note;
        // Only the part after the question mark, because each case is sent to two paths.
        std::string query;
        int status;
        std::string body;
    };
    // Two descriptions end in a closing parenthesis followed by a quotation mark, which would end
    // a plain raw literal. Those use the delimiter J, so that only )J" closes them.
    const Case cases[] = {
        {.note = "a postal code typed with its blank",
         .query = "data=X&mode=2&zip=K1A%200B1&country=124&service=1",
         .status = 422,
         .body =
             R"({"description":"mode 3 holds 6 characters; \"K1A 0B1\" has 7 — without the blank: K1A0B1","error":5,"field":"zip"})"},
        {.note = "a mode-3 postal code too long",
         .query = "data=X&mode=3&zip=K1A0B1B&country=124&service=1",
         .status = 422,
         .body = R"({"description":"mode 3 holds 6 characters; \"K1A0B1B\" has 7","error":5,"field":"zip"})"},
        {.note = "a mode-2 postal code of ten digits",
         .query = "data=X&mode=2&zip=1234567890&country=840&service=1",
         .status = 422,
         .body =
             R"({"description":"mode 2 postal code \"1234567890\" has 10 digits; at most 9","error":5,"field":"zip"})"},
        {.note = "a postal code with a character beyond ISO-8859-1",
         .query = "data=X&mode=3&zip=%C4%80B1&country=124&service=1",
         .status = 422,
         .body = R"({"description":"postal code: 'Ā' is not an ISO-8859-1 character","error":5,"field":"zip"})"},
        {.note = "a country without a postal code",
         .query = "data=X&mode=2&country=840&service=1",
         .status = 400,
         .body =
             R"({"description":"country needs zip: without a postal code the carrier fields are taken from the front of the message","error":5,"field":"zip"})"},
        {.note = "a postal code without the class of service",
         .query = "data=X&mode=2&zip=152382802&country=840",
         .status = 400,
         .body =
             R"({"description":"zip needs service as well: mode 2 carries a postal code, a country and a class of service","error":5,"field":"service"})"},
        {.note = "a country out of range",
         .query = "data=X&mode=2&zip=152382802&country=1024&service=1",
         .status = 400,
         .body =
             R"({"description":"country takes a number 0 to 1023 in decimal digits, not \"1024\"","error":5,"field":"country"})"},
        {.note = "a carrier header without carrier fields",
         .query = "data=X&carrier_header=96",
         .status = 422,
         .body =
             R"({"description":"a carrier header is for modes 2 and 3; mode 4 carries no carrier message","error":5,"field":"carrier_header"})"},
        {.note = "a carrier message whose fields are not in the message",
         .query = "data=X&mode=2",
         .status = 400,
         .body =
             R"J({"description":"mode 2 needs a postal code, a country and a class of service: give zip, country and service, or start the message with the three fields, each ended by GS (character 29)","error":5,"field":"data"})J"},
        {.note = "a character the ECI's set has no code for",
         .query = "data=%C4%80&eci=3",
         .status = 422,
         .body =
             R"J({"description":"character U+0100 'Ā' at position 1 has no code in ISO-8859-1 (ECI 3)","error":5,"field":"data"})J"},
    };
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Describing a symbol and drawing it must refuse the same input with the same words,
        // status and field, so the page can ask for the one and show what holds for the other.
        for (const char* path : {"/v1/describe?", "/v1/symbol.png?"}) {
            const Response r = exchange(server.port(), get(path + c.query));
            EXPECT_EQ(r.status, c.status) << path;
            EXPECT_EQ(r.body, c.body + "\n") << path;
        }
    }
    // Put right, each carrier message reads back as it was meant.
    const Response mended =
        exchange(server.port(), get("/v1/symbol.png?data=X&mode=2&zip=K1A0B1&country=124&service=1"));
    // The first case's postal code without its blank. It has letters, so the symbol comes out as
    // mode 3 though the request asks for mode 2.
    ASSERT_EQ(mended.status, 200) << mended.body;
    const Decoded d = decodePng(mended.body);
    // The reader gives the service back in three digits, so service=1 reads as 001.
    EXPECT_EQ(d.text, "K1A0B1\x1d"
                      "124\x1d"
                      "001\x1dX");
    EXPECT_EQ(d.mode, "3");
    EXPECT_EQ(server.stop(), 0);
}

// Warnings go in headers, one each, when the request is not strict.
TEST_F(Cli, ServeSaysWarningsInHeaders) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const Response r = exchange(server.port(), get("/v1/symbol.png?data=X&mode=2&zip=12345&country=840&service=1"));
    ASSERT_EQ(r.status, 200) << r.body;
    // Compares the whole list, so a second warning, or the same one twice, would fail as well.
    EXPECT_EQ(r.all("x-hexolan-warning"),
              std::vector<std::string>{"a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill adds 0000"});
    const Decoded d = decodePng(r.body);
    EXPECT_EQ(d.text, "12345\x1d"
                      "840\x1d"
                      "001\x1dX");
    // A warning's bytes that are not printable ASCII, and '%' itself, are percent-encoded.
    const Response percent =
        exchange(server.port(), get("/v1/symbol.png?data=X&mode=2&zip=AB%2512&country=250&service=1"));
    ASSERT_EQ(percent.status, 200) << percent.body;
    // The zip arrives as AB%2512 and is decoded to AB%12. In the header the percent sign is
    // encoded again, so the warning shows AB%2512; sent bare, "%12" would be decoded by the client
    // to a control character.
    EXPECT_EQ(
        percent.all("x-hexolan-warning"),
        std::vector<std::string>{"postal code \"AB%2512\": 'A' (character 1) is not a digit, so the symbol is mode 3"});
    EXPECT_EQ(decodePng(percent.body).mode, "3");
    // With zip_fill the code has nine digits and there is nothing to say.
    const Response filled =
        exchange(server.port(), get("/v1/symbol.png?data=X&mode=2&zip=12345&country=840&service=1&zip_fill=1"));
    // The empty list asserts that the header is absent altogether.
    EXPECT_EQ(filled.all("x-hexolan-warning"), std::vector<std::string>{});
    // Five digits and the four zeros of zip_fill: 12345 becomes 123450000.
    EXPECT_EQ(decodePng(filled.body).text, "123450000\x1d"
                                           "840\x1d"
                                           "001\x1dX");
    EXPECT_EQ(server.stop(), 0);
}

// A batch: the ZIP archive read back by Python's zipfile, each PNG decoded by zxing-cpp's
// Python module, the failed records in errors.jsonl.
TEST_F(Cli, ServeBatchAnswersAZipArchive) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const std::string records = "{\"data\":\"FIRST\"}\n"
                                "{\"data\":\"SECOND\",\"mode\":5,\"name\":\"second\"}\n"
                                "\n"
                                "{\"data\":\"X\",\"mode\":9}\n"
                                "{\"data\":\"Y\",\"size\":1}\n"
                                "not json\n"
                                "{\"data\":\"Z\",\"name\":\"SECOND\"}\n"
                                "{\"data\":\"152382802\\u001d840\\u001d001\\u001dPARCEL\",\"mode\":2}\n"
                                "{\"data\":\"Ünïcode ✓\",\"name\":\"ü\"}\n"
                                "{\"mode\":\"abc\",\"data\":\"A\"}\n";
    // The format and the resolution are given once in the query and hold for each record; mode and
    // name are the record's own.
    const Response r = exchange(server.port(), post("/v1/batch?format=png&dpi=300", "application/x-ndjson", records));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("content-type"), "application/zip");
    // The archive's length is not announced; its end is the chunk of size 0 that read waits for.
    EXPECT_EQ(r.header("transfer-encoding"), "chunked");
    const fs::path zip = dir / "batch.zip";
    std::ofstream(zip, std::ios::binary) << r.body;
    // testzip reads each entry and checks its checksum; None means that all are sound. A failed
    // assert ends the script with a status other than 0, which the check after the run reports
    // with Python's message.
    const std::string script = R"(
import json, sys, zipfile, zxingcpp
from PIL import Image
import io
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
out = {"names": z.namelist(), "texts": {}, "errors": z.read("errors.jsonl").decode()}
for n in z.namelist():
    if n.endswith(".png"):
        r = zxingcpp.read_barcode(Image.open(io.BytesIO(z.read(n))))
        out["texts"][n] = r.text if r else None
print(json.dumps(out))
)";
    std::ofstream(dir / "check.py") << script;
    // The macro stands directly before a literal, so the two join into one command at compile
    // time; this works only while the macro is itself a string literal. The command names its
    // files relative to the test's directory.
    const Outcome o = runShell(HEXOLAN_SYSTEM_PYTHON " check.py batch.zip");
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json j = jsonOf(o.out);
    // The archive lists its entries in the order of the records, with errors.jsonl last, and the
    // names have no gaps filled in for the records that failed.
    EXPECT_EQ(j["names"], nlohmann::json({"000001.png", "second.png", "000007.png", "ü.png", "errors.jsonl"}));
    EXPECT_EQ(j["texts"]["000001.png"], "FIRST");
    EXPECT_EQ(j["texts"]["second.png"], "SECOND");
    EXPECT_EQ(j["texts"]["000007.png"], "152382802\x1d"
                                        "840\x1d"
                                        "001\x1dPARCEL");
    EXPECT_EQ(j["texts"]["ü.png"], "Ünïcode ✓");
    EXPECT_EQ(j["errors"],
              "{\"description\":\"mode takes a mode 2 to 6 in decimal digits, not \\\"9\\\"\",\"error\":5,\"field\":"
              "\"mode\",\"line\":4}\n"
              "{\"description\":\"unknown field \\\"size\\\"\",\"error\":5,\"line\":5}\n"
              "{\"description\":\"malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 2: "
              "syntax error while parsing value - invalid literal; last read: 'no'\",\"error\":5,\"line\":6}\n"
              "{\"description\":\"name \\\"SECOND\\\" is taken by the record on line 2\",\"error\":5,\"field\":"
              "\"name\",\"line\":7}\n"
              "{\"description\":\"mode takes a mode 2 to 6 in decimal digits, not \\\"abc\\\"\",\"error\":5,\"field\":"
              "\"mode\",\"line\":10}\n");
    // The batch's own parameters are checked before anything is written.
    const Response bad = exchange(server.port(), post("/v1/batch?format=gif", "application/x-ndjson", records));
    // The status is still free to say 400 here. Once an archive has begun, the status 200 is
    // already sent and a failure can only be noted inside it.
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body,
              R"({"description":"format: \"gif\" is not png, bmp, svg, eps or pdf","error":5,"field":"format"})"
              "\n");
    EXPECT_EQ(server.stop(), 0);
}

// A batch's names are compared as a file system that ignores letter case and normalises
// names compares them, and names with control characters are refused: the archive unpacks
// there without one entry replacing another.
TEST_F(Cli, ServeBatchNamesCollideAsOnAFoldingFileSystem) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    // Two pairs collide: a capital and a small a with dots, and "café" with one character for the
    // é against "CAFE" followed by a combining accent. The fifth name holds a JSON escape that
    // becomes a real tab, the fourth byte after "tab". The sharp s collides with nothing and is
    // kept.
    const std::string records = "{\"data\":\"FIRST\",\"name\":\"\u00c4\"}\n"
                                "{\"data\":\"SECOND\",\"name\":\"\u00e4\"}\n"
                                "{\"data\":\"THIRD\",\"name\":\"caf\u00e9\"}\n"
                                "{\"data\":\"FOURTH\",\"name\":\"CAFE\u0301\"}\n"
                                "{\"data\":\"FIFTH\",\"name\":\"tab\\there\"}\n"
                                "{\"data\":\"SIXTH\",\"name\":\"\u00df\"}\n";
    const Response r = exchange(server.port(), post("/v1/batch?format=png", "application/x-ndjson", records));
    ASSERT_EQ(r.status, 200) << r.body;
    std::ofstream(dir / "names.zip", std::ios::binary) << r.body;
    const Outcome o =
        runShell(HEXOLAN_SYSTEM_PYTHON " -c \"import json, zipfile; z = zipfile.ZipFile('names.zip'); "
                                       "print(json.dumps([z.namelist(), z.read('errors.jsonl').decode()]))\"");
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json j = jsonOf(o.out);
    // The first of each pair stays, under the spelling its record gave: folding is for the
    // comparison and does not change the stored name.
    EXPECT_EQ(j[0], nlohmann::json({"\xC3\x84.png", "caf\xC3\xA9.png", "\xC3\x9F.png", "errors.jsonl"}));
    EXPECT_EQ(j[1], "{\"description\":\"name \\\"\xC3\xA4\\\" is taken by the record on line 1\",\"error\":5,"
                    "\"field\":\"name\",\"line\":2}\n"
                    "{\"description\":\"name \\\"CAFE\xCC\x81\\\" is taken by the record on line 3\",\"error\":5,"
                    "\"field\":\"name\",\"line\":4}\n"
                    "{\"description\":\"the name has the control character U+0009 at byte 4: a plain file name has "
                    "none\",\"error\":5,\"field\":\"name\",\"line\":5}\n");
    EXPECT_EQ(server.stop(), 0);
}

// An archive holds at most 65535 entries, errors.jsonl one of them: a batch of more records is
// refused before anything is drawn.
TEST_F(Cli, ServeBatchRefusesMoreRecordsThanAnArchiveHolds) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    std::string records;
    // 65535 records would fill the archive's entry count alone, and errors.jsonl would be one too
    // many. That is why the refusal names 65534 as the most.
    for (int k = 0; k < 65535; ++k) records += "{\"data\":\"A\"}\n";
    const Response r = exchange(server.port(), post("/v1/batch", "application/x-ndjson", records));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.body, R"({"description":"a batch holds at most 65534 records, not 65535","error":6})"
                      "\n");
    EXPECT_EQ(server.stop(), 0);
}

// One CSV file through the tool's --batch and through /v1/batch: the same files under the same
// names, byte for byte, each decoding to its record, and the same refusals on the same lines.
TEST_F(Cli, ServeBatchTakesTheToolsCsv) {
    const std::string csv = "data,mode,zip,country,service,name\r\n"
                            "HELLO,,,,,hello\r\n"
                            "\"QUOTED, WITH COMMA\",5,,,,\r\n"
                            "PARCEL,2,152382802,840,1,parcel\r\n"
                            "PARCEL,2,K1A 0B1,124,1,canada\r\n"
                            "X,9,,,,nine\r\n"
                            "TWO,4,,,,HELLO\r\n"
                            "\"LINE\nBREAK\",4,,,,multi\r\n"
                            "short,row\r\n"
                            "LETTERS,3,K1A0B1,124,1,\r\n"
                            "UNICODE,3,\xc4\x80"
                            "B1,124,1,\r\n";
    std::ofstream(dir / "in.csv", std::ios::binary) << csv;
    // One job takes the records one after another; the refusals on standard error are compared
    // below as a single text in line order.
    const Outcome tool = run({"--batch", "in.csv", "-o", "out", "--format", "png", "--jobs", "1"});
    // Status 1 although five symbols were written: one failed record is enough for it.
    EXPECT_EQ(tool.status, 1) << tool.err;

    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const Response r = exchange(server.port(), post("/v1/batch?format=png", "text/csv", csv));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("content-type"), "application/zip");
    std::ofstream(dir / "batch.zip", std::ios::binary) << r.body;
    const Outcome unzip = runShell(HEXOLAN_SYSTEM_PYTHON " -c \"import sys, zipfile; "
                                                         "zipfile.ZipFile('batch.zip').extractall('served')\"");
    ASSERT_EQ(unzip.status, 0) << unzip.err;

    struct Written {
        const char* name;
        std::string text;
        const char* mode;
    };
    const Written written[] = {
        {"hello.png", "HELLO", "4"},
        {"000002.png", "QUOTED, WITH COMMA", "5"},
        {"parcel.png",
         "152382802\x1d"
         "840\x1d"
         "001\x1dPARCEL",
         "2"},
        {"multi.png", "LINE\nBREAK", "4"},
        {"000009.png",
         "K1A0B1\x1d"
         "124\x1d"
         "001\x1dLETTERS",
         "3"},
    };
    // Sets, because a directory is listed in no fixed order.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "served")) names.insert(e.path().filename().string());
    std::set<std::string> wanted = {"errors.jsonl"};
    for (const Written& w : written) wanted.insert(w.name);
    EXPECT_EQ(names, wanted);
    names.clear();
    for (const auto& e : fs::directory_iterator(dir / "out")) names.insert(e.path().filename().string());
    // The served archive carries the refusals as a file, while the tool prints them on standard
    // error, so this name is the one difference between the two directories.
    wanted.erase("errors.jsonl");
    EXPECT_EQ(names, wanted);
    for (const Written& w : written) {
        SCOPED_TRACE(w.name);
        const std::string served = slurp(dir / "served" / w.name);
        // The tool and the service must give the same bytes, so a difference in drawing or in file
        // metadata between the two ways shows here.
        EXPECT_EQ(served, slurp(dir / "out" / w.name));
        const Decoded d = decodePng(served);
        EXPECT_EQ(d.text, w.text);
        EXPECT_EQ(d.mode, w.mode);
    }

    // The refusals, as the tool says them on standard error and the archive lists them.
    struct Refused {
        int line;
        int error;
        const char* description;
        // Null when the refusal is about the record as a whole, such as a row with too few fields;
        // errors.jsonl then has no such key.
        const char* field; // in errors.jsonl only
    };
    const Refused refused[] = {
        {5, 5, "mode 3 holds 6 characters; \"K1A 0B1\" has 7 \xe2\x80\x94 without the blank: K1A0B1", "zip"},
        {6, 5, "mode takes a mode 2 to 6 in decimal digits, not \"9\"", "mode"},
        {7, 5, "name \"HELLO\" is taken by the record on line 2", "name"},
        {10, 5, "the record has 2 fields; the header has 6", nullptr},
        {12, 5, "postal code: '\xc4\x80' is not an ISO-8859-1 character", "zip"},
    };
    // Both expected texts are built from the one table, so the tool and the service cannot drift
    // apart in wording, line or number without failing.
    std::string said, listed;
    for (const Refused& f : refused) {
        said += "hexolan: in.csv:" + std::to_string(f.line) + ": error " + std::to_string(f.error) + ": " +
                f.description + "\n";
        // The library keeps an object's keys sorted, so the order of these assignments does not
        // matter to the line that dump gives.
        nlohmann::json j;
        j["line"] = f.line;
        j["error"] = f.error;
        j["description"] = f.description;
        if (f.field) j["field"] = f.field;
        listed += j.dump() + "\n";
    }
    // Five and five account for the ten records; the header counts as neither.
    EXPECT_EQ(tool.err, said + "hexolan: 5 symbols written, 5 failed\n");
    EXPECT_EQ(slurp(dir / "served" / "errors.jsonl"), listed);

    // A header the reader cannot use is refused before the archive begins, as the tool refuses it.
    const std::string badHeader = "data,size\nA,1\n";
    std::ofstream(dir / "bad.csv", std::ios::binary) << badHeader;
    const Outcome toolBad = run({"--batch", "bad.csv", "-o", "out"});
    EXPECT_EQ(toolBad.err, "hexolan: error 5: line 1: unknown column \"size\"\n");
    const Response bad = exchange(server.port(), post("/v1/batch", "text/csv; charset=utf-8", badHeader));
    // The header is read before any of the archive is sent, so the refusal can still be a plain
    // 400 with JSON. The charset after the media type does not keep the body from being taken as
    // CSV.
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, R"({"description":"line 1: unknown column \"size\"","error":5})"
                        "\n");
    // Any other type is refused, naming the two it takes.
    const Response other = exchange(server.port(), post("/v1/batch", "text/plain", badHeader));
    EXPECT_EQ(other.status, 415);
    EXPECT_EQ(
        other.body,
        R"({"description":"the body must be JSON Lines (Content-Type: application/x-ndjson) or CSV (Content-Type: text/csv), not \"text/plain\"","error":5})"
        "\n");
    EXPECT_EQ(server.stop(), 0);
}

// CSV records are counted as the reader reads them: the header is none of them, and a quoted
// field's line breaks end none.
TEST_F(Cli, ServeBatchCountsCsvRecordsAsTheyAreRead) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    std::string records = "data\n";
    // Each record covers two lines. Counting lines would give 131,071 with the header; counting
    // records gives 65535, one more than an archive can take.
    for (int k = 0; k < 65535; ++k) records += "\"A\nB\"\n";
    const Response r = exchange(server.port(), post("/v1/batch", "text/csv", records));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.body, R"({"description":"a batch holds at most 65534 records, not 65535","error":6})"
                      "\n");
    EXPECT_EQ(server.stop(), 0);
}

// The archive's size limit: an entry that would pass it is refused whole, and what was
// written stays a valid archive that Python's zipfile reads.
TEST_F(Cli, ServeZipWriterStopsBeforeItsLimit) {
    cli::ZipWriter zip(4000);
    std::string out;
    // A generator with a fixed start gives the same bytes on each run. They have no pattern a
    // compressor could use, so the sizes worked out below hold. The top byte is taken because the
    // low bits of such a generator repeat after a few steps.
    const std::vector<std::uint8_t> noise = [] {
        std::vector<std::uint8_t> v(1000);
        std::uint32_t x = 12345;
        for (std::uint8_t& b : v) {
            x = x * 1103515245 + 12345;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return v;
    }();
    // Each entry costs 1,056 bytes and later 56 in the directory, 1,112 together. Three make
    // 3,336; a fourth would make 4,448 and pass the limit of 4,000, so add returns false and the
    // loop ends with added at 3.
    int added = 0;
    while (zip.add("entry" + std::to_string(added) + ".bin", noise, out)) ++added;
    // 3 entries of 1,056 bytes, their 56-byte directory records, room for a last entry.
    EXPECT_EQ(added, 3);
    const std::string text = "refused\n";
    // The last entry must still fit after an add was refused, so the writer has to keep room for
    // it and the directory throughout.
    zip.finish("errors.jsonl",
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
    EXPECT_LE(out.size(), 4000u);
    // The caller's string and the writer's own count must agree: the refused fourth entry may not
    // have left part of itself in out.
    EXPECT_EQ(zip.bytesWritten(), out.size());
    std::ofstream(dir / "small.zip", std::ios::binary) << out;
    std::ofstream(dir / "check.py") << "import sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                       "assert z.testzip() is None\n"
                                       "print(' '.join(n + ':' + str(len(z.read(n))) for n in z.namelist()))\n";
    const Outcome o = runShell(HEXOLAN_SYSTEM_PYTHON " check.py small.zip");
    EXPECT_EQ(o.status, 0) << o.err;
    // The sizes are those of the unpacked entries: three times the 1,000 bytes of noise and the 8
    // bytes of "refused" with its line break.
    EXPECT_EQ(o.out, "entry0.bin:1000 entry1.bin:1000 entry2.bin:1000 errors.jsonl:8\n");
}

// A batch whose records keep failing after the archive is nearly full: its log stops with one
// line that says so, and the archive stays within its limit and opens. Names too long for an
// entry are refused, never cut.
TEST_F(Cli, ServeZipWriterBoundsItsLogAndNames) {
    cli::ZipWriter zip(4000);
    std::string out;
    const std::vector<std::uint8_t> data(2500, 7);
    // Takes most of the archive first, so that the log meets the limit after a modest number of
    // lines.
    ASSERT_TRUE(zip.add("a.bin", data, out));
    const std::string line = "{\"line\":1,\"error\":5,\"description\":\"refused\"}\n";
    const std::string closing = "{\"error\":6,\"description\":\"not recorded\"}\n";
    // Counts the lines the log took. The call that ends the loop does not record its line but puts
    // the closing one in its place.
    std::size_t logged = 0;
    while (zip.log(line, closing)) ++logged;
    // Makes sure the loop stopped at the limit and not because the log refused from the start.
    EXPECT_GT(logged, 10);
    EXPECT_FALSE(zip.log(line, closing)); // closed
    // Two calls failed, yet the closing line is there once: the call after the log was closed
    // added nothing.
    EXPECT_EQ(zip.logged().size(), logged * line.size() + closing.size());
    // With the log closed, not even an entry of one byte is taken. The archive has no further room
    // to promise.
    EXPECT_FALSE(zip.add("b.bin", std::vector<std::uint8_t>(1, 1), out));
    zip.finish("errors.jsonl", out);
    EXPECT_LE(out.size(), 4000u);
    std::ofstream(dir / "log.zip", std::ios::binary) << out;
    std::ofstream(dir / "check.py") << "import sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                       "assert z.testzip() is None\n"
                                       "log = z.read('errors.jsonl').decode().splitlines()\n"
                                       "print(' '.join(z.namelist()), len(log), log[-1])\n";
    const Outcome o = runShell(HEXOLAN_SYSTEM_PYTHON " check.py log.zip && unzip -tq log.zip");
    EXPECT_EQ(o.status, 0) << o.err;
    // The lines taken and the closing one give logged + 1, with the closing line last. A second
    // program then tests the same file, so the archive does not rest on one reader's tolerance.
    EXPECT_EQ(o.out, "a.bin errors.jsonl " + std::to_string(logged + 1) +
                         " {\"error\":6,\"description\":\"not recorded\"}\nNo errors detected in compressed data of "
                         "log.zip.\n");

    // Made without a limit on its size, so only the name can be the reason for the refusal. A ZIP
    // entry stores its name's length in 16 bits, and 65536 is the first length that does not fit.
    cli::ZipWriter names;
    std::string bytes;
    EXPECT_TRUE(testkit::raises([&] { names.add(std::string(65536, 'n'), data, bytes); }, 5,
                                "Invalid procedure call or argument: an archive's entry name is at most 65535 bytes, "
                                "not 65536"));
    // The name is checked before the first byte goes out; a refusal halfway would have left a
    // broken entry in the archive.
    EXPECT_TRUE(bytes.empty());
}

// Requests that are not what they claim: each is answered with its status and the connection
// closed, never dropped without an answer, and the service goes on answering others.
TEST_F(Cli, ServeAnswersMalformedRequestsAndLivesOn) {
    Server server({"--workers", "2", "--max-header-bytes", "16384"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    // The head that the chunked cases share; each case adds its own chunks and trailer, well
    // formed or not.
    const std::string chunkedHead = "POST /v1/symbol.png HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* note;
        std::string request;
        int status;
        bool halfClose = false; // the client ends its side after the request
    };
    // The trailer fields count against the limit for headers, 16384 bytes on this server, so the
    // 70,000 bytes are refused with 431 and the short one passes. In that case the chunk size c is
    // 12, the length of the JSON object. HTTP/1.1 demands exactly one Host header, while HTTP/1.0
    // does without.
    const Case cases[] = {
        {.note = "a trailer field of 70,000 bytes",
         .request = chunkedHead + "2\r\n{}\r\n0\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n",
         .status = 431},
        {.note = "a trailer field within the limit",
         .request = chunkedHead + "c\r\n{\"data\":\"A\"}\r\n0\r\nX-Short: a\r\n\r\n",
         .status = 200},
        {.note = "a target that starts with ?", .request = "GET ?data=A HTTP/1.1\r\nHost: test\r\n\r\n", .status = 400},
        {.note = "a chunk size that is no number", .request = chunkedHead + "zz\r\n{}\r\n0\r\n\r\n", .status = 400},
        {.note = "a body cut short",
         .request = post("/v1/symbol.png", "application/json", "{\"data\":").substr(0, 120),
         .status = 400,
         .halfClose = true},
        {.note = "a transfer coding other than chunked",
         .request = "POST /v1/symbol.png HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: gzip\r\n\r\n{\"data\":\"A\"}",
         .status = 400},
        {.note = "chunked after another coding",
         .request = "POST /v1/symbol.png HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         .status = 400},
        {.note = "HTTP/1.1 without Host", .request = "GET /healthz HTTP/1.1\r\n\r\n", .status = 400},
        {.note = "two Host fields", .request = "GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", .status = 400},
        {.note = "HTTP/1.0 without Host", .request = "GET /healthz HTTP/1.0\r\n\r\n", .status = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Connection connection(server.port());
        ASSERT_TRUE(connection.connected());
        // The result of send is not checked. The service may refuse a request before all of it is
        // out, and what counts is the answer read below.
        connection.send(c.request);
        if (c.halfClose) connection.endSending();
        const Response r = connection.read();
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status >= 400) {
            // After a malformed request the service cannot know where the next one would start, so
            // the connection must end with the refusal.
            EXPECT_TRUE(connection.closedWithin(3000));
            const nlohmann::json j = jsonOf(r.body);
            // Error 6 goes with the size limit and 5 with the other refusals. A body that is not a
            // JSON object gives -1, which matches neither and prints the body.
            EXPECT_EQ(j.is_object() ? j.value("error", 0) : -1, c.status == 431 ? 6 : 5) << r.body;
        }
        // A new connection after each case shows that the service outlived it. ASSERT stops here,
        // since the remaining cases would say nothing about a service that has ended.
        ASSERT_EQ(exchange(server.port(), get("/healthz")).status, 200) << "the service is gone";
    }
    EXPECT_EQ(server.stop(), 0);
}

// A client that sends its headers a byte a second is cut off when the deadline for all of
// them passes, and others are served meanwhile.
TEST_F(Cli, ServeCutsOffASlowClientAtTheDeadline) {
    // With a single worker, the slow client would block the others if a connection held a worker
    // while its headers come in. The request made after its first byte shows that it does not.
    Server server({"--read-timeout", "1", "--workers", "1"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    Connection slow(server.port());
    ASSERT_TRUE(slow.connected());
    const std::string request = get("/healthz");
    const Clock::time_point started = Clock::now();
    bool cut = false;
    std::size_t sent = 0;
    // Each byte is followed by a wait of up to 0.4 s. The request has 37 bytes and would take
    // almost 15 seconds, while the deadline of one second falls in the wait after the third byte.
    // A byte that arrives must not extend the deadline, or the whole request would get through.
    for (; sent < request.size(); ++sent) {
        if (!slow.send(request.substr(sent, 1))) {
            cut = true;
            break;
        }
        // While the slow client dawdles, a request of another client is answered at once.
        if (sent == 0) {
            EXPECT_EQ(exchange(server.port(), get("/healthz")).status, 200);
        }
        if (slow.closedWithin(400)) {
            cut = true;
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(cut);
    EXPECT_LT(sent, request.size() - 1) << "the whole request went through";
    // Slightly less than the second asked for, because the clock here starts only after the
    // connection was made.
    EXPECT_GE(seconds, 0.9) << "cut off before its deadline";
    EXPECT_EQ(exchange(server.port(), get("/healthz")).status, 200);
    EXPECT_EQ(server.stop(), 0);
}

// Past --max-connections a connection is answered 503 and closed while every connection is busy
// (here in the middle of its headers); once one closes, another is taken.
TEST_F(Cli, ServeRefusesConnectionsBeyondItsCap) {
    Server server({"--max-connections", "2", "--read-timeout", "5"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    // Held by pointer so that the test can close this connection at a chosen moment with reset,
    // while second stays open.
    auto first = std::make_unique<Connection>(server.port());
    Connection second(server.port());
    ASSERT_TRUE(first->connected() && second.connected());
    // A begun head makes a connection busy. Silent ones would not do for this test, since the
    // service closes those to make room and would not answer 503.
    ASSERT_TRUE(first->send("GET /healthz HTTP/1.1\r\n"));
    ASSERT_TRUE(second.send("GET /healthz HTTP/1.1\r\n"));
    // Gives the service time to read both beginnings; until then the two connections still count
    // as waiting and one could be closed for the third.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Connection third(server.port());
    ASSERT_TRUE(third.connected());
    third.send(get("/healthz"));
    const Response refused = third.read();
    EXPECT_EQ(refused.status, 503);
    // Tells a client how many seconds to wait before it tries again.
    EXPECT_EQ(refused.header("retry-after"), "1");
    EXPECT_EQ(refused.body,
              R"({"description":"the service has 2 connections open, as many as it takes; try again","error":5})"
              "\n");
    first.reset();
    // The server notices the closed connection at once; a new one is served.
    int status = 0;
    // The service learns of the close a moment later, so a first attempt may still get 503. Fifty
    // attempts 20 ms apart allow about a second for it.
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = exchange(server.port(), get("/healthz")).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(server.stop(), 0);
}

// Connections that wait for a request (silent since they opened, or kept alive doing nothing)
// never lock others out: at a cap, the one that has waited longest is closed for the new one.
// So with 256 silent connections open, and 64 of them from one address, the health check is
// answered; past the cap of one address, that address's own idle connections make room.
TEST_F(Cli, ServeSilentConnectionsMakeRoomForOthers) {
    // With the cap of one address, and with none (all 256 open at once, the service's cap).
    for (const char* perPeer : {"64", "0"}) {
        SCOPED_TRACE(perPeer);
        // Both timeouts are far longer than the test takes, so a connection that is found closed
        // was closed to make room and not for its silence.
        Server server({"--read-timeout", "30", "--first-byte-timeout", "30", "--max-connections-per-peer", perPeer});
        ASSERT_GT(server.port(), 0) << server.firstLine();
        std::vector<std::unique_ptr<Connection>> silent;
        // With 64 connections allowed an address, all of these share one, so the later ones push
        // out the earlier as they open. With 0 they all stay, and it is the health checks below
        // that need room.
        for (int k = 0; k < 256; ++k) silent.push_back(std::make_unique<Connection>(server.port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(exchange(server.port(), get("/healthz")).status, 200);
        }
        // The oldest were closed; the newest are still open.
        EXPECT_TRUE(silent.front()->closedWithin(1000));
        // Shows that the order of closing is by age: the connection opened last survives the
        // requests made after it.
        EXPECT_FALSE(silent.back()->closedWithin(200));
        const Response metrics = exchange(server.port(), get("/metrics"));
        // The first check makes sure that the counter is in the text at all; without it, the next
        // one, which looks for a count of 0, would pass on an empty answer.
        EXPECT_NE(metrics.body.find("hexolan_connections_evicted_total "), std::string::npos);
        EXPECT_EQ(metrics.body.find("hexolan_connections_evicted_total 0\n"), std::string::npos);
        EXPECT_EQ(server.stop(), 0);
    }
}

// A connection that sends nothing is closed after --first-byte-timeout, well before the
// deadline of its headers.
TEST_F(Cli, ServeClosesASilentConnectionAfterItsFirstByteDeadline) {
    // The two deadlines lie far apart, 0.3 s and 10 s, so the time measured below tells which of
    // them closed the connection.
    Server server({"--first-byte-timeout", "0.3", "--read-timeout", "10"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    Connection silent(server.port());
    ASSERT_TRUE(silent.connected());
    const Clock::time_point started = Clock::now();
    EXPECT_TRUE(silent.closedWithin(3000));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The lower bound is a little under 0.3 because the clock starts after the connection was
    // made. The upper one leaves a slow machine room and is still well short of the ten seconds.
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(server.stop(), 0);
}

// Keep-alive: requests follow one another on a connection, up to the cap, the last answer
// closing it.
TEST_F(Cli, ServeKeepsConnectionsAliveUpToTheirCap) {
    Server server({"--max-requests-per-connection", "3"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    Connection c(server.port());
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Sent on the same connection each time. read leaves nothing of an answer in the buffer,
        // so the next one is parsed from its start, and the data differ to prove that each answer
        // belongs to its request.
        ASSERT_TRUE(c.send(get("/v1/symbol.png?data=KEEP" + std::to_string(k))));
        const Response r = c.read();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(decodePng(r.body).text, "KEEP" + std::to_string(k));
        // Only the third and last answer announces the close; the earlier ones carry no Connection
        // header, since staying open is the rule in HTTP/1.1.
        EXPECT_EQ(r.header("connection"), k == 3 ? "close" : "");
    }
    EXPECT_TRUE(c.closedWithin(2000));
    EXPECT_EQ(server.stop(), 0);
}

// SIGTERM: no new connections, the request in flight answered in full, exit status 0.
TEST_F(Cli, ServeFinishesTheRequestInFlightOnSigterm) {
    // Sets three connections in different states before the signal: one idle after an answered
    // request, one with its body almost complete, one still inside its headers. The timeout of
    // five seconds is long enough that the pauses below do not end them.
    Server server({"--read-timeout", "5"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    Connection idle(server.port());
    ASSERT_TRUE(idle.send(get("/healthz")));
    EXPECT_EQ(idle.read().status, 200);
    const std::string body = R"({"data":"IN FLIGHT"})";
    const std::string request = post("/v1/symbol.png", "application/json", body);
    Connection busy(server.port());
    // Holds back the last five bytes of the body, so the service knows the request and cannot
    // answer it yet.
    ASSERT_TRUE(busy.send(request.substr(0, request.size() - 5)));
    Connection late(server.port());
    // Lacks the blank line that ends the head, so at the time of the signal there is no request
    // yet.
    ASSERT_TRUE(late.send("GET /healthz HTTP/1.1\r\nHost: test\r\n"));
    // Lets the service read all three connections before the signal comes; otherwise it could meet
    // them in another state than intended.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.signal(SIGTERM);
    // The kept-alive connection that waits for a request is closed.
    EXPECT_TRUE(idle.closedWithin(3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(busy.send(request.substr(request.size() - 5)));
    const Response r = busy.read();
    ASSERT_EQ(r.status, 200) << r.body;
    // The answer is complete, but the connection is not kept for another request.
    EXPECT_EQ(r.header("connection"), "close");
    EXPECT_EQ(decodePng(r.body).text, "IN FLIGHT");
    // A request whose headers end after the signal is told the service is going.
    ASSERT_TRUE(late.send("\r\n"));
    const Response going = late.read();
    EXPECT_EQ(going.status, 503);
    EXPECT_EQ(going.body, R"({"description":"the service is shutting down","error":5})"
                          "\n");
    EXPECT_EQ(server.waitForExit(), 0);
    // The listening socket went with the process, so a connect to its port is refused and
    // connected gives false.
    EXPECT_FALSE(Connection(server.port()).connected());
}

// A batch's work is bounded before anything is drawn: a few bytes a record at a high resolution
// would ask for gigabytes of pixels.
TEST_F(Cli, ServeBatchRefusesMoreWorkThanItsBound) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    std::string body;
    // The body is about 5 kB. By the refusal's own figures, 26678 M pixels for 400 records are
    // about 66.7 M a record, so some 60 records already pass the bound of 4000 M.
    for (int k = 0; k < 400; ++k) body += "{\"data\":\"A\"}\n";
    const Clock::time_point started = Clock::now();
    const Response r = exchange(server.port(), post("/v1/batch?dpi=7500&format=png", "application/x-ndjson", body));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(
        r.body,
        R"({"description":"a batch of 400 records at 7500 dpi draws 26678 M pixels; the service draws at most 4000 M pixels a batch (--max-batch-pixels): send fewer records a batch or a lower dpi","error":6})"
        "\n");
    // Drawing that many pixels would take far longer, so a quick answer shows that the work was
    // estimated and not begun.
    EXPECT_LT(seconds, 2.0) << "drawn before it was refused";
    // The same records as SVG are drawn by their geometry.
    EXPECT_EQ(exchange(server.port(), post("/v1/batch?dpi=7500&format=svg", "application/x-ndjson", body)).status, 200);
    EXPECT_EQ(server.stop(), 0);
}

// SIGTERM in the middle of a long batch: the batch goes on for its grace, then closes its
// archive over what it wrote, errors.jsonl saying where it stopped, and the service exits.
TEST_F(Cli, ServeBatchClosesItsArchiveWhenItsGraceEnds) {
    Server server({"--shutdown-grace", "0.3", "--workers", "1"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    std::string body;
    // 4000 records at 600 dpi are meant to be more than one worker can draw in the time this test
    // leaves it; the script below asserts that fewer were written.
    for (int k = 0; k < 4000; ++k) body += "{\"data\":\"RECORD " + std::to_string(k) + "\"}\n";
    Connection c(server.port());
    ASSERT_TRUE(c.send(post("/v1/batch?dpi=600&format=png", "application/x-ndjson", body)));
    // The batch needs a moment to write some records before the signal, since the script also
    // asserts that there is at least one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point signalled = Clock::now();
    server.signal(SIGTERM);
    const Response r = c.read();
    ASSERT_EQ(r.status, 200);
    // The chunk of size 0 arrived, so the service ended its answer in order and did not just drop
    // the connection.
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(server.waitForExit(), 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    EXPECT_LT(seconds, 3.0);
    std::ofstream(dir / "stopped.zip", std::ios::binary) << r.body;
    // The input has no blank or failing lines, so after n written records the single log entry
    // must name line n + 1. That is where a client would continue.
    std::ofstream(dir / "check.py") << "import json, sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                       "assert z.testzip() is None\n"
                                       "log = [json.loads(l) for l in z.read('errors.jsonl').decode().splitlines()]\n"
                                       "names = [n for n in z.namelist() if n != 'errors.jsonl']\n"
                                       "assert 0 < len(names) < 4000, len(names)\n"
                                       "assert len(log) == 1 and log[0]['line'] == len(names) + 1, log\n"
                                       "print(log[0]['description'])\n";
    const Outcome o = runShell(HEXOLAN_SYSTEM_PYTHON " check.py stopped.zip && unzip -tq stopped.zip");
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    // The script's line comes first and that of unzip after it, so only the text up to the first
    // line break is compared.
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
              "the service was stopped: this record and the ones after it were not written");
}

// CORS headers only for the origins given, exactly; Vary: Origin whenever any are.
TEST_F(Cli, ServeCorsOnlyForTheOriginsGiven) {
    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::string request;
        int status;
        // The empty string means that the header must be absent, not that it is sent empty.
        std::string allowOrigin, vary, allowMethods;
    };
    const std::string allowed = "Origin: https://labels.example\r\n";
    // The third case has an origin that only begins like the one given, so a comparison by prefix
    // would let it in. The last one shows that a preflight is answered with 204 in any case: it is
    // the missing headers that make a browser refuse.
    const Case cases[] = {
        {.note = "no --cors: no CORS headers",
         .args = {},
         .request = get("/v1/describe?data=A", allowed),
         .status = 200,
         .allowOrigin = "",
         .vary = "",
         .allowMethods = ""},
        {.note = "the origin given",
         .args = {"--cors", "https://labels.example"},
         .request = get("/v1/describe?data=A", allowed),
         .status = 200,
         .allowOrigin = "https://labels.example",
         .vary = "Origin",
         .allowMethods = ""},
        {.note = "another origin, though it starts alike",
         .args = {"--cors", "https://labels.example"},
         .request = get("/v1/describe?data=A", "Origin: https://labels.example.evil\r\n"),
         .status = 200,
         .allowOrigin = "",
         .vary = "Origin",
         .allowMethods = ""},
        {.note = "the second of two",
         .args = {"--cors", "https://a.example", "--cors", "https://labels.example"},
         .request = get("/v1/symbol.png?data=A", allowed),
         .status = 200,
         .allowOrigin = "https://labels.example",
         .vary = "Origin",
         .allowMethods = ""},
        {.note = "a preflight",
         .args = {"--cors", "https://labels.example"},
         .request = "OPTIONS /v1/symbol.png HTTP/1.1\r\nHost: test\r\n" + allowed +
                    "Access-Control-Request-Method: POST\r\n\r\n",
         .status = 204,
         .allowOrigin = "https://labels.example",
         .vary = "Origin",
         .allowMethods = "GET, POST, OPTIONS"},
        {.note = "a preflight from another origin",
         .args = {"--cors", "https://labels.example"},
         .request = "OPTIONS /v1/batch HTTP/1.1\r\nHost: test\r\nOrigin: https://other.example\r\n\r\n",
         .status = 204,
         .allowOrigin = "",
         .vary = "Origin",
         .allowMethods = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The origins are set on the command line, so each case needs a server of its own.
        Server server(c.args);
        ASSERT_GT(server.port(), 0) << server.firstLine();
        const Response r = exchange(server.port(), c.request);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.header("access-control-allow-origin"), c.allowOrigin);
        // The answer depends on the Origin header, so a cache has to keep the answers for
        // different origins apart. That holds for an origin that is not allowed too, or its answer
        // without CORS headers could be handed to one that is.
        EXPECT_EQ(r.header("vary"), c.vary);
        EXPECT_EQ(r.header("access-control-allow-methods"), c.allowMethods);
        EXPECT_EQ(server.stop(), 0);
    }
}

// Refusals carry the CORS headers too, so that a page sees the error and not a failed request:
// those that close the connection (413, 414, 431, 400) and the 503 past the connection cap.
TEST_F(Cli, ServeRefusalsCarryCorsHeaders) {
    Server server({"--cors", "https://labels.example", "--max-header-bytes", "1024", "--max-request-line", "512",
                   "--max-body-bytes", "100"});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const std::string origin = "Origin: https://labels.example\r\n";
    struct Case {
        const char* note;
        std::string request;
        int status;
    };
    // In the case of the long headers the origin comes first, so the service has read it when it
    // meets the limit. With the long request line the origin comes after it, so the service must
    // still read the headers to answer as expected here.
    const Case cases[] = {
        {.note = "a body too long",
         .request = post("/v1/symbol.png", "application/json", std::string(200, ' '), origin),
         .status = 413},
        {.note = "a request line too long",
         .request = get("/v1/symbol.png?data=" + std::string(600, 'A'), origin),
         .status = 414},
        {.note = "headers too long, the origin before the long one",
         .request = get("/healthz", origin + "X-Long: " + std::string(2000, 'a') + "\r\n"),
         .status = 431},
        {.note = "two Host fields", .request = get("/healthz", origin + "Host: again\r\n"), .status = 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), c.request);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.header("access-control-allow-origin"), "https://labels.example");
    }
    Server one({"--cors", "https://labels.example", "--max-connections", "1"});
    ASSERT_GT(one.port(), 0) << one.firstLine();
    // A connection in the middle of its headers is busy, so the cap refuses the next.
    Connection held(one.port());
    ASSERT_TRUE(held.send("GET /healthz HTTP/1.1\r\n"));
    // Lets the service read the begun head, so that the connection counts as busy when the next
    // one arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Response busy = exchange(one.port(), get("/healthz", origin));
    EXPECT_EQ(busy.status, 503);
    // The service has to read this request's headers before it refuses it, or it could not know
    // its origin.
    EXPECT_EQ(busy.header("access-control-allow-origin"), "https://labels.example");
}

// HTTP/1.0 has no chunked framing: a batch is answered as the bytes of its archive, the end of
// the connection ending them.
TEST_F(Cli, ServeBatchToHttp10EndsWithTheConnection) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const std::string body = "{\"data\":\"ONE\"}\n";
    // Written by hand because the helper speaks HTTP/1.1. A Host header is not needed in HTTP/1.0.
    const Response r = exchange(server.port(), "POST /v1/batch HTTP/1.0\r\nContent-Type: application/x-ndjson\r\n"
                                               "Content-Length: " +
                                                   std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r.status, 200);
    // Without this header and without a length, read takes the body up to the end of the stream.
    EXPECT_EQ(r.header("transfer-encoding"), "");
    ASSERT_TRUE(r.complete);
    std::ofstream(dir / "one.zip", std::ios::binary) << r.body;
    // The end of the connection says nothing about whether all of the archive came. Its directory
    // is at the end of the file, so unzip would report a cut one.
    const Outcome o = runShell("unzip -tq one.zip");
    EXPECT_EQ(o.status, 0) << o.out << o.err;
}

// The metrics count the requests by route and status, their latency, and the symbols drawn.
TEST_F(Cli, ServeCountsInItsMetrics) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    EXPECT_EQ(exchange(server.port(), get("/v1/symbol.png?data=ONE")).status, 200);
    EXPECT_EQ(exchange(server.port(), get("/v1/symbol.svg?data=TWO")).status, 200);
    // 100 codewords against the 77 of mode 5. The request counts for its route and in the latency,
    // but writes no symbol.
    EXPECT_EQ(exchange(server.port(), get("/v1/symbol.png?data=" + std::string(100, 'A') + "&mode=5")).status, 422);
    EXPECT_EQ(exchange(server.port(), get("/nowhere")).status, 404);
    const Response r = exchange(server.port(), get("/metrics"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    // The PNG route had two requests, one answered 200 and one 422, so its histogram counts 2
    // while each status counts 1. Two symbols were written, one PNG and one SVG. Paths the service
    // does not know share the route "other", so that made-up paths add no series. The line breaks
    // keep a 1 from matching a 12.
    for (const char* line : {
             "# TYPE hexolan_http_requests_total counter\n",
             "hexolan_http_requests_total{route=\"/v1/symbol.png\",status=\"200\"} 1\n",
             "hexolan_http_requests_total{route=\"/v1/symbol.svg\",status=\"200\"} 1\n",
             "hexolan_http_requests_total{route=\"/v1/symbol.png\",status=\"422\"} 1\n",
             "hexolan_http_requests_total{route=\"other\",status=\"404\"} 1\n",
             "# TYPE hexolan_http_request_duration_seconds histogram\n",
             "hexolan_http_request_duration_seconds_bucket{route=\"/v1/symbol.png\",le=\"+Inf\"} 2\n",
             "hexolan_http_request_duration_seconds_count{route=\"/v1/symbol.png\"} 2\n",
             "hexolan_symbols_written_total 2\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(r.body.find(line), std::string::npos) << r.body;
    }
    EXPECT_EQ(server.stop(), 0);
}

// The web page's files are in the tool: each is answered as it is in cli/web, with its type
// and a strict content security policy.
TEST_F(Cli, ServeAnswersTheWebPageFromTheTool) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const fs::path web = fs::path(HEXOLAN_SOURCE_DIR) / "cli" / "web";
    // Counted because the loop would pass without a single check if the directory were empty.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(web)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        const Response r = exchange(server.port(), get("/" + name));
        EXPECT_EQ(r.status, 200);
        // Compared with the file in the source tree, so the test fails when the page was changed
        // and the tool was not built again.
        EXPECT_EQ(r.body, slurp(entry.path()));
        EXPECT_EQ(r.header("content-security-policy"), "default-src 'self'");
        EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
        if (name.ends_with(".html")) {
            EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
        }
        if (name.ends_with(".js")) {
            EXPECT_EQ(r.header("content-type"), "text/javascript; charset=utf-8");
        }
        if (name.ends_with(".css")) {
            EXPECT_EQ(r.header("content-type"), "text/css; charset=utf-8");
        }
    }
    EXPECT_GE(files, 1);
    const Response index = exchange(server.port(), get("/"));
    EXPECT_EQ(index.status, 200);
    // The root path answers with index.html itself and not with a redirect, since the status above
    // is 200.
    EXPECT_EQ(index.body, slurp(web / "index.html"));
    EXPECT_EQ(index.header("content-security-policy"), "default-src 'self'");
    // A path that climbs out of the page's directory names no file the service knows, so it is
    // simply not found.
    EXPECT_EQ(exchange(server.port(), get("/../CMakeLists.txt")).status, 404);
    EXPECT_EQ(server.stop(), 0);
}

// The command line of the service: what it refuses, and that the tool's own options are as
// they were.
TEST_F(Cli, ServeOptionsAreChecked) {
    // Status 2 is for a command line that cannot be read, with a hint at --help. The last case is
    // readable, an address and a port, but "localhost" is a name and not an IP address; that is
    // found when the service starts and gives status 1 with the library's error number.
    const Refusal cases[] = {
        {.note = "a listen address without a port",
         .args = {"serve", "--listen", "127.0.0.1"},
         .status = 2,
         .err = "hexolan: --listen takes ADDR:PORT, not \"127.0.0.1\"\nRun with --help for more information.\n"},
        {.note = "a port out of range",
         .args = {"serve", "--listen", "127.0.0.1:70000"},
         .status = 2,
         .err = "hexolan: --listen takes ADDR:PORT with a port 0 to 65535 in decimal digits, not \"70000\"\nRun with "
                "--help for more information.\n"},
        {.note = "no workers",
         .args = {"serve", "--workers", "0"},
         .status = 2,
         .err = "hexolan: --workers takes a number 1 to 1024 in decimal digits, not \"0\"\nRun with --help for more "
                "information.\n"},
        {.note = "an address that is none",
         .args = {"serve", "--listen", "localhost:0"},
         .status = 1,
         .err = "hexolan: error 5: --listen: \"localhost\" is not an IP address\n"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    // The tool's own help has to mention the service, and the service has a help of its own with
    // its options.
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("hexolan serve [--listen ADDR:PORT]"), std::string::npos);
    const Outcome serveHelp = run({"serve", "--help"});
    EXPECT_EQ(serveHelp.status, 0);
    EXPECT_NE(serveHelp.out.find("--max-connections"), std::string::npos);
}

// With verify, each file is read back by the library's reader before it is sent; one that
// does not read back is the service's failure (500, error 51), never a wrong symbol sent. Every
// raster the service draws reads, so a second service that checks blank pictures in place of
// those it draws shows the refusal.
TEST_F(Cli, ServeVerifiesWhatItSendsWhenAsked) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    const Response good = exchange(server.port(), get("/v1/symbol.png?data=VERIFIED&verify=true&dpi=300"));
    ASSERT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(decodePng(good.body).text, "VERIFIED");
    // A vector file has no pixels of its own to read back, yet verify is accepted for it as well.
    const Response vector = exchange(server.port(), get("/v1/symbol.svg?data=VERIFIED&verify=1"));
    EXPECT_EQ(vector.status, 200) << vector.body;
    // Coarse on purpose: 0.85 mm at 164 dpi is about 5.5 pixels a module, so the modules do not
    // fall on whole pixels, and the picture must still read back.
    const Response small = exchange(server.port(), get("/v1/symbol.png?data=HELLO&dpi=164&module_mm=0.85&verify=true"));
    EXPECT_EQ(small.status, 200) << small.body;
    {
        // Optional, so that the server can be started inside the inner block and used after it.
        // Only a server started while blank exists is affected, and it stays so when blank is
        // gone; the one started above goes on checking what it draws.
        std::optional<Server> blind;
        {
            const BlankVerifiedPictures blank;
            blind.emplace(std::vector<std::string>{});
        }
        ASSERT_GT(blind->port(), 0) << blind->firstLine();
        const Response unread = exchange(blind->port(), get("/v1/symbol.png?data=HELLO&verify=true"));
        EXPECT_EQ(unread.status, 500);
        EXPECT_EQ(jsonOf(unread.body).value("error", 0), 51) << unread.body;
        // The same request without verify succeeds on the same server, so the 500 above comes from
        // the check alone.
        EXPECT_EQ(exchange(blind->port(), get("/v1/symbol.png?data=HELLO")).status, 200);
        EXPECT_EQ(blind->stop(), 0);
    }
    const Response bad = exchange(server.port(), get("/v1/symbol.png?data=HELLO&verify=maybe"));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(jsonOf(bad.body).value("field", ""), "verify") << bad.body;
    EXPECT_EQ(server.stop(), 0);
}

// The service checks the picture its file shows: light bars under a transparent background show
// on white and are the service's failure, never a file that reads as nothing sent with 200.
TEST_F(Cli, ServeVerifiesTheColoursTheFileShows) {
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    // Builds the refusal around a colour and a contrast. The first raw literal ends with an
    // opening parenthesis and the second begins with the closing one, so the bar's colour stands
    // in parentheses in the text.
    const auto unread = [](const std::string& bar, const std::string& contrast) {
        return R"({"description":"the symbol drawn does not read back as made: the bars ()" + bar +
               R"() and the white a transparent background shows differ in luminance by )" + contrast +
               R"( %; a scanner needs 40 % or more between them","error":51})"
               "\n";
    };
    struct Case {
        const char* note;
        // Colours are written with %23, because a bare # would begin the fragment and is not part
        // of a query.
        std::string path;
        unsigned status;
        std::string body;
    };
    // White on white differs by 0.0 %. In #FFFF99 only blue is reduced, which adds least to
    // luminance, so pale yellow differs by just 4.9 %. The strict case has the same white bars,
    // but its warning is raised as an error before the check of the picture, hence 422 with error
    // 5 and not 500 with 51.
    const std::vector<Case> cases = {
        {"white bars, PNG", "/v1/symbol.png?data=HELLO&fg=%23FFFFFF&bg=none&verify=true", 500,
         unread("#FFFFFF", "0.0")},
        {"white bars, SVG", "/v1/symbol.svg?data=HELLO&fg=%23FFFFFF&bg=none&verify=1", 500, unread("#FFFFFF", "0.0")},
        {"pale yellow bars, PDF", "/v1/symbol.pdf?data=HELLO&fg=%23FFFF99&bg=none&verify=true", 500,
         unread("#FFFF99", "4.9")},
        {"strict: the warning refuses first", "/v1/symbol.png?data=HELLO&fg=%23FFFFFF&bg=none&verify=true&strict=true",
         422,
         R"({"description":"the bars (#FFFFFF) differ from white by 0.0 % in luminance: on a transparent background )"
         R"(the symbol shows only where it is laid on a dark colour","error":5})"
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Response r = exchange(server.port(), get(c.path));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    // Without the check the file is sent, and reads as nothing.
    const Response unchecked = exchange(server.port(), get("/v1/symbol.png?data=HELLO&fg=%23FFFFFF&bg=none"));
    EXPECT_EQ(unchecked.status, 200);
    // Confirms that the refusals above are right about the file: the reader finds no symbol in it.
    EXPECT_FALSE(decodePng(unchecked.body).valid);
    // Colours that show are sent.
    for (const char* path : {"/v1/symbol.png?data=HELLO&fg=%23000080&bg=%23FFFFCC&verify=true",
                             "/v1/symbol.png?data=HELLO&fg=%23C0C0C0&bg=none&verify=true"}) {
        // The light grey bars on a transparent background are the closer of the two: they differ
        // enough from white to pass the limit of 40 %.
        SCOPED_TRACE(path);
        const Response r = exchange(server.port(), get(path));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(decodePng(r.body).text, "HELLO");
    }
    EXPECT_EQ(server.stop(), 0);
}

namespace {

// A field's value as typed: the text, or "true"/"false" for JSON's booleans.
std::string typed(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // The library throws for a value of another type, so a number in the table's fields has to be
    // written as text.
    return value.get<std::string>();
}

// Leaves only letters and digits bare and encodes each other byte, so a character of several UTF-8
// bytes becomes several escapes. That encodes more than a query needs but cannot leave out a
// character that has a meaning there.
std::string percentEncoded(const std::string& text) {
    std::string out;
    // The percent sign, two digits and the terminating zero.
    char escape[4];
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out += c;
        } else {
            // Without the cast a byte above 127 would be passed as a negative int and print as
            // FFFFFF and its two digits, cut off to the wrong ones.
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
            out += escape;
        }
    }
    return out;
}

// Binary, so that a PNG's bytes come through unchanged. A file that is missing gives an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture that must read back as the case says.
void expectReads(const std::string& png, const nlohmann::json& reads, const std::string& host) {
    SCOPED_TRACE(host);
    const Picture picture = readPng(png);
    std::vector<std::uint8_t> grey;
    for (const Colour c : picture.pixels) {
        // The mean of the three colour channels, each taken from its eight bits: a pixel of 255,
        // 255 and 204 becomes 714 / 3 = 238.
        grey.push_back(static_cast<std::uint8_t>(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3));
    }
    std::int32_t width = picture.width, height = picture.height;
    if (reads.value("turned", 0) == 90) {
        // Turned back a quarter anticlockwise: the upright pixel (x, y) is the turned (width - 1 - y, x).
        std::swap(width, height);
        // With a turned picture 5 wide and 3 high, the upright one is 3 wide and 5 high. Its pixel
        // (0, 0) comes from index 0 * 5 + 4 = 4, the top right corner, and its pixel (2, 4) from 2
        // * 5 + 0 = 10, the bottom left.
        std::vector<std::uint8_t> upright(grey.size());
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                upright[static_cast<std::size_t>(y * width + x)] =
                    grey[static_cast<std::size_t>(x * picture.width + (picture.width - 1 - y))];
            }
        }
        grey.swap(upright);
    }
    // The third number is the length of a row, equal to the width because the rows lie without
    // gaps. After a turn these are the swapped sizes. The view points into grey, which must live
    // until decode returns.
    const Decoded d = decode(reading::GreyImageView{width, height, width, grey.data()}, Search::Pure);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.text, reads["text"].get<std::string>());
    EXPECT_EQ(d.mode, std::to_string(reads["mode"].get<int>()));
    // The table counts positions from 1 and the reader from 0, so position 2 is index 1. A symbol
    // that is not part of a series gives -1 for the index and the count.
    EXPECT_EQ(d.sequenceIndex, reads.contains("position") ? reads["position"].get<int>() - 1 : -1);
    EXPECT_EQ(d.sequenceSize, reads.value("count", -1));
    // Optional in the table. The size is that of the picture as it came, before it was turned
    // back.
    if (reads.contains("pixels")) {
        EXPECT_EQ(picture.width, reads["pixels"][0].get<int>());
        EXPECT_EQ(picture.height, reads["pixels"][1].get<int>());
    }
}

// A CSV field, quoted when it holds what would end it or a blank a reader might trim.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r ") == std::string::npos) return text;
    std::string out = "\"";
    // A quotation mark inside a quoted field is written twice: a "b" becomes "a ""b""".
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

// Every field's values, valid and not, get one answer whether they come as the tool's options,
// a CSV or JSON Lines batch record (with the drawing's options on its command line), or the
// service's query or JSON parameters (the Python module and the C interface run the same table
// in their own tests).
TEST_F(Cli, FieldsHaveOneAnswerInEveryHost) {
    // The one list of cases that all ways in are measured by. A case has the fields and either
    // what the symbol must read as or how it must be refused.
    std::ifstream in(fs::path(HEXOLAN_SOURCE_DIR) / "tests/data/fields.json");
    const nlohmann::json table = nlohmann::json::parse(in);
    // Fields about the drawing, which a batch record cannot hold. For a batch they go on the
    // command line, for the service among the other parameters.
    const std::vector<std::string> drawing = table["drawing"].get<std::vector<std::string>>();
    const auto isDrawing = [&](const std::string& name) {
        return std::find(drawing.begin(), drawing.end(), name) != drawing.end();
    };
    // The tool's options of fields, a flag with its value after '='.
    const auto options = [](const nlohmann::json& fields, bool drawingOnly, const auto& isDrawingField) {
        std::vector<std::string> args;
        for (const auto& [name, value] : fields.items()) {
            // Takes one of the two groups at a call, so that the caller can use both together for
            // a single symbol and only the drawing's options for a batch.
            if (drawingOnly != isDrawingField(name)) continue;
            // Field names have underscores and option names hyphens: zip_fill becomes --zip-fill.
            // The message alone has the short option -d.
            std::string option = name == "data" ? "-d" : "--" + name;
            std::replace(option.begin(), option.end(), '_', '-');
            if (name == "zip_fill" || name == "strict" || name == "verify") {
                args.push_back(option + "=" + typed(value));
            } else {
                args.insert(args.end(), {option, typed(value)});
            }
        }
        return args;
    };
    Server server({});
    ASSERT_GT(server.port(), 0) << server.firstLine();
    for (const nlohmann::json& c : table["cases"]) {
        const std::string note = c["note"].get<std::string>();
        SCOPED_TRACE(note);
        const nlohmann::json& fields = c["fields"];
        const bool accepted = c.contains("reads");
        // The empty object stands in when there is no refusal. The conditional makes a temporary,
        // which lives as long as the reference bound to it.
        const nlohmann::json& refused = accepted ? nlohmann::json::object() : c["refused"];
        const std::string field = accepted ? "" : refused["field"].get<std::string>();
        const std::string says = accepted ? "" : refused["says"].get<std::string>();
        const int number = accepted ? 0 : refused["error"].get<int>();
        // A warning made an error by strict, or a message the library refuses as it reads it
        // (a malformed escape), not a value refused at its field.
        const bool strict = !accepted && refused.value("kind", "") == "strict";
        const bool message = !accepted && refused.value("kind", "") == "message";
        std::string option = "--" + field;
        std::replace(option.begin(), option.end(), '_', '-');
        // What the tool says of a value it refuses at its option.
        // The fixture's own --verify would come after the value the case gives.
        verifyWrites = !fields.contains("verify");
        // A value refused while the command line is read ends with status 2 and a message that
        // begins with the option's name. The table gives only a part of the sentence, so it is
        // looked for anywhere in the text.
        const auto expectUsageError = [&](const Outcome& r) {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_TRUE(r.err.starts_with("hexolan: " + option + " ")) << r.err;
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        };

        // The tool: an option for each field.
        std::vector<std::string> args = options(fields, false, isDrawing);
        const std::vector<std::string> drawingArgs = options(fields, true, isDrawing);
        args.insert(args.end(), drawingArgs.begin(), drawingArgs.end());
        // The name is the same in each case. A file left by the one before would otherwise be read
        // as the result of this one.
        fs::remove(dir / "one.png");
        args.insert(args.end(), {"-o", "one.png"});
        const Outcome tool = run(args);
        if (accepted) {
            EXPECT_EQ(tool.status, 0) << tool.err;
            if (tool.status == 0) expectReads(readFile(dir / "one.png"), c["reads"], "the tool");
        } else if (strict || message) {
            // Here the option itself was acceptable and the refusal comes later, so the status is
            // 1 and the message has the library's number and not the option's name.
            EXPECT_EQ(tool.status, 1) << tool.err;
            EXPECT_TRUE(tool.err.starts_with("hexolan: error " + std::to_string(number) + ": ")) << tool.err;
            EXPECT_NE(tool.err.find(says), std::string::npos) << tool.err;
        } else {
            expectUsageError(tool);
        }

        // A batch of one record, in CSV and in JSON Lines; the drawing's fields are options.
        std::string header, row;
        nlohmann::json record = nlohmann::json::object();
        for (const auto& [name, value] : fields.items()) {
            // A record with a drawing field would be refused as having an unknown one, so these
            // are passed through drawingArgs.
            if (isDrawing(name)) continue;
            if (!header.empty()) {
                header += ',';
                row += ',';
            }
            header += name;
            row += csvField(typed(value));
            // Keeps the value's JSON type: a flag is a boolean in the JSON Lines record and the
            // text "true" or "false" in the CSV row.
            record[name] = value;
        }
        std::ofstream(dir / "in.csv", std::ios::binary) << header << '\n' << row << '\n';
        std::ofstream(dir / "in.jsonl", std::ios::binary) << record.dump() << '\n';
        for (const char* file : {"in.csv", "in.jsonl"}) {
            SCOPED_TRACE(file);
            // An old output directory could hide a record that was not written, or make the check
            // for a missing file fail.
            fs::remove_all(dir / "out");
            std::vector<std::string> batchArgs = {"--batch", file, "-o", "out", "--format", "png", "--jobs", "1"};
            batchArgs.insert(batchArgs.end(), drawingArgs.begin(), drawingArgs.end());
            const Outcome batch = run(batchArgs);
            if (accepted) {
                EXPECT_EQ(batch.status, 0) << batch.err;
                // The records have no name, so the first one's file is called by its number.
                if (batch.status == 0) expectReads(readFile(dir / "out" / "000001.png"), c["reads"], file);
                continue;
            }
            // This field was passed as an option and not in the record, so the batch is refused at
            // its command line before a record is read.
            if (isDrawing(field)) {
                expectUsageError(batch);
                continue;
            }
            EXPECT_EQ(batch.status, 1) << batch.err;
            const std::string start = "hexolan: " + std::string(file) + (file == std::string("in.csv") ? ":2" : ":1") +
                                      ": error " + std::to_string(number) + ": " + (message ? "" : field);
            EXPECT_NE(batch.err.find(start), std::string::npos) << batch.err;
            EXPECT_NE(batch.err.find(says), std::string::npos) << batch.err;
            EXPECT_FALSE(fs::exists(dir / "out" / "000001.png"));
        }

        // The service, by query and by JSON: a value refused is a bad request naming its field;
        // a warning made an error, a symbol that cannot be made (422).
        std::string query;
        for (const auto& [name, value] : fields.items()) {
            if (!query.empty()) query += '&';
            query += name;
            query += '=';
            // Encodes the value as the tool got it, a boolean as "true" or "false"; the POST below
            // sends the same fields with their JSON types.
            query += percentEncoded(typed(value));
        }
        const Response byQuery = exchange(server.port(), get("/v1/symbol.png?" + query));
        const Response byJson = exchange(server.port(), post("/v1/symbol.png", "application/json", fields.dump()));
        // Pairs a label for the trace with a pointer, so both answers go through the same checks
        // without being copied.
        for (const auto& [how, r] : {std::pair{"GET", &byQuery}, std::pair{"POST", &byJson}}) {
            SCOPED_TRACE(how);
            if (accepted) {
                EXPECT_EQ(r->status, 200) << r->body;
                if (r->status == 200) expectReads(r->body, c["reads"], how);
                continue;
            }
            EXPECT_EQ(r->status, strict ? 422 : 400);
            const nlohmann::json j = jsonOf(r->body);
            if (!j.is_object()) continue;
            EXPECT_EQ(j.value("error", 0), number) << r->body;
            // The service names the field in each kind of refusal, also where the batch's message
            // leaves it out.
            EXPECT_EQ(j.value("field", ""), field) << r->body;
            EXPECT_NE(j.value("description", "").find(says), std::string::npos) << r->body;
        }
    }
    EXPECT_EQ(server.stop(), 0);
}

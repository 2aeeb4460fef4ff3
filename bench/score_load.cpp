// bench_score_load: a load and abuse tool for tile-meadow-scores (not part of the test run).
//
//   bench_score_load PORT keepalive [CONNECTIONS] [SECONDS]   GET /health back to back per
//                                                              connection: req/s and p99
//   bench_score_load PORT slow [CLIENTS] [SECONDS]            clients sending a header byte a
//                                                              second; /health latency meanwhile
//   bench_score_load PORT idle [CLIENTS] [SECONDS]            clients that connect and say
//                                                              nothing; /health latency meanwhile
//   bench_score_load PORT chunked [MB] [SERVER_PID]           a chunked body to /signin
//   bench_score_load PORT headers [MB] [SERVER_PID]           small headers without end
//   bench_score_load PORT[,PORT...] reports [CLIENTS] [SECONDS] each client signs in, then
//                                                              reports a rising score back to
//                                                              back (every one a write), the
//                                                              clients spread over the ports:
//                                                              reports/s and p99
//
// The last two print the answer (or that the server closed) and the server's peak resident
// memory when its pid is given.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
int g_port = 0;

int Connect(bool nonBlocking, int port = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port ? port : g_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (nonBlocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes of one whole answer at the front of `in` (header and Content-Length body), or 0.
std::size_t AnswerLength(const std::string& in) {
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t length = 0;
    const auto cl = in.find("Content-Length: ");
    if (cl != std::string::npos && cl < end) length = std::strtoul(in.c_str() + cl + 16, nullptr, 10);
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

// One GET /health on a fresh connection: milliseconds, or -1 when it failed or took past 10 s.
double HealthOnce() {
    const auto start = Clock::now();
    const int fd = Connect(false);
    if (fd < 0) return -1;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SendAll(fd, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string in;
    char buf[4096];
    while (AnswerLength(in) == 0) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (in.rfind("HTTP/1.1 200", 0) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void ReportHealth(const std::vector<double>& ms, int failed) {
    std::printf("/health: %zu answered, %d failed or over 10 s; p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                ms.size(), failed, Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
}

int KeepAlive(int connections, int seconds) {
    struct Conn {
        int fd;
        std::string in;
        Clock::time_point sent;
    };
    const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<Conn> conns;
    for (int i = 0; i < connections; ++i) {
        const int fd = Connect(true);
        if (fd < 0) {
            std::printf("cannot connect\n");
            return 1;
        }
        conns.push_back({fd, {}, Clock::now()});
        SendAll(fd, request);
    }
    std::vector<double> latencies;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<pollfd> fds(conns.size());
    int errors = 0;
    while (Clock::now() < end) {
        for (std::size_t i = 0; i < conns.size(); ++i) fds[i] = {conns[i].fd, POLLIN, 0};
        if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
        for (std::size_t i = 0; i < conns.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[8192];
            const ssize_t n = ::recv(conns[i].fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ++errors;
                ::close(conns[i].fd);
                conns[i].fd = Connect(true);
                conns[i].in.clear();
                conns[i].sent = Clock::now();
                SendAll(conns[i].fd, request);
                continue;
            }
            conns[i].in.append(buf, static_cast<std::size_t>(n));
            while (const std::size_t len = AnswerLength(conns[i].in)) {
                conns[i].in.erase(0, len);
                const auto now = Clock::now();
                latencies.push_back(std::chrono::duration<double, std::milli>(now - conns[i].sent).count());
                conns[i].sent = now;
                SendAll(conns[i].fd, request);
            }
        }
    }
    for (auto& c : conns) ::close(c.fd);
    std::printf("%d connections, %d s: %.0f req/s, p50 %.2f ms, p99 %.2f ms, %d reconnects\n", connections,
                seconds, static_cast<double>(latencies.size()) / seconds, Percentile(latencies, 0.5),
                Percentile(latencies, 0.99), errors);
    return 0;
}

int Crowd(bool slow, int clients, int seconds) {
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = Connect(true);
        if (fd < 0) break;
        fds.push_back(fd);
    }
    std::printf("%zu of %d %s connections open\n", fds.size(), clients, slow ? "slow" : "idle");
    const std::string dribble = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(10000, 'a');
    std::size_t at = 0;
    auto nextByte = Clock::now();
    std::vector<double> ms;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (slow && Clock::now() >= nextByte) {
            for (int fd : fds) ::send(fd, dribble.data() + at, 1, MSG_NOSIGNAL);
            at = (at + 1) % dribble.size();
            nextByte += std::chrono::seconds(1);
        }
        const double t = HealthOnce();
        if (t < 0)
            ++failed;
        else
            ms.push_back(t);
        ::poll(nullptr, 0, 100);
    }
    std::size_t stillOpen = 0;
    for (int fd : fds) {
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        if (n < 0 && errno == EAGAIN) ++stillOpen;
        ::close(fd);
    }
    ReportHealth(ms, failed);
    std::printf("%zu connections still open at the end\n", stillOpen);
    return 0;
}

// One request on a blocking keep-alive connection; the status, or -1 when the connection failed.
int Exchange(int fd, const std::string& request, std::string& body) {
    if (!SendAll(fd, request)) return -1;
    std::string in;
    char buf[4096];
    while (AnswerLength(in) == 0) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return -1;
        in.append(buf, static_cast<std::size_t>(n));
    }
    body = in.substr(in.find("\r\n\r\n") + 4);
    return std::atoi(in.c_str() + 9);
}

std::string Post(const std::string& path, const std::string& token, const std::string& json) {
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    return r + "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
}

int Reports(const std::vector<int>& ports, int clients, int seconds) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<int> failures(static_cast<std::size_t>(clients), 0);
    const auto run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // Set once every client has signed in; the clock of the run starts then.
    std::atomic<Clock::rep> end{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const int fd = Connect(false, ports[static_cast<std::size_t>(c) % ports.size()]);
            std::string body;
            const std::string device = "load-" + run + "-" + std::to_string(c);
            if (fd < 0 ||
                Exchange(fd,
                         Post("/signin", "",
                              "{\"name\":\"L" + std::to_string(c) + "\",\"device\":\"" + device + "\"}"),
                         body) != 200) {
                std::printf("client %d cannot sign in\n", c);
                ++ready;
                return;
            }
            const auto at = body.find("\"token\":\"");
            const std::string token = body.substr(at + 9, 64);
            ++ready;
            while (ready < clients) std::this_thread::yield();
            auto& mine = latencies[static_cast<std::size_t>(c)];
            for (std::int64_t score = 1; Clock::now().time_since_epoch().count() < end; ++score) {
                const auto start = Clock::now();
                const int status = Exchange(
                    fd, Post("/boards/1/scores", token, "{\"score\":" + std::to_string(score) + "}"), body);
                if (status != 200) {
                    ++failures[static_cast<std::size_t>(c)];
                    if (status < 0) break;
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            ::close(fd);
        });
    while (ready < clients) std::this_thread::yield();
    end = (Clock::now() + std::chrono::seconds(seconds)).time_since_epoch().count();
    for (auto& t : threads) t.join();
    std::vector<double> all;
    int failed = 0;
    for (int c = 0; c < clients; ++c) {
        all.insert(all.end(), latencies[static_cast<std::size_t>(c)].begin(),
                   latencies[static_cast<std::size_t>(c)].end());
        failed += failures[static_cast<std::size_t>(c)];
    }
    std::printf("%d clients on %zu server(s), %d s: %.0f reports/s, p50 %.2f ms, p99 %.2f ms, %d failed\n",
                clients, ports.size(), seconds, static_cast<double>(all.size()) / seconds,
                Percentile(all, 0.5), Percentile(all, 0.99), failed);
    return 0;
}

long PeakKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int Flood(bool chunked, long mb, int pid) {
    const int fd = Connect(false);
    if (fd < 0) return 1;
    const long before = pid > 0 ? PeakKb(pid) : -1;
    std::string head = chunked ? "POST /signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                 "Content-Type: application/json\r\n\r\n"
                               : "GET /health HTTP/1.1\r\nHost: x\r\n";
    SendAll(fd, head);
    std::string piece;
    if (chunked) {
        const std::string data(65536, ' ');
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        piece = size + data + "\r\n";
    } else {
        for (int i = 0; piece.size() < 65536; ++i) piece += "X-" + std::to_string(i % 1000) + ": v\r\n";
    }
    const long total = mb * 1024 * 1024;
    long sent = 0;
    bool closed = false;
    while (sent < total) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break;  // the server answered early
        if (!SendAll(fd, piece)) {
            closed = true;
            break;
        }
        sent += static_cast<long>(piece.size());
    }
    if (!closed && sent >= total) SendAll(fd, chunked ? "0\r\n\r\n" : "\r\n");
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    std::string answer = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("(closed)");
    answer = answer.substr(0, answer.find("\r\n"));
    std::printf("sent %.1f MB, answer: %s\n", static_cast<double>(sent) / 1048576.0, answer.c_str());
    if (pid > 0) std::printf("server peak RSS: %ld kB before, %ld kB after\n", before, PeakKb(pid));
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_score_load PORT keepalive|slow|idle|chunked|headers [N] [SECONDS|PID]\n");
        return 2;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> ports;
    for (const char* p = argv[1]; *p;) {
        ports.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    g_port = ports.front();
    const std::string mode = argv[2];
    const long n = argc > 3 ? std::atol(argv[3]) : 0;
    const int m = argc > 4 ? std::atoi(argv[4]) : 0;
    if (mode == "reports") return Reports(ports, n ? static_cast<int>(n) : 32, m ? m : 10);
    if (mode == "keepalive") return KeepAlive(n ? static_cast<int>(n) : 64, m ? m : 5);
    if (mode == "slow") return Crowd(true, n ? static_cast<int>(n) : 200, m ? m : 10);
    if (mode == "idle") return Crowd(false, n ? static_cast<int>(n) : 10000, m ? m : 10);
    if (mode == "chunked") return Flood(true, n ? n : 200, m);
    if (mode == "headers") return Flood(false, n ? n : 100, m);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

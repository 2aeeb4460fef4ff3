#pragma once
// The score store over HTTP with JSON bodies. Routes (a board is a decimal 64-bit id; a token goes
// in "Authorization: Bearer <token>"):
//
//   GET  /health                          {"status":"ok"}
//   GET  /metrics                         Prometheus text (with ServerLimits::metrics)
//   POST /signin                          {"name","device"}  → {"player","name","token"}
//   GET  /me                       token                     → {"player"}
//   POST /boards/<board>/scores    token  {"score"}          → {"best"}
//   GET  /boards/<board>/scores/me token                     → {"rank","player","name","value","text"}
//   GET  /boards/<board>/top?count=N                         → {"entries":[…]}
//   GET  /boards/<board>/around?count=N token                → {"entries":[…]}
//
// With ServeFiles, a GET or HEAD of any other path is a file of that folder (the browser build),
// "/" being its index.html; with AllowOrigin, pages of that one origin may call the routes.
//
// A refusal is a 4xx with {"error": "..."} (a report over the store's bound is a 409, see
// ReportBound); a store that cannot answer is a 503, and /health
// is a 503 too while the store cannot be written. Bodies are limited to kMaxBody bytes.
//
// One I/O thread serves every connection and the store's work runs on a few threads beside it,
// so an idle or slow connection costs a socket and a timer, never a thread. Each request has one
// deadline from its first byte to its last, whatever the pace of the bytes in between.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scores/score_store.h"

namespace Scores {

inline constexpr std::size_t kMaxBody = 4096;

struct ServerLimits {
    std::size_t maxBody = kMaxBody;         // chunked or not, after decoding
    std::size_t maxHeaderBytes = 8 * 1024;  // the request line and every header
    std::size_t maxHeaders = 64;
    // From the first byte of a request to its last; a client dribbling a byte at a time is
    // closed when it runs out, however often it sends.
    std::chrono::milliseconds requestTimeout{10000};
    // How long a connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{5000};
    // Open connections at most; near it the longest idle ones are closed to make room.
    std::size_t maxConnections = 20000;
    int storeThreads = 2;
    // After Stop, how long the requests already begun may take to finish before the rest are
    // cut off.
    std::chrono::milliseconds stopGrace{5000};
    // How long a /health answer about the store's writes stays good.
    std::chrono::milliseconds healthCache{1000};
    // GET /metrics in Prometheus' text format; off unless asked for, as it tells anyone who can
    // reach the listener how busy the server is.
    bool metrics = false;
    // Token buckets, each holding a minute's worth and refilled evenly: sign-ins per address,
    // reports per token and per address, all per minute; 0 turns one off. A refusal is a 429
    // with Retry-After. The game signs in once a run and reports at most every 15 s, so the
    // defaults leave room for many players behind one address and are never met by one.
    int signInsPerMinutePerAddress = 120;
    int reportsPerMinutePerToken = 30;
    int reportsPerMinutePerAddress = 1200;
    // Behind a load balancer every request comes from its address: with this set, the address
    // is the last one of X-Forwarded-For when there is one (the balancer must set it).
    bool forwardedFor = false;
};

class ScoreServer {
  public:
    // `log` receives one line per request (method, path, status, milliseconds and, for a refusal
    // or failure, its reason) and the server's own notices; it is called from the I/O thread.
    ScoreServer(IScoreStore& store, std::function<void(const std::string&)> log, ServerLimits limits = {});
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds the address; port 0 takes any free one. False with `error` when it cannot.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const;
    // Reads a whole regular file of at most maxBytes; false with `error` for anything else. The
    // program hands in its guarded reader, so a pipe or a device put in the folder is refused
    // rather than waited on by a store thread.
    using FileReader = std::function<bool(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                          std::string& error)>;
    // Serves the files under `dir` beside the routes, read through `read`. False with `error`
    // when it is no folder. Set before Run.
    bool ServeFiles(const std::string& dir, FileReader read, std::string& error);
    // Lets pages of `origin` ("https://host:port") call the routes and read the files; without
    // it no page of another origin can. Set before Run.
    void AllowOrigin(std::string origin);
    // Names a sign-in may not take, besides the checks every store makes: a name holding one of
    // these as a word, in any case, is refused. Set before Run.
    void SetBlockedNames(std::vector<std::string> words);
    // Serves until Stop (from another thread or a signal handler's thread).
    bool Run();
    // Takes no new connections and closes the idle ones; each request already begun gets its
    // answer (with "Connection: close"), then Run returns. Whatever is still going after
    // `stopGrace` is cut off.
    void Stop();
    // Run returns at once, answering nobody.
    void StopNow();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The words of a blocked-names file's text: one a line, blank lines and lines starting with '#'
// skipped.
std::vector<std::string> ParseBlockedNames(std::string_view text);
// The blocked word `name` holds, or empty when it holds none.
std::string BlockedWordIn(std::string_view name, const std::vector<std::string>& words);

// HTTP status of a refusal.
int HttpStatus(Status s);

}  // namespace Scores

#pragma once
// The score store of a score server, reached over HTTP: the same operations as the local store,
// each one request with a bounded wait. A server that does not answer in time, refuses the
// connection or answers nonsense reads as Unavailable; its refusals keep their kind.
// Not for several threads at once: give each thread its own.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "scores/score_store.h"

namespace Scores {

class HttpScoreStore final : public IScoreStore {
  public:
    struct Timeouts {
        std::chrono::milliseconds connect{2000};
        std::chrono::milliseconds read{5000};
    };
    // `url` is "http://host:port" (a trailing slash is fine).
    explicit HttpScoreStore(const std::string& url);
    HttpScoreStore(const std::string& url, Timeouts timeouts);
    ~HttpScoreStore() override;
    HttpScoreStore(const HttpScoreStore&) = delete;
    HttpScoreStore& operator=(const HttpScoreStore&) = delete;

    // Whether the url is one this client can reach ("http://host[:port]").
    static bool ValidUrl(const std::string& url);

    // One request as the store sends it (a path under the server's address, the player's token
    // for the Authorization header when not empty) and what came back; how it travels is the
    // transport's business.
    struct Request {
        std::string method;  // "GET" or "POST"
        std::string path;
        std::string token;
        std::string body;  // JSON for a POST
    };
    struct Answer {
        bool answered = false;  // false: no answer at all (refused, timed out); `error` says why
        std::string error;
        int status = 0;
        std::string body;
    };
    using Transport = std::function<Answer(const Request&)>;
    using TransportMaker = std::function<Transport(const std::string& base, Timeouts timeouts)>;
    // A program that reaches the server its own way (the browser build's fetch) installs this
    // before the first store is made; null puts back the build's own transport.
    static void SetTransportMaker(TransportMaker maker);
    // The transport this build brings (cpp-httplib), or one that always says the build has none.
    static Transport BuiltInTransport(const std::string& base, Timeouts timeouts);

    Outcome SignIn(std::string_view name, std::string_view deviceId, Session& out) override;
    Outcome Identify(std::string_view token, std::int64_t& playerId) override;
    Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                   std::int64_t& best) override;
    Outcome LoadOwn(std::string_view token, std::int64_t board, Entry& out) override;
    Outcome Top(std::int64_t board, int count, std::vector<Entry>& out) override;
    Outcome Around(std::string_view token, std::int64_t board, int count, std::vector<Entry>& out) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Scores

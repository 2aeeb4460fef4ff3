#pragma once
// The score store of a score server, reached over HTTP: the same operations as the local store,
// each one request with a bounded wait. A server that does not answer in time, refuses the
// connection or answers nonsense reads as Unavailable; its refusals keep their kind.
// Not for several threads at once: give each thread its own.
#include <chrono>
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

#pragma once
// The score store over HTTP with JSON bodies. Routes (a board is a decimal 64-bit id; a token goes
// in "Authorization: Bearer <token>"):
//
//   GET  /health                          {"status":"ok"}
//   POST /signin                          {"name","device"}  → {"player","name","token"}
//   GET  /me                       token                     → {"player"}
//   POST /boards/<board>/scores    token  {"score"}          → {"best"}
//   GET  /boards/<board>/scores/me token                     → {"rank","player","name","value","text"}
//   GET  /boards/<board>/top?count=N                         → {"entries":[…]}
//   GET  /boards/<board>/around?count=N token                → {"entries":[…]}
//
// A refusal is a 4xx with {"error": "..."}; a store that cannot answer is a 503. Bodies are
// limited to kMaxBody bytes.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "scores/score_store.h"

namespace Scores {

inline constexpr std::size_t kMaxBody = 4096;

class ScoreServer {
  public:
    // `log` receives one line per request (method, path, status, milliseconds) and the server's
    // own notices; it is called from the server's threads.
    ScoreServer(IScoreStore& store, std::function<void(const std::string&)> log);
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds the address; port 0 takes any free one. False with `error` when it cannot.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const;
    // Serves until Stop (from another thread or a signal handler's thread).
    bool Run();
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// HTTP status of a refusal.
int HttpStatus(Status s);

}  // namespace Scores

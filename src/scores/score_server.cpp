/*
 * Serves an IScoreStore over HTTP with JSON bodies. The constructor registers the routes, then
 * Bind opens the port and Run serves until Stop; the calls have to come in that order. A route
 * reads its inputs, asks the store and answers with a 200 object, or with an error message under
 * the code HttpStatus gives. Handlers with several steps carry one Outcome through them, so the
 * first failure is the one reported. Requests run on a pool of worker threads, so the store and
 * the log function are called from several threads at once.
 */
#include "scores/score_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

namespace Scores {

using nlohmann::json;

// StatusOfHttp in the client reads these codes back, so a change here needs one there. The switch
// has no default, which lets a compiler warn about a new Status; the 500 is for a value outside
// the enum.
int HttpStatus(Status s) {
    switch (s) {
        case Status::Ok:
            return 200;
        case Status::BadRequest:
            return 400;
        case Status::Unauthorized:
            return 401;
        case Status::Forbidden:
            return 403;
        case Status::NotFound:
            return 404;
        case Status::Unavailable:
            return 503;
    }
    return 500;
}

namespace {

// One per thread: httplib runs a request's pre-routing handler and its logger on the same worker,
// so parallel requests do not overwrite each other's start.
thread_local std::chrono::steady_clock::time_point t_requestStart;

// Invalid UTF-8, for example in a stored name, is replaced; with the default handler dump would
// throw in the middle of answering.
void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// The client's Answer takes its message from this "error" key.
void Refuse(httplib::Response& res, const Outcome& o) {
    Reply(res, HttpStatus(o.status), json{{"error", o.message}});
}

// EntryOf in the client demands these five keys with these types; after a rename here it would
// reject every entry.
json EntryJson(const Entry& e) {
    return json{
        {"rank", e.rank}, {"player", e.playerId}, {"name", e.name}, {"value", e.value}, {"text", e.text}};
}

// The whole text must be the number: 42 and -7 pass, while 42x, +42, a leading space and
// 9223372036854775808, one past the maximum, fail. Use out only after true, since 42x leaves 42 in
// it.
bool ParseInt(const std::string& text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

// The board of a route like /boards/<board>/…, or a refusal.
Outcome BoardOf(const httplib::Request& req, std::int64_t& board) {
    // matches[0] is the whole path and matches[1] the captured board. The routes accept any text
    // between the slashes, so /boards/abc/top gets as far as this and is answered with 400, not
    // 404.
    if (req.matches.size() < 2 || !ParseInt(req.matches[1].str(), board))
        return Outcome::Fail(Status::BadRequest, "the board must be a 64-bit integer");
    return Outcome::Ok();
}

// The scheme is compared with its exact case and one space. A missing header or another scheme
// gives an empty token, which goes on to the store like any other.
std::string TokenOf(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    static const std::string kBearer = "Bearer ";
    if (auth.compare(0, kBearer.size(), kBearer) != 0) return {};
    return auth.substr(kBearer.size());
}

// The 10 holds only when the parameter is absent; an empty one is refused, as 0 is. n stays 64
// bits wide until the range test, so the cast cannot turn a huge number into a valid one.
Outcome CountOf(const httplib::Request& req, int& count) {
    count = 10;
    if (!req.has_param("count")) return Outcome::Ok();
    std::int64_t n = 0;
    if (!ParseInt(req.get_param_value("count"), n) || n < 1 || n > kMaxListCount)
        return Outcome::Fail(Status::BadRequest, "count must be 1 to " + std::to_string(kMaxListCount));
    count = static_cast<int>(n);
    return Outcome::Ok();
}

// The body as a JSON object, or a refusal.
Outcome ObjectOf(const httplib::Request& req, json& body) {
    // With parse exceptions off, broken text is answered with 400 here instead of ending as a 500
    // in the exception handler.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return Outcome::Fail(Status::BadRequest, "the body is not a JSON object");
    return Outcome::Ok();
}

// An empty string passes; a missing key or another type is refused.
Outcome StringField(const json& body, const char* key, std::string& out) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return Outcome::Fail(Status::BadRequest, std::string("\"") + key + "\" must be a string");
    out = it->get<std::string>();
    return Outcome::Ok();
}

// The library listens with a backlog of five, so a crowd connecting at once would see resets;
// listening again on the bound socket raises it to the system's limit.
class BackloggedServer : public httplib::Server {
  public:
    // Before a successful bind there is no socket and this does nothing, so Bind calls it last.
    void RaiseBacklog() {
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    }
};

}  // namespace

// The store is held by reference and has to outlive the server.
struct ScoreServer::Impl {
    IScoreStore& store;
    std::function<void(const std::string&)> log;
    BackloggedServer http;
    int port = 0;

    Impl(IScoreStore& s, std::function<void(const std::string&)> l) : store(s), log(std::move(l)) {}

    void Log(const std::string& line) const {
        // Calling an empty std::function would throw, so a server without a log is tested for
        // here.
        if (log) log(line);
    }

    // Runs once, from the constructor: httplib does not lock its handler lists, so they must be
    // complete before requests are served.
    void Routes() {
        // httplib refuses a larger body with 413 itself, and the error handler below gives that
        // its JSON text.
        http.set_payload_max_length(kMaxBody);
        http.set_read_timeout(5, 0);
        http.set_write_timeout(5, 0);
        // Kept short, since an idle connection occupies its worker until these two seconds are
        // over.
        http.set_keep_alive_timeout(2);
        // A client that keeps a connection open holds a worker; enough workers for a crowd.
        http.new_task_queue = [] { return new httplib::ThreadPool(32); };
        // Only notes the time; Unhandled lets the request go on to its route.
        http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            t_requestStart = std::chrono::steady_clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Runs after the response, so the time includes the store's work. Headers and bodies, and
        // the token with them, stay out of the line.
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - t_requestStart)
                                .count();
            Log(req.method + " " + req.path + " " + std::to_string(res.status) + " " + std::to_string(ms) +
                "ms");
        });
        // Whatever refusal httplib makes itself (unknown route, body too large, bad request line)
        // still answers in JSON.
        http.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
                // httplib also comes here for refusals the routes have answered. Those have a
                // body, which must stay or the store's message would be lost.
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                std::string what = res.status == 404   ? "no such route"
                                   : res.status == 413 ? "the body is too large"
                                                       : "the request was refused";
                Reply(res, res.status, json{{"error", what}});
                return httplib::Server::HandlerResponse::Handled;
            }));
        http.set_exception_handler(
            [this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
                std::string what = "unknown error";
                try {
                    // Rethrowing is how the message is got out of an exception_ptr; anything not
                    // derived from std::exception stays "unknown error".
                    if (ep) std::rethrow_exception(ep);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                // The details go to the log, while the client gets a fixed text.
                Log("error: " + what);
                Reply(res, 500, json{{"error", "the server failed"}});
            });

        http.Get("/health", [](const httplib::Request&, httplib::Response& res) {
            Reply(res, 200, json{{"status", "ok"}});
        });
        http.Get("/me", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t player = 0;
            Outcome o = store.Identify(TokenOf(req), player);
            if (!o) return Refuse(res, o);
            Reply(res, 200, json{{"player", player}});
        });
        // Each step runs only if the one before it succeeded, so the store is not asked with
        // half-read input. The name in the answer is the store's, not the one from the request.
        http.Post("/signin", [this](const httplib::Request& req, httplib::Response& res) {
            json body;
            std::string name, device;
            Outcome o = ObjectOf(req, body);
            if (o) o = StringField(body, "name", name);
            if (o) o = StringField(body, "device", device);
            Session s;
            if (o) o = store.SignIn(name, device, s);
            if (!o) return Refuse(res, o);
            Reply(res, 200, json{{"player", s.playerId}, {"name", s.name}, {"token", s.token}});
        });
        http.Post(R"(/boards/([^/]+)/scores)", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t board = 0;
            json body;
            Outcome o = BoardOf(req, board);
            if (o) o = ObjectOf(req, body);
            std::int64_t score = 0;
            if (o) {
                auto it = body.find("score");
                // The parser keeps non-negative integers as unsigned 64-bit values, so the upper
                // limit is compared as unsigned before the conversion. Otherwise
                // 18446744073709551615 would turn into -1 and slip under the limit. kMaxScore
                // itself is accepted, and 10.0 is refused as not an integer.
                if (it == body.end() || !it->is_number_integer() ||
                    (it->is_number_unsigned() &&
                     it->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxScore)))
                    o = Outcome::Fail(Status::BadRequest, "\"score\" must be a whole number from 0 to " +
                                                              std::to_string(kMaxScore));
                else
                    score = it->get<std::int64_t>();
            }
            const std::string token = TokenOf(req);
            // A token reports for its own player only: a body naming another is refused.
            if (o && body.contains("player")) {
                // The key is optional; HttpScoreStore does not send it, and then the token alone
                // decides.
                const auto& p = body["player"];
                std::int64_t owner = 0;
                if (!p.is_number_integer())
                    o = Outcome::Fail(Status::BadRequest, "\"player\" must be a number");
                // A failure of Identify keeps its own status, so Forbidden is left for a token
                // that is known but belongs to a different player.
                if (o) o = store.Identify(token, owner);
                if (o && owner != p.get<std::int64_t>())
                    o = Outcome::Fail(Status::Forbidden, "the token belongs to another player");
            }
            std::int64_t best = 0;
            if (o) o = store.Report(token, board, score, best);
            if (!o) return Refuse(res, o);
            Reply(res, 200, json{{"best", best}});
        });
        // A pattern has to match the whole path and [^/]+ stops at a slash, so this route and the
        // one for reporting do not take each other's requests.
        http.Get(R"(/boards/([^/]+)/scores/me)", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t board = 0;
            Outcome o = BoardOf(req, board);
            Entry e;
            if (o) o = store.LoadOwn(TokenOf(req), board, e);
            if (!o) return Refuse(res, o);
            Reply(res, 200, EntryJson(e));
        });
        // No token is read, so the top list is open to anyone who can reach the server.
        http.Get(R"(/boards/([^/]+)/top)", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t board = 0;
            int count = 10;
            Outcome o = BoardOf(req, board);
            if (o) o = CountOf(req, count);
            std::vector<Entry> entries;
            if (o) o = store.Top(board, count, entries);
            if (!o) return Refuse(res, o);
            // Made an array explicitly because a default json value is null: a board without
            // scores must answer [], or the client reports that there are no entries in the
            // answer.
            json list = json::array();
            for (const auto& e : entries) list.push_back(EntryJson(e));
            Reply(res, 200, json{{"entries", list}});
        });
        // The steps of the top route plus the token. A bad board or count is refused before the
        // store is asked, so it gives 400 even with a bad token.
        http.Get(R"(/boards/([^/]+)/around)", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t board = 0;
            int count = 10;
            Outcome o = BoardOf(req, board);
            if (o) o = CountOf(req, count);
            std::vector<Entry> entries;
            if (o) o = store.Around(TokenOf(req), board, count, entries);
            if (!o) return Refuse(res, o);
            json list = json::array();
            for (const auto& e : entries) list.push_back(EntryJson(e));
            Reply(res, 200, json{{"entries", list}});
        });
    }
};

ScoreServer::ScoreServer(IScoreStore& store, std::function<void(const std::string&)> log)
    : _impl(std::make_unique<Impl>(store, std::move(log))) {
    _impl->Routes();
}

// Stop makes Run return but does not wait for it, so a thread inside Run has to be joined before
// the server is destroyed.
ScoreServer::~ScoreServer() {
    Stop();
}

// Port 0 lets the system choose a free port, which Port then returns; a fixed port is recorded
// only once it is bound. The socket listens from here on, so clients can already connect and queue
// until Run accepts them. error is written only when the result is false.
bool ScoreServer::Bind(const std::string& host, int port, std::string& error) {
    if (port == 0) {
        _impl->port = _impl->http.bind_to_any_port(host);
        if (_impl->port > 0) {
            _impl->http.RaiseBacklog();
            return true;
        }
    } else if (_impl->http.bind_to_port(host, port)) {
        _impl->port = port;
        _impl->http.RaiseBacklog();
        return true;
    }
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
}

int ScoreServer::Port() const {
    return _impl->port;
}

// Blocks the calling thread until Stop, and needs a successful Bind first.
bool ScoreServer::Run() {
    return _impl->http.listen_after_bind();
}

// Has to come from another thread or a handler, as Run keeps its own thread busy.
void ScoreServer::Stop() {
    _impl->http.stop();
}

}  // namespace Scores

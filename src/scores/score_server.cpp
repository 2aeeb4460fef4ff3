#include "scores/score_server.h"

// Boost 1.74's Asio uses std::exchange without including <utility>, so it comes first.
// clang-format off
#include <utility>
// clang-format on

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Scores {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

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
        case Status::Conflict:
            return 409;
        case Status::Unavailable:
            return 503;
    }
    return 500;
}

namespace {

// A request as the routes see it: the path decoded, the query split, the token taken out.
struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::string token;
    std::string body;
    // For the browser build's files and for pages of other origins.
    std::string origin;
    std::string host;
    std::string ifNoneMatch;
    bool preflight = false;  // an OPTIONS with Access-Control-Request-Method
};

// What goes back, and for a refusal or failure the reason the log line gives.
struct Answer {
    int status = 200;
    std::string body;
    std::string reason;
    bool text = false;   // plain text rather than JSON
    int retryAfter = 0;  // seconds, for a 429
    std::string type{};  // a served file's own type, over the two above
    // Headers beyond the ones every answer carries.
    std::vector<std::pair<std::string, std::string>> headers{};
    bool head = false;  // the length of the body is told, the body is not sent
};

std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Answer Ok(const json& body) {
    return Answer{200, Dump(body), {}};
}

Answer Refusal(int status, const std::string& why) {
    return Answer{status, Dump(json{{"error", why}}), why};
}

Answer Refuse(const Outcome& o) {
    return Refusal(HttpStatus(o.status), o.message);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

void SplitTarget(std::string_view target, Request& req) {
    const auto q = target.find('?');
    req.path = Decode(target.substr(0, q), false);
    if (q == std::string_view::npos) return;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        if (!pair.empty())
            req.query.emplace(Decode(pair.substr(0, eq), true), eq == std::string_view::npos
                                                                    ? std::string()
                                                                    : Decode(pair.substr(eq + 1), true));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
}

std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> out;
    if (path.empty() || path.front() != '/') return out;
    path.remove_prefix(1);
    while (true) {
        const auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

// EntryOf in the client demands these five keys with these types; after a rename here it would
// reject every entry.
json EntryJson(const Entry& e) {
    return json{
        {"rank", e.rank}, {"player", e.playerId}, {"name", e.name}, {"value", e.value}, {"text", e.text}};
}

json EntriesJson(const std::vector<Entry>& entries) {
    json list = json::array();
    for (const auto& e : entries) list.push_back(EntryJson(e));
    return json{{"entries", list}};
}

bool ParseInt(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

Outcome BoardOf(std::string_view text, std::int64_t& board) {
    if (!ParseInt(text, board))
        return Outcome::Fail(Status::BadRequest, "the board must be a 64-bit integer");
    return Outcome::Ok();
}

Outcome CountOf(const Request& req, int& count) {
    count = 10;
    auto it = req.query.find("count");
    if (it == req.query.end()) return Outcome::Ok();
    std::int64_t n = 0;
    if (!ParseInt(it->second, n) || n < 1 || n > kMaxListCount)
        return Outcome::Fail(Status::BadRequest, "count must be 1 to " + std::to_string(kMaxListCount));
    count = static_cast<int>(n);
    return Outcome::Ok();
}

Outcome ObjectOf(const Request& req, json& body) {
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

Answer SignIn(IScoreStore& store, const Request& req, const std::vector<std::string>& blocked) {
    json body;
    std::string name, device;
    Outcome o = ObjectOf(req, body);
    if (o) o = StringField(body, "name", name);
    if (o) o = StringField(body, "device", device);
    if (o && !blocked.empty()) {
        if (const std::string word = BlockedWordIn(name, blocked); !word.empty())
            return Answer{400, Dump(json{{"error", "this name is not allowed"}}),
                          "the name holds the blocked word \"" + word + "\""};
    }
    Session s;
    if (o) o = store.SignIn(name, device, s);
    if (!o) return Refuse(o);
    return Ok(json{{"player", s.playerId}, {"name", s.name}, {"token", s.token}});
}

Answer Report(IScoreStore& store, const Request& req, std::int64_t board) {
    json body;
    Outcome o = ObjectOf(req, body);
    std::int64_t score = 0;
    if (o) {
        auto it = body.find("score");
        if (it == body.end() || !it->is_number_integer() ||
            (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxScore)))
            o = Outcome::Fail(Status::BadRequest,
                              "\"score\" must be a whole number from 0 to " + std::to_string(kMaxScore));
        else
            score = it->get<std::int64_t>();
    }
    // A token reports for its own player only: a body naming another is refused.
    if (o && body.contains("player")) {
        const auto& p = body["player"];
        std::int64_t owner = 0;
        if (!p.is_number_integer()) o = Outcome::Fail(Status::BadRequest, "\"player\" must be a number");
        if (o) o = store.Identify(req.token, owner);
        if (o && owner != p.get<std::int64_t>())
            o = Outcome::Fail(Status::Forbidden, "the token belongs to another player");
    }
    std::int64_t best = 0;
    if (o) o = store.Report(req.token, board, score, best);
    if (!o) return Refuse(o);
    return Ok(json{{"best", best}});
}

// Every route but /health, which the I/O thread answers itself.
Answer Route(IScoreStore& store, const Request& req, const std::vector<std::string>& blocked) {
    const auto seg = Segments(req.path);
    const bool get = req.method == "GET", post = req.method == "POST";
    if (get && seg.size() == 1 && seg[0] == "me") {
        std::int64_t player = 0;
        if (Outcome o = store.Identify(req.token, player); !o) return Refuse(o);
        return Ok(json{{"player", player}});
    }
    if (post && seg.size() == 1 && seg[0] == "signin") return SignIn(store, req, blocked);
    if (seg.size() >= 3 && seg[0] == "boards" && !seg[1].empty()) {
        const std::string_view what = seg[2];
        const bool known = (post && seg.size() == 3 && what == "scores") ||
                           (get && seg.size() == 4 && what == "scores" && seg[3] == "me") ||
                           (get && seg.size() == 3 && (what == "top" || what == "around"));
        if (known) {
            std::int64_t board = 0;
            if (Outcome o = BoardOf(seg[1], board); !o) return Refuse(o);
            if (post) return Report(store, req, board);
            if (seg.size() == 4) {
                Entry e;
                if (Outcome o = store.LoadOwn(req.token, board, e); !o) return Refuse(o);
                return Ok(EntryJson(e));
            }
            int count = 10;
            if (Outcome o = CountOf(req, count); !o) return Refuse(o);
            std::vector<Entry> entries;
            Outcome o = what == "top" ? store.Top(board, count, entries)
                                      : store.Around(req.token, board, count, entries);
            if (!o) return Refuse(o);
            return Ok(EntriesJson(entries));
        }
    }
    return Refusal(404, "no such route");
}

// A token bucket that holds a minute's worth of requests and refills evenly.
struct Bucket {
    double tokens = 0;
    Clock::time_point at;
};

// Upper bounds of the latency histogram, in seconds.
constexpr double kLatencyBuckets[] = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                      0.1,    0.25,  0.5,    1,     2.5,  5,     10};

// The route a request went to, with the board left out so the label set stays small.
std::string RouteLabel(const std::string& method, const std::string& path) {
    const auto seg = Segments(path);
    std::string route = "other";
    if (seg.size() == 1 &&
        (seg[0] == "health" || seg[0] == "metrics" || seg[0] == "me" || seg[0] == "signin"))
        route = "/" + std::string(seg[0]);
    else if (seg.size() == 3 && seg[0] == "boards" &&
             (seg[2] == "scores" || seg[2] == "top" || seg[2] == "around"))
        route = "/boards/{board}/" + std::string(seg[2]);
    else if (seg.size() == 4 && seg[0] == "boards" && seg[2] == "scores" && seg[3] == "me")
        route = "/boards/{board}/scores/me";
    const bool plain = method == "GET" || method == "POST";
    return (plain ? method : std::string("OTHER")) + " " + route;
}

// With `sharedWith`, the answer may be read by a page of that origin.
std::string Wire(const Answer& a, bool close, std::string_view sharedWith = {}) {
    const auto reason = http::obsolete_reason(static_cast<http::status>(a.status));
    const bool body = !a.head && a.status != 204 && a.status != 304;
    std::string out;
    out.reserve(256 + (body ? a.body.size() : 0));
    out += "HTTP/1.1 ";
    out += std::to_string(a.status);
    out += ' ';
    out.append(reason.data(), reason.size());
    if (a.status != 204 && a.status != 304) {
        out += "\r\nContent-Type: ";
        out += !a.type.empty() ? a.type : a.text ? "text/plain; version=0.0.4" : "application/json";
    }
    if (a.status != 204) {
        out += "\r\nContent-Length: ";
        out += std::to_string(a.body.size());
    }
    if (a.retryAfter > 0) {
        out += "\r\nRetry-After: ";
        out += std::to_string(a.retryAfter);
    }
    for (const auto& [name, value] : a.headers) {
        out += "\r\n";
        out += name;
        out += ": ";
        out += value;
    }
    if (!sharedWith.empty()) {
        out += "\r\nAccess-Control-Allow-Origin: ";
        out += sharedWith;
        out += "\r\nVary: Origin";
    }
    out += close ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n";
    if (body) out += a.body;
    return out;
}

// The first segment of every route the store answers; any other path may name a file of the
// browser build.
bool IsRoutePath(std::string_view path) {
    const auto seg = Segments(path);
    if (seg.empty()) return false;
    return seg[0] == "health" || seg[0] == "metrics" || seg[0] == "me" || seg[0] == "signin" ||
           seg[0] == "boards";
}

// The types browsers insist on: a wasm module is only compiled as it streams in when it comes as
// application/wasm, and a manifest is only read as one under its own type.
std::string_view FileType(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff2", "font/woff2"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [ext, type] : kTypes)
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return type;
    return "application/octet-stream";
}

// A file larger than this is not the game's; it is refused rather than read into memory.
constexpr std::uintmax_t kMaxFile = 256u * 1024 * 1024;

// A file of the browser build under `root` (a canonical folder). Nothing outside it can be
// named: the path is decoded before it is looked at, a segment of dots is refused, and the file
// the path leads to once links are followed must still lie under the root.
Answer ServeFile(const std::string& root, const ScoreServer::FileReader& read, const Request& req) {
    namespace fs = std::filesystem;
    if (req.path.empty() || req.path.front() != '/') return Refusal(400, "a file's path starts with /");
    if (req.path.find('\0') != std::string::npos) return Refusal(400, "a file's path holds a NUL");
    std::string relative;
    for (const std::string_view seg : Segments(req.path)) {
        if (seg.empty()) continue;
        // ".." would climb out; a name starting with a dot is never part of a build.
        if (seg.front() == '.') return Refusal(404, "no such file: the path names a dot segment");
        if (!relative.empty()) relative += '/';
        relative.append(seg.data(), seg.size());
    }
    if (relative.empty() || req.path.back() == '/')
        relative += relative.empty() ? "index.html" : "/index.html";
    std::error_code ec;
    const fs::path file = fs::canonical(fs::path(root) / relative, ec);
    if (ec) return Refusal(404, "no such file");
    const std::string& found = file.native();
    if (found.size() <= root.size() || found.compare(0, root.size(), root) != 0 || found[root.size()] != '/')
        return Refusal(404, "no such file: the path leads out of the served folder");
    const auto status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return Refusal(404, "no such file");
    const std::uintmax_t size = fs::file_size(file, ec);
    // Where the folder lies is for the log, not for the client.
    auto failed = [&](const std::string& why) {
        return Answer{500, Dump(json{{"error", "the file cannot be served"}}), why + ": " + found};
    };
    if (ec || size > kMaxFile)
        return failed(ec ? ec.message() : "over " + std::to_string(kMaxFile) + " bytes");
    const auto written = fs::last_write_time(file, ec);
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%jx-%llx\"", size,
                  static_cast<unsigned long long>(written.time_since_epoch().count()));
    Answer a;
    a.type = std::string(FileType(file.filename().native()));
    // The page and the service worker say which build the others belong to: a stale copy of either
    // would keep the player on an old build, so neither is kept. Every other file is checked
    // again on each use (a cheap 304), so an old file never mixes into a new build.
    const std::string name = file.filename().native();
    a.headers = {{"Cache-Control", name == "index.html" || name == "sw.js" ? "no-store" : "no-cache"},
                 {"ETag", tag},
                 {"X-Content-Type-Options", "nosniff"}};
    a.head = req.method == "HEAD";
    if (req.ifNoneMatch == tag) {
        a.status = 304;
        return a;
    }
    std::string error;
    if (!read(found, kMaxFile, a.body, error)) return failed("cannot read it (" + error + ")");
    return a;
}

// The origin's host and port, as a page of it names them in Host.
std::string_view OriginHost(std::string_view origin) {
    for (const std::string_view scheme : {"http://", "https://"})
        if (origin.substr(0, scheme.size()) == scheme) return origin.substr(scheme.size());
    return {};
}

}  // namespace

struct ScoreServer::Impl {
    class Connection;

    IScoreStore& store;
    std::function<void(const std::string&)> log;
    ServerLimits limits;
    std::vector<std::string> blockedNames;
    // The browser build's folder (canonical), when the server also serves the game.
    std::string webRoot;
    FileReader readFile;
    // The one origin whose pages may call the routes from elsewhere; none when empty.
    std::string allowedOrigin;
    // Connections not yet closed.
    std::atomic<std::size_t> open{0};
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptPause{io};
    int port = 0;
    // Longest idle first: under pressure these go before anyone waiting on an answer.
    std::list<Connection*> idle;
    // What /health says about the store's writes, and since when.
    bool writable = true;
    std::string writeError;
    std::optional<Clock::time_point> checkedAt;
    bool probing = false;
    std::vector<std::shared_ptr<Connection>> healthWaiting;
    // Set by Stop: the loop keeps running for the requests in flight until the last connection
    // is closed, or the grace runs out.
    bool stopping = false;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> stopGuard;
    asio::steady_timer stopTimer{io};
    // What /metrics counts; touched on the I/O thread only.
    std::map<std::pair<std::string, int>, std::uint64_t> requests;
    std::array<std::uint64_t, std::size(kLatencyBuckets) + 1> latency{};
    double latencySum = 0;
    std::uint64_t latencyCount = 0;
    std::uint64_t databaseErrors = 0;
    // Rate buckets by kind and key; touched on the I/O thread only.
    std::unordered_map<std::string, Bucket> buckets;
    std::size_t bucketsMade = 0;
    // Last: its threads are joined before anything they post back to goes away.
    asio::thread_pool workers;

    Impl(IScoreStore& s, std::function<void(const std::string&)> l, ServerLimits lim)
        : store(s),
          log(std::move(l)),
          limits(lim),
          workers(static_cast<std::size_t>(std::max(1, lim.storeThreads))) {}

    ~Impl() { workers.join(); }

    void Log(const std::string& line) const {
        // Calling an empty std::function would throw, so a server without a log is tested for
        // here.
        if (log) log(line);
    }

    void BeginStop();
    // Once stopping, the last connection to close lets the loop end.
    void ConnectionClosed() {
        if (!stopping || open.load() > 0 || !stopGuard) return;
        Log("every request answered");
        stopTimer.cancel();
        stopGuard.reset();
    }

    // Sheds idle connections once the open ones near the cap, so a crowd of silent sockets cannot
    // keep out a player who wants an answer.
    void ShedIdle();
    void Accept();
    void Health(std::shared_ptr<Connection> c);
    Answer HealthAnswer() const {
        return writable ? Ok(json{{"status", "ok"}})
                        : Refusal(503, "the store cannot keep scores: " + writeError);
    }
    void Record(const std::string& method, const std::string& path, int status, double seconds) {
        ++requests[{RouteLabel(method, path), status}];
        std::size_t b = 0;
        while (b < std::size(kLatencyBuckets) && seconds > kLatencyBuckets[b]) ++b;
        ++latency[b];
        latencySum += seconds;
        ++latencyCount;
    }
    std::string MetricsText();
    // Takes one request from the bucket of `key`; when it is empty, the whole seconds until it
    // holds one again.
    int Take(const std::string& key, int perMinute, Clock::time_point now);
    // The answer to a preflight, or the refusal of a request from a page of another origin that
    // is not the allowed one; none for everything else.
    std::optional<Answer> CrossOrigin(const Request& req) const;
    // The refusal when the request is over a rate, or none.
    std::optional<Answer> OverRate(const Request& req, const std::string& address);
    void NoteAnswer(const Answer& a) {
        // A store that failed a route's call is not healthy, whatever the last probe said.
        if (a.status == 503) {
            ++databaseErrors;
            writable = false;
            writeError = a.reason;
            checkedAt = Clock::now();
        }
    }
};

class ScoreServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Impl& server, tcp::socket socket)
        : _server(server), _socket(std::move(socket)), _timer(server.io) {
        ++_server.open;
        beast::error_code ec;
        const auto peer = _socket.remote_endpoint(ec);
        _peer = ec ? std::string("unknown") : peer.address().to_string();
    }
    ~Connection() {
        if (!_closed) --_server.open;
    }

    void Start() { WaitForRequest(); }

    // Closes at once; whatever is pending on the socket ends with an error and lets go.
    void Close() {
        if (_closed) return;
        _closed = true;
        --_server.open;
        Unidle();
        beast::error_code ignored;
        _socket.close(ignored);
        _timer.cancel();
        _server.ConnectionClosed();
    }

    void Answer(const Scores::Answer& a) {
        if (_closed) return;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _started).count();
        std::string line =
            _method + " " + _path + " " + std::to_string(a.status) + " " + std::to_string(ms) + "ms";
        if (a.status >= 400) line += ": " + (a.reason.empty() ? std::string("no reason given") : a.reason);
        // What a file cost the network, for whoever sizes a page's load from the log.
        if (!a.type.empty() && a.status == 200 && !a.head)
            line += ", " + std::to_string(a.body.size()) + " bytes";
        _server.Log(line);
        _server.Record(_method, _path, a.status,
                       std::chrono::duration<double>(Clock::now() - _started).count());
        const bool close = _server.stopping || !_keepAlive || a.status == 408 || a.status == 413 ||
                           a.status == 431 || (a.status == 400 && _parseFailed);
        const bool shared = !_server.allowedOrigin.empty() && _origin == _server.allowedOrigin;
        _out = Wire(a, close, shared ? std::string_view(_origin) : std::string_view());
        _state = State::Writing;
        Deadline(_server.limits.requestTimeout);
        auto self = shared_from_this();
        asio::async_write(_socket, asio::buffer(_out), [self, close](beast::error_code ec, std::size_t) {
            if (self->_closed) return;
            if (ec) return self->Close();
            self->_out.clear();
            if (close) return self->Linger();
            self->WaitForRequest();
        });
    }

  private:
    enum class State { Idle, Reading, Working, Writing, Lingering };

    void Deadline(std::chrono::milliseconds after) {
        const auto generation = ++_generation;
        _timer.expires_after(after);
        _timer.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            if (ec || self->_closed || generation != self->_generation) return;
            self->Expired();
        });
    }

    void NoDeadline() {
        ++_generation;
        _timer.cancel();
    }

    void Expired() {
        if (_state == State::Reading) {
            // The client gets a word on why, if its socket has room; it is closed either way.
            const std::string why = "the request was not complete within " +
                                    std::to_string(_server.limits.requestTimeout.count()) + "ms";
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _started).count();
            _server.Log((_method.empty() ? std::string("-") : _method) + " " +
                        (_path.empty() ? std::string("-") : _path) + " 408 " + std::to_string(ms) +
                        "ms: " + why);
            _server.Record(_method, _path, 408,
                           std::chrono::duration<double>(Clock::now() - _started).count());
            const std::string out = Wire(Refusal(408, why), true);
            beast::error_code ignored;
            _socket.non_blocking(true, ignored);
            _socket.write_some(asio::buffer(out), ignored);
        }
        Close();
    }

    void Unidle() {
        if (!_idle) return;
        _server.idle.erase(_idleAt);
        _idle = false;
    }

    void WaitForRequest() {
        _parser.emplace();
        _parser->header_limit(static_cast<std::uint32_t>(_server.limits.maxHeaderBytes));
        _parser->body_limit(_server.limits.maxBody);
        _parser->eager(true);
        _headerChecked = false;
        _parseFailed = false;
        _method.clear();
        _path.clear();
        _origin.clear();
        if (_buffer.size() > 0) {  // the next request came with the last one
            Begin();
            return Parse();
        }
        _state = State::Idle;
        _idleAt = _server.idle.insert(_server.idle.end(), this);
        _idle = true;
        Deadline(_server.limits.idleTimeout);
        // An idle connection holds no buffer: it waits for bytes to arrive, then reads them.
        _buffer.shrink_to_fit();
        _socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (self->_closed) return;
            if (ec) return self->Close();
            self->Read();
        });
    }

    void Begin() {
        Unidle();
        _state = State::Reading;
        _started = Clock::now();
        Deadline(_server.limits.requestTimeout);
    }

    std::size_t BufferCap() const { return _server.limits.maxHeaderBytes + _server.limits.maxBody + 4096; }

    void Read() {
        const std::size_t room =
            std::min<std::size_t>(4096, BufferCap() - std::min(BufferCap(), _buffer.size()));
        if (room == 0)
            return Refuse(400, "the request does not fit in " + std::to_string(BufferCap()) + " bytes");
        _socket.async_read_some(_buffer.prepare(room),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (self->_closed) return;
                                    if (ec) return self->Close();
                                    self->_buffer.commit(n);
                                    if (self->_state == State::Idle) self->Begin();
                                    self->Parse();
                                });
    }

    void Refuse(int status, const std::string& why) {
        _parseFailed = true;
        NoDeadline();
        Answer(Refusal(status, why));
    }

    void Parse() {
        while (!_parser->is_done() && _buffer.size() > 0) {
            beast::error_code ec;
            const std::size_t used = _parser->put(_buffer.data(), ec);
            _buffer.consume(used);
            if (ec == http::error::need_more) break;
            if (ec == http::error::header_limit)
                return Refuse(
                    431, "the headers are over " + std::to_string(_server.limits.maxHeaderBytes) + " bytes");
            if (ec == http::error::body_limit)
                return Refuse(413, "the body is over " + std::to_string(_server.limits.maxBody) + " bytes");
            if (ec) return Refuse(400, "a malformed request: " + ec.message());
            if (_parser->is_header_done() && !_headerChecked) {
                _headerChecked = true;
                if (!CheckHeader()) return;
                if (_continueSent) return;  // Parse goes on once the interim answer is out
            }
            if (used == 0) break;
        }
        if (_parser->is_done()) return Dispatch();
        Read();
    }

    // False when the header alone is a refusal.
    bool CheckHeader() {
        const auto& h = _parser->get();
        _method = std::string(h.method_string());
        const std::string_view target = h.target();
        _path = std::string(target.substr(0, target.find('?')));
        const auto fields = static_cast<std::size_t>(std::distance(h.begin(), h.end()));
        if (fields > _server.limits.maxHeaders) {
            Refuse(431, "more than " + std::to_string(_server.limits.maxHeaders) + " headers");
            return false;
        }
        // A declared body over the limit was refused by the parser before this; only a body that
        // may fit is asked for.
        _continueSent = false;
        if (!_parser->is_done() && beast::iequals(h[http::field::expect], "100-continue")) {
            _continueSent = true;
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(_socket, asio::buffer(kContinue),
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (self->_closed) return;
                                  if (ec) return self->Close();
                                  self->_continueSent = false;
                                  self->Parse();
                              });
        }
        return true;
    }

    void Dispatch() {
        auto message = _parser->release();
        _keepAlive = message.keep_alive();
        Request req;
        req.method = _method;
        SplitTarget(message.target(), req);
        const std::string_view auth = message[http::field::authorization];
        static constexpr std::string_view kBearer = "Bearer ";
        if (auth.substr(0, kBearer.size()) == kBearer) req.token = std::string(auth.substr(kBearer.size()));
        req.body = std::move(message.body());
        req.origin = std::string(message[http::field::origin]);
        req.host = std::string(message[http::field::host]);
        req.ifNoneMatch = std::string(message[http::field::if_none_match]);
        req.preflight = req.method == "OPTIONS" &&
                        message.find(http::field::access_control_request_method) != message.end();
        _origin = req.origin;
        _state = State::Working;
        NoDeadline();
        if (auto refusal = _server.CrossOrigin(req)) return Answer(*refusal);
        if (req.path == "/health" && req.method == "GET") return _server.Health(shared_from_this());
        std::string address = _peer;
        if (_server.limits.forwardedFor) {
            const std::string_view forwarded = message["X-Forwarded-For"];
            if (!forwarded.empty()) {
                std::string_view last = forwarded.substr(forwarded.rfind(',') + 1);
                while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
                while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
                if (!last.empty()) address = std::string(last);
            }
        }
        if (auto refusal = _server.OverRate(req, address)) return Answer(*refusal);
        if (req.path == "/metrics" && req.method == "GET" && _server.limits.metrics) {
            Scores::Answer a{200, _server.MetricsText(), {}, true};
            return Answer(a);
        }
        const bool file = !_server.webRoot.empty() && (req.method == "GET" || req.method == "HEAD") &&
                          !IsRoutePath(req.path);
        asio::post(_server.workers, [self = shared_from_this(), req = std::move(req), file] {
            Scores::Answer a;
            try {
                a = file ? ServeFile(self->_server.webRoot, self->_server.readFile, req)
                         : Route(self->_server.store, req, self->_server.blockedNames);
            } catch (const std::exception& e) {
                // What went wrong inside is for the log, not for the client.
                a = Refusal(500, "the server failed");
                a.reason += std::string(": ") + e.what();
            } catch (...) {
                a = Refusal(500, "the server failed");
            }
            asio::post(self->_server.io, [self, a = std::move(a)] {
                self->_server.NoteAnswer(a);
                self->Answer(a);
            });
        });
    }

    // After a closing answer the client may still be sending; reading a little more before
    // closing keeps its answer from being lost to a reset.
    void Linger() {
        _state = State::Lingering;
        beast::error_code ignored;
        _socket.shutdown(tcp::socket::shutdown_send, ignored);
        Deadline(std::chrono::milliseconds(1000));
        _buffer.clear();
        Drain(0);
    }

    void Drain(std::size_t drained) {
        if (drained > 1024 * 1024) return Close();
        _socket.async_read_some(_buffer.prepare(4096),
                                [self = shared_from_this(), drained](beast::error_code ec, std::size_t n) {
                                    if (self->_closed) return;
                                    if (ec) return self->Close();
                                    self->_buffer.clear();
                                    self->Drain(drained + n);
                                });
    }

    Impl& _server;
    tcp::socket _socket;
    asio::steady_timer _timer;
    std::uint64_t _generation = 0;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    State _state = State::Idle;
    bool _closed = false;
    bool _idle = false;
    std::list<Connection*>::iterator _idleAt;
    bool _headerChecked = false;
    bool _continueSent = false;
    bool _parseFailed = false;
    bool _keepAlive = true;
    std::string _method;
    std::string _path;
    std::string _peer;
    std::string _origin;
    Clock::time_point _started = Clock::now();
    std::string _out;
};

int ScoreServer::Impl::Take(const std::string& key, int perMinute, Clock::time_point now) {
    if (perMinute <= 0) return 0;
    const double capacity = perMinute, perSecond = perMinute / 60.0;
    auto [it, made] = buckets.try_emplace(key, Bucket{capacity, now});
    Bucket& b = it->second;
    if (!made) {
        b.tokens =
            std::min(capacity, b.tokens + std::chrono::duration<double>(now - b.at).count() * perSecond);
        b.at = now;
    } else if (++bucketsMade % 4096 == 0) {
        // Buckets that are full again say nothing a new one would not: they go, so addresses
        // and tokens seen once do not pile up for as long as the server runs.
        for (auto i = buckets.begin(); i != buckets.end();) {
            const double refilled =
                i->second.tokens + std::chrono::duration<double>(now - i->second.at).count() * perSecond;
            if (i->first != key && refilled >= capacity)
                i = buckets.erase(i);
            else
                ++i;
        }
        it = buckets.find(key);
    }
    Bucket& bucket = it->second;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond)));
}

std::optional<Answer> ScoreServer::Impl::CrossOrigin(const Request& req) const {
    const bool allowed = !allowedOrigin.empty() && req.origin == allowedOrigin;
    if (req.preflight) {
        if (!allowed)
            return Refusal(403, req.origin.empty() ? std::string("a preflight names no origin")
                                                   : "pages of " + req.origin + " may not call this server");
        Answer a;
        a.status = 204;
        a.headers = {{"Access-Control-Allow-Methods", "GET, HEAD, POST"},
                     {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                     {"Access-Control-Max-Age", "600"}};
        return a;
    }
    // A form or a plain-text POST needs no preflight, so a page elsewhere could still send one;
    // the browser says where it came from, and the board only takes it from its own pages.
    if (req.method == "POST" && !req.origin.empty() && !allowed && OriginHost(req.origin) != req.host)
        return Refusal(403, "pages of " + req.origin + " may not call this server");
    return std::nullopt;
}

std::optional<Answer> ScoreServer::Impl::OverRate(const Request& req, const std::string& address) {
    if (req.method != "POST") return std::nullopt;
    const auto seg = Segments(req.path);
    const auto now = Clock::now();
    auto refuse = [](const char* what, int seconds) {
        Answer a = Refusal(
            429, std::string("too many ") + what + "; try again in " + std::to_string(seconds) + " s");
        a.retryAfter = seconds;
        return a;
    };
    if (seg.size() == 1 && seg[0] == "signin") {
        if (int wait = Take("s " + address, limits.signInsPerMinutePerAddress, now))
            return refuse("sign-ins from this address", wait);
    } else if (seg.size() == 3 && seg[0] == "boards" && seg[2] == "scores") {
        if (int wait = Take("r " + address, limits.reportsPerMinutePerAddress, now))
            return refuse("reports from this address", wait);
        if (!req.token.empty())
            if (int wait = Take("t " + req.token, limits.reportsPerMinutePerToken, now))
                return refuse("reports for this player", wait);
    }
    return std::nullopt;
}

std::string ScoreServer::Impl::MetricsText() {
    std::string out;
    out += "# HELP tm_scores_requests_total Requests answered, by route and status.\n";
    out += "# TYPE tm_scores_requests_total counter\n";
    for (const auto& [key, n] : requests)
        out += "tm_scores_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) +
               "\"} " + std::to_string(n) + "\n";
    out += "# HELP tm_scores_request_duration_seconds From a request's first byte to its answer.\n";
    out += "# TYPE tm_scores_request_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    char bound[32];
    for (std::size_t b = 0; b <= std::size(kLatencyBuckets); ++b) {
        cumulative += latency[b];
        if (b < std::size(kLatencyBuckets))
            std::snprintf(bound, sizeof bound, "%g", kLatencyBuckets[b]);
        else
            std::snprintf(bound, sizeof bound, "+Inf");
        out += std::string("tm_scores_request_duration_seconds_bucket{le=\"") + bound + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    char sum[64];
    std::snprintf(sum, sizeof sum, "%.6f", latencySum);
    out += std::string("tm_scores_request_duration_seconds_sum ") + sum + "\n";
    out += "tm_scores_request_duration_seconds_count " + std::to_string(latencyCount) + "\n";
    out += "# HELP tm_scores_database_errors_total Store calls and health checks the database failed.\n";
    out += "# TYPE tm_scores_database_errors_total counter\n";
    out += "tm_scores_database_errors_total " + std::to_string(databaseErrors) + "\n";
    const auto [inUse, size] = store.PoolUse();
    out += "# HELP tm_scores_db_pool_in_use Database connections busy with a call.\n";
    out += "# TYPE tm_scores_db_pool_in_use gauge\n";
    out += "tm_scores_db_pool_in_use " + std::to_string(inUse) + "\n";
    out += "# HELP tm_scores_db_pool_size Database connections of this server.\n";
    out += "# TYPE tm_scores_db_pool_size gauge\n";
    out += "tm_scores_db_pool_size " + std::to_string(size) + "\n";
    return out;
}

void ScoreServer::Impl::ShedIdle() {
    // Near the cap means within a sixteenth of it: room stays for the ones that are busy.
    const std::size_t mark = limits.maxConnections - limits.maxConnections / 16;
    while (open.load() >= mark && !idle.empty()) idle.front()->Close();
}

void ScoreServer::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, most likely: make room and try again in a moment rather than
            // spinning on the same error.
            Log("cannot accept a connection: " + ec.message());
            if (!idle.empty()) idle.front()->Close();
            acceptPause.expires_after(std::chrono::milliseconds(50));
            acceptPause.async_wait([this](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        ShedIdle();
        if (open.load() >= limits.maxConnections) {
            Log("refused a connection: " + std::to_string(open.load()) + " are open, none idle");
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Connection>(*this, std::move(socket))->Start();
        }
        Accept();
    });
}

void ScoreServer::Impl::BeginStop() {
    if (stopping) return;
    stopping = true;
    // The accept loop and the idle connections were all that kept the loop going; the guard
    // holds it while requests are with the store's threads.
    stopGuard.emplace(io.get_executor());
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    const std::size_t busy = open.load() - idle.size();
    Log("stopping: " + std::to_string(busy) + " request(s) in flight, " + std::to_string(idle.size()) +
        " idle connection(s) closed");
    while (!idle.empty()) idle.front()->Close();
    if (open.load() == 0) return ConnectionClosed();
    stopTimer.expires_after(limits.stopGrace);
    stopTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        Log("stopping: " + std::to_string(open.load()) + " connection(s) still open after " +
            std::to_string(limits.stopGrace.count()) + "ms, cut off");
        io.stop();
    });
}

void ScoreServer::Impl::Health(std::shared_ptr<Connection> c) {
    if (checkedAt && Clock::now() - *checkedAt < limits.healthCache) return c->Answer(HealthAnswer());
    healthWaiting.push_back(std::move(c));
    if (probing) return;
    probing = true;
    asio::post(workers, [this] {
        Outcome o = Outcome::Fail(Status::Unavailable, "the check failed");
        try {
            o = store.CheckWritable();
        } catch (const std::exception& e) {
            o = Outcome::Fail(Status::Unavailable, e.what());
        }
        asio::post(io, [this, o] {
            probing = false;
            if (!o) ++databaseErrors;
            writable = static_cast<bool>(o);
            writeError = o.message;
            checkedAt = Clock::now();
            auto waiting = std::move(healthWaiting);
            healthWaiting.clear();
            for (auto& w : waiting) w->Answer(HealthAnswer());
        });
    });
}

ScoreServer::ScoreServer(IScoreStore& store, std::function<void(const std::string&)> log, ServerLimits limits)
    : _impl(std::make_unique<Impl>(store, std::move(log), limits)) {}

ScoreServer::~ScoreServer() {
    StopNow();
}

bool ScoreServer::Bind(const std::string& host, int port, std::string& error) {
    beast::error_code ec;
    tcp::endpoint endpoint;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(_impl->io);
        auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) {
            error = "cannot find the address " + host + (ec ? ": " + ec.message() : std::string());
            return false;
        }
        endpoint = found.begin()->endpoint();
    }
    auto& a = _impl->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        beast::error_code ignored;
        a.close(ignored);
        return false;
    }
    _impl->port = a.local_endpoint().port();
    return true;
}

bool ScoreServer::ServeFiles(const std::string& dir, FileReader read, std::string& error) {
    std::error_code ec;
    const auto root = std::filesystem::canonical(dir, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) {
        error = "cannot serve the folder " + dir + ": " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    // A root of "/" would end in the slash the containment check adds, and is no build anyway.
    if (root == root.root_path()) {
        error = "will not serve the whole file system";
        return false;
    }
    _impl->webRoot = root.native();
    _impl->readFile = std::move(read);
    return true;
}

void ScoreServer::AllowOrigin(std::string origin) {
    _impl->allowedOrigin = std::move(origin);
}

void ScoreServer::SetBlockedNames(std::vector<std::string> words) {
    for (auto& w : words)
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    _impl->blockedNames = std::move(words);
}

std::vector<std::string> ParseBlockedNames(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        words.emplace_back(line);
    }
    return words;
}

std::string BlockedWordIn(std::string_view name, const std::vector<std::string>& words) {
    // Words are runs of anything but ASCII spaces, digits and punctuation, so "xX_Admin_Xx" and
    // "admin2" hold "admin" while "Badminton" does not; letters of other scripts stay in words.
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto isWordByte = [](unsigned char c) { return c >= 0x80 || std::isalpha(c); };
    for (std::size_t i = 0; i < lower.size();) {
        if (!isWordByte(static_cast<unsigned char>(lower[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lower.size() && isWordByte(static_cast<unsigned char>(lower[end]))) ++end;
        const std::string_view word(lower.data() + i, end - i);
        for (const auto& w : words)
            if (word == w) return w;
        i = end;
    }
    // A blocked entry of several words is looked for in the name as a whole.
    for (const auto& w : words)
        if (w.find(' ') != std::string::npos && lower.find(w) != std::string::npos) return w;
    return {};
}

int ScoreServer::Port() const {
    return _impl->port;
}

bool ScoreServer::Run() {
    if (!_impl->acceptor.is_open()) return false;
    _impl->Accept();
    // A handler that throws (out of memory, most likely) costs the request it served, not the
    // server: the loop logs it and goes on.
    while (true) {
        try {
            _impl->io.run();
            return true;
        } catch (const std::exception& e) {
            _impl->Log(std::string("error: ") + e.what());
        } catch (...) {
            _impl->Log("error: unknown");
        }
    }
}

void ScoreServer::Stop() {
    asio::post(_impl->io, [impl = _impl.get()] { impl->BeginStop(); });
}

void ScoreServer::StopNow() {
    _impl->io.stop();
}

}  // namespace Scores

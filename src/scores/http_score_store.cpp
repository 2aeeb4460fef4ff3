#include "scores/http_score_store.h"

#include <nlohmann/json.hpp>
#include <regex>

namespace Scores {

using nlohmann::json;

namespace {

Status StatusOfHttp(int code) {
    switch (code) {
        case 400:
        case 413:
            return Status::BadRequest;
        case 401:
            return Status::Unauthorized;
        case 403:
            return Status::Forbidden;
        case 404:
            return Status::NotFound;
        case 409:
            return Status::Conflict;
        default:
            return code >= 400 && code < 500 ? Status::BadRequest : Status::Unavailable;
    }
}

// Types are tested before get, which would throw on a wrong one; 12.0 is not accepted as an
// integer. The entry is filled field by field, so after false it may hold part of the answer.
// Extra keys are ignored.
bool EntryOf(const json& j, Entry& e) {
    if (!j.is_object()) return false;
    auto num = [&](const char* k, std::int64_t& out) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_number_integer()) return false;
        out = it->get<std::int64_t>();
        return true;
    };
    auto str = [&](const char* k, std::string& out) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    return num("rank", e.rank) && num("player", e.playerId) && str("name", e.name) && num("value", e.value) &&
           str("text", e.text);
}

}  // namespace

namespace {
HttpScoreStore::TransportMaker& InstalledMaker() {
    static HttpScoreStore::TransportMaker maker;
    return maker;
}
}  // namespace

void HttpScoreStore::SetTransportMaker(TransportMaker maker) {
    InstalledMaker() = std::move(maker);
}

struct HttpScoreStore::Impl {
    Transport send;

    Answer Get(const std::string& path, std::string_view token = {}) {
        return send(Request{"GET", path, std::string(token), {}});
    }
    Answer Post(const std::string& path, std::string_view token, const std::string& body) {
        return send(Request{"POST", path, std::string(token), body});
    }

    // The answer as a JSON object, or why there is none.
    Outcome Reply(const Answer& r, json& body) {
        if (!r.answered)
            return Outcome::Fail(Status::Unavailable, "the score server did not answer (" + r.error + ")");
        body = json::parse(r.body, nullptr, false);
        if (r.status != 200) {
            std::string message = "the score server refused (" + std::to_string(r.status) + ")";
            if (body.is_object() && body.contains("error") && body["error"].is_string())
                message = body["error"].get<std::string>();
            return Outcome::Fail(StatusOfHttp(r.status), message);
        }
        if (body.is_discarded() || !body.is_object())
            return Outcome::Fail(Status::Unavailable, "the score server answered something that is not JSON");
        return Outcome::Ok();
    }

    Outcome List(const Answer& r, std::vector<Entry>& out) {
        json body;
        if (Outcome o = Reply(r, body); !o) return o;
        auto it = body.find("entries");
        if (it == body.end() || !it->is_array())
            return Outcome::Fail(Status::Unavailable, "no entries in the answer");
        for (const auto& j : *it) {
            Entry e;
            if (!EntryOf(j, e)) return Outcome::Fail(Status::Unavailable, "a malformed entry in the answer");
            out.push_back(std::move(e));
        }
        return Outcome::Ok();
    }
};

// Looks at the form only and opens no connection. The whole text must match, so https or a path
// after the closing slash is refused; the square brackets admit an IPv6 host. The constructor does
// not call this.
bool HttpScoreStore::ValidUrl(const std::string& url) {
    static const std::regex re(R"(^http://[A-Za-z0-9._\-\[\]:]+(:\d{1,5})?/?$)");
    return std::regex_match(url, re);
}

HttpScoreStore::HttpScoreStore(const std::string& url) : HttpScoreStore(url, Timeouts{}) {}

HttpScoreStore::HttpScoreStore(const std::string& url, Timeouts timeouts) {
    std::string base = url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    _impl = std::make_unique<Impl>();
    _impl->send = InstalledMaker() ? InstalledMaker()(base, timeouts) : BuiltInTransport(base, timeouts);
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
HttpScoreStore::~HttpScoreStore() = default;

Outcome HttpScoreStore::Identify(std::string_view token, std::int64_t& playerId) {
    json body;
    if (Outcome o = _impl->Reply(_impl->Get("/me", token), body); !o) return o;
    if (!body.contains("player") || !body["player"].is_number_integer())
        return Outcome::Fail(Status::Unavailable, "no player in the answer");
    playerId = body["player"].get<std::int64_t>();
    return Outcome::Ok();
}

Outcome HttpScoreStore::SignIn(std::string_view name, std::string_view deviceId, Session& out) {
    const json request{{"name", std::string(name)}, {"device", std::string(deviceId)}};
    json body;
    const std::string text = request.dump(-1, ' ', false, json::error_handler_t::replace);
    if (Outcome o = _impl->Reply(_impl->Post("/signin", {}, text), body); !o) return o;
    if (!body.contains("player") || !body["player"].is_number_integer() || !body.contains("token") ||
        !body["token"].is_string() || !body.contains("name") || !body["name"].is_string())
        return Outcome::Fail(Status::Unavailable, "a malformed sign-in answer");
    out.playerId = body["player"].get<std::int64_t>();
    out.token = body["token"].get<std::string>();
    out.name = body["name"].get<std::string>();
    return Outcome::Ok();
}

Outcome HttpScoreStore::Report(std::string_view token, std::int64_t board, std::int64_t score,
                               std::int64_t& best) {
    json body;
    const std::string path = "/boards/" + std::to_string(board) + "/scores";
    const std::string text = json{{"score", score}}.dump();
    if (Outcome o = _impl->Reply(_impl->Post(path, token, text), body); !o) return o;
    if (!body.contains("best") || !body["best"].is_number_integer())
        return Outcome::Fail(Status::Unavailable, "no best score in the answer");
    best = body["best"].get<std::int64_t>();
    return Outcome::Ok();
}

Outcome HttpScoreStore::LoadOwn(std::string_view token, std::int64_t board, Entry& out) {
    json body;
    const std::string path = "/boards/" + std::to_string(board) + "/scores/me";
    if (Outcome o = _impl->Reply(_impl->Get(path, token), body); !o) return o;
    if (!EntryOf(body, out)) return Outcome::Fail(Status::Unavailable, "a malformed score in the answer");
    return Outcome::Ok();
}

Outcome HttpScoreStore::Top(std::int64_t board, int count, std::vector<Entry>& out) {
    out.clear();
    const std::string path = "/boards/" + std::to_string(board) + "/top?count=" + std::to_string(count);
    return _impl->List(_impl->Get(path), out);
}

Outcome HttpScoreStore::Around(std::string_view token, std::int64_t board, int count,
                               std::vector<Entry>& out) {
    out.clear();
    const std::string path = "/boards/" + std::to_string(board) + "/around?count=" + std::to_string(count);
    return _impl->List(_impl->Get(path, token), out);
}

}  // namespace Scores

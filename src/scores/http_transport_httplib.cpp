// The desktop's way to the score server: cpp-httplib, one client per store.
#include <httplib.h>

#include <memory>

#include "scores/http_score_store.h"

namespace Scores {

HttpScoreStore::Transport HttpScoreStore::BuiltInTransport(const std::string& base, Timeouts timeouts) {
    auto client = std::make_shared<httplib::Client>(base);
    client->set_connection_timeout(timeouts.connect);
    client->set_read_timeout(timeouts.read);
    client->set_write_timeout(timeouts.read);
    return [client](const Request& request) {
        httplib::Headers headers;
        if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
        const httplib::Result r = request.method == "POST"
                                      ? client->Post(request.path, headers, request.body, "application/json")
                                      : client->Get(request.path, headers);
        Answer answer;
        if (!r) {
            answer.error = httplib::to_string(r.error());
            return answer;
        }
        answer.answered = true;
        answer.status = r->status;
        answer.body = r->body;
        return answer;
    };
}

}  // namespace Scores

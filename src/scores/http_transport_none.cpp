// A build without an HTTP library of its own (the browser build): the program installs the
// transport it has, and until it does every request answers that there is none.
#include "scores/http_score_store.h"

namespace Scores {

HttpScoreStore::Transport HttpScoreStore::BuiltInTransport(const std::string&, Timeouts) {
    return [](const Request&) {
        Answer answer;
        answer.error = "this build has no way to the score server";
        return answer;
    };
}

}  // namespace Scores

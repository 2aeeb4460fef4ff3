// A build without SQLite (the browser build) keeps no board of its own: opening one says so, and
// the game answers as it does when its board cannot be reached.
#include "scores/local_board.h"

namespace Scores {

std::unique_ptr<IScoreStore> OpenLocalBoard(const std::string& file, std::string& error) {
    error = "this build keeps no board of its own (" + file + ")";
    return nullptr;
}

}  // namespace Scores

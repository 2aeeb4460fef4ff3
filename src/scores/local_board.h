#pragma once
// The board a game keeps on its own machine when no score server is given.
#include <memory>
#include <string>

#include "scores/score_store.h"

namespace Scores {

// The store on `file` (made when missing); null with `error` set when it cannot be opened, or
// when the build keeps no board of its own (the browser build has no SQLite).
std::unique_ptr<IScoreStore> OpenLocalBoard(const std::string& file, std::string& error);

}  // namespace Scores

#include "scores/local_board.h"
#include "scores/sqlite_score_store.h"

namespace Scores {

std::unique_ptr<IScoreStore> OpenLocalBoard(const std::string& file, std::string& error) {
    return SqliteScoreStore::Open(file, error);
}

}  // namespace Scores

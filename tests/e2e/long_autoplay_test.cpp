// The whole sequence as a bot meets it: a long headless run far past the hand-made levels, and
// the loop starting again after level 500 without the introductory levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content_folder.h"
#include "puzzle/level_template.h"

namespace {

#ifdef TM_GAME_EXE
std::string Game(const std::string& args, const std::string& dataDir) {
    return std::string(TM_GAME_EXE) + " --headless --data-dir '" + dataDir + "' " + args;
}

// "level K index I cleared picks P ..." for index i: the picks the bot made, at least the board's
// tile count (and exactly it when the bot needed no undo).
int PicksAt(const std::string& out, int index) {
    const std::string key = " index " + std::to_string(index) + " cleared picks ";
    const std::size_t at = out.find(key);
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size()));
}

TEST(LongAutoplay, OneRunClearsTheFirstHundredAndTwentyLevels) {
    const E2E::ContentFolder folder("long_autoplay_120");
    const std::filesystem::path data = folder.Dir() / "data";
    const E2E::ProcessResult r = E2E::RunWithContent(
        folder.Dir(), Game("--autoplay --start-level 0 --levels 120 --seed 4", data.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("autoplay: 120 levels, 120 cleared, 0 failed"), std::string::npos) << r.out;
    EXPECT_GT(PicksAt(r.out, 119), 0) << r.out;
}

TEST(LongAutoplay, AfterLevelFiveHundredTheLoopStartsAgain) {
    const E2E::ContentFolder folder("long_autoplay_wrap");
    const auto seq = Puzzle::LoadLevelSequence(folder.Dir() / "levels");
    ASSERT_TRUE(seq) << seq.error;
    ASSERT_EQ(seq.value->levelUp.size() + seq.value->loop.size(), 500u);
    const std::filesystem::path data = folder.Dir() / "data";
    const E2E::ProcessResult r = E2E::RunWithContent(
        folder.Dir(), Game("--autoplay --start-level 499 --levels 2 --seed 4", data.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Level 500 is the last generated board, level 501 the first loop board, not the first level.
    EXPECT_GE(PicksAt(r.out, 499), static_cast<int>(seq.value->loop.back().tiles.size())) << r.out;
    EXPECT_EQ(PicksAt(r.out, 500), static_cast<int>(seq.value->loop.front().tiles.size())) << r.out;
    EXPECT_NE(seq.value->loop.front().tiles.size(), seq.value->levelUp.front().tiles.size());
}
#endif

}  // namespace

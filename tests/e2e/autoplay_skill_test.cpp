// --autoplay-skill: the autoplay plays as a casual player, so a run also loses levels and goes
// through the game over and the retry; the same seed replays the same run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "content_folder.h"
#include "scenes/game_content.h"

namespace {

#ifdef TM_GAME_EXE
std::string Game(const std::string& args, const std::string& dataDir) {
    return std::string(TM_GAME_EXE) + " --headless --data-dir '" + dataDir + "' " + args;
}

TEST(AutoplaySkill, ACasualPlayerLosesTheHardestLevelAndRetriesItTheSameWayTwice) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("tm_autoplay_skill_" + std::to_string(getpid()));
    std::string runs[2];
    for (int k = 0; k < 2; ++k) {
        const std::filesystem::path data = base / std::to_string(k);
        std::filesystem::remove_all(data);
        const E2E::ProcessResult r = E2E::RunWithContent(
            Content::ContentDir(),
            Game("--autoplay --autoplay-skill 0 --start-level 39 --levels 3 --seed 3", data.string()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        runs[k] = r.out;
    }
    std::filesystem::remove_all(base);
    // Skill 0 only glances; the last level of the curve beats that player nearly always.
    EXPECT_NE(runs[0].find("index 39 failed"), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("autoplay: 3 levels"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0].find("0 failed"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(AutoplaySkill, ABadSkillIsRefusedByName) {
    for (const char* bad :
         {"--autoplay-skill 1.5", "--autoplay-skill -0.1", "--autoplay-skill half", "--autoplay-skill"}) {
        const E2E::ProcessResult r = E2E::RunWithContent(
            Content::ContentDir(), Game(std::string("--autoplay ") + bad, "/nonexistent"));
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--autoplay-skill needs a"), std::string::npos) << bad << ": " << r.err;
    }
}
#endif

}  // namespace

// --autoplay-skill: the autoplay plays as a casual player, so a run also loses levels and goes
// through the game over and the retry; the same seed replays the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content_folder.h"

namespace {

#ifdef TM_GAME_EXE
std::string Game(const std::string& args, const std::string& dataDir) {
    return std::string(TM_GAME_EXE) + " --headless --data-dir '" + dataDir + "' " + args;
}

TEST(AutoplaySkill, ACasualPlayerLosesTheHardestLevelAndRetriesItTheSameWayTwice) {
    // A copy of the content of its own: the run's output files sit beside the content folder.
    const E2E::ContentFolder folder("autoplay_skill_runs");
    const std::filesystem::path base = folder.Dir() / "data";
    std::string runs[2];
    for (int k = 0; k < 2; ++k) {
        const std::filesystem::path data = base / std::to_string(k);
        std::filesystem::remove_all(data);
        const E2E::ProcessResult r = E2E::RunWithContent(
            folder.Dir(),
            Game("--autoplay --autoplay-skill 0 --start-level 39 --levels 3 --seed 3", data.string()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        runs[k] = r.out;
        EXPECT_NE(r.out.find("autoplay: 3 levels"), std::string::npos)
            << "run " << k << ": " << r.out << r.err;
    }
    // Skill 0 only glances; the last level of the curve beats that player nearly always.
    EXPECT_NE(runs[0].find("index 39 failed"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0].find("0 failed"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(AutoplaySkill, ABadSkillIsRefusedByName) {
    const E2E::ContentFolder folder("autoplay_skill_bad");
    for (const char* bad :
         {"--autoplay-skill 1.5", "--autoplay-skill -0.1", "--autoplay-skill half", "--autoplay-skill"}) {
        const E2E::ProcessResult r =
            E2E::RunWithContent(folder.Dir(), Game(std::string("--autoplay ") + bad, "/nonexistent"));
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--autoplay-skill needs a"), std::string::npos) << bad << ": " << r.err;
    }
}
#endif

}  // namespace

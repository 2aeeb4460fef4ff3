// Deal tallies for the level tool's stats: shares of the work add up to the whole, and tallies
// survive the trip between processes as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "scenes/game_content.h"

using Puzzle::LevelTally;

namespace {

std::vector<Puzzle::LevelTemplate> SmallShippedTemplates() {
    std::vector<Puzzle::LevelTemplate> out;
    for (const char* name : {"intro_01.json", "intro_02.json", "intro_04.json"}) {
        auto t = Puzzle::LoadLevelTemplate(std::string(Content::BuiltInContentDir()) + "/levels/" + name);
        EXPECT_TRUE(t) << name;
        if (t) out.push_back(std::move(*t.value));
    }
    return out;
}

class LevelTallyTest : public ::testing::Test {
  protected:
    LevelTallyTest() { Platform::Log::SetEnabled(false); }
    ~LevelTallyTest() override { Platform::Log::SetEnabled(true); }
};

TEST_F(LevelTallyTest, SharesOfTheDealsAddUpToAllOfThemWhateverTheNumberOfShares) {
    const auto levels = SmallShippedTemplates();
    ASSERT_EQ(levels.size(), 3u);
    constexpr std::uint64_t kDeals = 5;
    Puzzle::StatsOptions options;
    options.bot = "random";  // loses some deals, so the tallies are not all equal
    const std::vector<LevelTally> whole = Puzzle::TallyShare(levels, kDeals, 0, 1, options);
    ASSERT_EQ(whole.size(), levels.size());
    for (const LevelTally& t : whole) {
        EXPECT_EQ(t.deals, 5);
        EXPECT_EQ(t.faults, 0);
    }
    EXPECT_LT(whole[2].wins + whole[2].randomWins, 10) << "some deal of the three-layer hill is lost";

    for (const int shares : {2, 3, 4, 7, 15, 16, 40}) {
        std::vector<LevelTally> sum(levels.size());
        std::vector<int> seen(levels.size() * kDeals, 0);
        for (int k = 0; k < shares; ++k) {
            const auto part = Puzzle::TallyShare(
                levels, kDeals, k, shares, options,
                [&](std::size_t level, std::uint64_t seed) { ++seen[level * kDeals + seed]; });
            for (std::size_t i = 0; i < levels.size(); ++i) sum[i].Add(part[i]);
        }
        EXPECT_EQ(sum, whole) << shares << " shares";
        EXPECT_EQ(seen, std::vector<int>(levels.size() * kDeals, 1))
            << "every deal once, " << shares << " shares";
    }
    // A share that does not exist plays nothing.
    for (const auto& [share, shares] : {std::pair{3, 3}, std::pair{-1, 2}, std::pair{0, 0}})
        EXPECT_EQ(Puzzle::TallyShare(levels, kDeals, share, shares, options),
                  std::vector<LevelTally>(levels.size()));
}

TEST_F(LevelTallyTest, ADealTallyMatchesItsRunAndAnUnknownBotIsAFault) {
    const auto levels = SmallShippedTemplates();
    ASSERT_FALSE(levels.empty());
    Puzzle::StatsOptions options;
    const LevelTally t = Puzzle::TallyDeal(levels[0], 3, options);
    auto bot = Puzzle::MakeBot("strong", 3);
    const Puzzle::RunResult r = Puzzle::RunLevel(levels[0], levels[0].sourceName, 3, *bot);
    EXPECT_EQ(t.deals, 1);
    EXPECT_EQ(t.wins, r.outcome == Puzzle::RunOutcome::Cleared ? 1 : 0);
    EXPECT_EQ(t.picks, static_cast<int>(r.picks.size()));
    EXPECT_EQ(t.winnable, 1);

    options.bot = "nobody";
    const LevelTally unknown = Puzzle::TallyDeal(levels[0], 3, options);
    EXPECT_EQ(unknown.faults, 1);
    EXPECT_EQ(unknown.wins, 0);
}

TEST_F(LevelTallyTest, TalliesGoThroughTextAndDamagedLinesAreRefused) {
    LevelTally t;
    t.deals = 200;
    t.wins = 199;
    t.picks = 33600;
    t.faults = 1;
    t.winnable = 200;
    t.randomWins = 7;
    t.crowdedPicks = 1234;
    t.lost = 3;
    t.playerWins = 150;
    t.playerCrowdedPicks = 4321;
    EXPECT_EQ(LevelTally::FromLine(t.ToLine()), t);
    EXPECT_EQ(LevelTally::FromLine(t.ToLine() + "\n"), t);
    EXPECT_EQ(LevelTally::FromLine(LevelTally{}.ToLine()), LevelTally{});
    for (const char* bad : {"", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9 10 11", "1 2 3 -4 5 6 7 8 9 10",
                            "1 2 3 x 5 6 7 8 9 10", "1 2 3 4 5 6 7 8 9 10x", "99999999999 0 0 0 0 0 0 0 0 0"})
        EXPECT_FALSE(LevelTally::FromLine(bad).has_value()) << '"' << bad << '"';
}

}  // namespace

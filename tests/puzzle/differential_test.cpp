// The rule model the level tool and the solver rely on against the real level: deals of shipped
// templates played through the board, tray and level controller, frame by frame, and the same
// picks replayed on the model, which must agree on the free tiles before every pick, the tray
// after it and how the level ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "puzzle/bots.h"
#include "puzzle/deal.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "scenes/game_content.h"
#include "support/test_world.h"

namespace {

struct DiffCase {
    const Puzzle::LevelTemplate* level;
    std::string bot;
    std::vector<std::uint64_t> seeds;
};

struct Ends {
    int won = 0;
    int lost = 0;
};

std::vector<int> ModelFree(const Puzzle::PuzzleModel& model, const Puzzle::PlayState& state) {
    std::vector<int> free;
    model.FreeTiles(state.board).ForEach([&](int i) { free.push_back(i); });
    return free;
}

// Replays one engine run on the model; returns how the model says the level ended.
::testing::AssertionResult Agrees(const Puzzle::LevelTemplate& level, const Puzzle::RunResult& run,
                                  Puzzle::PlayStatus& end) {
    const Puzzle::PuzzleModel model = Puzzle::PuzzleModel::FromTemplate(level);
    std::vector<int> icons(level.tiles.size(), -1);
    for (const Puzzle::RunTile& t : run.tiles) icons[static_cast<std::size_t>(t.id)] = t.icon;
    if (std::count(icons.begin(), icons.end(), -1) > 0)
        return ::testing::AssertionFailure() << "a tile of the template is missing from the board";

    Puzzle::PlayState state = Puzzle::PlayState::Start(model);
    for (std::size_t k = 0; k < run.picks.size(); ++k) {
        const Puzzle::RunPick& pick = run.picks[k];
        if (ModelFree(model, state) != pick.free)
            return ::testing::AssertionFailure() << "pick " << k << ": the free tiles differ";
        const std::size_t before = state.tray.size();
        const Puzzle::PickOutcome outcome = Puzzle::Pick(model, icons, state, pick.tile);
        if (outcome == Puzzle::PickOutcome::NotFree || outcome == Puzzle::PickOutcome::TrayFull)
            return ::testing::AssertionFailure() << "pick " << k << ": the model refused tile " << pick.tile;
        if (state.tray != pick.tray)
            return ::testing::AssertionFailure() << "pick " << k << " (tile " << pick.tile << "): tray "
                                                 << ::testing::PrintToString(pick.tray) << " in the level, "
                                                 << ::testing::PrintToString(state.tray) << " in the model";
        const int cleared = static_cast<int>(before + 1 - state.tray.size()) / 3;
        if (cleared != pick.cleared)
            return ::testing::AssertionFailure()
                   << "pick " << k << ": " << pick.cleared << " triples cleared in the level, " << cleared
                   << " in the model";
        const bool last = k + 1 == run.picks.size();
        if (!last && Puzzle::StatusOf(model, state) != Puzzle::PlayStatus::Playing)
            return ::testing::AssertionFailure()
                   << "pick " << k << ": the model ended the level, the level goes on";
    }
    end = Puzzle::StatusOf(model, state);
    const Puzzle::PlayStatus expected = run.outcome == Puzzle::RunOutcome::Cleared ? Puzzle::PlayStatus::Won
                                        : run.outcome == Puzzle::RunOutcome::Failed
                                            ? Puzzle::PlayStatus::Lost
                                            : Puzzle::PlayStatus::Playing;
    if (run.outcome == Puzzle::RunOutcome::Stalled)
        return ::testing::AssertionFailure() << "the level stalled after " << run.picks.size() << " picks";
    if (end != expected)
        return ::testing::AssertionFailure()
               << "the level ended " << Puzzle::ToString(run.outcome) << ", the model disagrees";
    return ::testing::AssertionSuccess();
}

class ModelAgreesWithTheLevelTest : public TestSupport::WorldTest {};

TEST_F(ModelAgreesWithTheLevelTest, OnEveryPickOfRealDealsOfShippedTemplates) {
    const auto sequence =
        Puzzle::LoadLevelSequence(std::filesystem::path(Content::BuiltInContentDir()) / "levels");
    ASSERT_TRUE(sequence) << sequence.error;
    std::vector<const Puzzle::LevelTemplate*> all;
    for (const auto* list : {&sequence.value->levelUp, &sequence.value->loop})
        for (const Puzzle::LevelTemplate& t : *list) all.push_back(&t);
    const auto named = [&](const std::string& file) {
        for (const Puzzle::LevelTemplate* t : all)
            if (std::filesystem::path(t->sourceName).filename() == file) return t;
        ADD_FAILURE() << "no template " << file;
        return all.front();
    };
    // A strong player wins, through to the last pick of the largest template; a random one
    // mostly loses. Every shipped template is played.
    std::vector<DiffCase> cases = {
        {named("intro_05.json"), "strong", {1, 2}},
        {named("loop_03.json"), "strong", {3}},
        {named("loop_20.json"), "strong", {5}},
        {named("loop_35.json"), "strong", {9}},
    };
    std::uint64_t seed = 1;
    for (const Puzzle::LevelTemplate* t : all) {
        cases.push_back({t, "random", {seed, seed + 1}});
        seed += 2;
    }
    Ends ends;
    for (const DiffCase& c : cases) {
        const Puzzle::LevelTemplate& level = *c.level;
        for (const std::uint64_t s : c.seeds) {
            const std::string what = level.name + " seed " + std::to_string(s) + " " + c.bot;
            auto bot = Puzzle::MakeBot(c.bot, s);
            const Puzzle::RunResult run = Puzzle::RunLevel(level, level.sourceName, s, *bot);
            ASSERT_EQ(run.missedTaps, 0) << what;
            // The level tool names a deal by its seed: the level dealt the same icons.
            Platform::SeededRandom random(s);
            const auto deal = Puzzle::DealIcons(level, random);
            ASSERT_TRUE(deal);
            for (const Puzzle::RunTile& t : run.tiles)
                ASSERT_EQ(t.icon, (*deal)[static_cast<std::size_t>(t.id)]) << what;

            Puzzle::PlayStatus end = Puzzle::PlayStatus::Playing;
            EXPECT_TRUE(Agrees(level, run, end)) << what;
            ends.won += end == Puzzle::PlayStatus::Won ? 1 : 0;
            ends.lost += end == Puzzle::PlayStatus::Lost ? 1 : 0;
        }
    }
    // Both ends were compared, not only one of them.
    EXPECT_GE(ends.won, 6) << ends.won << " won, " << ends.lost << " lost";
    EXPECT_GE(ends.lost, 20) << ends.won << " won, " << ends.lost << " lost";
}

}  // namespace

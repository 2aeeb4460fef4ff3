// The autoplay options that bring the game to a moment for a picture: their command line, and
// runs of the app loop that start at a level and quit with that moment on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/saved_data_object.h"
#include "platform/ads_service.h"
#include "platform/app.h"
#include "puzzle/autoplay.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "services/standins/local_ads.h"
#include "shell/autoplay_errands.h"

using namespace Platform;

namespace {

TEST(AutoplayOptions, StartLevelAndStopMomentsComeOffTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int startLevel;
        Puzzle::AutoplayStop stop;
        int picks;
        std::vector<std::string> rest;
    };
    using S = Puzzle::AutoplayStop;
    const std::vector<Case> cases = {
        {{"--start-level", "16", "--headless"}, true, 16, S::None, 0, {"--headless"}},
        {{"--start-level", "0"}, true, 0, S::None, 0, {}},
        {{"--autoplay-stop-at", "picks:4"}, true, -1, S::Picks, 4, {}},
        {{"--autoplay-stop-at", "result", "--frames", "9"}, true, -1, S::Result, 0, {"--frames", "9"}},
        {{"--autoplay-stop-at", "gameover"}, true, -1, S::GameOver, 0, {}},
        {{"--autoplay-stop-at", "settings"}, true, -1, S::Settings, 0, {}},
        {{"--autoplay-stop-at", "revive"}, true, -1, S::Revive, 0, {}},
        {{"--start-level", "-1"}, false, -1, S::None, 0, {}},
        {{"--start-level", "2x"}, false, -1, S::None, 0, {}},
        {{"--start-level"}, false, -1, S::None, 0, {}},
        {{"--autoplay-stop-at", "picks:0"}, false, -1, S::None, 0, {}},
        {{"--autoplay-stop-at", "picks:"}, false, -1, S::None, 0, {}},
        {{"--autoplay-stop-at", "win"}, false, -1, S::None, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        Puzzle::AutoplayOptions o;
        std::string error;
        const std::string what = c.args.size() > 1 ? c.args[1] : c.args[0];
        ASSERT_EQ(Puzzle::ExtractAutoplayOptions(args, o, error), c.ok) << what;
        if (!c.ok) {
            EXPECT_NE(error.find(c.args[0]), std::string::npos) << "the error names the option: " << error;
            continue;
        }
        EXPECT_EQ(o.startLevel, c.startLevel) << what;
        EXPECT_EQ(o.stopAt, c.stop) << what;
        EXPECT_EQ(o.stopPicks, c.picks) << what;
        EXPECT_EQ(o.enabled, c.stop != S::None) << "a stop moment needs the bot: " << what;
        EXPECT_EQ(args, c.rest) << what;
    }
    EXPECT_NE(AppUsage("tile-meadow").find("--autoplay-stop-at"), std::string::npos) << "listed in --help";
}

// A run of the app loop as `tile-meadow --headless --start-level 5 --autoplay-stop-at WHAT`.
class AutoplayStopTest : public E2E::LevelGameTest {
  protected:
    ~AutoplayStopTest() override { Puzzle::AutoplaySettings() = {}; }

    // Builds the game again with the options, runs the loop until the bot quits; the frames run.
    long long RunStoppingAt(Puzzle::AutoplayStop stop, int picks = 0) {
        Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
        o = {};
        o.enabled = true;
        o.startLevel = 5;
        o.stopAt = stop;
        o.stopPicks = picks;
        Restart();
        return RunApp();
    }
    // Runs the app loop headless until the bot quits (at most 20000 frames); the frames run, or
    // 0 when the loop did not end well.
    long long RunApp() {
        HeadlessBackend backend;
        AppOptions options;
        options.headless = true;
        options.frames = 20000;
        App app(world(), backend, options);
        EXPECT_TRUE(backend.Init(options));
        const int code = app.Run();
        EXPECT_EQ(code, 0);
        return code == 0 ? app.FramesRun() : 0;
    }
    std::vector<int> TrayIcons() {
        std::vector<int> out;
        auto* tray = dynamic_cast<GameComponents::StackingStoreView*>(Level()->stackingStoreView.Value());
        for (const auto& r : tray->Stack()) out.push_back(r->IconIndex());
        return out;
    }
};

TEST_F(AutoplayStopTest, EachMomentIsOnScreenWhenTheRunQuits) {
    struct Case {
        Puzzle::AutoplayStop stop;
        int picks;
        std::vector<std::string> popups;
    };
    using S = Puzzle::AutoplayStop;
    for (const Case& c : std::vector<Case>{{S::Picks, 4, {}},
                                           {S::Settings, 0, {"PopupSetting"}},
                                           {S::GameOver, 0, {"PopupGameOver"}},
                                           {S::Result, 0, {"PopupGameResult"}}}) {
        const long long frames = RunStoppingAt(c.stop, c.picks);
        SCOPED_TRACE(static_cast<int>(c.stop));
        EXPECT_LT(frames, 20000) << "the bot never quit";
        EXPECT_TRUE(world().QuitRequested());
        EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->Value(), 5)
            << "started at the level asked for";
        EXPECT_EQ(ui().OpenPopups(), c.popups);
        ASSERT_NE(Level(), nullptr);
        const std::vector<int> tray = TrayIcons();
        const std::set<int> distinct(tray.begin(), tray.end());
        if (c.stop == S::Picks) {
            EXPECT_EQ(tray.size(), 4u) << "four picks of different icons rest in the tray";
            EXPECT_EQ(distinct.size(), 4u);
        }
        if (c.stop == S::GameOver) {
            EXPECT_EQ(tray.size(), 7u);
        }
        if (c.stop == S::Result) {
            EXPECT_TRUE(Level()->BoardView()->ActiveCells().empty());
        }
    }
}

// Each level's line says what the level paid, even with its last coins still in the air when the
// line is printed (no save settles them early here).
TEST_F(AutoplayStopTest, EachLevelsLineSaysWhatTheLevelPaid) {
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.startLevel = 1;
    o.levels = 3;
    Restart();
    auto* data = world().ActiveScene()->FindObjectOfType<DataManager::DataManager>();
    ASSERT_NE(data, nullptr);
    data->callBackBeforeSaveData.Clear();
    ASSERT_GT(RunApp(), 0);
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->Results().size(), 3u);
    for (const Puzzle::AutoplayLevel& level : driver->Results()) {
        ASSERT_TRUE(level.cleared) << level.index;
        EXPECT_DOUBLE_EQ(level.gold, level.picks * GameComponents::StackingStoreView::kGoldPerCell)
            << "level index " << level.index << ": every picked tile pays once";
    }
}

// The farm and the rewards join a run with errands: each level's errands run, in order and to
// their end, before its first pick, and their words end the summary.
TEST_F(AutoplayStopTest, ErrandsRunBeforeEachLevelsFirstPickAndEndTheSummary) {
    struct Errand : Shell::IAutoplayErrand {
        std::vector<std::string>* journal = nullptr;
        std::string name;
        int stepsLeft = 0;
        Puzzle::AutoplayDriver* driver = nullptr;
        void Begin(int levelIndex) override {
            journal->push_back(name + " begins " + std::to_string(levelIndex));
            stepsLeft = 2;
        }
        bool Step(Shell::AutoplayHands&) override {
            const int picks = driver && !driver->Results().empty() ? driver->Results().back().picks : -1;
            journal->push_back(name + " steps, picks so far " + std::to_string(picks));
            return --stepsLeft > 0;
        }
        std::string Summary() const override { return name + " done"; }
    };
    std::vector<std::string> journal;
    Errand first, second;
    first.journal = second.journal = &journal;
    first.name = "farm";
    second.name = "wheel";
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.startLevel = 1;
    o.levels = 2;
    Restart();
    Shell::JoinAutoplay(&first);
    Shell::JoinAutoplay(&second);
    Shell::JoinAutoplay(&first);  // once is enough
    ASSERT_GT(RunApp(), 0);
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    const std::string summary = driver->Summary();
    Shell::LeaveAutoplay(&first);
    Shell::LeaveAutoplay(&second);
    ASSERT_EQ(driver->Results().size(), 2u);
    const std::vector<std::string> firstLevel = {"farm begins 1",
                                                 "wheel begins 1",
                                                 "farm steps, picks so far -1",
                                                 "farm steps, picks so far -1",
                                                 "wheel steps, picks so far -1",
                                                 "wheel steps, picks so far -1"};
    ASSERT_GE(journal.size(), firstLevel.size() * 2);
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 6), firstLevel);
    EXPECT_EQ(journal[6], "farm begins 2");
    EXPECT_NE(summary.find(", farm done, wheel done"), std::string::npos) << summary;
    // The game's own errands (its scene is still there) stay; these two left.
    const auto& errands = Shell::AutoplayErrands();
    EXPECT_EQ(std::count(errands.begin(), errands.end(), &first), 0);
    EXPECT_EQ(std::count(errands.begin(), errands.end(), &second), 0);
}

// The revive stop waits at the game over for a rewarded advertisement and presses revive once:
// the advertisement then shows, or, when none ever loads, the toast telling so.
TEST_F(AutoplayStopTest, TheReviveStopPressesReviveOnceAtTheGameOver) {
    for (const double failRate : {1.0, 0.0}) {
        SCOPED_TRACE(failRate);
        Services::Standins::LocalAdsService::Options o;
        o.mode = Services::Standins::LocalAdsService::Mode::Lockstep;
        o.failRate = failRate;
        auto ads = Services::Standins::LocalAdsService::Create(o);
        Platform::Ads::AdsService::Set(ads);
        const long long frames = RunStoppingAt(Puzzle::AutoplayStop::Revive);
        EXPECT_LT(frames, 20000) << "the bot never quit";
        EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupGameOver"});
        EXPECT_EQ(TrayIcons().size(), 7u);
        EXPECT_EQ(ads->ShowingRewarded(), failRate == 0);
        EXPECT_EQ(ui().ShowsText("The reward is not ready yet. Try again soon!"), failRate == 1);
        Platform::Ads::AdsService::Set(nullptr);
    }
}

}  // namespace

// The developer's tools: the tap series that opens the panel, the slow-frame detector, the
// frame-rate label, the overlay and its stats file, and the panel's confirmations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "persistence/money.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/perf_counters.h"
#include "platform/time.h"
#include "shell/debug_canvas.h"
#include "shell/debug_confirm.h"
#include "shell/debug_manager.h"
#include "shell/debug_panel.h"
#include "shell/debug_tap_button.h"
#include "shell/file_manager.h"
#include "shell/fps_view.h"
#include "shell/profiler_viewer.h"
#include "shell/shell_fixture.h"

namespace {

using namespace Platform;
using Shell::DebugTapButton;

// Gives each test an empty data folder named after it and points the global data path there for as
// long as the fixture lives. Code that writes through Files then leaves its output where the test
// can look for it, away from real data.
class DiagnosticsTest : public ShellTesting::ShellTest {
  protected:
    DiagnosticsTest() {
        dataDir = std::filesystem::temp_directory_path() /
                  ("tm_diag_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an interrupted run would otherwise look like output of this one.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        // The path is a global setting, so the old value has to be read before it is replaced; the
        // destructor puts it back.
        previousDataDir = Files::PersistentDataPath();
        Files::SetPersistentDataPath(dataDir.string());
    }
    ~DiagnosticsTest() override {
        // The setting goes back first, so it does not name a folder that is already deleted.
        Files::SetPersistentDataPath(previousDataDir);
        std::filesystem::remove_all(dataDir);
    }

    // The listener adds to the fixture's opened, which all buttons made in a test share. A test
    // that makes several must set it to 0 in between.
    DebugTapButton* MakeTapButton(int target, float delta) {
        GameObject* spot = MakeRect("Spot", {100, 100});
        auto* tap = spot->AddComponent<DebugTapButton>();
        tap->targetTapCount = target;
        tap->deltaTime = delta;
        tap->callBack.AddListener([this] { ++opened; });
        return tap;
    }
    // Waits whole frames of at least this many seconds.
    void WaitSeconds(float s) { Frames(static_cast<int>(std::ceil(s / TestSupport::kFrame)) + 1); }
    // Lets a test choose the length of the frame, from 0 to a full second, where a pause or a slow
    // frame is the thing under test.
    void StepFrames(int n, float dt) { world.RunFrames(n, dt); }

    int opened = 0;
    std::filesystem::path dataDir;
    std::string previousDataDir;
};

// --- the tap series ----------------------------------------------------------------------

struct TapCase {
    const char* what;
    // A gap of 0 runs no frame, so that tap follows without any time passing.
    std::vector<float> gaps;  // seconds before each tap
    int opens;
};

TEST_F(DiagnosticsTest, TheTapSeriesNeedsTargetPlusOneQuickTaps) {
    const float q = 0.1f;     // quick
    const float slow = 0.6f;  // a pause (deltaTime is 0.5)
    // With a target of 5 a series needs six taps, and a tap after a pause is number one of a new
    // series. In "slow q q slow q q q q" the second series has five taps and opens nothing; one
    // more q makes it six.
    const std::vector<TapCase> cases = {
        {"five quick taps after a pause do nothing", {slow, q, q, q, q}, 0},
        {"the sixth opens", {slow, q, q, q, q, q}, 1},
        {"five quick taps as the scene starts do nothing either", {0, q, q, q, q}, 0},
        {"a pause in the middle starts again", {slow, q, q, slow, q, q, q, q}, 0},
        {"and is the first of a full series", {slow, q, q, slow, q, q, q, q, q}, 1},
        {"slow taps never open", {slow, slow, slow, slow, slow, slow, slow}, 0},
        {"twelve quick taps open twice (the count restarts at 0 after opening)",
         {slow, q, q, q, q, q, q, q, q, q, q, q},
         2},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.what);
        opened = 0;
        // The log and the counter are shared by all cases, so without clearing them the openings
        // of earlier cases would be counted again.
        logs.Clear();
        // A fresh button: its scene clock starts now.
        DebugTapButton* tap = MakeTapButton(5, 0.5f);
        Frames(1);
        for (float gap : c.gaps) {
            // The whole gap passes as one long frame just before the tap, so the button sees
            // exactly that much time between two taps.
            if (gap > 0) StepFrames(1, gap);
            tap->Tap();
        }
        EXPECT_EQ(opened, c.opens);
        // Each opening logs "Run!" once, so the log has to agree with the callback count.
        EXPECT_EQ(logs.Count("Run!"), c.opens);
    }
}

TEST_F(DiagnosticsTest, TapsOnTheInvisibleSpotCountThroughThePointer) {
    DebugTapButton* tap = MakeTapButton(2, 0.5f);
    // The canvas takes the size of the screen, so the middle of the spot lies at 360, 640, where
    // the taps land.
    canvas->GetComponent<RectTransform>()->sizeDelta = {720, 1280};
    Frames(1);
    // The spot is centred on a 720 x 1280 screen; each tap takes one frame.
    for (int i = 0; i < 3; ++i) Tap({360, 640});
    // A target of 2 needs three taps, so the last tap of the loop is the one that opens.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(logs.Contains("Tap Count: 0"));
    // The count is back at 0 after opening, so the next series needs its full length again.
    EXPECT_EQ(tap->TapCount(), 0);
}

// --- the slow-frame detector --------------------------------------------------------------

TEST_F(DiagnosticsTest, FiveSlowFramesInARowAskForAFix) {
    auto* manager = scene().CreateObject("Debug")->AddComponent<Shell::DebugManager>();
    manager->minFps = 30;
    // A frame of 0.0625 s is 16 frames a second, below the limit of 30. One of 1/60 s is well
    // above it.
    const float slow = 0.0625f, fast = 1.0f / 60.0f;
    StepFrames(4, slow);
    // A single fast frame sets the count back to 0, so the four slow frames before it do not add
    // to the five that follow.
    StepFrames(1, fast);
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "Try Fixing!"));
    // Each slow frame logs its own rate, even when the run stays too short for the error.
    EXPECT_EQ(logs.Count("Detected Low Fps:16;"), 4);
    EXPECT_EQ(manager->LowCount(), 0);
    StepFrames(5, slow);
    EXPECT_EQ(logs.Count("Try Fixing!"), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Try Fixing!"));
    // The error resets the count as well, so a long slow stretch reports once in five frames: four
    // more add nothing and the fifth logs the second error.
    EXPECT_EQ(manager->LowCount(), 0);
    StepFrames(4, slow);
    EXPECT_EQ(logs.Count("Try Fixing!"), 1);
    StepFrames(1, slow);
    EXPECT_EQ(logs.Count("Try Fixing!"), 2);
    // A frame of no time (a stopped clock) is neither slow nor a rate of infinity.
    StepFrames(10, 0.0f);
    EXPECT_EQ(manager->LowCount(), 0);
    EXPECT_EQ(manager->CurrentFps(), 0.0f);
    manager->minFps = 0;  // no limit: nothing is slow
    StepFrames(10, 1.0f);
    // Still 2. The ten frames of no time and the ten of a full second were each enough for two
    // more errors, had they counted as slow.
    EXPECT_EQ(logs.Count("Try Fixing!"), 2);
}

// --- the frame-rate label ------------------------------------------------------------------

TEST_F(DiagnosticsTest, TheFrameRateLabelStartsAt60AndFollowsSmoothly) {
    GameObject* g = MakeRect("Fps", {100, 40});
    auto* label = g->AddComponent<Text>();
    auto* fps = g->AddComponent<Shell::FPSView>();
    fps->text = label;
    // The average begins at 60 before any frame has been measured, so the label does not have to
    // climb from 0.
    EXPECT_FLOAT_EQ(fps->AverageFPS(), 60);
    StepFrames(1, 1.0f / 30.0f);
    // One frame at 30 moves the average to 60 + 0.1 x (30 - 60) = 57.
    EXPECT_NEAR(fps->AverageFPS(), 57, 1e-3);  // a tenth of the way
    EXPECT_EQ(label->text, "57 FPS");
    // Frames of no time leave it where it was: no division by zero reaches the label.
    StepFrames(20, 0.0f);
    EXPECT_NEAR(fps->AverageFPS(), 57, 1e-3);
    EXPECT_EQ(label->text, "57 FPS");
    StepFrames(200, 1.0f / 30.0f);
    // Each frame leaves nine tenths of the distance, so after 200 frames the 27 that were left
    // have shrunk far below the tolerance.
    EXPECT_NEAR(fps->AverageFPS(), 30, 0.01);
    EXPECT_EQ(label->text, "30 FPS");
    // Halves round to even.
    EXPECT_EQ(Shell::FPSView::Format(60.5f), "60 FPS");
    // 61.5 goes up to 62 while 60.5 went down to 60. Both values are exact as floats, so these are
    // true halves and not rounding noise.
    EXPECT_EQ(Shell::FPSView::Format(61.5f), "62 FPS");
    EXPECT_EQ(Shell::FPSView::Format(59.4f), "59 FPS");
}

// --- the overlay ------------------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& p) {
    // A file that does not open yields an empty string, so a missing file shows up as a failed
    // search in the test.
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(DiagnosticsTest, TheOverlayWritesTheStatsListAndShowsTheCounters) {
    // The counters are global. They are reset here and again at the end, so the draw calls counted
    // in this test do not reach another one.
    PerfCounters::Reset();
    GameObject* g = MakeRect("Overlay", {400, 200});
    // The object is inactive while its parts are added, so the overlay wakes with textView already
    // set. Switching it on is also what makes it write the stats file.
    g->SetActive(false);
    auto* text = g->AddComponent<Text>();
    auto* overlay = g->AddComponent<Shell::ProfilerViewer>();
    overlay->textView = text;
    g->SetActive(true);
    const std::string stats = ReadFile(dataDir / "AvailableStats.txt");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(stats.rfind("Available stats:\n", 0), 0u) << stats;
    EXPECT_NE(stats.find("Frame\t\t - Frame Time\t\t - ms\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Render\t\t - Draw Calls Count\t\t - count\n"), std::string::npos);
    EXPECT_NE(stats.find("Memory\t\t - System Used Memory\t\t - bytes\n"), std::string::npos);
    EXPECT_TRUE(logs.Contains(stats));  // and the same list in the log

    for (int i = 0; i < 3; ++i) PerfCounters::CountDrawCall();
    Frames(2);
    EXPECT_EQ(text->text, overlay->StatsText());
    EXPECT_EQ(text->text.rfind("Frame Time: ", 0), 0u) << text->text;
    for (const char* line : {"99th ", "Dropped: ", "Update ", "Render ",
                             "Draw Calls: ", "Atlas Pages: ", "Objects: ", "System Memory: "})
        EXPECT_NE(text->text.find(line), std::string::npos) << line;
    PerfCounters::Reset();
}

TEST_F(DiagnosticsTest, AStatsFileThatCannotBeWrittenIsLoggedAndTheOverlayGoesOn) {
    // The data folder is a file: nothing can be written in it.
    const auto blocked = dataDir / "blocked";
    std::ofstream(blocked) << "x";
    // Opening a file below a path that is itself a file fails whatever rights the test runs with,
    // which a read-only folder would not ensure.
    Files::SetPersistentDataPath(blocked.string());
    GameObject* g = MakeRect("Overlay", {400, 200});
    g->SetActive(false);
    auto* text = g->AddComponent<Text>();
    g->AddComponent<Shell::ProfilerViewer>()->textView = text;
    g->SetActive(true);
    bool failed = false;
    // The entry is matched by its beginning and by the file name with what follows it, because the
    // folder in between differs from machine to machine.
    for (const auto& e : logs.Entries())
        failed |= e.level == LogLevel::Error && e.text.rfind("Failed to write to ", 0) == 0 &&
                  e.text.find("AvailableStats.txt with exception ") != std::string::npos;
    EXPECT_TRUE(failed);
    // The label still has to fill after the failed write, which shows that the error did not stop
    // the overlay.
    Frames(2);
    EXPECT_EQ(text->text.rfind("Frame Time: ", 0), 0u);
    // The same blocked folder makes a direct write return false instead of throwing.
    EXPECT_FALSE(Shell::FileManager::WriteToFile("x.txt", "y"));
}

// --- the panel's confirmations ---------------------------------------------------------------

class DebugPanelTest : public DiagnosticsTest {
  protected:
    DebugPanelTest() {
        gold = Assets::Create<DataManager::MoneyStoreObject>("Gold");
        gold->sourceData = store;
        gold->dataKey = "Gold";
        gold->defaultValue = 0;
        // A starting amount other than 0 tells adding from setting: the right result later is
        // 10005, not 10000.
        gold->SetMoney(DataManager::Money(5));
        // Wired before they wake up, as a scene is built.
        LifecycleBatch batch;
        // The batch lives until the end of this constructor and holds the waking back until then,
        // so references may be assigned after AddComponent.
        GameObject* root = MakeRect("Panel", {600, 900});
        GameObject* box = MakeRect("Confirm", {400, 300}, root);
        confirm = root->AddComponent<Shell::DebugConfirm>();
        confirm->view = box;
        confirm->question = box->AddComponent<Text>();
        hatch = MakeRect("Hatch", {100, 50}, root);
        hatch->AddComponent<Button>();
        panel = root->AddComponent<Shell::DebugPanel>();
        panel->gold = gold;
        panel->confirm = confirm;
        panel->hatchButton = hatch;
        panel->infoText = root->AddComponent<Text>();
    }
    DataManager::MoneyStoreObject* gold = nullptr;
    Shell::DebugConfirm* confirm = nullptr;
    Shell::DebugPanel* panel = nullptr;
    GameObject* hatch = nullptr;
};

TEST_F(DebugPanelTest, GoldIsAddedOnlyAfterYesAndOnlyOnce) {
    // The box was created active, so it is the confirmation that hides it when it wakes.
    EXPECT_FALSE(confirm->view->ActiveSelf());
    panel->AskAddGold();
    EXPECT_TRUE(confirm->Asking());
    EXPECT_TRUE(confirm->view->ActiveSelf());
    EXPECT_EQ(confirm->question->text, "Add 10000 gold?");
    // Asking only puts up the question; the amount must not move before the answer.
    EXPECT_EQ(gold->Value(), 5);
    confirm->No();
    EXPECT_EQ(gold->Value(), 5);
    EXPECT_FALSE(confirm->view->ActiveSelf());
    EXPECT_FALSE(confirm->Asking()) << "a No ends the question, so a later Yes does nothing";
    confirm->Yes();
    EXPECT_EQ(gold->Value(), 5);

    panel->AskAddGold();
    confirm->Yes();
    confirm->Yes();  // a second press of a closing dialog
    // 5 + 10000, once. Had the second Yes run the action again, this would be 20005.
    EXPECT_EQ(gold->Value(), 10005);
    EXPECT_EQ(panel->infoText->text, "added 10000 gold, now 10005");
}

TEST_F(DebugPanelTest, SkippingADayMovesTheClockAfterYes) {
    const DateTime before = Clock::Now();
    // The offset is read beforehand because the checks compare the change and not a fixed value.
    const TimeSpan offset = Clock::Offset();
    panel->AskSkipDay();
    EXPECT_EQ(Clock::Offset().TotalSeconds(), offset.TotalSeconds());
    confirm->Yes();
    // A day is 24 x 60 x 60 = 86400 seconds, added to whatever offset was there.
    EXPECT_DOUBLE_EQ(Clock::Offset().TotalSeconds(), offset.TotalSeconds() + 86400);
    EXPECT_EQ(Clock::Now().DayIndex(), before.DayIndex() + 1);
    EXPECT_EQ(panel->infoText->text, "clock moved a day ahead, offset now 86400 s");
}

TEST_F(DebugPanelTest, HatchAndJumpWaitForTheirHooksAndForYes) {
    EXPECT_FALSE(hatch->GetComponent<Button>()->interactable);  // no farm: greyed
    panel->AskHatchEgg();
    // Without a hook there is nothing to confirm, so not even the question appears.
    EXPECT_FALSE(confirm->Asking());
    int hatched = 0;
    // The hook reports by its result whether an egg hatched; true leads to the "egg hatched" line
    // below.
    panel->hatchEggNow = [&] {
        ++hatched;
        return true;
    };
    // Giving the panel a hook is a plain assignment, so Refresh is called to bring the button in
    // line with it.
    panel->Refresh();
    EXPECT_TRUE(hatch->GetComponent<Button>()->interactable);
    panel->AskHatchEgg();
    EXPECT_EQ(hatched, 0);
    confirm->Yes();
    EXPECT_EQ(hatched, 1);
    EXPECT_EQ(panel->infoText->text, "egg hatched");

    std::vector<int> jumps;
    panel->jumpToLevel = [&](int index) { jumps.push_back(index); };
    panel->StepLevel(-10);
    EXPECT_EQ(panel->TargetLevel(), 1);  // never below the first level
    // From level 1 the two steps lead to 1 + 10 + 1 = 12, the number the question shows.
    panel->StepLevel(10);
    panel->StepLevel(1);
    panel->AskJumpToLevel();
    EXPECT_EQ(confirm->question->text, "Jump to level 12?");
    confirm->No();
    EXPECT_TRUE(jumps.empty());
    panel->AskJumpToLevel();
    confirm->Yes();
    // The hook gets an index counted from 0, so level 12 arrives as 11. One entry also shows that
    // the No before it caused no jump.
    EXPECT_EQ(jumps, std::vector<int>{11});  // zero-based
    EXPECT_EQ(panel->infoText->text, "jumped to level 12");
}

TEST_F(DebugPanelTest, WithoutAConfirmationNothingChanges) {
    // With nobody to ask, the panel must drop the action and must not carry it out unconfirmed.
    panel->confirm = nullptr;
    panel->AskAddGold();
    panel->AskSkipDay();
    EXPECT_EQ(gold->Value(), 5);
    EXPECT_EQ(Clock::Offset().TotalSeconds(), 0);
    EXPECT_TRUE(
        logs.Contains(LogLevel::Warning, "Debug: no confirmation to ask \"Add 10000 gold?\"; nothing done"));
}

TEST_F(DebugPanelTest, TheDataFolderIsShownAndTheTogglesSwitchTheirViews) {
    panel->ShowDataFolder();
    EXPECT_EQ(panel->infoText->text, "Data folder: " + dataDir.string());
    GameObject* fps = MakeRect("Fps", {10, 10});
    GameObject* overlay = MakeRect("Overlay", {10, 10});
    // The label starts shown and the overlay hidden, so one toggle each covers both directions.
    overlay->SetActive(false);
    panel->fpsLabel = fps;
    panel->overlay = overlay;
    panel->ToggleFpsLabel();
    panel->ToggleOverlay();
    EXPECT_FALSE(fps->ActiveSelf());
    EXPECT_TRUE(overlay->ActiveSelf());
}

TEST_F(DiagnosticsTest, TheCanvasStartsHiddenAndF12SwitchesIt) {
    GameObject* holder = MakeRect("DebugCanvas", {10, 10});
    GameObject* view = MakeRect("View", {10, 10}, holder);
    // The holder stays inactive until view is set, because hiding the view happens when the canvas
    // wakes.
    holder->SetActive(false);
    auto* debug = holder->AddComponent<Shell::DebugCanvas>();
    debug->view = view;
    holder->SetActive(true);
    EXPECT_FALSE(view->ActiveSelf());
    Input::QueueKeyDown(Key::F12);
    Frames(1);
    // The release passes in a frame of its own, so the later key down is a new press and not the
    // same one still held.
    Input::QueueKeyUp(Key::F12);
    Frames(1);
    EXPECT_TRUE(debug->Showing());
    Input::QueueKeyDown(Key::F12);
    Frames(1);
    // The second press hides the view again, so the key works as a switch.
    EXPECT_FALSE(debug->Showing());
}

}  // namespace

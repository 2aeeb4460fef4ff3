// The developer's corner of the real game: the hidden spot and F12 open the debug panel, its
// buttons that change the player's data ask first, and the overlay writes its stats file.
#include <gtest/gtest.h>

#include <filesystem>

#include "level_fixture.h"
#include "persistence/money.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "scenes/game_content.h"

using namespace Platform;
namespace Names = Content::AssetNames;

namespace {

class DebugPanelE2ETest : public E2E::LevelGameTest {
  protected:
    // A panel not found and one found but hidden both count as not showing.
    bool PanelShowing() {
        GameObject* panel = ui().FindObject("DebugPanel", true);
        return panel && panel->ActiveInHierarchy();
    }
    bool Asking() {
        GameObject* confirm = ui().FindObject("DebugConfirm", true);
        return confirm && confirm->ActiveInHierarchy();
    }
    // Returns void because ASSERT_NE leaves the function with a plain return; a failure here ends
    // the helper, not the test that called it.
    void TapSpot(int times) {
        GameObject* spot = ui().FindObject("DebugTapButton");
        ASSERT_NE(spot, nullptr);
        for (int i = 0; i < times; ++i) ui().TapUi(*spot->GetComponent<RectTransform>());
    }
};

TEST_F(DebugPanelE2ETest, SixQuickTapsOnTheHiddenSpotOpenThePanelAndGoldWaitsForYes) {
    ASSERT_TRUE(WaitPlayable());
    EXPECT_FALSE(PanelShowing());
    auto* gold = Asset<DataManager::MoneyStoreObject>(Names::kGold);
    const double before = gold->Value();
    // The pause keeps the taps that follow apart from whatever went before, so the count starts at
    // the first of the five.
    ui().WaitSeconds(1);
    TapSpot(5);
    EXPECT_FALSE(PanelShowing()) << "five taps after a pause are not enough";
    // The sixth tap, right after the five, completes the row.
    TapSpot(1);
    ASSERT_TRUE(PanelShowing());
    EXPECT_TRUE(logs.Contains("Run!"));

    ASSERT_TRUE(ui().PressButton("add_gold"));
    EXPECT_TRUE(Asking());
    EXPECT_TRUE(ui().ShowsText("Add 10000 gold?"));
    ASSERT_TRUE(ui().PressButton("confirm_no"));
    EXPECT_FALSE(Asking());
    EXPECT_EQ(gold->Value(), before);

    ASSERT_TRUE(ui().PressButton("add_gold"));
    ASSERT_TRUE(ui().PressButton("confirm_yes"));
    EXPECT_EQ(gold->Value(), before + 10000);
    // The total in this text takes it that the player began with 0 gold, while the check above
    // works from any start.
    EXPECT_TRUE(ui().ShowsText("added 10000 gold, now 10000"));
    ui().Wait(2);
    EXPECT_EQ(ui().FindLabel("GoldLabel")->text, "10000");

    // The farm is still locked: no egg, and the hatch button says so and changes nothing.
    ASSERT_TRUE(ui().PressButton("hatch_egg"));
    // The question comes before the look for an egg, so Yes is needed even though there is nothing
    // to hatch.
    ASSERT_TRUE(ui().PressButton("confirm_yes"));
    EXPECT_TRUE(ui().ShowsText("no egg to hatch"));
    ASSERT_TRUE(ui().PressButton("close_button"));
    EXPECT_FALSE(PanelShowing());
}

TEST_F(DebugPanelE2ETest, F12OpensThePanelToJumpToALevelAndSkipADay) {
    ASSERT_TRUE(WaitPlayable());
    ui().PressKey(Key::F12);
    ASSERT_TRUE(PanelShowing());
    ASSERT_TRUE(ui().PressButton("level_plus_ten"));
    ASSERT_TRUE(ui().PressButton("level_plus_one"));
    // The text counts levels from 1 and the saved index from 0: the player stands at level 1, 1 +
    // 10 + 1 = 12, and the index stored after Yes is 11.
    EXPECT_EQ(ui().FindLabel("LevelText")->text, "Level 12");
    auto* index = Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex);
    ASSERT_TRUE(ui().PressButton("level_go"));
    ASSERT_TRUE(ui().PressButton("confirm_no"));
    // Picking a level with the buttons and then answering No stores nothing.
    EXPECT_EQ(index->Value(), 0);
    ASSERT_TRUE(ui().PressButton("level_go"));
    ASSERT_TRUE(ui().PressButton("confirm_yes"));
    EXPECT_EQ(index->Value(), 11);
    EXPECT_TRUE(ui().ShowsText("jumped to level 12"));
    // The label is read only once the level jumped to can be played.
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(ui().FindLabel("LevelLabel")->text, "Level 12");

    const double offset = Clock::Offset().TotalSeconds();
    ASSERT_TRUE(ui().PressButton("skip_day"));
    EXPECT_EQ(Clock::Offset().TotalSeconds(), offset);
    ASSERT_TRUE(ui().PressButton("confirm_yes"));
    // One day is 24 * 3600 = 86400 seconds, added to the offset that was there before, whatever it
    // was.
    EXPECT_EQ(Clock::Offset().TotalSeconds(), offset + 86400);

    // The same key closes the panel it opened.
    ui().PressKey(Key::F12);
    EXPECT_FALSE(PanelShowing());
}

TEST_F(DebugPanelE2ETest, TheOverlayAndTheFrameRateLabelShowRealCountersAndTheStatsFile) {
    ASSERT_TRUE(WaitPlayable());
    ui().PressKey(Key::F12);
    ASSERT_TRUE(ui().PressButton("toggle_overlay"));
    ASSERT_TRUE(ui().PressButton("toggle_fps"));
    ASSERT_TRUE(ui().PressButton("data_folder"));
    EXPECT_TRUE(ui().ShowsText("Data folder: " + dataDir.string()));
    ASSERT_TRUE(ui().PressButton("close_button"));
    // Lets the overlay run before its file and its text are looked at.
    ui().Wait(5);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "AvailableStats.txt"));
    GameObject* overlay = ui().FindObject("PerformanceOverlay");
    ASSERT_NE(overlay, nullptr);
    const std::string text = overlay->Find("Text")->GetComponent<Text>()->text;
    // rfind with position 0 matches only at the very start of the text.
    EXPECT_EQ(text.rfind("Frame Time: ", 0), 0u) << text;
    // Looks for a 0 right after the space, so a count such as 120 passes though it ends in 0.
    EXPECT_EQ(text.find("Objects: 0"), std::string::npos) << "the game has objects: " << text;
    GameObject* fps = ui().FindObject("FpsLabel");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->Find("Text")->GetComponent<Text>()->text, "60 FPS");  // fixed 1/60 s frames
    // Shown over the level, they leave its taps to it.
    EXPECT_NE(UiSystem::Raycast(overlay->GetComponent<RectTransform>()->GetScreenRect().Center()), overlay);
    EXPECT_NE(UiSystem::Raycast(fps->GetComponent<RectTransform>()->GetScreenRect().Center()), fps);
}

}  // namespace

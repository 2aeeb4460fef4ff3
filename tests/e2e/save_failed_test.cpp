// A save that fails during play, through the real game: the player hears of it at once, is asked
// between levels or on the farm (never while tiles are picked), and the next save point writes it
// after all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/ui.h"
#include "shell/popup_save_failed.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

namespace {

namespace fs = std::filesystem;

class SaveFailedTest : public E2E::LevelGameTest {
  protected:
    static constexpr const char* kToast = "Not saved! Trying again soon.";
    // A folder where the save's temporary file goes: every write of the progress fails (even
    // as root), as on a full disk, while the rest of the data folder stays usable.
    void BreakTheSaves() { fs::create_directory(dataDir / "GameData.dat.tmp"); }
    void MendTheSaves() { fs::remove_all(dataDir / "GameData.dat.tmp"); }
    int ToastsShowing(const std::string& text) {
        int n = 0;
        auto* view = world().ActiveScene()->FindObjectOfType<Ui::ToastView>(true);
        if (!view) return 0;
        for (Ui::ToastMessageView* m : view->Views())
            if (m->gameObject()->ActiveSelf() && m->Message() == text) ++n;
        return n;
    }
    // The game-over popup has a "Retry" of its own: press the one of the save-failed popup.
    void PressInSaveFailed(const std::string& name) {
        auto* popup = world().ActiveScene()->FindObjectOfType<Ui::PopupSaveFailed>(true);
        ASSERT_NE(popup, nullptr);
        for (auto* b : popup->gameObject()->GetComponentsInChildren<Platform::Button>())
            if (b->gameObject()->Name() == name) {
                auto* rt = b->gameObject()->GetComponent<Platform::RectTransform>();
                ui().TapUi(*rt);
                return;
            }
        ADD_FAILURE() << "no " << name << " in the save-failed popup";
    }
    bool ClearTheLevel() {
        for (int picks = 0; picks < 400 && BoardCount() > 0; ++picks)
            if (!TapHelpful()) return false;
        return BoardCount() == 0;
    }
    int LevelIndexInPlay() {
        return Asset<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->Value();
    }
    int SavedLevelIndex() {
        const std::string raw = DataManager::ReadWholeFile((dataDir / "GameData.dat").string()).value_or("");
        auto r = DataManager::Nrbf::Read({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        return r.data ? r.data->GetData<std::int32_t>("LevelIndex", -1) : -1;
    }
};

TEST_F(SaveFailedTest, ToastAtOnceThePopupBetweenLevelsAndRetryWritesOnceTheDiskHasRoom) {
    ASSERT_TRUE(WaitPlayable());
    BreakTheSaves();

    // A save asked for in the middle of a level (a purchase, a refill) fails: a toast, no popup.
    DataManager::DataManager::SaveSoon();
    EXPECT_TRUE(ui().WaitUntil([this] { return ToastsShowing(kToast) > 0; }, 72))
        << "no toast within the second";
    EXPECT_EQ(ToastsShowing(kToast), 1);
    EXPECT_FALSE(ui().IsOpen("PopupSaveFailed")) << "not in the middle of a level";
    ASSERT_TRUE(TapHelpful());
    ui().WaitSeconds(1);
    EXPECT_FALSE(ui().IsOpen("PopupSaveFailed"));

    // The level ends: its save fails too, and now the player is asked.
    ASSERT_TRUE(ClearTheLevel());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupSaveFailed"); }, 600));
    EXPECT_TRUE(ui().ShowsText("Your progress could not be saved."));
    EXPECT_TRUE(logs.Contains(
        Platform::LogLevel::Error,
        "Save failed: Cannot create " + (dataDir / "GameData.dat.tmp").string() + ": Is a directory"));

    // Retry while the disk is still full: told again, asked again.
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSaveFailed", 60));
    PressInSaveFailed("RetryButton");
    ui().Wait(3);
    EXPECT_GE(ToastsShowing(kToast), 1);
    EXPECT_TRUE(ui().IsOpen("PopupSaveFailed"));

    // With room again, Retry saves and the game goes on.
    MendTheSaves();
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSaveFailed", 60));
    PressInSaveFailed("RetryButton");
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupSaveFailed"); }, 30));
    EXPECT_FALSE(world().QuitRequested());
    EXPECT_EQ(SavedLevelIndex(), LevelIndexInPlay());
}

TEST_F(SaveFailedTest, AfterKeepPlayingTheSameStreakOnlyToastsAndTheNextSavePointWrites) {
    ASSERT_TRUE(WaitPlayable());
    BreakTheSaves();
    ASSERT_TRUE(ClearTheLevel());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupSaveFailed"); }, 600));
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSaveFailed", 60));
    PressInSaveFailed("CancelButton");
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupSaveFailed"); }, 30));

    // Still failing: a toast, not the popup again.
    DataManager::DataManager::SaveSoon();
    EXPECT_TRUE(ui().WaitUntil([this] { return ToastsShowing(kToast) > 0; }, 72))
        << "no toast within the second";
    EXPECT_FALSE(ui().IsOpen("PopupSaveFailed"));

    // The next save point (here, going to the background) writes what the failed ones missed.
    MendTheSaves();
    world().SendApplicationPause(true);
    world().SendApplicationPause(false);
    EXPECT_EQ(SavedLevelIndex(), LevelIndexInPlay());
    EXPECT_FALSE(world().ActiveScene()->FindObjectOfType<DataManager::DataManager>(true)->LastSaveFailed());
}

TEST_F(SaveFailedTest, OnTheFarmThePlayerIsAskedThoughALevelIsInPlay) {
    ASSERT_TRUE(WaitPlayable());
    StartAtLevel(10);  // the farm is open from here
    ui().WaitSeconds(1.2f);
    if (ui().IsOpen("PopupRate")) {
        ASSERT_TRUE(ui().WaitUntilTakesInput("PopupRate", 60));
        ASSERT_TRUE(ui().PressButton("LaterButton"));
        ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupRate"); }));
    }
    BreakTheSaves();
    DataManager::DataManager::SaveSoon();
    EXPECT_TRUE(ui().WaitUntil([this] { return ToastsShowing(kToast) > 0; }, 72))
        << "no toast within the second";
    EXPECT_EQ(ToastsShowing(kToast), 1);
    EXPECT_FALSE(ui().IsOpen("PopupSaveFailed"));
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupSaveFailed"); }, 30));
}

}  // namespace

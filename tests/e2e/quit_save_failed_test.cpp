// Quitting when the progress cannot be written: the game says so and goes on until the player
// chooses, whether the quit came from the confirmation or from closing the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_fixture.h"
#include "platform/app.h"

using namespace Platform;

namespace {

class QuitSaveFailedTest : public E2E::GameTest {
  protected:
    // The data folder turns into a file: no store can be written any more (even as root).
    void BreakTheFolder() {
        std::filesystem::remove_all(dataDir);
        std::ofstream(dataDir) << "in the way";
    }
    void MendTheFolder() {
        std::filesystem::remove(dataDir);
        std::filesystem::create_directories(dataDir);
    }
};

TEST_F(QuitSaveFailedTest, TheQuitAndTheWindowCloseAskAndRetryQuitsOnceTheSaveWorks) {
    BreakTheFolder();
    ui().PressBack();
    ASSERT_TRUE(ui().IsOpen("PopupConfirmQuit"));
    ASSERT_TRUE(ui().PressButton("QuitButton"));
    ui().Wait(2);
    EXPECT_FALSE(world().QuitRequested());
    EXPECT_FALSE(ui().IsOpen("PopupConfirmQuit"));
    ASSERT_TRUE(ui().IsOpen("PopupSaveFailed"));
    EXPECT_TRUE(ui().ShowsText("Your progress could not be saved."));

    // Not answered: the game goes on. Closing the window asks again instead of quitting.
    ASSERT_TRUE(ui().PressButton("Keep playing"));
    ui().Wait(2);
    ASSERT_FALSE(ui().IsOpen("PopupSaveFailed"));
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    options.frames = 20;
    backend.ScheduleEvent(3, AppEvent::CloseRequested);
    App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 20) << "the close was refused, the game ran on";
    EXPECT_TRUE(ui().IsOpen("PopupSaveFailed"));
    EXPECT_FALSE(world().QuitRequested());

    MendTheFolder();
    ASSERT_TRUE(ui().PressButton("Retry"));
    ui().Wait(1);
    EXPECT_TRUE(world().QuitRequested());
    EXPECT_TRUE(std::filesystem::exists(dataDir / "GameData.dat"));
}

TEST_F(QuitSaveFailedTest, QuitAnywayQuits) {
    BreakTheFolder();
    ui().PressBack();
    ASSERT_TRUE(ui().PressButton("QuitButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupSaveFailed"); }, 30));
    ASSERT_TRUE(ui().PressButton("Quit anyway"));
    ui().Wait(1);
    EXPECT_TRUE(world().QuitRequested());
    MendTheFolder();  // for the fixture's clean-up
}

}  // namespace

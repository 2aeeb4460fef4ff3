// The app shell end to end: start-up into the game scene, popups opened and closed in order,
// sound settings that survive a restart, and quitting through the back key with the save done.
#include <gtest/gtest.h>

#include <filesystem>

#include "game_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "scenes/game_content.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

using namespace Platform;
namespace Names = Content::AssetNames;

namespace {

// The helpers judge by recorded results: the silent audio backend's history of plays, and which
// child object of a switch is active.
class ShellFlowTest : public E2E::GameTest {
  protected:
    // Searches from the newest play backwards, so earlier plays of the same clip don't count. A
    // clip that never played gives -1, which matches neither the 0 nor the 1 the tests expect.
    float LastVolume(const std::string& clip) {
        const auto& h = Audio::Null()->History();
        for (auto it = h.rbegin(); it != h.rend(); ++it)
            if (it->clip == clip) return it->volume;
        return -1;
    }
    // Both children have to agree: "On" active and "Off" inactive. A switch that can't be found
    // also reads as off, so the tests press it by name under an ASSERT as well.
    bool SwitchShowsOn(const std::string& switchName) {
        GameObject* s = ui().FindObject(switchName, true);
        return s && s->Find("On")->ActiveSelf() && !s->Find("Off")->ActiveSelf();
    }
};

TEST_F(ShellFlowTest, TheGameSceneShowsTheSavedValuesWithNothingOpen) {
    EXPECT_TRUE(ui().OpenPopups().empty());
    EXPECT_EQ(ui().FindLabel("GoldLabel")->text, "0");
    EXPECT_EQ(ui().FindLabel("LevelLabel")->text, "Level 1");
    for (const char* booster : {"booster_shuffle", "booster_undo", "booster_autopick"}) {
        GameObject* b = ui().FindObject(booster);
        ASSERT_NE(b, nullptr) << booster;
        EXPECT_EQ(b->Find("Badge/Count")->GetComponent<Text>()->text, "3");
        EXPECT_FALSE(b->Find("AdsIcon")->ActiveSelf()) << "uses left: no advertisement marker";
    }
    EXPECT_TRUE(ui().ShowsText("Shuffle"));
    EXPECT_NE(world().PersistentScene().FindRoot("Sound"), nullptr) << "the sound lives on from the start-up";
    // Half a second gives a second start of the music time to show up in the count.
    ui().WaitSeconds(0.5f);
    EXPECT_EQ(Audio::Null()->CountPlayed(Art::kMusicMeadow), 1) << "the music starts once";
    for (const auto& e : logs.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << "assembling the scenes logged: " << e.text;
}

TEST_F(ShellFlowTest, PopupsOpenAndCloseInOrderAndBlockTheBoostersBelow) {
    int shuffles = 0;
    // Counts the taps that really reach the booster. The listener holds the local counter by
    // reference, so it must not fire after this test's body ends.
    ui().FindButton("booster_shuffle")->onClick.AddListener([&] { ++shuffles; });
    ASSERT_TRUE(ui().PressButton("booster_shuffle"));
    EXPECT_EQ(shuffles, 1);

    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupSetting"});
    EXPECT_TRUE(ui().ShowsText("Settings"));
    EXPECT_EQ(Audio::Null()->CountPlayed(Art::kSoundButton), 2) << "every press clicks";

    // Aimed at the booster's place on the screen instead of pressing it by name, so whatever lies
    // on top decides who gets the tap.
    ui().TapUi(*ui().FindButton("booster_shuffle")->gameObject()->GetComponent<RectTransform>());
    EXPECT_EQ(shuffles, 1) << "the popup's dim layer keeps the tap from the booster";

    // The list runs from the oldest popup to the newest. A second back press must neither add
    // another confirmation nor close the one showing.
    ui().PressBack();
    EXPECT_EQ(ui().OpenPopups(), (std::vector<std::string>{"PopupSetting", "PopupConfirmQuit"}))
        << "the back key opens the confirmation on top and closes nothing";
    ui().PressBack();
    EXPECT_EQ(ui().OpenPopups(), (std::vector<std::string>{"PopupSetting", "PopupConfirmQuit"}));

    ASSERT_TRUE(ui().PressButton("Keep playing"));
    EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupSetting"});
    ASSERT_TRUE(ui().PressButton("Close"));
    EXPECT_TRUE(ui().OpenPopups().empty());
    EXPECT_FALSE(world().QuitRequested());
}

TEST_F(ShellFlowTest, SoundSwitchedOffStaysOffAfterARestart) {
    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    EXPECT_TRUE(SwitchShowsOn("SoundSwitch"));
    ASSERT_TRUE(ui().PressButton("SoundSwitch"));
    // The stored value changes with the press itself, before the popup closes.
    EXPECT_FALSE(Asset<DataManager::SavedDataBoolObject>(Names::kSoundOn)->Value());
    EXPECT_FALSE(SwitchShowsOn("SoundSwitch"));
    ASSERT_TRUE(ui().PressButton("Close"));
    // A muted sound is still played and recorded, at volume 0, so this also shows that the click
    // happened.
    EXPECT_FLOAT_EQ(LastVolume(Art::kSoundButton), 0) << "the close click is already silent";

    world().SendApplicationPause(true);  // the app goes to the background: the stores are written
    Restart();

    // Music was never touched, so its value has to come back as on while sound comes back as off.
    EXPECT_FALSE(Asset<DataManager::SavedDataBoolObject>(Names::kSoundOn)->Value());
    EXPECT_TRUE(Asset<DataManager::SavedDataBoolObject>(Names::kMusicOn)->Value());
    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    EXPECT_FALSE(SwitchShowsOn("SoundSwitch"));
    EXPECT_TRUE(SwitchShowsOn("MusicSwitch"));
    // The newest click is the one that just opened the settings after the restart.
    EXPECT_FLOAT_EQ(LastVolume(Art::kSoundButton), 0);

    ASSERT_TRUE(ui().PressButton("SoundSwitch"));  // and back on
    ASSERT_TRUE(ui().PressButton("Close"));
    EXPECT_FLOAT_EQ(LastVolume(Art::kSoundButton), 1);
}

TEST_F(ShellFlowTest, QuittingThroughTheBackKeySavesEveryStoreFirst) {
    Asset<DataManager::MoneyStoreObject>(Names::kGold)->SetMoney(125);
    // The index counts from zero: 4 is shown as "Level 5" after the restart.
    Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex)->SetValue(4);
    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    ASSERT_TRUE(ui().PressButton("MusicSwitch"));  // the settings store changes too
    ASSERT_TRUE(ui().PressButton("Close"));
    EXPECT_EQ(ui().FindLabel("GoldLabel")->text, "125");

    ui().PressBack();
    EXPECT_TRUE(ui().ShowsText("Leave the meadow?"));
    ASSERT_TRUE(ui().PressButton("Quit"));
    // Quitting only sets a request here and the process goes on, so the files can be checked right
    // away. Their contents are proved by the restart below.
    EXPECT_TRUE(world().QuitRequested());
    EXPECT_TRUE(std::filesystem::exists(dataDir / "GameData.dat"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Settings.json"));

    Restart();  // no pause on the way out: only what the quit saved is there
    EXPECT_EQ(ui().FindLabel("GoldLabel")->text, "125");
    EXPECT_EQ(ui().FindLabel("LevelLabel")->text, "Level 5");
    EXPECT_FALSE(Asset<DataManager::SavedDataBoolObject>(Names::kMusicOn)->Value());
    ui().WaitSeconds(0.5f);
    EXPECT_FLOAT_EQ(LastVolume(Art::kMusicMeadow), 0) << "the music starts muted";
}

TEST_F(ShellFlowTest, ToastsShowOverTheGameAndGoAway) {
    auto* toasts = Asset<Ui::ToastEvent>(Names::kToastEvent);
    toasts->InvokeEventShowToastRewardNotReady();
    EXPECT_TRUE(ui().WaitUntil(
        [this] { return ui().ShowsText("The reward is not ready yet. Try again soon!"); }, 30));
    // The count starts once the toast has been seen: 126 frames at 60 a second are 2.1 s.
    EXPECT_TRUE(ui().WaitUntil(
        [this] { return !ui().ShowsText("The reward is not ready yet. Try again soon!"); }, 126))
        << "the toast is still up after 2.1 s";
}

TEST_F(ShellFlowTest, TextsFollowTheDeviceLanguage) {
    Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::German);
    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    EXPECT_TRUE(ui().ShowsText("Einstellungen"));
    EXPECT_TRUE(ui().ShowsText("Musik"));
    // Pressed by its German text, so the button itself has to be translated too.
    ASSERT_TRUE(ui().PressButton("Schließen"));
    EXPECT_TRUE(ui().OpenPopups().empty());
}

TEST_F(ShellFlowTest, TheAppLoopEndsWhenThePlayerConfirmsTheQuit) {
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    // Only an upper limit, 10 s at this step. Ending before frame 40 therefore shows that the quit
    // stopped the loop.
    options.frames = 600;
    options.fixedDt = 1.0f / 60;
    // The app's own loop drives the frames here, so input is queued from the poll callback by
    // frame number. Key and pointer go down on one frame and up on the next.
    backend.onPoll = [this](int frame) {
        if (frame == 5) Input::QueueKeyDown(Key::Back);
        if (frame == 6) Input::QueueKeyUp(Key::Back);
        // The confirmation takes taps 0.3 s (18 frames) after it opens.
        if (frame == 30 || frame == 31) {
            Button* quit = ui().FindButton("QuitButton");
            // A failed ASSERT leaves only this callback, not the test; the loop would then run on
            // towards its frame limit.
            ASSERT_NE(quit, nullptr);
            const Vector2 centre =
                quit->gameObject()->GetComponent<RectTransform>()->GetScreenRect().Center();
            if (frame == 30) Input::QueuePointerDown(centre);
            if (frame == 31) Input::QueuePointerUp(centre);
        }
    };
    App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
    // The tap is released on frame 31, which leaves a few frames for the quit to take effect.
    EXPECT_LT(app.FramesRun(), 40);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Settings.json"));
}

}  // namespace

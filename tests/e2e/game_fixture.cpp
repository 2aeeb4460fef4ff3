/*
 * Boots the whole game inside a test process and takes it down again. The constructor makes a
 * private data folder and calls Start, which runs Launch and then waits for scene 1. Launch resets
 * process-wide platform state, builds the assets and a world, loads scene 0 and attaches the
 * driver. The destructor stops the game and puts the global switches back for the next test.
 */
#include "game_fixture.h"

#include <unistd.h>

#include "pets/pet_of_the_day.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/random.h"
#include "rewards/auto_show_daily_reward.h"
#include "scenes/game_content.h"
#include "shell/text_localize.h"

namespace E2E {

GameTest::GameTest() {
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter separates fixtures within one
    // process: the third in process 812 gets tm_e2e_812_3.
    dataDir = std::filesystem::temp_directory_path() /
              ("tm_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::English);
    // The daily reward would open over the board of every test that plays a level; its own
    // tests switch it back on.
    Ui::PopupDailyReward::AutoShowDailyReward::SetAutoShowEnabled(false);
    // So would the pet of the day over the farm of every test that opens it.
    Pet::PetOfTheDay::SetAutoShowEnabled(false);
    Start();
}

GameTest::~GameTest() {
    // Stop comes first so the stores release their files before the folder is deleted.
    Stop();
    Ui::PopupDailyReward::AutoShowDailyReward::SetAutoShowEnabled(true);
    Pet::PetOfTheDay::SetAutoShowEnabled(true);
    std::filesystem::remove_all(dataDir);
    Localization::SetDeviceLanguageOverride(std::nullopt);
    Platform::Application::Reset();
    Platform::Clock::Reset();
    Platform::Log::SetEnabled(true);
    Platform::Log::SetMinimumLevel(Platform::LogLevel::Info);
    Platform::Camera::SetScreenSize(720, 1280);
}

void GameTest::Start() {
    Launch();
    ASSERT_TRUE(_driver->WaitUntil([this] { return _driver->ActiveSceneIndex() == 1; }, 300))
        << "the start-up scene never moved on";
    _driver->Wait(2);
}

void GameTest::Launch() {
    Platform::Assets::Clear();
    Platform::Files::SetPersistentDataPath(dataDir.string());
    // Seed and clock start over at each launch, Restart included, so a test that moved the time
    // must move it again afterwards.
    Platform::Random::Seed(2024);
    Platform::Clock::Freeze(Platform::DateTime(2026, 5, 4, Platform::DateTimeKind::Local).AddHours(10));
    Platform::Input::Reset();
    Platform::Camera::SetScreenSize(screenWidth, screenHeight);
    Platform::Audio::SetBackend(std::make_shared<Platform::NullAudioBackend>());
    _world = std::make_unique<Platform::World>();
    if (content)
        Content::CreateAssets(content);
    else
        Content::CreateAssets();
    Content::RegisterScenes(*_world);
    _world->LoadSceneNow(0);
    _driver = std::make_unique<TestSupport::UiDriver>(*_world);
}

void GameTest::Stop() {
    // The driver was built on *_world, so it goes first.
    _driver.reset();
    _world.reset();
    Platform::Assets::Clear();  // drops the stores and their file locks
}

// References taken earlier from world() or ui() dangle after this; fetch them again.
void GameTest::Restart() {
    Stop();
    Start();
}

}  // namespace E2E

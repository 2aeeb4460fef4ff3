#include "shell/startup_scene.h"

#include <cstdio>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/instance_channel.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"

namespace Shell {

void StartupScene::Awake() {
    Setup();
    StartCoroutine(IeLoadNextScene());
}

void StartupScene::Setup() {
    Platform::Input::multiTouchEnabled = false;
    Platform::Application::SetTargetFrameRate(60);
    Platform::Application::SetRunInBackground(false);
    initFunc.Invoke();
    // Warnings and errors are always written: a save that fails must never fail unseen. The
    // info lines are for development (or asked for with --verbose).
    const bool chatty = Platform::Application::IsDebugBuild() || Platform::Log::Verbose();
    Platform::Log::SetMinimumLevel(chatty ? Platform::LogLevel::Info : Platform::LogLevel::Warning);
}

Platform::Task StartupScene::IeLoadNextScene() {
    const double t0 = Platform::Time::RealtimeSinceStartup();
    for (int i = 0; i < 3; ++i) co_await Platform::NextFrame();
    double elapsed = Platform::Time::RealtimeSinceStartup() - t0;
    while (elapsed < waitTime) {
        co_await Platform::NextFrame();
        elapsed += Platform::Time::DeltaTime();
    }
    if (nextIndex < 0) {
        Platform::Log::ErrorCtx(this, "StartupScene has no next scene (nextIndex {0})", nextIndex);
        co_return;
    }
    if (DataManager::CheckStores(stores) == DataManager::SaveRefusal::InUse) {
        RefuseSecondCopy();
        co_return;
    }
    if (_oneCopyPerFolder) Platform::InstanceChannel::Listen(Platform::Files::PersistentDataPath());
    Platform::World::Current().LoadScene(nextIndex);
}

void StartupScene::RefuseSecondCopy() {
    Localization::TextLocalizeData* text = alreadyOpenText.Get();
    const std::string message = text ? text->Text() : "Tile Meadow is already open in another window";
    std::fprintf(stderr, "tile-meadow: %s\n", message.c_str());
    Platform::Application::SetExitCode(kAlreadyOpenExitCode);
    // The player wanted the game, and the game is there: its window comes up and this one never
    // opens a screen of its own.
    if (_oneCopyPerFolder && Platform::InstanceChannel::AskToRaise(Platform::Files::PersistentDataPath()) ==
                                 Platform::InstanceChannel::Answer::Raised) {
        Platform::Log::Info("The copy already open on these save files comes to the front; this one ends");
        Platform::Application::Quit();
        return;
    }
    Platform::Log::Error("Another copy of the game is open on these save files; this one does not start");
    if (Platform::Application::Headless() || !alreadyOpen) {
        Platform::Application::Quit();
        return;
    }
    alreadyOpen->Open();
}

}  // namespace Shell

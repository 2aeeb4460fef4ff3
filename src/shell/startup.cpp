#include "shell/startup.h"

#include <exception>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"

namespace Shell {

// ---------------------------------------------------------------- StartupScene
void StartupScene::Awake() {
    Setup();
    StartCoroutine(IeLoadNextScene());
}

void StartupScene::Setup() {
    Platform::Input::multiTouchEnabled = false;
    Platform::Application::SetTargetFrameRate(60);
    Platform::Application::SetRunInBackground(false);
    initFunc.Invoke();
    Platform::Log::SetEnabled(Platform::Application::IsDebugBuild());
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
    Platform::World::Current().LoadScene(nextIndex);
}

// ---------------------------------------------------------------- AutoInit
void AutoInit::Awake() {
    StartCoroutine(IeUpdate());
}

Platform::Task AutoInit::IeUpdate() {
    if (delayTime > 0) co_await Platform::WaitSeconds(delayTime);
    for (int i = 0; i < delayFrame; ++i) co_await Platform::NextFrame();
    initEvent.Invoke();
}

// ---------------------------------------------------------------- KeepAliveObjectStore
void KeepAliveObjectStore::Awake() {
    // Only whole scene roots can live on; an object deeper down keeps its root alive.
    Platform::GameObject* root = gameObject();
    while (root->Parent()) root = root->Parent();
    Platform::DontDestroyOnLoad(root);
}

// ---------------------------------------------------------------- BackUtilities
void BackUtilities::Update() {
    if (!Platform::Input::GetKeyDown(Platform::Key::Back)) return;
    if (const Ui::PopupEvent* popups = popupEvent.Get(); popups && popups->TakesBackKey()) return;
    showPopupConfirmQuit.Invoke();
}

// ---------------------------------------------------------------- ExecutionHelper
ExecutionHelper* ExecutionHelper::Instance() {
    if (ExecutionHelper* helper = _instance.Get()) return helper;
    if (!Platform::World::HasCurrent()) return nullptr;
    Platform::World& world = Platform::World::Current();
    Platform::Scene& scene = world.ActiveScene() ? *world.ActiveScene() : world.PersistentScene();
    auto* helper = scene.CreateObject("ExecutionHelper")->AddComponent<ExecutionHelper>();
    _instance = helper;
    return helper;
}

// ---------------------------------------------------------------- LoadingBarView
void LoadingBarView::OnEnable() {
    _elapsed = 0;
    if (auto* b = bar.Get()) b->SetPercent(0);
}

void LoadingBarView::Update() {
    _elapsed += Platform::Time::DeltaTime();
    if (auto* b = bar.Get()) b->SetPercent(duration > 0 ? _elapsed / duration : 1);
}

}  // namespace Shell

namespace Ui {

namespace {
DataManager::DataManager* FindDataManager() {
    if (!Platform::World::HasCurrent()) return nullptr;
    Platform::World& world = Platform::World::Current();
    if (Platform::Scene* active = world.ActiveScene())
        if (auto* found = active->FindObjectOfType<DataManager::DataManager>(true)) return found;
    return world.PersistentScene().FindObjectOfType<DataManager::DataManager>(true);
}
}  // namespace

bool PopupConfirmQuit::SaveBeforeQuit() {
    DataManager::IDataStorage* own = dataStorage.Value();
    DataManager::DataManager* manager = dataManager.Get();
    if (!manager) manager = FindDataManager();
    bool ownSaved = false;
    bool allSaved = true;
    if (manager) {
        for (const auto& source : manager->dataSources)
            if (own && source.TryValue() == own) ownSaved = true;
        // The same save as going to the background: nothing changed since the last pause is lost.
        allSaved = manager->SaveAll();
    } else {
        Platform::Log::WarningCtx(this, "{0} cannot be null!", "DataManager");
    }
    if (own && !ownSaved) {
        try {
            own->SaveData(true);
        } catch (const std::exception& e) {
            Platform::Log::Error("Save failed: {0}", e.what());
            allSaved = false;
        }
    }
    return allSaved;
}

void PopupConfirmQuit::ClickQuit() {
    if (SaveBeforeQuit()) {
        Platform::Application::Quit();
        return;
    }
    Platform::Log::Error("Progress could not be saved; not quitting");
    Close();
    onSaveFailed.Invoke();
}

void PopupSaveFailed::ClickRetry() {
    Close();
    if (PopupConfirmQuit* quit = confirmQuit.Get()) {
        quit->ClickQuit();  // opens this popup again when the save still fails
    } else {
        Platform::Log::WarningCtx(this, "{0} cannot be null!", "confirmQuit");
        Open();
    }
}

void PopupSaveFailed::ClickQuitAnyway() {
    Platform::Log::Warning("Quitting without saving the progress");
    Close();
    Platform::Application::Quit();
}

}  // namespace Ui

/*
 * Carries the game from its first scene to its end. StartupScene sets up the platform, waits,
 * checks that the save stores are free and then loads the next scene or turns this copy away. The
 * Ui half guards progress on the way out: PopupConfirmQuit saves before it quits, and a failure
 * leads to PopupSaveFailed, which can retry or quit regardless. SaveFailedNotice brings up the
 * same popup for failures during play, holding the question until the player is free.
 */
#include "shell/startup.h"

#include <cstdio>
#include <exception>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/instance_channel.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/wiring.h"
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
    // Warnings and errors are always written: a save that fails must never fail unseen. The
    // info lines are for development (or asked for with --verbose).
    const bool chatty = Platform::Application::IsDebugBuild() || Platform::Log::Verbose();
    Platform::Log::SetMinimumLevel(chatty ? Platform::LogLevel::Info : Platform::LogLevel::Warning);
}

Platform::Task StartupScene::IeLoadNextScene() {
    const double t0 = Platform::Time::RealtimeSinceStartup();
    for (int i = 0; i < 3; ++i) co_await Platform::NextFrame();
    // The first three frames are measured by the real clock, and later ones add their frame time.
    // With waitTime 0 the loop is skipped.
    double elapsed = Platform::Time::RealtimeSinceStartup() - t0;
    while (elapsed < waitTime) {
        co_await Platform::NextFrame();
        elapsed += Platform::Time::DeltaTime();
    }
    if (nextIndex < 0) {
        Platform::Log::ErrorCtx(this, "StartupScene has no next scene (nextIndex {0})", nextIndex);
        co_return;
    }
    // The check must come before the load, since the next scene plays on these stores. Only InUse
    // stops the start; another result still goes on.
    if (DataManager::CheckStores(stores) == DataManager::SaveRefusal::InUse) {
        RefuseSecondCopy();
        co_return;
    }
    // Listening starts only once the stores are known not to be held by another copy, so a later
    // copy that asks reaches the one in charge.
    if (_oneCopyPerFolder) Platform::InstanceChannel::Listen(Platform::Files::PersistentDataPath());
    Platform::World::Current().LoadScene(nextIndex);
}

void StartupScene::RefuseSecondCopy() {
    Localization::TextLocalizeData* text = alreadyOpenText.Get();
    const std::string message = text ? text->Text() : "Tile Meadow is already open in another window";
    std::fprintf(stderr, "tile-meadow: %s\n", message.c_str());
    // Set ahead of the branches, so both quits below end with this code.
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
    // With no screen or no popup wired, nobody could dismiss the message, so the run ends here.
    if (Platform::Application::Headless() || !alreadyOpen) {
        Platform::Application::Quit();
        return;
    }
    alreadyOpen->Open();
}

// ---------------------------------------------------------------- AutoInit
void AutoInit::Awake() {
    StartCoroutine(IeUpdate());
}

Platform::Task AutoInit::IeUpdate() {
    // With delayTime 0.5 and delayFrame 2, the event comes two frames after the half second has
    // passed. Zero or negative values skip their wait.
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
    // Without a popupEvent the key goes straight to the quit question.
    if (const Ui::PopupEvent* popups = popupEvent.Get(); popups && popups->TakesBackKey()) return;
    showPopupConfirmQuit.Invoke();
}

// ---------------------------------------------------------------- ExecutionHelper
ExecutionHelper* ExecutionHelper::Instance() {
    // The reference stops resolving when the helper is destroyed with its scene, and the next call
    // then makes a new one.
    if (ExecutionHelper* helper = _instance.Get()) return helper;
    if (!Platform::World::HasCurrent()) return nullptr;
    Platform::World& world = Platform::World::Current();
    // Before a scene is active, the helper goes into the persistent scene.
    Platform::Scene& scene = world.ActiveScene() ? *world.ActiveScene() : world.PersistentScene();
    auto* helper = scene.CreateObject("ExecutionHelper")->AddComponent<ExecutionHelper>();
    _instance = helper;
    return helper;
}

// ---------------------------------------------------------------- LoadingBarView
void LoadingBarView::OnEnable() {
    // Each time the bar is enabled it fills from the start again.
    _elapsed = 0;
    if (auto* b = bar.Get()) b->SetPercent(0);
}

void LoadingBarView::Update() {
    _elapsed += Platform::Time::DeltaTime();
    // The value is a fraction: 0.5 seconds of a duration of 2 gives 0.25. A duration of zero or
    // less shows a full bar and avoids the division.
    if (auto* b = bar.Get()) b->SetPercent(duration > 0 ? _elapsed / duration : 1);
}

}  // namespace Shell

namespace Ui {

namespace {
// Looks in the active scene first and then in the persistent one. Returns null when there is no
// world or neither scene has a manager.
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
    // Tracks whether the manager's list already holds this popup's own store, compared by address,
    // so that it is not written a second time below.
    bool ownSaved = false;
    bool allSaved = true;
    if (manager) {
        for (const auto& source : manager->dataSources)
            if (own && source.TryValue() == own) ownSaved = true;
        // The same save as going to the background: nothing changed since the last pause is lost.
        allSaved = manager->SaveAll();
    } else {
        Platform::MissingReference(this, "DataManager");
    }
    if (own && !ownSaved) {
        // A store reports a failed write by throwing. Caught here, it becomes a false result that
        // keeps ClickQuit from quitting.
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
    // Closes before raising the event, so a popup opened by it does not land on top of this one.
    Close();
    onSaveFailed.Invoke();
}

void PopupSaveFailed::OpenAfterQuit() {
    _afterQuit = true;
    Open();
}

void PopupSaveFailed::OpenAfterSave() {
    // Records which path opened the popup; ClickRetry reads it to choose between saving only and
    // saving followed by a quit.
    _afterQuit = false;
    Open();
}

void PopupSaveFailed::ClickRetry() {
    // Closed first, because a retry that fails opens the popup again.
    Close();
    if (!_afterQuit) {
        DataManager::DataManager* manager = dataManager.Get();
        if (!manager) manager = FindDataManager();
        if (!manager) {
            Platform::MissingReference(this, "DataManager");
            return;
        }
        // The player asked: a failure again is told at once (the toast comes with it).
        if (manager->SaveAll())
            Platform::Log::Warning("Progress saved again after a failed save");
        else
            OpenAfterSave();
        return;
    }
    if (PopupConfirmQuit* quit = confirmQuit.Get()) {
        quit->ClickQuit();  // opens this popup again when the save still fails
    } else {
        Platform::MissingReference(this, "confirmQuit");
        // With no quit popup to call, the question returns to the screen so the player can still
        // choose.
        Open();
    }
}

void PopupSaveFailed::ClickQuitAnyway() {
    Platform::Log::Warning("Quitting without saving the progress");
    Close();
    Platform::Application::Quit();
}

void SaveFailedNotice::OnEnable() {
    // Drops an earlier subscription, so that enabling again without a manager leaves none behind.
    _subscription.Reset();
    DataManager::DataManager* manager = dataManager.Get();
    if (!manager) {
        Platform::MissingReference(this, "dataManager");
        return;
    }
    _subscription =
        manager->onSaveFailed.SubscribeScoped(this, [this](std::string reason) { OnSaveFailed(reason); });
}

void SaveFailedNotice::OnDisable() {
    _subscription.Reset();
}

void SaveFailedNotice::OnSaveFailed(const std::string&) {
    // The DataManager logged the reason; the player hears it here.
    if (ToastEvent* toasts = toastEvent.Get(); toasts && failedText)
        toasts->InvokeEventShowToast(failedText->Text());
    // Only marks the question as due; Update opens the popup. Once _asked is set, further failures
    // in the streak stop at the toast.
    if (!_asked && !Platform::Application::Headless()) _ask = true;
}

void SaveFailedNotice::Update() {
    DataManager::DataManager* manager = dataManager.Get();
    // The streak ends only when the last save worked and no save is still pending. This sits above
    // the _ask test so that it also runs when there is nothing to ask.
    if (manager && !manager->LastSaveFailed() && !manager->SavePending()) _asked = false;
    if (!_ask) return;
    // Looked up only when a question is due, then kept for later ones.
    if (!popup && popupEvent) popup = popupEvent->GetPopup<PopupSaveFailed>();
    PopupSaveFailed* failed = popup.Get();
    if (!failed) {
        Platform::MissingReference(this, "popup");
        // Dropping the request keeps the missing popup from being reported every frame.
        _ask = false;
        return;
    }
    if (failed->Showing()) {  // a quit that failed opened it already
        _ask = false;
        _asked = true;
        return;
    }
    // With busy true and away false the request stays set and is tried again on a later frame. It
    // goes ahead when busy is false or unset, or when away is true.
    if (busy && busy() && !(away && away())) return;
    _ask = false;
    // Marked before opening, so a retry that fails from the popup does not queue a second
    // question.
    _asked = true;
    failed->OpenAfterSave();
}

void PopupAlreadyOpen::ClickQuit() {
    Platform::Application::Quit();
}

}  // namespace Ui

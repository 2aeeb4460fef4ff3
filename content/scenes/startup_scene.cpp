// Scene 0: the title over the meadow while the game gets ready, then the game scene; or, when
// another copy of the game holds the save files, a message that this one cannot go on.
#include "shell/startup_scene.h"

#include "persistence/data_storage.h"
#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/keep_alive_object_store.h"
#include "shell/loading_bar_view.h"
#include "shell/pop_sound_player.h"
#include "shell/popup_already_open.h"
#include "shell/sound_manager.h"
#include "shell/sound_volume_control.h"
#include "shell/ui_progress_bar.h"

namespace Content {

namespace {

// The keys this file reads from ui/startup_scene.json, for the start-up check.
const LayoutKeys kKeys("startup_scene", {"camera_size", "loading_bar", "loading_font", "loading_label",
                                         "loading_padding", "logo", "title", "title_font", "wait_time"});

// The keys this file reads from ui/popup_already_open.json, for the start-up check.
const LayoutKeys kAlreadyOpenKeys("popup_already_open",
                                  {"button_font", "message", "message_font", "panel", "quit_button"});

// The sound manager and the pop sound live for the whole run, from the first scene on.
void BuildSound(Platform::Scene& scene) {
    const SharedAssets& shared = Shared();
    Platform::GameObject* sound = scene.CreateObject("Sound");
    sound->AddComponent<Shell::KeepAliveObjectStore>();

    auto* manager = sound->AddComponent<SoundManager::SoundManager>();
    manager->soundManagerEvent = shared.soundManagerEvent;
    manager->soundOnSwitch = shared.soundOn;
    manager->musicOnSwitch = shared.musicOn;

    Platform::GameObject* pop = sound->CreateChild("PopSound");
    auto* popSource = pop->AddComponent<Platform::AudioSource>();
    popSource->clip = Platform::AudioClip::Named(Art::kSoundPick);
    // The pop is an effect: the sound switch mutes it like the others.
    auto* mute = pop->AddComponent<SoundManager::SoundVolumeControl>();
    mute->switchBool = manager->soundOnSwitch;
    mute->source = popSource;
    auto* player = pop->AddComponent<SoundManager::PopSoundPlayer>();
    player->eventObject = shared.popSoundPlayerEvent;
    player->source = popSource;
}

// Over the title, before any of the game is built: nothing of this copy's defaults shows.
Ui::Popup* BuildPopupAlreadyOpen(Platform::Scene& scene) {
    const UiSpec ui = UiSpec::Load("popup_already_open");
    Platform::GameObject* popupRoot = MakeGroup(MakeCanvas(scene, "PopupCanvas", 10), "Popups", Fill());
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupAlreadyOpen", Fill());
    auto* popup = root->AddComponent<Ui::PopupAlreadyOpen>();
    MakeDim(root);
    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Message", ui.Rect("message"), "already_open_message",
              static_cast<int>(ui.Number("message_font", 38)));
    Platform::Button* quit = MakeButton(panel, "QuitButton", ui.Rect("quit_button"), "quit_confirm",
                                        Art::kButtonRed, static_cast<int>(ui.Number("button_font", 34)));
    quit->onClick.AddListener(popup, &Ui::PopupAlreadyOpen::ClickQuit);
    popupRoot->AddComponent<Ui::PopupManager>();
    return popup;
}

}  // namespace

void BuildStartupScene(Platform::Scene& scene) {
    const UiSpec ui = UiSpec::Load("startup_scene");

    Platform::GameObject* camera = scene.CreateObject("Main Camera");
    camera->AddComponent<Platform::Camera>()->orthographicSize = ui.Number("camera_size", 10);

    Platform::GameObject* canvas = MakeCanvas(scene, "Canvas", 0);
    MakeImage(canvas, "Background", Fill(), Art::kBgMeadow)->preserveAspect = false;
    MakeImage(canvas, "Logo", ui.Rect("logo"), Art::kLogo, true);
    MakeLabel(canvas, "Title", ui.Rect("title"), "app_title", static_cast<int>(ui.Number("title_font", 72)));

    const float pad = ui.Number("loading_padding", 6);
    Platform::Image* back = MakeImage(canvas, "LoadingBar", ui.Rect("loading_bar"), Art::kProgressBack, true);
    Platform::Image* fill = MakeImage(back->gameObject(), "Fill", Fill(), Art::kProgressFill, true);
    auto* bar = back->gameObject()->AddComponent<Ui::UIProgressBar>();
    bar->outer = back->gameObject()->GetComponent<Platform::RectTransform>();
    bar->inner = fill->gameObject()->GetComponent<Platform::RectTransform>();
    bar->padding = {pad, pad, pad, pad};
    MakeLabel(canvas, "LoadingLabel", ui.Rect("loading_label"), "loading",
              static_cast<int>(ui.Number("loading_font", 34)));

    Platform::GameObject* startupObject = scene.CreateObject("Startup");
    auto* startup = startupObject->AddComponent<Shell::StartupScene>();
    startup->nextIndex = 1;
    startup->waitTime = ui.Number("wait_time", 0.6f);
    startup->stores = {Shared().gameData, Shared().settings};
    startup->alreadyOpen = BuildPopupAlreadyOpen(scene);
    startup->alreadyOpenText = Localization::FindText("already_open_message");
    auto* loading = startupObject->AddComponent<Shell::LoadingBarView>();
    loading->bar = bar;
    loading->duration = startup->waitTime;

    BuildSound(scene);
}

}  // namespace Content

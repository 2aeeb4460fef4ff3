// Scene 1: the meadow with the level, the gold and level labels, the three boosters, the
// settings button, the popups, toasts, the save on pause and the back key.
#include "scenes/game_scene.h"

#include "persistence/data_manager.h"
#include "persistence/money.h"
#include "persistence/number_store.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/auto_init.h"
#include "shell/back_utilities.h"
#include "shell/first_time_hint.h"
#include "shell/money_views.h"
#include "shell/popup.h"
#include "shell/popup_confirm_quit.h"
#include "shell/popup_save_failed.h"
#include "shell/popup_setting.h"
#include "shell/save_failed_notice.h"
#include "shell/save_refusal_notice.h"
#include "shell/sound_manager.h"
#include "shell/text_format_view.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"
#include "shell/value_views.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("game_scene", {"booster_ads_icon",  "booster_autopick",     "booster_badge",
                                      "booster_bar",       "booster_count_font",   "booster_hint",
                                      "booster_hint_font", "booster_hint_seconds", "booster_icon",
                                      "booster_name",      "booster_name_font",    "booster_shuffle",
                                      "booster_undo",      "camera_size",          "gold_font",
                                      "gold_icon",         "gold_label",           "icon_ads",
                                      "icon_autopick",     "icon_settings",        "icon_shuffle",
                                      "icon_undo",         "level_font",           "level_label",
                                      "music_delay",       "settings_button",      "top_bar"});

// One `name` drives the whole booster: it is the layout key of the button's rectangle, the text
// given to MakeLabel for its name and, with `_hint` added, the bubble's object name and text. A
// further booster therefore needs its rectangle, its `icon_` key and both texts under matching
// names. The returned slot carries the button and the count; the hint stays with the objects built
// here.
BoosterSlot MakeBooster(Platform::GameObject* bar, const UiSpec& ui, const std::string& name,
                        const SharedAssets::Booster& saved) {
    BoosterSlot slot;
    slot.button = MakeButton(bar, name, ui.Rect(name), "", Art::kButtonRound);
    Platform::GameObject* g = slot.button->gameObject();
    // The icon's key is cut from the booster's name: in "booster_shuffle" the underscore is at
    // index 7, so substr(8) gives "shuffle" and the key read is "icon_shuffle". The cut is at the
    // first underscore, so later ones would stay in the key.
    MakeImage(g, "Icon", ui.Rect("booster_icon"), ui.String("icon_" + name.substr(name.find('_') + 1)));
    MakeLabel(g, "Name", ui.Rect("booster_name"), name, static_cast<int>(ui.Number("booster_name_font")));

    Platform::Image* badge = MakeImage(g, "Badge", ui.Rect("booster_badge"), Art::kBadge);
    Platform::Text* count =
        MakeText(badge->gameObject(), "Count", Fill(), "", static_cast<int>(ui.Number("booster_count_font")));
    count->color = Platform::Color::White();
    Platform::Image* ads = MakeImage(g, "AdsIcon", ui.Rect("booster_ads_icon"), ui.String("icon_ads"));

    // One component stands between the saved uses and both views, the badge's text and the ads
    // icon. The text was created empty because its content comes from the store.
    slot.count = g->AddComponent<Ui::NumberStore>();
    slot.count->textView = count;
    slot.count->adsIcon = ads->gameObject();
    slot.count->valueStore = saved.uses;

    // What the booster does, beside it the first time it is on screen; taps go through.
    Platform::Image* bubble = MakeImage(bar, name + "_hint", ui.Rect("booster_hint"), Art::kPanelDark, true);
    bubble->raycastTarget = false;
    MakeLabel(bubble->gameObject(), "Text", Fill(), name + "_hint",
              static_cast<int>(ui.Number("booster_hint_font")))
        ->color = Platform::Color::White();
    // The three bubbles hang from the bar, not from their buttons, and use the one `booster_hint`
    // rectangle, so they share one place on screen. Each starts hidden, and showing it is left to
    // the FirstTimeHint that holds it as its view.
    bubble->gameObject()->SetActive(false);
    auto* hint = g->AddComponent<Ui::FirstTimeHint>();
    hint->seen = saved.hintSeen;
    hint->view = bubble->gameObject();
    hint->showSeconds = ui.Number("booster_hint_seconds");
    // A tap on the booster itself dismisses its hint. The listener is added while the button is
    // built, so it is registered ahead of those the puzzle's code adds later.
    slot.button->onClick.AddListener(hint, &Ui::FirstTimeHint::Dismiss);
    return slot;
}

// The camera, the meadow behind everything and the root the levels are dealt under.
void BuildWorld(Platform::Scene& scene, const UiSpec& ui, GameScene& game) {
    Platform::GameObject* camera = scene.CreateObject("Main Camera");
    camera->AddComponent<Platform::Camera>()->orthographicSize = ui.Number("camera_size");
    Platform::GameObject* background = scene.CreateObject("Background");
    background->SetPosition({0, 0, 50});
    auto* meadow = background->AddComponent<Platform::SpriteRenderer>();
    meadow->sprite = Platform::Sprite{Art::kBgMeadow};
    meadow->size = {30, 40};
    meadow->sortingOrder = -100;
    game.worldRoot = scene.CreateObject("Level");
}

// The "0" is what the label holds until GoldView writes to it. The view is given the shared gold
// object as its target, not an amount read once at build time.
void MakeGoldLabel(Platform::GameObject* topBar, const UiSpec& ui) {
    MakeImage(topBar, "GoldIcon", ui.Rect("gold_icon"), Art::kCoin);
    Platform::Text* goldText =
        MakeText(topBar, "GoldLabel", ui.Rect("gold_label"), "0", static_cast<int>(ui.Number("gold_font")));
    goldText->color = Platform::Color::White();
    goldText->alignment = Platform::TextAnchor::MiddleLeft;
    auto* gold = goldText->gameObject()->AddComponent<Ui::GoldView>();
    gold->target = Shared().gold;
    gold->textView = goldText;
}

// The level's number, one-based, in the wording of the player's language.
Platform::Text* MakeLevelLabel(Platform::GameObject* topBar, const UiSpec& ui) {
    Platform::Text* label =
        MakeText(topBar, "LevelLabel", ui.Rect("level_label"), "", static_cast<int>(ui.Number("level_font")));
    label->color = Platform::Color::White();
    // The number reaches the label in two steps: SavedIntObjectView turns the saved index plus
    // `delta` into a string, and TextFormatView sets that string into the wording. A saved index
    // of 0 is passed on as "1".
    auto* levelFormat = label->gameObject()->AddComponent<Ui::TextFormatView>();
    levelFormat->textView = label;
    // FindText may return null; the formatter then keeps the format it was constructed with.
    if (auto* text = Localization::FindText("level_format")) levelFormat->format = text->Text();
    auto* levelView = label->gameObject()->AddComponent<Ui::SavedIntObjectView>();
    levelView->target = Shared().levelIndex;
    levelView->delta = 1;  // shown one-based
    levelView->updateStringCallBack.AddListener(
        levelFormat, std::function<void(Ui::TextFormatView&, std::string)>(
                         [](Ui::TextFormatView& v, std::string s) { v.SetAString(s); }));
    // The format follows the language, also when the player changes it in the settings.
    auto* levelWording = label->gameObject()->AddComponent<Localization::TextLocalizeDynamic>();
    levelWording->data = Localization::FindText("level_format");
    // The listener below belongs to the wording component but also uses the level view, so it
    // holds a Ref and tests it before each use.
    Platform::Ref<Ui::SavedIntObjectView> levelViewRef(levelView);
    levelWording->action.AddListener(levelFormat,
                                     std::function<void(Ui::TextFormatView&, std::string)>(
                                         [levelViewRef](Ui::TextFormatView& v, std::string format) {
                                             // The new format must be in place before Refresh
                                             // sends the number through the formatter again. The
                                             // other way round, the label would be rebuilt in the
                                             // old language.
                                             v.format = std::move(format);
                                             if (levelViewRef) levelViewRef->Refresh();
                                         }));
    return label;
}

// The settings popup is looked up at each tap, not when the button is made: BuildInterface runs
// before BuildPopupLayer, so the popup does not exist yet at this point. When none is found the
// tap does nothing.
Platform::Button* MakeSettingsButton(Platform::GameObject* topBar, const UiSpec& ui,
                                     Ui::PopupEvent* popupEvent) {
    Platform::Button* button =
        MakeButton(topBar, "SettingsButton", ui.Rect("settings_button"), "", Art::kButtonRound);
    MakeImage(button->gameObject(), "Icon", Centred({56, 56}), ui.String("icon_settings"));
    button->onClick.AddListener([popupEvent] {
        if (!popupEvent) return;
        if (auto* popup = popupEvent->GetPopup<Ui::PopupSetting>()) popup->Open();
    });
    return button;
}

// The gold, the level's number and the settings button along the top, the boosters below.
void BuildInterface(Platform::Scene& scene, const UiSpec& ui, GameScene& game, Ui::PopupEvent* popupEvent) {
    // The last argument stacks the canvases: 0 for the interface, 10 for the popups, 20 for the
    // toasts. A new layer has to choose its number by what it must cover.
    game.canvas = MakeCanvas(scene, "Canvas", 0);
    game.topBar = MakePanel(game.canvas, ui.Rect("top_bar"), Art::kPanelDark);
    game.topBar->SetName("TopBar");
    MakeGoldLabel(game.topBar, ui);
    game.levelLabel = MakeLevelLabel(game.topBar, ui);
    game.settingsButton = MakeSettingsButton(game.topBar, ui, popupEvent);

    game.boosterBar = MakeGroup(game.canvas, "BoosterBar", ui.Rect("booster_bar"));
    const SharedAssets& shared = Shared();
    game.shuffle = MakeBooster(game.boosterBar, ui, "booster_shuffle", shared.shuffle);
    game.undo = MakeBooster(game.boosterBar, ui, "booster_undo", shared.undo);
    game.autoPick = MakeBooster(game.boosterBar, ui, "booster_autopick", shared.autoPick);
}

// The popup manager above everything else, with the game screen's own popups.
void BuildPopupLayer(Platform::Scene& scene, GameScene& game, Ui::PopupEvent* popupEvent) {
    Platform::GameObject* popupCanvas = MakeCanvas(scene, "PopupCanvas", 10);
    game.popupRoot = MakeGroup(popupCanvas, "Popups", Fill());
    game.popupManager = game.popupRoot->AddComponent<Ui::PopupManager>();
    // This is the same access point that the settings button, the back key and the close guard ask
    // for their popups. Giving the manager another one would cut those lookups off from the popups
    // built below.
    game.popupManager->popupEvent = popupEvent;
    BuildPopupSetting(game.popupRoot);
    // The save-failed popup that the close guard in BuildSaves looks for is built within this
    // call. Without it the guard finds nothing to ask with and lets the window close.
    BuildPopupConfirmQuit(game.popupRoot);
}

// The saves and what tells the player when one failed or cannot be made.
void BuildSaves(Platform::GameObject* systems, Ui::PopupEvent* popupEvent) {
    const SharedAssets& shared = Shared();
    auto* dataManager = systems->AddComponent<DataManager::DataManager>();
    dataManager->dataSources = {shared.gameData, shared.settings};
    // Closing the window after a save that failed asks the player, as the quit button does.
    // In a window the saves asked for after a purchase or a reward write on a worker, off the
    // frame; fixed-step runs write in the frame they are due.
    dataManager->writeOffThread = Platform::Application::RealTimeFrames();
    // The close guard is handed to the application and may be called when this scene is gone, so
    // it captures Refs and tests them instead of keeping raw pointers.
    Platform::Ref<DataManager::DataManager> saver(dataManager);
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    // True lets the window close and false keeps it open. It stays open only when the last save
    // failed and the popup to ask with was found; the other paths return true, so the window never
    // refuses to close without a question on screen.
    Platform::Application::SetCloseGuard([saver, popups] {
        if (!saver || !saver->LastSaveFailed() || !popups) return true;
        Ui::PopupSaveFailed* failed = popups->GetPopup<Ui::PopupSaveFailed>();
        if (!failed) return true;
        failed->OpenAfterQuit();
        return false;
    });
    auto* failNotice = systems->AddComponent<Ui::SaveFailedNotice>();
    failNotice->dataManager = dataManager;
    failNotice->toastEvent = shared.toastEvent;
    failNotice->failedText = Localization::FindText("save_failed_toast");
    failNotice->popupEvent = popupEvent;
    // This notice looks at the stores, where the one above looks at the manager. It takes its list
    // from `dataSources`, which must be filled by now, so a store added there is covered here too.
    // The two texts tell a save that is already open from one that cannot be read.
    auto* saveNotice = systems->AddComponent<Ui::SaveRefusalNotice>();
    saveNotice->stores = dataManager->dataSources;
    saveNotice->toastEvent = shared.toastEvent;
    saveNotice->alreadyOpen = Localization::FindText("save_already_open");
    saveNotice->cannotRead = Localization::FindText("save_unreadable");
}

// The quit popup is looked up when the event fires, as with the settings button; if it is not
// found, nothing opens.
void BuildBackKey(Platform::GameObject* systems, Ui::PopupEvent* popupEvent) {
    auto* back = systems->AddComponent<Shell::BackUtilities>();
    back->popupEvent = popupEvent;
    back->showPopupConfirmQuit.AddListener([popupEvent] {
        if (!popupEvent) return;
        if (auto* popup = popupEvent->GetPopup<Ui::PopupConfirmQuit>()) popup->Open();
    });
}

// The clip is resolved once here and captured by value, so the listener does not lean on this
// function's locals when it runs after `music_delay`. Without a sound access point the scene
// simply has no music.
void BuildMusic(Platform::GameObject* systems, const UiSpec& ui) {
    auto* music = systems->AddComponent<Shell::AutoInit>();
    music->delayTime = ui.Number("music_delay");
    auto* sounds = Shared().soundManagerEvent;
    const Platform::AudioClip musicClip = Platform::AudioClip::Named(Art::kMusicMeadow);
    music->initEvent.AddListener([sounds, musicClip] {
        if (sounds) sounds->PlayALoop(musicClip);
    });
}

}  // namespace

// The data assets must exist before this runs, because the builders take stores, saved values and
// access points from Shared(). `game` is filled step by step, and BuildLeaderboard comes last
// because it is handed the struct and needs the scene's parts in place.
GameScene BuildGameScene(Platform::Scene& scene) {
    const UiSpec ui = UiSpec::Load("game_scene");
    auto* popupEvent = Shared().popupEvent;
    GameScene game;
    game.scene = &scene;
    BuildWorld(scene, ui, game);
    BuildInterface(scene, ui, game, popupEvent);
    BuildPopupLayer(scene, game, popupEvent);
    // Toasts go above the popups and their dim layers.
    BuildToasts(MakeCanvas(scene, "ToastCanvas", 20));

    Platform::GameObject* systems = scene.CreateObject("Systems");
    BuildSaves(systems, popupEvent);
    BuildBackKey(systems, popupEvent);
    BuildMusic(systems, ui);
    // The hearts leaderboard: its popups and the sync of the hearts.
    BuildLeaderboard(game);
    return game;
}

}  // namespace Content

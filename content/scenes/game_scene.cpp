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
#include "shell/money_views.h"
#include "shell/popup.h"
#include "shell/sound_manager.h"
#include "shell/startup.h"
#include "shell/text_localize.h"
#include "shell/toast.h"
#include "shell/value_views.h"
#include "shell/widgets.h"

namespace Content {

namespace {

BoosterSlot MakeBooster(Platform::GameObject* bar, const UiSpec& ui, const std::string& name,
                        const char* savedName, const char* hintSeenName) {
    BoosterSlot slot;
    slot.button = MakeButton(bar, name, ui.Rect(name), "", Art::kButtonRound);
    Platform::GameObject* g = slot.button->gameObject();
    MakeImage(g, "Icon", ui.Rect("booster_icon"), ui.String("icon_" + name.substr(name.find('_') + 1)));
    MakeLabel(g, "Name", ui.Rect("booster_name"), name, static_cast<int>(ui.Number("booster_name_font")));

    Platform::Image* badge = MakeImage(g, "Badge", ui.Rect("booster_badge"), Art::kBadge);
    Platform::Text* count =
        MakeText(badge->gameObject(), "Count", Fill(), "", static_cast<int>(ui.Number("booster_count_font")));
    count->color = Platform::Color::White();
    Platform::Image* ads = MakeImage(g, "AdsIcon", ui.Rect("booster_ads_icon"), ui.String("icon_ads"));

    slot.count = g->AddComponent<Ui::NumberStore>();
    slot.count->textView = count;
    slot.count->adsIcon = ads->gameObject();
    slot.count->valueStore = Asset<DataManager::SavedDataIntObject>(savedName);

    // What the booster does, beside it the first time it is on screen; taps go through.
    Platform::Image* bubble = MakeImage(bar, name + "_hint", ui.Rect("booster_hint"), Art::kPanelDark, true);
    bubble->raycastTarget = false;
    MakeLabel(bubble->gameObject(), "Text", Fill(), name + "_hint",
              static_cast<int>(ui.Number("booster_hint_font")))
        ->color = Platform::Color::White();
    bubble->gameObject()->SetActive(false);
    auto* hint = g->AddComponent<Ui::FirstTimeHint>();
    hint->seen = Asset<DataManager::SavedDataBoolObject>(hintSeenName);
    hint->view = bubble->gameObject();
    hint->showSeconds = ui.Number("booster_hint_seconds");
    slot.button->onClick.AddListener(hint, &Ui::FirstTimeHint::Dismiss);
    return slot;
}

}  // namespace

GameScene BuildGameScene(Platform::Scene& scene) {
    using namespace AssetNames;
    const UiSpec ui = UiSpec::Load("game_scene");
    auto* popupEvent = Asset<Ui::PopupEvent>(kPopupEvent);
    GameScene game;
    game.scene = &scene;

    // --- the world -------------------------------------------------------------------
    Platform::GameObject* camera = scene.CreateObject("Main Camera");
    camera->AddComponent<Platform::Camera>()->orthographicSize = ui.Number("camera_size");
    Platform::GameObject* background = scene.CreateObject("Background");
    background->SetPosition({0, 0, 50});
    auto* meadow = background->AddComponent<Platform::SpriteRenderer>();
    meadow->sprite = Platform::Sprite{Art::kBgMeadow};
    meadow->size = {30, 40};
    meadow->sortingOrder = -100;
    game.worldRoot = scene.CreateObject("Level");

    // --- the interface ---------------------------------------------------------------
    game.canvas = MakeCanvas(scene, "Canvas", 0);

    Platform::GameObject* topBar = MakePanel(game.canvas, ui.Rect("top_bar"), Art::kPanelDark);
    topBar->SetName("TopBar");
    MakeImage(topBar, "GoldIcon", ui.Rect("gold_icon"), Art::kCoin);
    Platform::Text* goldText =
        MakeText(topBar, "GoldLabel", ui.Rect("gold_label"), "0", static_cast<int>(ui.Number("gold_font")));
    goldText->color = Platform::Color::White();
    goldText->alignment = Platform::TextAnchor::MiddleLeft;
    auto* gold = goldText->gameObject()->AddComponent<Ui::GoldView>();
    gold->target = Asset<DataManager::MoneyStoreObject>(kGold);
    gold->textView = goldText;

    game.levelLabel =
        MakeText(topBar, "LevelLabel", ui.Rect("level_label"), "", static_cast<int>(ui.Number("level_font")));
    game.levelLabel->color = Platform::Color::White();
    auto* levelFormat = game.levelLabel->gameObject()->AddComponent<Ui::TextFormatView>();
    levelFormat->textView = game.levelLabel;
    if (auto* text = Localization::FindText("level_format")) levelFormat->format = text->Text();
    auto* levelView = game.levelLabel->gameObject()->AddComponent<Ui::SavedIntObjectView>();
    levelView->target = Asset<DataManager::SavedDataIntObject>(kLevelIndex);
    levelView->delta = 1;  // shown one-based
    levelView->updateStringCallBack.AddListener(
        levelFormat, std::function<void(Ui::TextFormatView&, std::string)>(
                         [](Ui::TextFormatView& v, std::string s) { v.SetAString(s); }));
    // The format follows the language, also when the player changes it in the settings.
    auto* levelWording = game.levelLabel->gameObject()->AddComponent<Localization::TextLocalizeDynamic>();
    levelWording->data = Localization::FindText("level_format");
    Platform::Ref<Ui::SavedIntObjectView> levelViewRef(levelView);
    levelWording->action.AddListener(levelFormat,
                                     std::function<void(Ui::TextFormatView&, std::string)>(
                                         [levelViewRef](Ui::TextFormatView& v, std::string format) {
                                             v.format = std::move(format);
                                             if (levelViewRef) levelViewRef->Refresh();
                                         }));

    game.settingsButton =
        MakeButton(topBar, "SettingsButton", ui.Rect("settings_button"), "", Art::kButtonRound);
    MakeImage(game.settingsButton->gameObject(), "Icon", Centred({56, 56}), ui.String("icon_settings"));
    game.settingsButton->onClick.AddListener([popupEvent] {
        if (!popupEvent) return;
        if (auto* popup = popupEvent->GetPopup<Ui::PopupSetting>()) popup->Open();
    });

    Platform::GameObject* boosters = MakeGroup(game.canvas, "BoosterBar", ui.Rect("booster_bar"));
    game.shuffle = MakeBooster(boosters, ui, "booster_shuffle", kBoosterShuffle, kBoosterHintShuffle);
    game.undo = MakeBooster(boosters, ui, "booster_undo", kBoosterUndo, kBoosterHintUndo);
    game.autoPick = MakeBooster(boosters, ui, "booster_autopick", kBoosterAutoPick, kBoosterHintAutoPick);

    // --- popups, above everything else -------------------------------------------------
    Platform::GameObject* popupCanvas = MakeCanvas(scene, "PopupCanvas", 10);
    game.popupRoot = MakeGroup(popupCanvas, "Popups", Fill());
    game.popupManager = game.popupRoot->AddComponent<Ui::PopupManager>();
    game.popupManager->popupEvent = popupEvent;
    BuildPopupSetting(game.popupRoot);
    BuildPopupConfirmQuit(game.popupRoot);

    // --- toasts, above the popups and their dim layers ---------------------------------
    BuildToasts(MakeCanvas(scene, "ToastCanvas", 20));

    // --- systems ---------------------------------------------------------------------
    Platform::GameObject* systems = scene.CreateObject("Systems");
    auto* dataManager = systems->AddComponent<DataManager::DataManager>();
    dataManager->dataSources = {Asset<DataManager::BinaryDataStorage>(kGameDataStore),
                                Asset<DataManager::JsonDataStorage>(kSettingsStore)};
    // Closing the window after a save that failed asks the player, as the quit button does.
    // In a window the saves asked for after a purchase or a reward write on a worker, off the
    // frame; fixed-step runs write in the frame they are due.
    dataManager->writeOffThread = Platform::Application::RealTimeFrames();
    Platform::Ref<DataManager::DataManager> saver(dataManager);
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    Platform::Application::SetCloseGuard([saver, popups] {
        if (!saver || !saver->LastSaveFailed() || !popups) return true;
        Ui::PopupSaveFailed* failed = popups->GetPopup<Ui::PopupSaveFailed>();
        if (!failed) return true;
        failed->OpenAfterQuit();
        return false;
    });
    auto* failNotice = systems->AddComponent<Ui::SaveFailedNotice>();
    failNotice->dataManager = dataManager;
    failNotice->toastEvent = Asset<Ui::ToastEvent>(kToastEvent);
    failNotice->failedText = Localization::FindText("save_failed_toast");
    failNotice->popupEvent = popupEvent;
    auto* saveNotice = systems->AddComponent<Ui::SaveRefusalNotice>();
    saveNotice->stores = dataManager->dataSources;
    saveNotice->toastEvent = Asset<Ui::ToastEvent>(kToastEvent);
    saveNotice->alreadyOpen = Localization::FindText("save_already_open");
    saveNotice->cannotRead = Localization::FindText("save_unreadable");

    auto* back = systems->AddComponent<Shell::BackUtilities>();
    back->popupEvent = popupEvent;
    back->showPopupConfirmQuit.AddListener([popupEvent] {
        if (!popupEvent) return;
        if (auto* popup = popupEvent->GetPopup<Ui::PopupConfirmQuit>()) popup->Open();
    });

    auto* music = systems->AddComponent<Shell::AutoInit>();
    music->delayTime = ui.Number("music_delay");
    auto* sounds = Asset<SoundManager::SoundManagerEvent>(kSoundManagerEvent);
    const Platform::AudioClip musicClip = Platform::AudioClip::Named(Art::kMusicMeadow);
    music->initEvent.AddListener([sounds, musicClip] {
        if (sounds) sounds->PlayALoop(musicClip);
    });

    // --- the hearts leaderboard (its popups and the sync of the hearts) ------------------
    BuildLeaderboard(game);
    return game;
}

}  // namespace Content

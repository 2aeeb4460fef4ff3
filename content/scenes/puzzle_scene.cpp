// The puzzle in the game scene: the level sequence under the level root, the free area between
// the top bar and the booster bar (with room for the banner), the background that follows the
// level, the booster buttons, the coins, the end-of-level and gift popups, and autoplay.
#include "scenes/puzzle_scene.h"

#include <algorithm>
#include <memory>

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/wiring.h"
#include "puzzle/autoplay.h"
#include "puzzle/background_view.h"
#include "puzzle/button_help.h"
#include "puzzle/keyboard_play.h"
#include "puzzle/layout.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_template.h"
#include "puzzle/level_tutorial.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/content_catalogue.h"
#include "scenes/game_content.h"
#include "scenes/icon_table.h"
#include "scenes/scene_assets.h"
#include "scenes/time_challenge_scene.h"
#include "services/banner_size_view.h"
#include "services/service_assets.h"
#include "shell/art_names.h"
#include "shell/dollar_fly_up.h"
#include "shell/sound_manager.h"
#include "shell/startup.h"
#include "shell/text_localize.h"
#include "shell/toast.h"
#include "shell/widgets.h"

namespace Content {

namespace {

using namespace PuzzleAssetNames;

void ShowRewardNotReady() {
    if (auto* toasts = Shared().toastEvent) toasts->InvokeEventShowToastRewardNotReady();
}

// One booster button: spends a use on the level's booster, and when the booster cannot act on the
// board as it is, spends nothing and says why (the text of whyNotKey).
template <typename CanAct>
void WireBooster(const BoosterSlot& slot, GameComponents::LevelGenerator* generator,
                 AdsManager::AdsManager* ads, void (GameComponents::ILevelView::*booster)(), CanAct canAct,
                 const char* whyNotKey) {
    if (!slot.button) return;
    auto* help = slot.button->gameObject()->AddComponent<GameComponents::ButtonHelp>();
    help->numberStore = slot.count;
    help->adsManager = ads;
    Platform::Ref<GameComponents::LevelGenerator> gen(generator);
    // The first level's lesson hides the bar once the level is playable: the first look waits
    // for that moment.
    if (auto* hint = slot.button->gameObject()->GetComponent<Ui::FirstTimeHint>())
        hint->ready = [gen] {
            GameComponents::ILevelView* level = gen ? gen->LevelViewInstance() : nullptr;
            return level && level->Playable();
        };
    help->useBuff.AddListener([gen, booster] {
        if (!gen) return;
        if (GameComponents::ILevelView* level = gen->LevelViewInstance()) (level->*booster)();
    });
    help->canUseBuff = [gen, canAct] {
        GameComponents::ILevelView* level = gen ? gen->LevelViewInstance() : nullptr;
        return level && (level->*canAct)();
    };
    Platform::Ref<Localization::TextLocalizeData> whyNot(Localization::FindText(whyNotKey));
    help->cannotUseBuff.AddListener([whyNot] {
        auto* toasts = Shared().toastEvent;
        if (toasts && whyNot) toasts->InvokeEventShowToast(whyNot->Text());
    });
    help->rewardNotReady.AddListener([] { ShowRewardNotReady(); });
    slot.button->onClick.AddListener(help, &GameComponents::ButtonHelp::OnClick);
}

void WireInteractable(Platform::EventSlot<bool>& slot, Platform::Button* button) {
    Platform::Ref<Platform::Button> ref(button);
    slot.AddListener(std::function<void(bool)>([ref](bool on) {
        if (ref) ref->interactable = on;
    }));
}

// The chime of a cleared triple, played by the long-lived sound manager.
void WireClearingSound(GameComponents::LevelView& level) {
    auto* tray = level.gameObject()->GetComponentInChildren<GameComponents::StackingStoreView>(true);
    auto* sounds = Shared().soundManagerEvent;
    if (!tray || !sounds) return;
    const Platform::AudioClip clip = Platform::AudioClip::Named(Art::kSoundClear);
    tray->eventPlaySoundDestroy.AddListener(
        sounds, std::function<void(SoundManager::SoundManagerEvent&)>(
                    [clip](SoundManager::SoundManagerEvent& s) { s.PlayEffect(clip); }));
}

// A press on a covered or locked tile answers with a soft knock.
void WireBlockedSound(GameComponents::LevelView& level) {
    auto* sounds = Shared().soundManagerEvent;
    if (!sounds) return;
    const Platform::AudioClip clip = Platform::AudioClip::Named(Art::kSoundBlocked);
    for (auto* cell : level.gameObject()->GetComponentsInChildren<GameComponents::CellView>(true))
        cell->onBlocked.AddListener(sounds,
                                    std::function<void(SoundManager::SoundManagerEvent&)>(
                                        [clip](SoundManager::SoundManagerEvent& s) { s.PlayEffect(clip); }));
}

// One or two free slots left: the free slots glow and the pick sounds tenser until slots free up.
void WireTrayWarning(GameComponents::LevelView& level, SoundManager::PopSoundPlayerEvent* pop) {
    auto* tray = level.gameObject()->GetComponentInChildren<GameComponents::StackingStoreView>(true);
    if (!tray) return;
    tray->warningSprite = Platform::Sprite{Art::kTrayWarning};
    Platform::Ref<SoundManager::PopSoundPlayerEvent> popRef(pop);
    tray->onNearlyFullChanged.AddListener(std::function<void(bool)>([popRef](bool warn) {
        SoundManager::PopSoundPlayer* player = popRef ? popRef->Instance() : nullptr;
        if (!player || !player->source) return;
        player->source->clip = Platform::AudioClip::Named(warn ? Art::kSoundPickWarn : Art::kSoundPick);
    }));
}

// The first level's one line of help, over the board's top row.
// One teaching line above a level's board, in the player's language.
void AddLevelLine(GameComponents::LevelView& level, const char* name, const char* textKey, float fontSize,
                  float above) {
    Platform::GameObject* line = level.gameObject()->CreateChild(name);
    // The template is not active yet, so its tiles are measured one by one.
    float top = 0;
    bool any = false;
    for (const auto* cell : level.gameObject()->GetComponentsInChildren<GameComponents::CellView>(true)) {
        top = any ? std::max(top, cell->Max().y) : cell->Max().y;
        any = true;
    }
    line->SetLocalPosition({0, top + above, -1});
    auto* text = line->AddComponent<Platform::TextRenderer>();
    text->fontSize = fontSize;
    text->sortingOrder = 40;
    auto* localize = line->AddComponent<Localization::TextLocalizeDynamic>();
    localize->data = Localization::FindText(textKey);
    localize->action.AddListener(
        text, std::function<void(Platform::TextRenderer&, std::string)>(
                  [](Platform::TextRenderer& r, std::string s) { r.text = std::move(s); }));
}

// The teaching guide inside the first level: a hand beside the group to pick.
void AddTutorial(GameComponents::LevelView& level, Platform::GameObject* helpBar) {
    Platform::GameObject* root = level.gameObject()->CreateChild("Tutorial");
    Platform::GameObject* hand = root->CreateChild("Hand");
    hand->SetLocalPosition({0, 0, -1});
    auto* picture = hand->AddComponent<Platform::SpriteRenderer>();
    picture->sprite = Platform::Sprite{Art::kHand};
    picture->size = {0.95f, 0.95f};
    picture->sortingOrder = 50;
    hand->SetActive(false);
    auto* tutorial = root->AddComponent<GameComponents::LevelTutorialView>();
    tutorial->handView = hand;
    tutorial->helpBar = helpBar;
    // Below and right of the tile, the fingertip on its lower edge: the icon stays in sight.
    tutorial->handOffset = {0.43f, -0.82f};
}

// Arrow keys, Enter or Space and 1, 2, 3 for desktop players; the ring over the chosen tile
// lives beside the levels so it outlasts each of them.
void AddKeyboardPlay(Platform::Scene& scene, GameComponents::LevelGenerator* generator, const GameScene& game,
                     Ui::PopupEvent* popupEvent) {
    Platform::GameObject* ringObject = scene.CreateObject("KeyboardHighlight");
    auto* ring = ringObject->AddComponent<Platform::SpriteRenderer>();
    ring->sprite = Platform::Sprite{Art::kTileFocus};
    ring->sortingOrder = 40;
    ringObject->SetActive(false);
    auto* keys = generator->gameObject()->AddComponent<GameComponents::KeyboardPlay>();
    keys->generator = generator;
    keys->boosterButtons = {game.shuffle.button, game.undo.button, game.autoPick.button};
    keys->popupEvent = popupEvent;
    keys->highlight = ring;
}

}  // namespace

RewardButton MakeRewardButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                              const std::string& textKey) {
    RewardButton out;
    out.button = MakeButton(parent, name, rect, textKey, Art::kButtonBlue);
    // The advertisement mark sits at the left end, the label in the room to its right.
    RectSpec icon;
    icon.anchor = {0, 0.5f};
    icon.pos = {56, 4};
    icon.size = {56, 56};
    MakeImage(out.button->gameObject(), "AdsIcon", icon, "emoji:🎬");
    if (Platform::GameObject* label = out.button->gameObject()->Find("Label"))
        if (auto* labelRect = label->GetComponent<Platform::RectTransform>()) {
            labelRect->anchoredPosition.x += 32;
            labelRect->sizeDelta.x -= 64;
        }
    out.reward = out.button->gameObject()->AddComponent<AdsManager::ButtonReward>();
    out.reward->adsManager = Services::CreateServiceAssets().adsManager;
    out.button->onClick.AddListener(out.reward, &AdsManager::ButtonReward::ShowReward);
    out.reward->onRewardFailedOpen.AddListener([] { ShowRewardNotReady(); });
    Platform::Ref<Platform::Image> look(out.button->gameObject()->GetComponent<Platform::Image>());
    out.reward->onRewardReady.AddListener([look] {
        if (look) look->sprite = Platform::Sprite{Art::kButtonBlue};
    });
    out.reward->onRewardNotReady.AddListener([look] {
        if (look) look->sprite = Platform::Sprite{Art::kButtonGrey};
    });
    return out;
}

void CreatePuzzleAssets() {
    auto* gameData = Shared().gameData;
    MakeSaved<DataManager::MoneyStoreObject>(kGoldInLevel, gameData, 0.0);
    MakeSaved<DataManager::SavedDataIntObject>(kLevelIndexToShowAds, gameData, 3);
    MakeSaved<DataManager::SavedDataIntObject>(kRequireLevelIndexToGetPet, gameData, 4);
    auto* icons = Platform::Assets::Create<GameComponents::IconResources>(kIcons);
    icons->textures = Catalogue().icons;
    for (const std::string& p : Catalogue().iconProblems) Platform::Log::Error("{0}", p);
    if (icons->textures.empty()) icons->textures = Puzzle::DefaultIconTextures();
    Platform::Assets::Create<Shell::DollarFlyUpController>(kDollarFlyUpController);
    Platform::Assets::Create<AdsManager::BannerSizeViewEventObject>(kBannerSizeViewEventObject);
    Services::CreateServiceAssets();
    // The start-up check has refused broken levels; whatever still fails to read is logged and
    // left out rather than emptying the whole list.
    auto* templates = Platform::Assets::Create<LevelTemplates>(kLevelTemplates);
    const Puzzle::SequenceReport& levels = Catalogue().levels;
    for (const std::string& p : levels.problems) Platform::Log::Error("Cannot Load Levels: {0}", p);
    if (std::shared_ptr<const ContentCatalogue> shared = SharedCatalogue())
        templates->sequence = std::shared_ptr<const Puzzle::LevelSequence>(shared, &shared->levels.sequence);
    CreateChallengeAssets();
}

PuzzleScene BuildPuzzleScene(GameScene& game) {
    PuzzleScene out;
    Platform::Scene& scene = *game.scene;

    // --- data assets -----------------------------------------------------------------
    auto* gameData = Shared().gameData;
    auto* gold = Shared().gold;
    auto* levelIndex = Shared().levelIndex;
    auto* goldInLevel = Asset<DataManager::MoneyStoreObject>(kGoldInLevel);
    auto* icons = Asset<GameComponents::IconResources>(kIcons);
    auto* coins = Asset<Shell::DollarFlyUpController>(kDollarFlyUpController);
    auto* bannerEvent = Asset<AdsManager::BannerSizeViewEventObject>(kBannerSizeViewEventObject);
    const Services::ServiceAssets services{Asset<AdsManager::AdsManager>("AdsManager"),
                                           Asset<AdsManager::AdsController>("AdsController"),
                                           Asset<Analytics::AnalyticController>("AnalyticController")};
    auto* popupEvent = Shared().popupEvent;

    Platform::GameObject* systems = scene.FindRoot("Systems");
    if (!systems) systems = scene.CreateObject("Systems");
    Services::CreateServiceObjects(*systems, services, gameData);
    // Ads start once per run, on the first game scene.
    auto* adsStart = systems->AddComponent<Shell::AutoInit>();
    Platform::Ref<AdsManager::AdsController> controller(services.adsController);
    adsStart->initEvent.AddListener([controller] {
        static Platform::Ref<AdsManager::AdsController> started;
        if (!controller || started.Get() == controller.Get()) return;
        started = controller.Get();
        controller->Init();
    });

    // --- cameras and the free area -----------------------------------------------------
    Platform::GameObject* mainCameraObject = scene.FindRoot("Main Camera");
    Platform::Camera* camera =
        mainCameraObject ? mainCameraObject->GetComponent<Platform::Camera>() : nullptr;
    // A fixed camera that never moves: the anchors measure the screen through it, whatever the
    // level camera does. Its object stays inactive so it is never the one that draws.
    Platform::GameObject* layoutCameraObject = scene.CreateObject("LayoutCamera");
    layoutCameraObject->SetActive(false);
    layoutCameraObject->SetPosition({0, 0, -10});
    auto* layoutCamera = layoutCameraObject->AddComponent<Platform::Camera>();
    layoutCamera->orthographicSize = 10;

    Platform::GameObject* layout = scene.CreateObject("Layout");
    Platform::GameObject* placeholder = layout->CreateChild("BannerPlaceHolder");
    placeholder->SetPosition({0, -layoutCamera->orthographicSize, 0});
    Platform::GameObject* boosterBar =
        game.shuffle.button ? game.shuffle.button->gameObject()->Parent() : nullptr;
    Platform::GameObject* topBar = game.canvas ? game.canvas->Find("TopBar") : nullptr;
    auto makeAnchor = [&](Platform::GameObject* parent, const char* name) {
        auto* anchor = parent->CreateChild(name)->AddComponent<GameComponents::AnchorViewportView>();
        anchor->cam = layoutCamera;
        return anchor;
    };
    auto* botAnchor = makeAnchor(placeholder, "BotAnchor");
    auto* topAnchor = makeAnchor(layout, "TopAnchor");
    auto* leftAnchor = makeAnchor(layout, "LeftAnchor");
    auto* rightAnchor = makeAnchor(layout, "RightAnchor");
    auto* freeSpace = layout->AddComponent<GameComponents::FreeSpaceCalculation>();
    freeSpace->botAnchor = botAnchor;
    freeSpace->topAnchor = topAnchor;
    freeSpace->leftAnchor = leftAnchor;
    freeSpace->rightAnchor = rightAnchor;

    auto* banner = layout->AddComponent<AdsManager::BannerSizeView>();
    banner->adsManager = services.adsManager;
    banner->bannerPlaceHolder = placeholder;
    Platform::Ref<AdsManager::BannerSizeViewEventObject> bannerRef(bannerEvent);
    banner->onViewUpdated.AddListener([bannerRef] {
        if (bannerRef) bannerRef->TriggerOnUpdated();
    });
    auto* bannerStart = layout->AddComponent<Shell::AutoInit>();
    Platform::Ref<Platform::Camera> layoutCameraRef(layoutCamera);
    bannerStart->initEvent.AddListener(banner, std::function<void(AdsManager::BannerSizeView&)>(
                                                   [layoutCameraRef](AdsManager::BannerSizeView& view) {
                                                       view.Setup(layoutCameraRef.Get());
                                                   }));

    // The anchors follow the interface's edges, on every screen shape and after every resize.
    auto* edges = layout->AddComponent<GameComponents::InterfaceEdges>();
    edges->cam = layoutCamera;
    edges->topBar = topBar ? topBar->GetComponent<Platform::RectTransform>() : nullptr;
    edges->bottomBar = boosterBar ? boosterBar->GetComponent<Platform::RectTransform>() : nullptr;
    edges->bannerView = banner;
    edges->topAnchor = topAnchor;
    edges->botAnchor = botAnchor;
    edges->leftAnchor = leftAnchor;
    edges->rightAnchor = rightAnchor;
    const UiSpec gameUi = UiSpec::Load("game_scene");
    edges->margin = gameUi.Number("layout_margin");
    for (const BoosterSlot* slot : {&game.shuffle, &game.undo, &game.autoPick})
        if (slot->button)
            edges->bottomBarItems.emplace_back(
                slot->button->gameObject()->GetComponent<Platform::RectTransform>());
    edges->columnStep = gameUi.Number("booster_column_step");
    edges->columnWidth = gameUi.Number("booster_column_width");
    edges->bottomReserve = gameUi.Number("landscape_bottom_reserve");
    edges->Place();

    // --- the level sequence ------------------------------------------------------------
    auto* generatorObject = game.worldRoot ? game.worldRoot : scene.CreateObject("Level");
    auto* generator = generatorObject->AddComponent<GameComponents::LevelGenerator>();
    generator->levelIndex = levelIndex;
    generator->goldInLevel = goldInLevel;
    generator->popupEvent = popupEvent;
    generator->freeSpaceCalculation = freeSpace;
    generator->bannerSizeViewEventObject = bannerEvent;
    out.generator = generator;

    Puzzle::LevelBuildSettings settings;
    settings.iconResource = icons;
    settings.goldStore = gold;
    settings.goldInLevelStore = goldInLevel;
    settings.dollarFlyUpController = coins;
    settings.popSoundPlayerEvent =
        Platform::Assets::Find<SoundManager::PopSoundPlayerEvent>(AssetNames::kPopSoundPlayerEvent);
    settings.camera = camera;
    if (const auto* templates = Asset<LevelTemplates>(kLevelTemplates)) {
        // Boards are built when their level is dealt: the loop holds hundreds of templates.
        Platform::Scene* levelScene = &scene;
        Platform::Ref<Platform::Button> shuffle(game.shuffle.button), undo(game.undo.button),
            autoPick(game.autoPick.button);
        Platform::Ref<Platform::GameObject> helpBar(boosterBar);
        generator->templateBuilder = [templates, settings, levelScene, shuffle, undo, autoPick, helpBar](
                                         bool introductory, std::size_t slot) -> GameComponents::LevelView* {
            const auto& list = introductory ? templates->sequence->levelUp : templates->sequence->loop;
            if (slot >= list.size()) return nullptr;
            GameComponents::LevelView* level = Puzzle::BuildLevelTemplate(list[slot], settings, *levelScene);
            WireInteractable(level->methodInteractableButtonShuffle, shuffle.Get());
            WireInteractable(level->methodInteractableButtonUndo, undo.Get());
            WireInteractable(level->methodInteractableButtonAutoPick, autoPick.Get());
            WireClearingSound(*level);
            WireBlockedSound(*level);
            WireTrayWarning(*level, settings.popSoundPlayerEvent);
            if (introductory && slot == 0) {
                AddTutorial(*level, helpBar.Get());
                AddLevelLine(*level, "FirstLevelLine", "first_level_hint", 0.55f, 0.75f);
            }
            // The second level is the first with tiles under others: one line says how they open.
            if (introductory && slot == 1)
                AddLevelLine(*level, "CoveredTilesLine", "covered_tiles_hint", 0.36f, 0.8f);
            return level;
        };
        generator->boardsLevelUp.resize(templates->sequence->levelUp.size());
        generator->boardsLoop.resize(templates->sequence->loop.size());
    }

    // --- the background ----------------------------------------------------------------
    if (Platform::GameObject* backgroundObject = scene.FindRoot("Background")) {
        auto* background = backgroundObject->AddComponent<GameComponents::BackgroundView>();
        background->spriteRenderer = backgroundObject->GetComponent<Platform::SpriteRenderer>();
        background->levelIndex = levelIndex;
        background->levelEachBg = 3;
        background->sprites = {Platform::Sprite{Art::kBgMeadow}, Platform::Sprite{Art::kBgFarm}};
        generator->eventBoardGenerated.AddListener(background,
                                                   &GameComponents::BackgroundView::OnBoardGenerated);
        // Every later layout (a resize, a new banner room) moves the camera: the picture follows.
        generator->eventLevelSetupLayout.AddListener(background,
                                                     &GameComponents::BackgroundView::StartUpdateBgLayout);
    }

    // --- boosters and coins ------------------------------------------------------------
    using GameComponents::ILevelView;
    WireBooster(game.shuffle, generator, services.adsManager, &ILevelView::Shuffle, &ILevelView::CanShuffle,
                "booster_cannot_shuffle");
    WireBooster(game.undo, generator, services.adsManager, &ILevelView::Undo, &ILevelView::CanUndo,
                "booster_cannot_undo");
    WireBooster(game.autoPick, generator, services.adsManager, &ILevelView::AutoPick,
                &ILevelView::CanAutoPick, "booster_cannot_autopick");
    Puzzle::BuildCoinSpawner(scene, coins, camera);
    AddKeyboardPlay(scene, generator, game, popupEvent);

    // --- saves -------------------------------------------------------------------------
    // Coins still flying are paid before any save, or closing the game would lose them; a save
    // at each level's end and start means a kill or a power cut loses one level at most.
    if (auto* dataManager = systems->GetComponent<DataManager::DataManager>()) {
        Platform::Ref<Shell::DollarFlyUpController> coinsRef(coins);
        dataManager->callBackBeforeFullSave.AddListener([coinsRef] {
            if (Shell::DollarFlyUpGenerator* spawner = coinsRef ? coinsRef->Generator() : nullptr)
                spawner->SettleAll();
        });
        Platform::Ref<DataManager::DataManager> saver(dataManager);
        const auto save = [saver] {
            if (saver) saver->SaveAll();
        };
        generator->eventLevelEnded.AddListener(save);
        generator->eventNextLevel.AddListener(save);
        // A save that failed asks the player between levels, never while tiles are being picked:
        // from the deal until the level's own popup opens, a second after its last pick, when
        // no tap of the level can still be on its way.
        if (auto* notice = systems->GetComponent<Ui::SaveFailedNotice>()) {
            auto inPlay = std::make_shared<bool>(false);
            generator->eventBoardGenerated.AddListener(
                [inPlay](GameComponents::ILevelView*) { *inPlay = true; });
            generator->eventLevelEnded.AddListener([inPlay] { *inPlay = false; });
            notice->busy = [inPlay] { return *inPlay; };
        }
    } else {
        Platform::MissingReference(nullptr, "DataManager", Platform::LogLevel::Error);
    }

    // --- popups ------------------------------------------------------------------------
    if (game.popupRoot) {
        BuildPopupGameResult(game.popupRoot, out);
        BuildPopupGameOver(game.popupRoot, out);
        BuildPopupGifts(game.popupRoot, out);
    }
    const ChallengeScene challenge = BuildTimeChallenge(game, out);

    // --- autoplay ----------------------------------------------------------------------
    if (Puzzle::AutoplaySettings().enabled || Puzzle::AutoplaySettings().startLevel >= 0) {
        auto* driver = systems->AddComponent<Puzzle::AutoplayDriver>();
        driver->options = Puzzle::AutoplaySettings();
        driver->generator = generator;
        driver->gold = gold;
        driver->nextButton = out.nextButton;
        driver->reviveButton = out.reviveButton;
        driver->retryButton = out.retryButton;
        driver->settingsButton = game.settingsButton;
        driver->challenge = challenge.autoplay;
    }
    return out;
}

}  // namespace Content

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
#include "shell/auto_init.h"
#include "shell/dollar_fly_up.h"
#include "shell/first_time_hint.h"
#include "shell/pop_sound_player.h"
#include "shell/save_failed_notice.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys the puzzle reads from the game scene's layout (the rest are the game scene's own), for the
// start-up check.
const LayoutKeys kGameSceneKeys("game_scene", {"booster_column_step", "booster_column_width",
                                               "landscape_bottom_reserve", "layout_margin"});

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

// Lets a level switch a booster button on and off. The Ref takes a null button as well: the
// listener is added all the same and does nothing when called.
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
    // The player is fetched when the warning changes, since it may not exist while the levels are
    // built. The clip is replaced on the shared source, so the next picks use it, and the call
    // with false puts the usual sound back.
    tray->onNearlyFullChanged.AddListener(std::function<void(bool)>([popRef](bool warn) {
        SoundManager::PopSoundPlayer* player = popRef ? popRef->Instance() : nullptr;
        if (!player || !player->source) return;
        player->source->clip = Platform::AudioClip::Named(warn ? Art::kSoundPickWarn : Art::kSoundPick);
    }));
}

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
    // Higher than the hint line's 40, so the hand is drawn over the text where the two meet.
    picture->sortingOrder = 50;
    // The hand starts hidden. The view that controls it is added to the parent and not to the
    // hand, so it stays active while the hand is off.
    hand->SetActive(false);
    auto* tutorial = root->AddComponent<GameComponents::LevelTutorialView>();
    tutorial->handView = hand;
    // BuildPuzzleScene passes the booster bar here, which is null when the scene has no shuffle
    // button.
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
    // The ring has no tile to mark yet, so it starts hidden; the keyboard component holds its
    // renderer and can show it later.
    ringObject->SetActive(false);
    auto* keys = generator->gameObject()->AddComponent<GameComponents::KeyboardPlay>();
    keys->generator = generator;
    // The order is that of the keys 1, 2 and 3: shuffle, undo, auto-pick. The component gets the
    // buttons themselves, so it can go through the same presses that WireBooster set up.
    keys->boosterButtons = {game.shuffle.button, game.undo.button, game.autoPick.button};
    keys->popupEvent = popupEvent;
    keys->highlight = ring;
}

}  // namespace

RewardButton MakeRewardButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                              const std::string& textKey) {
    RewardButton out;
    const LabelledButton made = MakeLabelledButton(parent, name, rect, textKey, Art::kButtonBlue);
    out.button = made.button;
    // The advertisement mark sits at the left end, the label in the room to its right.
    RectSpec icon;
    icon.anchor = {0, 0.5f};
    icon.pos = {56, 4};
    icon.size = {56, 56};
    out.adsIcon = MakeImage(out.button->gameObject(), "AdsIcon", icon, "emoji:🎬")->gameObject();
    if (made.label)
        if (auto* labelRect = made.label->gameObject()->GetComponent<Platform::RectTransform>()) {
            labelRect->anchoredPosition.x += 32;
            labelRect->sizeDelta.x -= 64;
        }
    out.reward = out.button->gameObject()->AddComponent<AdsManager::ButtonReward>();
    out.reward->adsManager = SharedPuzzle().services.adsManager;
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

const PuzzleAssets& SharedPuzzle() {
    return Located<PuzzleAssets>("puzzle");
}

void CreatePuzzleAssets() {
    auto* gameData = Shared().gameData;
    PuzzleAssets* assets = Platform::Assets::Provide<PuzzleAssets>();
    assets->goldInLevel = MakeSaved<DataManager::MoneyStoreObject>(kGoldInLevel, gameData, 0.0);
    assets->levelIndexToShowAds =
        MakeSaved<DataManager::SavedDataIntObject>(kLevelIndexToShowAds, gameData, 3);
    assets->requireLevelIndexToGetPet =
        MakeSaved<DataManager::SavedDataIntObject>(kRequireLevelIndexToGetPet, gameData, 4);
    auto* icons = Platform::Assets::Create<GameComponents::IconResources>(kIcons);
    assets->icons = icons;
    icons->textures = Catalogue().icons;
    for (const std::string& p : Catalogue().iconProblems) Platform::Log::Error("{0}", p);
    if (icons->textures.empty()) icons->textures = Puzzle::DefaultIconTextures();
    assets->coins = Platform::Assets::Create<Shell::DollarFlyUpController>(kDollarFlyUpController);
    assets->bannerEvent =
        Platform::Assets::Create<AdsManager::BannerSizeViewEventObject>(kBannerSizeViewEventObject);
    assets->services = Services::CreateServiceAssets();
    // The start-up check has refused broken levels; whatever still fails to read is logged and
    // left out rather than emptying the whole list.
    auto* templates = Platform::Assets::Create<LevelTemplates>(kLevelTemplates);
    const Puzzle::SequenceReport& levels = Catalogue().levels;
    for (const std::string& p : levels.problems) Platform::Log::Error("Cannot Load Levels: {0}", p);
    if (std::shared_ptr<const ContentCatalogue> shared = SharedCatalogue())
        templates->sequence = std::shared_ptr<const Puzzle::LevelSequence>(shared, &shared->levels.sequence);
    assets->templates = templates;
    CreateChallengeAssets(*assets);
}

namespace {

// The services' scene objects, and the ads' start once per run, on the first game scene.
Platform::GameObject* BuildServiceObjects(Platform::Scene& scene, const Services::ServiceAssets& services) {
    Platform::GameObject* systems = scene.FindRoot("Systems");
    if (!systems) systems = scene.CreateObject("Systems");
    Services::CreateServiceObjects(*systems, services, Shared().gameData);
    auto* adsStart = systems->AddComponent<Shell::AutoInit>();
    Platform::Ref<AdsManager::AdsController> controller(services.adsController);
    adsStart->initEvent.AddListener([controller] {
        static Platform::Ref<AdsManager::AdsController> started;
        if (!controller || started.Get() == controller.Get()) return;
        started = controller.Get();
        controller->Init();
    });
    return systems;
}

// A fixed camera that never moves: the anchors measure the screen through it, whatever the
// level camera does. Its object stays inactive so it is never the one that draws.
Platform::Camera* MakeLayoutCamera(Platform::Scene& scene) {
    Platform::GameObject* object = scene.CreateObject("LayoutCamera");
    object->SetActive(false);
    object->SetPosition({0, 0, -10});
    auto* camera = object->AddComponent<Platform::Camera>();
    camera->orthographicSize = 10;
    return camera;
}

// Where the free area ends on each side.
struct FreeAreaAnchors {
    GameComponents::AnchorViewportView* bottom = nullptr;
    GameComponents::AnchorViewportView* top = nullptr;
    GameComponents::AnchorViewportView* left = nullptr;
    GameComponents::AnchorViewportView* right = nullptr;
};

FreeAreaAnchors MakeAnchors(Platform::GameObject* layout, Platform::GameObject* placeholder,
                            Platform::Camera* layoutCamera) {
    auto makeAnchor = [layoutCamera](Platform::GameObject* parent, const char* name) {
        auto* anchor = parent->CreateChild(name)->AddComponent<GameComponents::AnchorViewportView>();
        anchor->cam = layoutCamera;
        return anchor;
    };
    FreeAreaAnchors anchors;
    anchors.bottom = makeAnchor(placeholder, "BotAnchor");
    anchors.top = makeAnchor(layout, "TopAnchor");
    anchors.left = makeAnchor(layout, "LeftAnchor");
    anchors.right = makeAnchor(layout, "RightAnchor");
    return anchors;
}

// The banner's room at the bottom; its changes reach the level sequence through the event object.
AdsManager::BannerSizeView* MakeBannerView(Platform::GameObject* layout, Platform::GameObject* placeholder,
                                           Platform::Camera* layoutCamera) {
    const PuzzleAssets& assets = SharedPuzzle();
    auto* banner = layout->AddComponent<AdsManager::BannerSizeView>();
    banner->adsManager = assets.services.adsManager;
    banner->bannerPlaceHolder = placeholder;
    Platform::Ref<AdsManager::BannerSizeViewEventObject> bannerRef(assets.bannerEvent);
    banner->onViewUpdated.AddListener([bannerRef] {
        if (bannerRef) bannerRef->TriggerOnUpdated();
    });
    auto* bannerStart = layout->AddComponent<Shell::AutoInit>();
    Platform::Ref<Platform::Camera> layoutCameraRef(layoutCamera);
    bannerStart->initEvent.AddListener(banner, std::function<void(AdsManager::BannerSizeView&)>(
                                                   [layoutCameraRef](AdsManager::BannerSizeView& view) {
                                                       view.Setup(layoutCameraRef.Get());
                                                   }));
    return banner;
}

// The anchors follow the interface's edges, on every screen shape and after every resize.
void MakeInterfaceEdges(Platform::GameObject* layout, const GameScene& game, Platform::Camera* layoutCamera,
                        const FreeAreaAnchors& anchors, AdsManager::BannerSizeView* banner) {
    auto* edges = layout->AddComponent<GameComponents::InterfaceEdges>();
    edges->cam = layoutCamera;
    edges->topBar = game.topBar ? game.topBar->GetComponent<Platform::RectTransform>() : nullptr;
    edges->bottomBar = game.boosterBar ? game.boosterBar->GetComponent<Platform::RectTransform>() : nullptr;
    edges->bannerView = banner;
    edges->topAnchor = anchors.top;
    edges->botAnchor = anchors.bottom;
    edges->leftAnchor = anchors.left;
    edges->rightAnchor = anchors.right;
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
}

// The free area for the level between the top bar and the booster bar, with room for the banner.
GameComponents::FreeSpaceCalculation* BuildFreeArea(Platform::Scene& scene, const GameScene& game) {
    Platform::Camera* layoutCamera = MakeLayoutCamera(scene);
    Platform::GameObject* layout = scene.CreateObject("Layout");
    Platform::GameObject* placeholder = layout->CreateChild("BannerPlaceHolder");
    placeholder->SetPosition({0, -layoutCamera->orthographicSize, 0});
    const FreeAreaAnchors anchors = MakeAnchors(layout, placeholder, layoutCamera);
    auto* freeSpace = layout->AddComponent<GameComponents::FreeSpaceCalculation>();
    freeSpace->botAnchor = anchors.bottom;
    freeSpace->topAnchor = anchors.top;
    freeSpace->leftAnchor = anchors.left;
    freeSpace->rightAnchor = anchors.right;
    AdsManager::BannerSizeView* banner = MakeBannerView(layout, placeholder, layoutCamera);
    MakeInterfaceEdges(layout, game, layoutCamera, anchors, banner);
    return freeSpace;
}

// Boards are built when their level is dealt: the loop holds hundreds of templates. Each gets
// the booster buttons' switches, its sounds and, on the first two levels, their lessons.
void SetTemplateBuilder(GameComponents::LevelGenerator& generator, const LevelTemplates& templates,
                        const Puzzle::LevelBuildSettings& settings, const GameScene& game) {
    Platform::Scene* levelScene = game.scene;
    Platform::Ref<Platform::Button> shuffle(game.shuffle.button), undo(game.undo.button),
        autoPick(game.autoPick.button);
    Platform::Ref<Platform::GameObject> helpBar(game.boosterBar);
    const LevelTemplates* list = &templates;
    generator.templateBuilder = [list, settings, levelScene, shuffle, undo, autoPick, helpBar](
                                    bool introductory, std::size_t slot) -> GameComponents::LevelView* {
        const auto& levels = introductory ? list->sequence->levelUp : list->sequence->loop;
        if (slot >= levels.size()) return nullptr;
        GameComponents::LevelView* level = Puzzle::BuildLevelTemplate(levels[slot], settings, *levelScene);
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
    generator.boardsLevelUp.resize(templates.sequence->levelUp.size());
    generator.boardsLoop.resize(templates.sequence->loop.size());
}

// The level sequence under the level root, dealing boards from the level templates.
GameComponents::LevelGenerator* BuildLevelSequence(const GameScene& game, Platform::Camera* camera,
                                                   GameComponents::FreeSpaceCalculation* freeSpace) {
    const SharedAssets& shared = Shared();
    const PuzzleAssets& assets = SharedPuzzle();
    auto* generatorObject = game.worldRoot ? game.worldRoot : game.scene->CreateObject("Level");
    auto* generator = generatorObject->AddComponent<GameComponents::LevelGenerator>();
    generator->levelIndex = shared.levelIndex;
    generator->goldInLevel = assets.goldInLevel;
    generator->popupEvent = shared.popupEvent;
    generator->freeSpaceCalculation = freeSpace;
    generator->bannerSizeViewEventObject = assets.bannerEvent;

    Puzzle::LevelBuildSettings settings;
    settings.iconResource = assets.icons;
    settings.goldStore = shared.gold;
    settings.goldInLevelStore = assets.goldInLevel;
    settings.dollarFlyUpController = assets.coins;
    settings.popSoundPlayerEvent = shared.popSoundPlayerEvent;
    settings.camera = camera;
    if (assets.templates) SetTemplateBuilder(*generator, *assets.templates, settings, game);
    return generator;
}

void BuildBackground(Platform::Scene& scene, GameComponents::LevelGenerator* generator) {
    Platform::GameObject* backgroundObject = scene.FindRoot("Background");
    if (!backgroundObject) return;
    auto* background = backgroundObject->AddComponent<GameComponents::BackgroundView>();
    background->spriteRenderer = backgroundObject->GetComponent<Platform::SpriteRenderer>();
    background->levelIndex = Shared().levelIndex;
    background->levelEachBg = 3;
    background->sprites = {Platform::Sprite{Art::kBgMeadow}, Platform::Sprite{Art::kBgFarm}};
    generator->eventBoardGenerated.AddListener(background, &GameComponents::BackgroundView::OnBoardGenerated);
    // Every later layout (a resize, a new banner room) moves the camera: the picture follows.
    generator->eventLevelSetupLayout.AddListener(background,
                                                 &GameComponents::BackgroundView::StartUpdateBgLayout);
}

void WireBoosters(const GameScene& game, GameComponents::LevelGenerator* generator) {
    using GameComponents::ILevelView;
    AdsManager::AdsManager* ads = SharedPuzzle().services.adsManager;
    WireBooster(game.shuffle, generator, ads, &ILevelView::Shuffle, &ILevelView::CanShuffle,
                "booster_cannot_shuffle");
    WireBooster(game.undo, generator, ads, &ILevelView::Undo, &ILevelView::CanUndo, "booster_cannot_undo");
    WireBooster(game.autoPick, generator, ads, &ILevelView::AutoPick, &ILevelView::CanAutoPick,
                "booster_cannot_autopick");
}

// Coins still flying are paid before any save, or closing the game would lose them; a save
// at each level's end and start means a kill or a power cut loses one level at most.
void WireSaves(Platform::GameObject* systems, GameComponents::LevelGenerator* generator) {
    auto* dataManager = systems->GetComponent<DataManager::DataManager>();
    if (!dataManager) {
        Platform::MissingReference(nullptr, "DataManager", Platform::LogLevel::Error);
        return;
    }
    Platform::Ref<Shell::DollarFlyUpController> coinsRef(SharedPuzzle().coins);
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
        generator->eventBoardGenerated.AddListener([inPlay](GameComponents::ILevelView*) { *inPlay = true; });
        generator->eventLevelEnded.AddListener([inPlay] { *inPlay = false; });
        notice->busy = [inPlay] { return *inPlay; };
    }
}

void AddAutoplay(Platform::GameObject* systems, const GameScene& game, const PuzzleScene& puzzle,
                 const ChallengeScene& challenge) {
    if (!Puzzle::AutoplaySettings().enabled && Puzzle::AutoplaySettings().startLevel < 0) return;
    auto* driver = systems->AddComponent<Puzzle::AutoplayDriver>();
    driver->options = Puzzle::AutoplaySettings();
    driver->generator = puzzle.generator;
    driver->gold = Shared().gold;
    driver->nextButton = puzzle.nextButton;
    driver->reviveButton = puzzle.reviveButton;
    driver->retryButton = puzzle.retryButton;
    driver->settingsButton = game.settingsButton;
    driver->challenge = challenge.autoplay;
}

}  // namespace

PuzzleScene BuildPuzzleScene(GameScene& game) {
    PuzzleScene out;
    Platform::Scene& scene = *game.scene;
    Platform::GameObject* systems = BuildServiceObjects(scene, SharedPuzzle().services);
    Platform::GameObject* mainCameraObject = scene.FindRoot("Main Camera");
    Platform::Camera* camera =
        mainCameraObject ? mainCameraObject->GetComponent<Platform::Camera>() : nullptr;
    GameComponents::FreeSpaceCalculation* freeSpace = BuildFreeArea(scene, game);
    out.generator = BuildLevelSequence(game, camera, freeSpace);
    BuildBackground(scene, out.generator);
    WireBoosters(game, out.generator);
    Puzzle::BuildCoinSpawner(scene, SharedPuzzle().coins, camera);
    AddKeyboardPlay(scene, out.generator, game, Shared().popupEvent);
    WireSaves(systems, out.generator);
    if (game.popupRoot) {
        BuildPopupGameResult(game.popupRoot, out);
        BuildPopupGameOver(game.popupRoot, out);
        BuildPopupGifts(game.popupRoot, out);
    }
    const ChallengeScene challenge = BuildTimeChallenge(game, out);
    AddAutoplay(systems, game, out, challenge);
    return out;
}

}  // namespace Content

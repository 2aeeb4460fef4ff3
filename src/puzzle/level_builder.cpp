/*
 * The level tree is built top down: an inactive root, then the board, then the tray, and last the
 * level controller, which takes the finished tray. While the board places its tiles it also
 * collects their object paths by layer, and these paths become the tracks of the fade-in clip, so
 * object names and tracks have to agree. Board tiles and the clearing effect share one look. Play
 * uses copies of the finished tree, and only the copy is switched on. The coin spawner is built
 * separately and needs no level.
 */
#include "puzzle/level_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "puzzle/board_view.h"
#include "puzzle/cell_destroy_view.h"
#include "puzzle/stacking_store_view.h"
#include "shell/art_names.h"

namespace Puzzle {

using namespace GameComponents;
using Platform::GameObject;
using Platform::Vector2;
using Platform::Vector3;

// The fade-in tracks find layers by this name, so the objects and the track paths must both take
// it from here. BuildBoard makes one object per depth, which keeps the name unique below the
// board.
std::string DeepObjectName(int deep) {
    return fmt::format("Deep_{0}", deep);
}
// The index is the tile's place in the whole template, not within its layer, so no two tiles of a
// board share a name.
std::string CellObjectName(int index) {
    return fmt::format("Cell_{0}", index);
}

// Each texture is named by a prefix and the picture's own character instead of an image path. The
// number of entries has to agree with kDesignIconLimit, the designer's limit on distinct icons.
std::vector<Platform::Texture> DefaultIconTextures() {
    static const char* const kIcons[] = {"🍎",    "🍐", "🍊", "🍋", "🍌", "🍉", "🍇", "🍓",    "🍒",    "🍑",
                                         "🥕", "🌽", "🍄", "🌻", "🌷", "🌸", "🍀", "🥚", "🧀", "🍯"};
    std::vector<Platform::Texture> out;
    for (const char* icon : kIcons) out.push_back({std::string("emoji:") + icon});
    return out;
}

namespace {

// Hidden until the level fades in, then one layer after the other, farthest first; each layer's
// part of the clip ends with the event that reports it.
std::shared_ptr<Platform::AnimatorController> MakeFadeIn(
    const std::vector<std::pair<int, std::vector<std::string>>>& layers, const LevelBuildSettings& settings) {
    // Both clips get one track per tile on the same paths: this one holds alpha at 0, the other
    // raises it to 1.
    auto hidden = std::make_shared<Platform::AnimationClip>();
    hidden->name = "Hidden";
    auto fade = std::make_shared<Platform::AnimationClip>();
    fade->name = BoardView::FadeInNameID;

    std::vector<std::pair<int, std::vector<std::string>>> order = layers;
    // The highest layer number counts as farthest. Sorting is needed because the layers arrive in
    // the order in which the template first mentions them.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    float start = 0;
    for (const auto& [deep, paths] : order) {
        // Starts lie one stagger apart while each fade takes the full duration, so neighbouring
        // layers overlap when the stagger is shorter. With 0.3 and 0.12, three layers run from 0
        // to 0.3, 0.12 to 0.42 and 0.24 to 0.54.
        const float end = start + settings.layerFadeDuration;
        for (const std::string& path : paths) {
            hidden->tracks.push_back(
                {path, Platform::AnimProperty::Alpha, Platform::AnimationCurve::Constant(0)});
            Platform::AnimationCurve curve;
            curve.AddKey(0, 0);
            // This second zero holds a later layer dark until its turn. Without it the curve would
            // climb from time 0 and the layers would brighten together.
            curve.AddKey(start, 0, Platform::Ease::OutQuad);
            curve.AddKey(end, 1);
            fade->tracks.push_back({path, Platform::AnimProperty::Alpha, curve});
        }
        Platform::AnimationEvent e;
        e.time = end;
        e.function = BoardView::DeepFadeFinishedEvent;
        e.intParameter = deep;
        fade->events.push_back(e);
        // The clip has to reach the latest end, 0.54 for the three layers above, so that the last
        // layer gets to full alpha and its event lies within the clip.
        fade->length = std::max(fade->length, end);
        start += settings.layerFadeStagger;
    }

    auto controller = std::make_shared<Platform::AnimatorController>();
    controller->states.push_back({"Hidden", hidden, 1, ""});
    controller->states.push_back({BoardView::FadeInNameID, fade, 1, ""});
    controller->transitions.push_back({"", BoardView::FadeInNameID, BoardView::FadeInNameID});
    return controller;
}

// Adds no collider and no button, so the clearing effect can use the look without taking taps;
// AddTile adds both for tiles that are played.
CellView* AddTileLook(GameObject* g, Vector2 size, Platform::Object* iconResource) {
    auto* renderer = g->AddComponent<Platform::SpriteRenderer>();
    renderer->sprite = {Art::kTile};
    renderer->material = Art::kTileMaterial;
    renderer->size = size;
    auto* cell = g->AddComponent<CellView>();
    cell->targetRenderer = renderer;
    cell->size = size;
    cell->iconResource.objTarget = iconResource;
    return cell;
}

// One tile of the board: its look, its collider and its press.
void AddTile(GameObject* layer, const TemplateTile& tile, int index, const LevelBuildSettings& settings) {
    GameObject* g = layer->CreateChild(CellObjectName(index));
    g->SetLocalPosition({tile.x, tile.y, tile.z});
    CellView* cell = AddTileLook(g, tile.size, settings.iconResource);
    // The collider has the size of the picture, so the area that answers a press is the area
    // drawn.
    auto* collider = g->AddComponent<Platform::BoxCollider2D>();
    collider->size = tile.size;
    auto* press = g->AddComponent<CellPressButton>();
    press->onTapped.AddListener(cell, &CellView::OnPress);
}

// Board, one object per layer in the order the layers first appear, tiles in file order:
// the board then collects its tiles in the order the icon deal of the level tool assumes.
void BuildBoard(GameObject* root, const LevelTemplate& level, const LevelBuildSettings& settings) {
    GameObject* boardObject = root->CreateChild(kBoardName);
    auto* board = boardObject->AddComponent<BoardView>();
    // The map only finds a layer's object by depth; the vector keeps the order of first
    // appearance. Tiles of depths 2, 0, 2 give Deep_2 with Cell_0 and Cell_2, followed by Deep_0
    // with Cell_1.
    std::map<int, GameObject*> deepObjects;
    std::vector<std::pair<int, std::vector<std::string>>> layers;
    for (std::size_t i = 0; i < level.tiles.size(); ++i) {
        const TemplateTile& tile = level.tiles[i];
        const int deep = tile.GetDeep();
        auto it = deepObjects.find(deep);
        if (it == deepObjects.end()) {
            GameObject* d = boardObject->CreateChild(DeepObjectName(deep));
            d->AddComponent<DeepView>()->deepIndex = deep;
            it = deepObjects.emplace(deep, d).first;
            layers.push_back({deep, {}});
        }
        AddTile(it->second, tile, static_cast<int>(i), settings);
        // Paths start below the board because the animator sits on the board object, as in
        // "Deep_2/Cell_7". A path that misses its object would leave that tile out of the fade.
        for (auto& [d, paths] : layers)
            if (d == deep) paths.push_back(DeepObjectName(deep) + "/" + CellObjectName(static_cast<int>(i)));
    }
    auto* animator = boardObject->AddComponent<Platform::Animator>();
    animator->controller = MakeFadeIn(layers, settings);
    board->anim = animator;
}

// The clearing effect of a triple's tiles, pooled from one template the size of a slot.
CellDestroyViewGenerator* BuildDestroyEffects(GameObject* stackObject, Vector2 slot,
                                              const LevelBuildSettings& settings) {
    GameObject* effects = stackObject->CreateChild("DestroyEffects");
    auto* generator = effects->AddComponent<CellDestroyViewGenerator>();
    GameObject* effectTemplate = effects->CreateChild("DestroyEffect");
    // Switched off in its own right: InstantiateLevel activates only the root of a copy, so
    // otherwise the effect's template would be visible from the start of the level.
    effectTemplate->SetActive(false);
    auto* effect = effectTemplate->AddComponent<CellDestroyedAnimView>();
    effect->aliveTime = settings.destroyEffectAliveTime;
    GameObject* look = effectTemplate->CreateChild("Look");
    effect->view.objTarget = AddTileLook(look, slot, settings.iconResource);
    generator->template_ = effect;
    return generator;
}

// The tray, as wide as its slots, with the clearing effects of its tiles.
StackingStoreView* BuildTray(GameObject* root, const LevelTemplate& level,
                             const LevelBuildSettings& settings) {
    // The first tile stands for all of them when slots are sized. A template without tiles gets
    // slots of 1 by 1, so the tray still has a size.
    const float slotWidth = level.tiles.empty() ? 1.0f : level.tiles.front().size.x;
    const float slotHeight = level.tiles.empty() ? 1.0f : level.tiles.front().size.y;
    GameObject* stackObject = root->CreateChild(kStackName);
    auto* trayPicture = stackObject->AddComponent<Platform::SpriteRenderer>();
    trayPicture->sprite = {Art::kTray};
    // The extra 0.3 of a slot is a margin around the row. Seven slots of 1 by 1 give a picture 7.3
    // wide and 1.3 high.
    trayPicture->size = {slotWidth * (static_cast<float>(level.maxStackCount) + 0.3f), slotHeight * 1.3f};
    auto* tray = stackObject->AddComponent<StackingStoreView>();
    tray->maxStackCount = level.maxStackCount;
    tray->cellMoveSpeed = level.cellMoveSpeed;
    tray->spriteRenderer = trayPicture;
    tray->dollarFlyUpController = settings.dollarFlyUpController;
    tray->cam = settings.camera;
    tray->goldStore = settings.goldStore;
    tray->goldInLevelStore = settings.goldInLevelStore;
    tray->cellDestroyViewGenerator = BuildDestroyEffects(stackObject, {slotWidth, slotHeight}, settings);
    return tray;
}

}  // namespace

LevelView* BuildLevelTemplate(const LevelTemplate& level, const LevelBuildSettings& settings,
                              Platform::Scene& scene) {
    GameObject* root = scene.CreateObject(fmt::format("Level {0}", level.name));
    // Switched off before anything is added below it, so no part of the level runs while its
    // references are still being filled in.
    root->SetActive(false);
    BuildBoard(root, level, settings);
    StackingStoreView* tray = BuildTray(root, level, settings);

    auto* levelView = root->AddComponent<LevelView>();
    levelView->cameraView = settings.camera;
    levelView->popSoundPlayerEvent = settings.popSoundPlayerEvent;
    levelView->stackingStoreView.objTarget = tray;
    levelView->repeatRate = level.repeatRate;
    levelView->shuffleRate = level.shuffleRate;
    levelView->stackSpaceWithBoard = settings.stackSpaceWithBoard;
    levelView->minCameraOrthoSize = settings.minCameraOrthoSize;
    levelView->percentCamPosY = settings.percentCamPosY;
    levelView->bot = root->CreateChild("Bot");
    levelView->top = root->CreateChild("Top");
    return levelView;
}

LevelView* InstantiateLevel(const LevelView& levelTemplate, GameObject* parent) {
    // The copy starts inactive like its template and is activated once it is complete. The
    // template is left as it was and can be copied again for a replay.
    GameObject* copy = Platform::Instantiate(*levelTemplate.gameObject(), parent);
    copy->SetActive(true);
    return copy->GetComponent<LevelView>();
}

Shell::DollarFlyUpGenerator* BuildCoinSpawner(Platform::Scene& scene,
                                              Shell::DollarFlyUpController* controller,
                                              Platform::Camera* uiCamera) {
    // This canvas is built active, unlike a level tree. The batch is declared first and lives
    // until the return, so it spans the whole build.
    Platform::LifecycleBatch batch;
    GameObject* canvasObject = scene.CreateObject("CoinCanvas");
    canvasObject->AddComponent<Platform::Canvas>()->sortingOrder = 10;
    canvasObject->AddComponent<Platform::RectTransform>();

    GameObject* counter = canvasObject->CreateChild("GoldCounter");
    auto* counterRect = counter->AddComponent<Platform::RectTransform>();
    // Both anchors sit on the top left corner, so the position is an offset from there: 90 to the
    // right and 60 down.
    counterRect->anchorMin = counterRect->anchorMax = {0, 1};
    counterRect->anchoredPosition = {90, -60};
    counterRect->sizeDelta = {60, 60};

    GameObject* spawnerObject = canvasObject->CreateChild("CoinSpawner");
    spawnerObject->AddComponent<Platform::RectTransform>()->Stretch();
    auto* spawner = spawnerObject->AddComponent<Shell::DollarFlyUpGenerator>();
    spawner->controller = controller;
    spawner->uiCamera = uiCamera;
    spawner->target = counter;

    GameObject* coinObject = spawnerObject->CreateChild("Coin");
    // The coin is only a pattern for the spawner, so it stays hidden itself.
    coinObject->SetActive(false);
    auto* coinRect = coinObject->AddComponent<Platform::RectTransform>();
    coinRect->sizeDelta = {48, 48};
    auto* image = coinObject->AddComponent<Platform::Image>();
    image->sprite = {Art::kCoin};
    // Coins fly over the interface, and as raycast targets they would catch taps meant for what
    // lies below them.
    image->raycastTarget = false;
    spawner->template_ = coinObject->AddComponent<Shell::DollarFlyUp>();
    return spawner;
}

}  // namespace Puzzle

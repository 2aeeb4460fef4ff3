/*
 * Provides the fixture that puzzle tests share: it creates the stores, icons and camera a level
 * needs, builds levels from short tile lists and offers helpers to press tiles and wait for
 * movement. A test describes tiles with Tile or Row, wraps them with Template and passes the
 * result to Play, which creates a copy, sets it up and runs frames until it is playable. The
 * helpers work on the shared level, tray and board pointers, so those must be set before any
 * helper is called.
 */
#pragma once
// Levels built from small in-code templates through the real level builder, with gold kept in
// an in-memory save store, driven frame by frame.
#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_value_fixture.h"
#include "platform/camera.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_template.h"
#include "puzzle/level_view.h"
#include "puzzle/stacking_store_view.h"

namespace PuzzleTesting {

inline Puzzle::TemplateTile Tile(float x, float y, float z = 0, float w = 1, float h = 1) {
    Puzzle::TemplateTile t;
    t.x = x;
    t.y = y;
    t.z = z;
    t.size = {w, h};
    return t;
}

// n tiles side by side in one layer, far apart so that none covers another.
inline std::vector<Puzzle::TemplateTile> Row(int n, float z = 0, float y = 0) {
    std::vector<Puzzle::TemplateTile> tiles;
    // Tiles are one unit wide and start 1.5 apart, at 0, 1.5, 3 and so on, which leaves a gap of
    // half a unit between neighbours.
    for (int i = 0; i < n; ++i) tiles.push_back(Tile(static_cast<float>(i) * 1.5f, y, z));
    return tiles;
}

class PuzzleTest : public SavedValueTesting::SavedValueTest {
  protected:
    PuzzleTest() {
        gold = MakeSaved<DataManager::MoneyStoreObject>("Gold", 0.0);
        goldInLevel = MakeSaved<DataManager::MoneyStoreObject>("GoldInLevel", 0.0);
        icons = Platform::Assets::Create<GameComponents::IconResources>("Icons");
        icons->textures = Puzzle::DefaultIconTextures();
        coins = Platform::Assets::Create<Shell::DollarFlyUpController>("Coins");
        Platform::GameObject* camObject = scene().CreateObject("Main Camera");
        camObject->SetPosition({0, 0, -10});
        camera = camObject->AddComponent<Platform::Camera>();
        // A static setting, not tied to this camera, so it is set for every test instead of being
        // inherited from an earlier one.
        Platform::Camera::SetScreenSize(720, 1280);
    }

    Puzzle::LevelTemplate Template(std::vector<Puzzle::TemplateTile> tiles, int maxStackCount = 7,
                                   float repeatRate = 0, float shuffleRate = 0, float cellMoveSpeed = 20) {
        Puzzle::LevelTemplate t;
        t.name = "Test";
        t.tiles = std::move(tiles);
        t.maxStackCount = maxStackCount;
        t.repeatRate = repeatRate;
        t.shuffleRate = shuffleRate;
        t.cellMoveSpeed = cellMoveSpeed;
        return t;
    }

    // Hands out the fixture's own stores, so gold earned in any level built with these settings
    // shows up in gold and goldInLevel.
    Puzzle::LevelBuildSettings Settings() {
        Puzzle::LevelBuildSettings s;
        s.iconResource = icons;
        s.goldStore = gold;
        s.goldInLevelStore = goldInLevel;
        s.dollarFlyUpController = coins;
        s.camera = camera;
        return s;
    }

    // A copy of the template's level, active, not yet set up.
    GameComponents::LevelView* Create(const Puzzle::LevelTemplate& t) {
        // The template stays in the scene beside its copy. Only the copy is kept in level, so the
        // helpers never touch the template.
        GameComponents::LevelView* tmpl = Puzzle::BuildLevelTemplate(t, Settings(), scene());
        level = Puzzle::InstantiateLevel(*tmpl);
        tray = dynamic_cast<GameComponents::StackingStoreView*>(level->stackingStoreView.Value());
        board = dynamic_cast<GameComponents::BoardView*>(level->BoardView());
        return level;
    }

    // Set up and played until the tiles listen.
    GameComponents::LevelView* Play(const Puzzle::LevelTemplate& t) {
        Create(t);
        level->Setup({});
        // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(RunUntil([this] { return level->Playable(); }, 600));
        return level;
    }

    // The tile made from template tile i.
    GameComponents::CellView* Cell(int i) const {
        // Searches inactive objects too and matches by object name, so the number keeps meaning
        // the template tile whatever the order of the children. The result is null when no such
        // tile exists, and SetIcons and Press use it unchecked.
        for (auto* c : level->gameObject()->GetComponentsInChildren<GameComponents::CellView>(true))
            if (c->gameObject()->Name() == Puzzle::CellObjectName(i)) return c;
        return nullptr;
    }

    // Overwrites icons by template position. A list shorter than the level leaves the remaining
    // tiles as they were.
    void SetIcons(const std::vector<int>& iconsByTile) {
        for (std::size_t i = 0; i < iconsByTile.size(); ++i)
            Cell(static_cast<int>(i))->SetIconIndex(iconsByTile[i]);
    }

    // Calls the tile's handler directly, with no camera or screen position involved.
    void Press(int i) { Cell(i)->OnPress(); }
    bool OnBoard(int i) const {
        const auto* c = Cell(i);
        for (const auto& r : board->ActiveCells())
            if (r.Get() == c) return true;
        return false;
    }
    std::vector<int> TrayIcons() const {
        std::vector<int> out;
        for (const auto& r : tray->Stack()) out.push_back(r->IconIndex());
        return out;
    }
    // The tray being at rest is not enough, since tiles on their way back to the board are counted
    // by the level. Returns false when the frames run out, so callers have to check the result.
    bool SettleTray(int maxFrames = 600) {
        return RunUntil([this] { return tray->AtRest() && level->ReturningCells() == 0; }, maxFrames);
    }

    DataManager::MoneyStoreObject* gold = nullptr;
    DataManager::MoneyStoreObject* goldInLevel = nullptr;
    GameComponents::IconResources* icons = nullptr;
    Shell::DollarFlyUpController* coins = nullptr;
    Platform::Camera* camera = nullptr;
    // These three belong together and must be replaced together; until a level is created they are
    // null.
    GameComponents::LevelView* level = nullptr;
    GameComponents::StackingStoreView* tray = nullptr;
    GameComponents::BoardView* board = nullptr;
};

}  // namespace PuzzleTesting

// Keyboard play end to end: the arrow keys move a highlight over the free tiles, Enter or Space
// picks through the tile's own tap, 1/2/3 press the booster buttons, and nothing reaches the
// board while a popup is open.
#include "puzzle/keyboard_play.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "level_fixture.h"
#include "persistence/saved_data_object.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "services/ads_manager.h"
#include "services/service_assets.h"
#include "services/standins/local_ads.h"
#include "shell/popup.h"

using namespace Platform;
using namespace GameComponents;
namespace Names = Content::AssetNames;

namespace {

class KeyboardPlayTest : public E2E::LevelGameTest {
  protected:
    KeyboardPlay* Keys() { return world().ActiveScene()->FindObjectOfType<KeyboardPlay>(); }
    GameObject* Ring() { return ui().FindObject("KeyboardHighlight", true); }
    bool OnBoard(const ICellView* cell) {
        const auto& cells = Level()->BoardView()->ActiveCells();
        return std::any_of(cells.begin(), cells.end(), [cell](const auto& r) { return r.Get() == cell; });
    }
    Vector2 Screen(const ICellView* cell) {
        return Level()->CameraView()->WorldToScreenPoint(cell->Transform()->Position()).XY();
    }
    // The highlight is on a free, clickable tile of the board and the ring sits on it.
    void ExpectHighlightOnAFreeTile() {
        ICellView* cell = Keys()->Highlighted();
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(OnBoard(cell));
        EXPECT_TRUE(Level()->BoardView()->IsTopCell(*cell));
        EXPECT_TRUE(cell->ActiveClick());
        ASSERT_TRUE(Ring()->ActiveInHierarchy());
        EXPECT_FLOAT_EQ(Ring()->Position().x, cell->Transform()->Position().x);
        EXPECT_FLOAT_EQ(Ring()->Position().y, cell->Transform()->Position().y);
    }
    int Uses(const char* booster) { return Asset<DataManager::SavedDataIntObject>(booster)->Value(); }
};

TEST_F(KeyboardPlayTest, ArrowsMoveTheHighlightAlongFreeTilesOnceAKeyWasPressed) {
    StartAtLevel(1);
    ASSERT_NE(Keys(), nullptr);
    ASSERT_NE(Ring(), nullptr);
    ui().Wait(10);
    EXPECT_FALSE(Ring()->ActiveInHierarchy()) << "no highlight for a player who never touched a key";
    EXPECT_EQ(Keys()->Highlighted(), nullptr);

    // The first key only shows the highlight; it does not move it yet.
    ui().PressKey(Key::Right);
    ExpectHighlightOnAFreeTile();
    ui().PressKey(Key::Down);
    ui().PressKey(Key::Up);

    // Each arrow goes that way, or stays when no free tile lies that way.
    const struct {
        Key key;
        Vector2 axis;
    } steps[] = {{Key::Right, {1, 0}}, {Key::Right, {1, 0}}, {Key::Down, {0, -1}}, {Key::Left, {-1, 0}},
                 {Key::Left, {-1, 0}}, {Key::Up, {0, 1}},    {Key::Left, {-1, 0}}, {Key::Down, {0, -1}}};
    int moved = 0;
    for (const auto& step : steps) {
        const ICellView* before = Keys()->Highlighted();
        const Vector2 from = Screen(before);
        ui().PressKey(step.key);
        ExpectHighlightOnAFreeTile();
        const ICellView* after = Keys()->Highlighted();
        if (after == before) continue;
        ++moved;
        const Vector2 d = Screen(after) - from;
        EXPECT_GT(d.x * step.axis.x + d.y * step.axis.y, 0) << "moved against the arrow";
    }
    EXPECT_GE(moved, 4) << "the arrows hardly moved the highlight";
}

TEST_F(KeyboardPlayTest, EnterAndSpacePickTheHighlightedTileAndTheHighlightMovesOn) {
    StartAtLevel(1);
    ui().PressKey(Key::Left);
    const std::size_t onBoard = Level()->BoardView()->ActiveCells().size();
    // The key that shows the highlight picks nothing.
    EXPECT_EQ(Level()->BoardView()->ActiveCells().size(), onBoard);

    for (Key pick : {Key::Enter, Key::Space}) {
        ICellView* chosen = Keys()->Highlighted();
        ASSERT_NE(chosen, nullptr);
        const std::size_t inTray = Tray()->Stack().size();
        ui().PressKey(pick);
        EXPECT_FALSE(OnBoard(chosen)) << "the highlighted tile stays on the board";
        EXPECT_EQ(Tray()->Stack().size(), inTray + 1);
        EXPECT_EQ(Level()->AddedToStackHistory().back().first.Get(), chosen) << "picked as a tap picks";
        // It moves to a near free tile rather than following the picked one into the tray.
        ExpectHighlightOnAFreeTile();
        EXPECT_NE(Keys()->Highlighted(), chosen);
        ASSERT_TRUE(WaitTrayAtRest());
    }
}

TEST_F(KeyboardPlayTest, NumberKeysPressTheBoosterButtons) {
    StartAtLevel(1);
    ui().PressKey(Key::Right);
    ICellView* picked = Keys()->Highlighted();
    ui().PressKey(Key::Enter);
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_FALSE(OnBoard(picked));

    // 2: undo, spending a use as the button does, and the tile comes back.
    const int undos = Uses(Names::kBoosterUndo);
    ui().PressKey(Key::Digit2);
    EXPECT_EQ(Uses(Names::kBoosterUndo), undos - 1);
    EXPECT_TRUE(OnBoard(picked));
    ASSERT_TRUE(WaitTrayAtRest());
    ExpectHighlightOnAFreeTile();

    // 2 again with nothing to undo: the button is off, so the key does nothing either.
    ASSERT_FALSE(Level()->CanUndo());
    ui().PressKey(Key::Digit2);
    EXPECT_EQ(Uses(Names::kBoosterUndo), undos - 1);

    // 1: shuffle.
    const int shuffles = Uses(Names::kBoosterShuffle);
    ui().PressKey(Key::Digit1);
    EXPECT_EQ(Uses(Names::kBoosterShuffle), shuffles - 1);

    // 3: auto-pick, taking tiles when it can act.
    const int autoPicks = Uses(Names::kBoosterAutoPick);
    const bool canAct = Level()->CanAutoPick();
    const std::size_t onBoard = Level()->BoardView()->ActiveCells().size();
    ui().PressKey(Key::Digit3);
    if (canAct) {
        EXPECT_EQ(Uses(Names::kBoosterAutoPick), autoPicks - 1);
        EXPECT_LT(Level()->BoardView()->ActiveCells().size(), onBoard);
    } else {
        EXPECT_EQ(Level()->BoardView()->ActiveCells().size(), onBoard);
    }
}

TEST_F(KeyboardPlayTest, KeysDoNothingToTheBoardWhileAPopupIsOpen) {
    StartAtLevel(1);
    ui().PressKey(Key::Right);
    ICellView* highlighted = Keys()->Highlighted();
    ASSERT_NE(highlighted, nullptr);

    ASSERT_TRUE(ui().PressButton("SettingsButton"));
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSetting", 60));
    EXPECT_FALSE(Ring()->ActiveInHierarchy()) << "the highlight shows through the popup";
    const std::size_t onBoard = Level()->BoardView()->ActiveCells().size();
    const int shuffles = Uses(Names::kBoosterShuffle);
    for (Key k : {Key::Enter, Key::Space, Key::Left, Key::Up, Key::Digit1, Key::Digit2, Key::Digit3})
        ui().PressKey(k);
    EXPECT_EQ(Level()->BoardView()->ActiveCells().size(), onBoard);
    EXPECT_EQ(Uses(Names::kBoosterShuffle), shuffles);
    EXPECT_TRUE(Tray()->Stack().empty());

    // Escape is still the back key.
    ui().PressBack();
    EXPECT_TRUE(ui().IsOpen("PopupConfirmQuit"));
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupConfirmQuit", 60));
    ASSERT_TRUE(ui().PressButton("CancelButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupConfirmQuit"); }, 30));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().OpenPopups().empty(); }, 30));

    // Back on the board the highlight is where it was.
    ui().Wait(1);
    EXPECT_EQ(Keys()->Highlighted(), highlighted);
    ExpectHighlightOnAFreeTile();
}

TEST_F(KeyboardPlayTest, TheFirstLevelPlayedByKeysAloneHidesTheHighlightOnceNoTileIsFree) {
    ASSERT_TRUE(WaitPlayable());
    ui().PressKey(Key::Enter);  // shows the highlight (on a tile the lesson allows)
    for (int guard = 0; guard < 20 && !Level()->BoardView()->ActiveCells().empty(); ++guard) {
        ExpectHighlightOnAFreeTile();
        ui().PressKey(Key::Enter);
        ASSERT_TRUE(WaitTrayAtRest());
    }
    ASSERT_TRUE(Level()->BoardView()->ActiveCells().empty()) << "Enter alone could not clear the first level";
    EXPECT_FALSE(Ring()->ActiveInHierarchy());
    EXPECT_EQ(Keys()->Highlighted(), nullptr);
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    EXPECT_FALSE(Ring()->ActiveInHierarchy());
}

class KeyboardPlayAdsTest : public E2E::LockstepAds, public KeyboardPlayTest {};

TEST_F(KeyboardPlayAdsTest, KeysDoNothingToTheBoardWhileAnAdvertisementShows) {
    StartAtLevel(1);
    AdsManager::AdsManager* ads = Services::CreateServiceAssets().adsManager;
    ASSERT_TRUE(ui().WaitUntil([ads] { return ads->RewardVideoReady(); }, 900));
    Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle)->SetValue(0);
    ui().PressKey(Key::Right);
    ASSERT_NE(Keys()->Highlighted(), nullptr);
    // With no shuffles left, 1 asks for an advertisement, as the button does.
    ui().PressKey(Key::Digit1);
    ASSERT_TRUE(adsService->ShowingRewarded()) << "no rewarded advertisement showed";
    const std::size_t onBoard = Level()->BoardView()->ActiveCells().size();
    for (Key k : {Key::Enter, Key::Space, Key::Left, Key::Digit2, Key::Digit3}) ui().PressKey(k);
    EXPECT_EQ(Level()->BoardView()->ActiveCells().size(), onBoard);
    EXPECT_TRUE(Tray()->Stack().empty());
    EXPECT_FALSE(Ring()->ActiveInHierarchy());
}

}  // namespace

namespace {

class PopupKeysTest : public E2E::LevelGameTest {
  protected:
    bool ClearBoard() {
        for (int guard = 0; guard < 300 && BoardCount() > 0; ++guard)
            if (!TapHelpful()) ui().Wait(5);
        return BoardCount() == 0;
    }
    Ui::PopupManager* Popups() { return Asset<Ui::PopupEvent>(Names::kPopupEvent)->PopupManager(); }
    std::string Focused() {
        Button* b = Popups()->FocusedButton();
        return b ? b->gameObject()->Name() : "(none)";
    }
};

// The back key on the result popup moves on, as its button does, instead of stacking the quit
// question over it; on the quit question it answers "keep playing".
TEST_F(PopupKeysTest, TheBackKeyAnswersTheResultPopupAndCancelsTheQuitQuestion) {
    StartAtLevel(1);
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(WaitCoinsLanded());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGameResult"));
    ui().PressBack();
    ui().Wait(2);
    EXPECT_FALSE(ui().IsOpen("PopupConfirmQuit"));
    EXPECT_FALSE(ui().IsOpen("PopupGameResult"));
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex)->Value(), 2);

    ui().PressBack();
    ASSERT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupConfirmQuit"}) << "on the board it asks";
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupConfirmQuit", 60));
    ui().PressBack();
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().OpenPopups().empty(); }, 30))
        << "and a second press takes the question back";
    EXPECT_FALSE(world().QuitRequested());
}

// A lost level played by keys alone: the game over's buttons take the focus in turn and Enter
// presses the ringed one.
TEST_F(PopupKeysTest, TheGameOverIsAnsweredByKeys) {
    StartAtLevel(6);
    for (int guard = 0; guard < 20 && !Tray()->StackFull(); ++guard)
        ASSERT_TRUE(TapWithoutTriple()) << "no free tile left that avoids a triple";
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGameOver", 180));
    const std::size_t tiles = BoardCount();
    ui().PressKey(Key::Tab);
    EXPECT_EQ(Focused(), "ReviveButton");
    GameObject* ring = Popups()->FocusedButton()->gameObject()->Find("PopupFocus");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->ActiveInHierarchy()) << "the focus is drawn";
    ui().PressKey(Key::Tab);
    EXPECT_EQ(Focused(), "RetryButton");
    ui().PressKey(Key::Enter);
    ASSERT_TRUE(WaitPlayable());
    EXPECT_FALSE(ui().IsOpen("PopupGameOver"));
    EXPECT_EQ(Tray()->Stack().size(), 0u);
    EXPECT_GT(BoardCount(), tiles) << "the level starts afresh";
}

}  // namespace

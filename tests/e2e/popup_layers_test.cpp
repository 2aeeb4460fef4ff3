// What lies over what at the end of a level, played through the real game: the toast telling
// that no advertisement is ready is drawn above the game-over popup and its dim layer and clear
// of the tiles, a tap already on its way does not press the popup that just opened, and the
// advertisement covers the game and keeps the back key to itself while it shows.
//
// The ad stand-in runs in lockstep, so every run sees the same frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"
#include "persistence/saved_data_object.h"
#include "platform/ads_service.h"
#include "platform/camera.h"
#include "puzzle/cell_view.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "services/service_assets.h"
#include "services/standins/local_ads.h"
#include "shell/toast.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

using namespace Platform;
namespace Names = Content::AssetNames;
using GameComponents::CellView;
using GameComponents::LevelView;
using GameComponents::StackingStoreView;
using Services::Standins::LocalAdsService;

namespace {

constexpr const char* kNotReady = "The reward is not ready yet. Try again soon!";
constexpr int kLevel = 16;  // a board that reaches high up the screen

// Where an interface element comes in the drawing: canvases by sorting order, then the
// hierarchy order inside its canvas.
std::pair<int, int> DrawPlace(const GameObject& g) {
    const auto* rect = g.GetComponent<RectTransform>();
    Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return {-1, -1};
    const std::vector<Canvas*> canvases = UiSystem::Canvases();
    int rank = 0;
    while (rank < static_cast<int>(canvases.size()) && canvases[static_cast<std::size_t>(rank)] != canvas)
        ++rank;
    int order = 0, place = -1;
    canvas->gameObject()->VisitDepthFirst(false, [&](const GameObject& o) {
        if (&o == &g) place = order;
        ++order;
    });
    return {rank, place};
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class PopupLayersTest : protected E2E::LockstepAds, public E2E::LevelGameTest {
  protected:
    // A free tile whose pick makes no triple, or null.
    CellView* LosingPick() {
        GameComponents::IBoardView* board = Level()->BoardView();
        for (int wanted = 0; wanted <= 1; ++wanted)
            for (const auto& r : board->ActiveCells()) {
                auto* cell = dynamic_cast<CellView*>(r.Get());
                if (cell && cell->ActiveClick() && board->IsTopCell(*cell) &&
                    InTray(cell->IconIndex()) == wanted)
                    return cell;
            }
        return nullptr;
    }
    Vector2 ScreenOf(const CellView& cell) {
        return Camera::Main()->WorldToScreenPoint(cell.Transform()->Position()).XY();
    }
    // Fills the tray but for its last slot.
    void FillTrayButOne() {
        while (Tray()->Stack().size() + 1 < static_cast<std::size_t>(Tray()->MaxStackCount())) {
            ASSERT_TRUE(WaitTrayAtRest());
            CellView* cell = LosingPick();
            ASSERT_NE(cell, nullptr);
            ui().TapScreen(ScreenOf(*cell));
        }
        ASSERT_TRUE(WaitTrayAtRest());
    }
    void FailLevel() {
        FillTrayButOne();
        CellView* cell = LosingPick();
        ASSERT_NE(cell, nullptr);
        ui().TapScreen(ScreenOf(*cell));
        ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 180));
    }
    Ui::ToastMessageView* ShownToast(const std::string& text) {
        auto* view = world().ActiveScene()->FindObjectOfType<Ui::ToastView>(true);
        if (!view) return nullptr;
        for (Ui::ToastMessageView* m : view->Views())
            if (m->gameObject()->ActiveInHierarchy() && m->Message() == text) return m;
        return nullptr;
    }
    // The toast's box is drawn after every element of the popup, dim layer included, and lies
    // over no tile (on the board or in the tray).
    void ExpectToastAboveAndClear(const Ui::ToastMessageView& toast, const GameObject* popup) {
        const std::pair<int, int> at = DrawPlace(*toast.gameObject());
        ASSERT_GE(at.first, 0) << "the toast is on no canvas";
        if (popup) {
            int checked = 0;
            std::string over;
            popup->VisitDepthFirst(false, [&](const GameObject& o) {
                if (!o.GetComponent<RectTransform>()) return;
                ++checked;
                if (!(at > DrawPlace(o))) over += " " + o.Name();
            });
            EXPECT_GT(checked, 3);
            EXPECT_EQ(over, "") << "drawn over the toast";
            ASSERT_NE(popup->Find("Dim"), nullptr);
        }
        const Rect box = toast.gameObject()->GetComponent<RectTransform>()->GetScreenRect();
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.height, static_cast<float>(Camera::ScreenHeight())) << "the toast is on screen";
        Camera* cam = Camera::Main();
        int tiles = 0;
        for (auto* cell : Level()->gameObject()->GetComponentsInChildren<CellView>()) {
            auto* collider = cell->gameObject()->GetComponent<BoxCollider2D>();
            if (!collider) continue;
            const Vector3 c = cell->gameObject()->Position();
            const Vector3 s = cell->gameObject()->LossyScale();
            const Vector2 half{collider->size.x * s.x / 2, collider->size.y * s.y / 2};
            const Vector2 lo = cam->WorldToScreenPoint({c.x - half.x, c.y - half.y, c.z}).XY();
            const Vector2 hi = cam->WorldToScreenPoint({c.x + half.x, c.y + half.y, c.z}).XY();
            const Rect tile{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            ++tiles;
            EXPECT_FALSE(Overlap(box, tile))
                << "the toast covers the tile " << cell->gameObject()->Name() << " at " << tile.y << ".."
                << tile.y + tile.height << " (toast " << box.y << ".." << box.y + box.height << ")";
        }
        EXPECT_GT(tiles, 20);
    }
};

class NoAdsReadyTest : public PopupLayersTest {
  protected:
    NoAdsReadyTest() { adsService->SetFailRate(1); }
};

TEST_F(NoAdsReadyTest, TheNotReadyToastIsDrawnAboveTheGameOverPopupAndClearOfTheBoard) {
    StartAtLevel(kLevel);
    FailLevel();
    ui().WaitSeconds(0.5f);
    ASSERT_TRUE(ui().PressButton("ReviveButton"));
    ui().Wait(2);
    EXPECT_FALSE(adsService->Showing());
    Ui::ToastMessageView* toast = ShownToast(kNotReady);
    ASSERT_NE(toast, nullptr) << "no toast tells that the advertisement is not ready";
    ExpectToastAboveAndClear(*toast, ui().FindObject("PopupGameOver"));

    // Back on the board: the same toast leaves the top row in sight.
    ui().WaitSeconds(2.5f);
    ASSERT_TRUE(ui().PressButton("RetryButton"));
    ASSERT_TRUE(WaitPlayable());
    Asset<Ui::ToastEvent>(Names::kToastEvent)->InvokeEventShowToastRewardNotReady();
    ui().Wait(1);
    toast = ShownToast(kNotReady);
    ASSERT_NE(toast, nullptr);
    ExpectToastAboveAndClear(*toast, nullptr);
}

// The player taps the tile that fills the tray and, right after, taps again where the revive
// button then appears: that tap was meant for the board and starts no advertisement.
TEST_F(PopupLayersTest, ATapRightAfterTheGameOverOpensPressesNothingInIt) {
    StartAtLevel(kLevel);
    ASSERT_TRUE(WaitRewardReady());
    FillTrayButOne();
    CellView* last = LosingPick();
    ASSERT_NE(last, nullptr);
    ui().TapScreen(ScreenOf(*last));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 180));
    auto* revive = ui().FindButton("ReviveButton")->gameObject()->GetComponent<RectTransform>();
    ui().TapUi(*revive);
    ui().Wait(2);
    EXPECT_FALSE(adsService->Showing()) << "a tap already on its way started an advertisement";
    ui().WaitSeconds(0.3f);
    ui().TapUi(*revive);
    ui().Wait(2);
    EXPECT_TRUE(adsService->ShowingRewarded()) << "once it has settled the popup takes taps";
}

// While the advertisement shows, the back key belongs to it: no quit confirmation opens under
// it. Once it has gone the back key asks to quit again, over the game-over popup.
TEST_F(PopupLayersTest, TheBackKeyDuringAnAdvertisementOpensNothingBehindIt) {
    StartAtLevel(kLevel);
    ASSERT_TRUE(WaitRewardReady());
    FailLevel();
    ASSERT_TRUE(ui().PressButton("ReviveButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30));

    ui().PressBack();
    ui().PressBack();
    EXPECT_FALSE(ui().IsOpen("PopupConfirmQuit")) << "the back key reached the game under the advertisement";
    EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupGameOver"});
    EXPECT_TRUE(adsService->Showing()) << "the back key does not end the advertisement either";

    ASSERT_TRUE(ui().WaitUntil([this] { return adsService->RemainingSeconds() <= 0; }, 600));
    ui().Wait(3);
    ASSERT_TRUE(ui().PressButton("close"));
    ui().WaitSeconds(0.5f);
    ASSERT_FALSE(adsService->Showing());
    EXPECT_FALSE(ui().IsOpen("PopupConfirmQuit"));

    ui().PressBack();
    EXPECT_TRUE(ui().IsOpen("PopupConfirmQuit")) << "after the advertisement the back key asks to quit";
}

}  // namespace

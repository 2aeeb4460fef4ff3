// The game on the screen shapes it must hold, from tall phones to landscape windows: everything
// the player sees lies inside the window, the level lies in the free area between the bars, and
// the first layout of a level is the one it keeps when the banner arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/pet_area.h"
#include "pets/pet_data.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "puzzle/cell_view.h"
#include "puzzle/level_generator.h"
#include "puzzle/level_view.h"
#include "puzzle/stacking_store_view.h"
#include "rewards/popup_daily_reward.h"
#include "scenes/game_content.h"
#include "scenes/shops_scene.h"
#include "services/ads_manager.h"
#include "services/standins/local_ads.h"

using namespace Platform;

namespace {

struct Shape {
    const char* name;
    int width, height;
};

// Screen rectangles (pixels, bottom-left origin) a little inside the window count as inside;
// sub-pixel rounding is not clipping.
constexpr float kSlack = 0.5f;
// What the level keeps clear of the window's edges and of the bars, in pixels: a tray flush
// with the top bar or the window's side reads as cut off.
constexpr float kClear = 8;

bool Inside(const Rect& r, float w, float h) {
    return r.x >= -kSlack && r.y >= -kSlack && r.x + r.width <= w + kSlack && r.y + r.height <= h + kSlack;
}

std::string Describe(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
    return s.str();
}

std::string PathOf(const GameObject* g) {
    std::string path = g->Name();
    for (const GameObject* p = g->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

class ScreenFitTest : public E2E::LevelGameTest {
  protected:
    // The game started afresh on a screen of this shape; true once a level takes taps.
    bool StartOn(const Shape& shape) {
        screenWidth = shape.width;
        screenHeight = shape.height;
        Restart();
        return WaitPlayable();
    }
    Camera* LevelCamera() { return Level() ? Level()->cameraView.Get() : nullptr; }
    // Where an interface element is (or would be: the first level's tutorial hides the boosters).
    Rect ScreenRectOf(const std::string& name) {
        GameObject* g = ui().FindObject(name, true);
        auto* rt = g ? g->GetComponent<RectTransform>() : nullptr;
        EXPECT_NE(rt, nullptr) << name;
        return rt ? rt->GetScreenRect() : Rect{};
    }
    // The world box of a renderer as the level camera draws it, in screen pixels.
    Rect OnScreen(const Bounds& b) {
        Camera* cam = LevelCamera();
        const Vector3 lo = cam->WorldToScreenPoint(b.min), hi = cam->WorldToScreenPoint(b.max);
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }

    // Every interface picture and label that shows, and every picture of the level (tiles,
    // tray, slots), as drawn on this screen: what lies outside the window, and what of the level
    // lies under the top bar or the booster bar.
    std::vector<std::string> Misplaced() {
        std::vector<std::string> out;
        InterfaceOutside(out);
        const float w = static_cast<float>(Camera::ScreenWidth()),
                    h = static_cast<float>(Camera::ScreenHeight());
        const Rect top = ScreenRectOf("TopBar"), bottom = ScreenRectOf("BoosterBar");
        for (SpriteRenderer* sr : Level()->gameObject()->GetComponentsInChildren<SpriteRenderer>()) {
            if (!sr->gameObject()->ActiveInHierarchy() || !sr->Enabled()) continue;
            const Rect r = OnScreen(sr->GetBounds());
            const std::string what = "level " + PathOf(sr->gameObject()) + " at " + Describe(r);
            if (r.x < kClear || r.x + r.width > w - kClear)
                out.push_back(what + " is not clear of the sides");
            if (r.y + r.height > top.y - kClear) out.push_back(what + " is not clear of the top bar");
            // Below the level in a row, or beside it in a column on a landscape window.
            const bool column = w > h;
            if (!column && r.y < bottom.y + bottom.height + kClear)
                out.push_back(what + " is not clear of the booster bar");
            if (column && r.x + r.width > bottom.x - kClear)
                out.push_back(what + " is not clear of the booster column");
        }

        // The meadow fills the whole window, the banner's band included.
        GameObject* background = world().ActiveScene()->FindRoot("Background");
        auto* meadow = background ? background->GetComponent<SpriteRenderer>() : nullptr;
        if (!meadow) {
            out.push_back("no background");
        } else {
            const Rect r = OnScreen(meadow->GetBounds());
            if (r.x > kSlack || r.y > kSlack || r.x + r.width < w - kSlack || r.y + r.height < h - kSlack)
                out.push_back("the background at " + Describe(r) + " leaves part of the window empty");
        }
        return out;
    }

    // Every interface picture and label that shows, outside the window.
    void InterfaceOutside(std::vector<std::string>& out) {
        const float w = static_cast<float>(Camera::ScreenWidth()),
                    h = static_cast<float>(Camera::ScreenHeight());
        std::function<void(GameObject&)> walk = [&](GameObject& g) {
            if (!g.ActiveInHierarchy()) return;
            auto* rt = g.GetComponent<RectTransform>();
            for (auto* graphic : g.GetComponents<Graphic>())
                if (rt && graphic->Enabled() && graphic->EffectiveAlpha() > 0.01f &&
                    !Inside(rt->GetScreenRect(), w, h))
                    out.push_back("interface " + PathOf(&g) + " at " + Describe(rt->GetScreenRect()));
            for (auto& child : g.Children()) walk(*child);
        };
        for (Canvas* c : UiSystem::Canvases())
            if (c->IsActiveAndEnabled()) walk(*c->gameObject());
    }
};

// The farm on the same shapes: the meadow fills the window, the nest, its egg or the buy-egg
// button and every pet lie inside it and clear of the buttons over the meadow, the pets walk
// only where they are seen, and the buttons stand in the puzzle's column instead of at the
// window's far edges.
class FarmScreenFitTest : public ScreenFitTest {
  protected:
    Pet::PetAreaView* Area() { return world().ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true); }
    Rect OnFarmScreen(const Bounds& b) {
        Camera* cam = Area()->cam.Get();
        const Vector3 lo = cam->WorldToScreenPoint(b.min), hi = cam->WorldToScreenPoint(b.max);
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // The farm with three pets of different sizes and its free egg, on this screen.
    void OpenFarm(const Shape& shape) {
        screenWidth = shape.width;
        screenHeight = shape.height;
        // Each shape from an empty folder: a bought pet is saved at once, so it would walk on
        // into the next shape's farm.
        Stop();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Start();
        ASSERT_TRUE(WaitPlayable());
        StartAtLevel(4);
        for (const char* id : {"Chick", "Sheep", "Panda"}) Asset<Pet::PetUpgradeData>(id)->BuyNewPet();
        ui().WaitSeconds(1.5f);
        ASSERT_TRUE(ui().PressButton("FarmTab"));
        ui().WaitSeconds(1);
        ASSERT_EQ(Area()->ListGeneratedPet().size(), 3u);
    }

    std::vector<std::string> FarmMisplaced() {
        std::vector<std::string> out;
        InterfaceOutside(out);
        const float w = static_cast<float>(Camera::ScreenWidth()),
                    h = static_cast<float>(Camera::ScreenHeight());
        // The buttons over the meadow: the lowest edge of them is where the meadow's things
        // must stay under.
        float buttonsBottom = h;
        for (const char* name : {"HeartFlag", "FoodShopButton", "PetCollectionButton"}) {
            const Rect r = ScreenRectOf(name);
            buttonsBottom = std::min(buttonsBottom, r.y);
            // The puzzle's column is 720 reference units wide, centred.
            const float half =
                360 * ui().FindObject(name)->GetComponent<RectTransform>()->GetCanvas()->ScaleFactor();
            if (r.x < w / 2 - half - kSlack || r.x + r.width > w / 2 + half + kSlack)
                out.push_back(std::string(name) + " at " + Describe(r) + " is outside the centred column");
        }
        const Rect tabs = ScreenRectOf("TabBar");

        auto check = [&](GameObject* g, const std::string& what) {
            for (SpriteRenderer* sr : g->GetComponentsInChildren<SpriteRenderer>()) {
                if (!sr->gameObject()->ActiveInHierarchy() || !sr->Enabled()) continue;
                const Rect r = OnFarmScreen(sr->GetBounds());
                const std::string at = what + " " + PathOf(sr->gameObject()) + " at " + Describe(r);
                if (!Inside(r, w, h)) out.push_back(at + " is outside the window");
                if (r.y + r.height > buttonsBottom + kSlack) out.push_back(at + " is under the buttons");
            }
        };
        check(Area()->eggArea.Get(), "nest");
        for (Pet::IPetView* pet : Area()->ListGeneratedPet()) {
            GameObject* body = pet->Component()->gameObject()->Find("Anim/Body");
            check(body, "pet");
            const Rect r = OnFarmScreen(body->GetComponent<SpriteRenderer>()->GetBounds());
            const bool overTabs = r.x < tabs.x + tabs.width && r.x + r.width > tabs.x;
            if (overTabs && r.y < tabs.y + tabs.height * 0.5f)
                out.push_back("pet at " + Describe(r) + " is under the tabs");
            auto* view = dynamic_cast<Pet::PetView*>(pet);
            Camera* cam = Area()->cam.Get();
            const float lo = cam->WorldToScreenPoint({view->MinX(), 0, 0}).x,
                        hi = cam->WorldToScreenPoint({view->MaxX(), 0, 0}).x;
            if (lo < 0 || hi > w)
                out.push_back("a pet walks from x " + std::to_string(lo) + " to " + std::to_string(hi) +
                              " px, off the window");
        }
        // A world button the size of the nest, not of the screen.
        const Rect buy = OnFarmScreen(Area()->buttonBuyEgg->spriteRenderer->GetBounds());
        if (buy.height > h * 0.2f) out.push_back("the buy-egg button is " + Describe(buy));

        const Rect floor = OnFarmScreen(Area()->floorView->GetBounds());
        if (floor.x > kSlack || floor.y > kSlack || floor.x + floor.width < w - kSlack ||
            floor.y + floor.height < h - kSlack)
            out.push_back("the meadow at " + Describe(floor) + " leaves part of the window empty");
        return out;
    }
};

TEST_F(FarmScreenFitTest, TheFarmFitsPhonesTabletsAndLandscapeWindows) {
    const Shape shapes[] = {
        {"9:21", 540, 1260}, {"9:16", 720, 1280},        {"3:4", 900, 1200},  {"3:2", 1200, 800},
        {"16:9", 1280, 720}, {"16:9 large", 1920, 1080}, {"tall", 500, 1400},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        OpenFarm(shape);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(FarmMisplaced().empty())
            << "with the egg:\n  " << testing::PrintToString(FarmMisplaced());
        // Hatched: the buy-egg button takes the egg's place.
        Area()->HatchNow();
        Area()->CurrentEggView()->Component()->gameObject()->GetComponent<Pet::EggView>()->OnClickToEgg();
        ui().WaitSeconds(1);
        ASSERT_TRUE(Area()->buttonBuyEgg->gameObject()->ActiveInHierarchy());
        EXPECT_TRUE(FarmMisplaced().empty())
            << "with the buy-egg button:\n  " << testing::PrintToString(FarmMisplaced());

        // Both shops lie inside the window and leave the gold counter in sight.
        for (const char* shop : {"PopupShopEgg", "PopupShopFood"}) {
            SCOPED_TRACE(shop);
            // The reminder question that follows the first hatch is over the farm: the shops are
            // opened by their buttons' own events rather than by taps.
            if (std::string(shop) == "PopupShopEgg") {
                Area()->buttonBuyEgg->onClick.Invoke();
            } else {
                Content::OpenFoodShop();
            }
            ui().WaitSeconds(1);
            ASSERT_TRUE(ui().IsOpen(shop));
            std::vector<std::string> out;
            InterfaceOutside(out);
            const Rect
                panel = ui().FindObject(shop)->Find("Panel")->GetComponent<RectTransform>()->GetScreenRect(),
                gold = ScreenRectOf("GoldLabel");
            if (panel.y + panel.height > gold.y + kSlack)
                out.push_back("the panel at " + Describe(panel) + " covers the gold at " + Describe(gold));
            EXPECT_TRUE(out.empty()) << testing::PrintToString(out);
            ASSERT_TRUE(ui().PressButton("CloseButton"));
            ui().WaitSeconds(1);
        }
    }
}

TEST_F(FarmScreenFitTest, AWindowResizedOnTheFarmFitsTheFarmAgain) {
    OpenFarm({"9:16", 720, 1280});
    for (const Shape& shape : {Shape{"16:9", 1280, 720}, Shape{"9:21", 540, 1260}, Shape{"3:2", 1200, 800}}) {
        SCOPED_TRACE(shape.name);
        Camera::SetScreenSize(shape.width, shape.height);
        ui().WaitSeconds(0.5f);  // the farm looks at the window's shape four times a second
        const std::vector<std::string> misplaced = FarmMisplaced();
        EXPECT_TRUE(misplaced.empty()) << testing::PrintToString(misplaced);
    }
}

TEST_F(ScreenFitTest, EveryLevelFitsPhonesTabletsAndLandscapeWindows) {
    // Every level on the first shape; on the others the first level (its tutorial hides the
    // boosters) and the levels with the widest and the tallest boards.
    const Shape shapes[] = {
        {"9:21", 540, 1260}, {"9:16", 720, 1280}, {"9:19.5", 540, 1170}, {"3:4", 900, 1200},
        {"16:9", 1280, 720}, {"tall", 500, 1400}, {"3:2", 1200, 800},    {"16:9 large", 1920, 1080},
    };
    std::vector<int> levels;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(StartOn(shape));
        auto* generator = Generator();
        if (levels.empty()) {
            const auto count = generator->boardsLevelUp.size() + generator->boardsLoop.size();
            ASSERT_GT(count, 0u);
            for (int i = 0; i < static_cast<int>(count); ++i) levels.push_back(i);
        }
        int widest = 0, tallest = 0;
        float width = 0, height = 0;
        for (int i : levels) {
            generator->GenerateBoard(i);
            ASSERT_TRUE(WaitPlayable()) << "level " << i;
            const auto [lo, hi] = Level()->BoardView()->GetBounds();
            if (hi.x - lo.x > width) width = hi.x - lo.x, widest = i;
            if (hi.y - lo.y > height) height = hi.y - lo.y, tallest = i;
            const std::vector<std::string> misplaced = Misplaced();
            EXPECT_TRUE(misplaced.empty()) << shape.width << "x" << shape.height << " level " << i << ":\n  "
                                           << testing::PrintToString(misplaced);
        }
        if (levels.size() > 3) levels = {0, widest, tallest};
    }
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width - kSlack && b.x < a.x + a.width - kSlack && a.y < b.y + b.height - kSlack &&
           b.y < a.y + a.height - kSlack;
}

// The wheel and the daily reward, open over a level, on every shape from 9:21 to 16:9: nothing
// of them lies outside the window, and a ticked day keeps its number readable.
TEST_F(ScreenFitTest, TheWheelAndTheDailyRewardFitEveryShape) {
    const Shape shapes[] = {
        {"9:21", 540, 1260}, {"9:19.5", 540, 1170}, {"9:16", 720, 1280},
        {"3:4", 900, 1200},  {"16:9", 1280, 720},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(StartOn(shape));
        ASSERT_TRUE(ui().PressButton("SpinEntry"));
        ui().WaitSeconds(0.6f);
        std::vector<std::string> misplaced = Misplaced();
        EXPECT_TRUE(misplaced.empty()) << "the wheel:\n  " << testing::PrintToString(misplaced);
        ASSERT_TRUE(ui().PressButton("CloseButton"));
        ui().WaitSeconds(0.6f);

        ASSERT_TRUE(ui().PressButton("DailyEntry"));
        ui().WaitSeconds(0.6f);
        misplaced = Misplaced();
        EXPECT_TRUE(misplaced.empty()) << "the daily reward:\n  " << testing::PrintToString(misplaced);
        for (int i = 0; i < 7; ++i) {
            GameObject* tile = ui().FindObject("Day" + std::to_string(i), true);
            ASSERT_NE(tile, nullptr) << i;
            const Rect day = tile->Find("Day")->GetComponent<RectTransform>()->GetScreenRect();
            const Rect tick = tile->Find("Taken")->GetComponent<RectTransform>()->GetScreenRect();
            EXPECT_FALSE(Overlap(day, tick)) << "day " << i << ": the tick at " << Describe(tick)
                                             << " covers the number at " << Describe(day);
        }
        world().ActiveScene()->FindObjectOfType<Ui::PopupDailyReward::PopupDailyReward>(true)->Close();
        ui().WaitSeconds(0.6f);
    }
}

TEST_F(ScreenFitTest, AWindowResizedDuringALevelLaysTheLevelOutAgain) {
    ASSERT_TRUE(WaitPlayable());
    Generator()->GenerateBoard(16);
    ASSERT_TRUE(WaitPlayable());
    for (const Shape& shape : {Shape{"16:9", 1280, 720}, Shape{"9:21", 540, 1260}, Shape{"3:4", 900, 1200}}) {
        SCOPED_TRACE(shape.name);
        Camera::SetScreenSize(shape.width, shape.height);
        ui().Wait(3);  // the layout follows at once, the meadow one frame later
        const std::vector<std::string> misplaced = Misplaced();
        EXPECT_TRUE(misplaced.empty()) << testing::PrintToString(misplaced);
    }
}

TEST_F(ScreenFitTest, TheFirstLayoutOfALevelStaysWhenTheBannerLoads) {
    for (const Shape& shape : {Shape{"9:16", 720, 1280}, Shape{"16:9", 1280, 720}}) {
        SCOPED_TRACE(shape.name);
        screenWidth = shape.width;
        screenHeight = shape.height;
        // A stand-in of its own whose banner always loads, in step with the frames.
        Services::Standins::LocalAdsService::Options options;
        options.mode = Services::Standins::LocalAdsService::Mode::Lockstep;
        options.failRate = 0;
        Ads::AdsService::Set(Services::Standins::LocalAdsService::Create(options));
        Restart();
        auto* ads = Asset<AdsManager::AdsManager>("AdsManager");
        ASSERT_TRUE(WaitPlayable());
        ASSERT_EQ(ads->GetBannerHeightInPixels(), 0.0f) << "the banner must load after the level appears";
        auto snapshot = [this] {
            Camera* cam = LevelCamera();
            auto* tray = dynamic_cast<GameComponents::StackingStoreView*>(Level()->stackingStoreView.Value());
            const Vector3 c = cam->gameObject()->Position(), t = tray->gameObject()->Position();
            const Rect bar = ScreenRectOf("BoosterBar");
            return std::vector<float>{c.x, c.y, cam->orthographicSize, t.x, t.y, bar.y};
        };
        const std::vector<float> first = snapshot();
        ASSERT_TRUE(ui().WaitUntil([&] { return ads->GetBannerHeightInPixels() > 0; }, 600))
            << "no banner loaded";
        ui().WaitSeconds(2);  // the banner view checks once a second
        const std::vector<float> later = snapshot();
        for (std::size_t k = 0; k < first.size(); ++k)
            EXPECT_NEAR(later[k], first[k], 1e-4f) << "camera x, y, size, tray x, y, booster bar y: " << k;
        // The booster bar stands on the banner's room from the first frame.
        EXPECT_GE(ScreenRectOf("BoosterBar").y + 0.5f, ads->GetBannerHeightInPixels());
    }
    Stop();
    Ads::AdsService::Set(nullptr);  // the next game installs the usual stand-in
}

// The top bar's pieces side by side with room for what they show at most (six digits of gold,
// a three-digit level), and the developer's frame-rate label over none of the game's buttons.
TEST_F(ScreenFitTest, TheTopBarsPiecesAndTheFrameRateLabelLeaveEachOtherRoom) {
    for (const Shape& shape :
         {Shape{"9:16", 720, 1280}, Shape{"9:21", 540, 1260}, Shape{"16:9", 1280, 720}}) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(StartOn(shape));
        Asset<DataManager::MoneyStoreObject>(Content::AssetNames::kGold)
            ->SetMoney(DataManager::Money(999999));
        Asset<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->SetValue(98);
        ui().Wait(2);
        EXPECT_EQ(ui().FindLabel("GoldLabel")->text, "999999");
        EXPECT_EQ(ui().FindLabel("LevelLabel")->text, "Level 99");

        std::vector<std::pair<std::string, Rect>> pieces;
        for (auto& child : ui().FindObject("TopBar")->Children()) {
            // The countdown and its hint hang below the bar.
            if (child->Name() == "TimeProgress") continue;
            if (auto* rt = child->GetComponent<RectTransform>())
                pieces.emplace_back(child->Name(), rt->GetScreenRect());
        }
        ASSERT_GE(pieces.size(), 5u);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(Overlap(pieces[i].second, pieces[j].second))
                    << pieces[i].first << " at " << Describe(pieces[i].second) << " and " << pieces[j].first
                    << " at " << Describe(pieces[j].second);
        // Room for six digits and "Level 99" at their font sizes (a digit is at most 0.6 of it).
        const Text* gold = ui().FindLabel("GoldLabel");
        const Text* level = ui().FindLabel("LevelLabel");
        const float scale =
            ScreenRectOf("GoldLabel").height / gold->gameObject()->GetComponent<RectTransform>()->sizeDelta.y;
        EXPECT_GE(ScreenRectOf("GoldLabel").width,
                  6 * 0.6f * static_cast<float>(gold->fontSize) * scale * 0.75f);
        EXPECT_GE(ScreenRectOf("LevelLabel").width,
                  8 * 0.6f * static_cast<float>(level->fontSize) * scale * 0.75f);

        GameObject* fps = ui().FindObject("FpsLabel", true);
        ASSERT_NE(fps, nullptr);
        fps->SetActive(true);
        ui().Wait(1);
        const Rect label = fps->GetComponent<RectTransform>()->GetScreenRect();
        std::vector<Button*> buttons;
        for (const auto& root : world().ActiveScene()->Roots())
            for (Button* b : root->GetComponentsInChildren<Button>()) buttons.push_back(b);
        ASSERT_FALSE(buttons.empty());
        for (Button* b : buttons) {
            const Rect r = b->gameObject()->GetComponent<RectTransform>()->GetScreenRect();
            EXPECT_FALSE(Overlap(label, r)) << "the frame-rate label covers " << PathOf(b->gameObject());
        }
        fps->SetActive(false);
    }
}

// A landscape window has width to spare: the boosters stand in a column at its right edge and the
// level takes the height the row under it took, so its tiles are drawn larger than they were with
// the row (Cottage's tiles at 1280 x 720 were 53 pixels).
TEST_F(ScreenFitTest, ALandscapeWindowPutsTheBoostersInAColumnAndTheLevelGrows) {
    for (const Shape& shape :
         {Shape{"16:9", 1280, 720}, Shape{"3:2", 1200, 800}, Shape{"16:9 large", 1920, 1080}}) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(StartOn(shape));
        Generator()->GenerateBoard(15);
        ASSERT_TRUE(WaitPlayable());
        const Rect bar = ScreenRectOf("BoosterBar");
        EXPECT_GT(bar.height, bar.width) << "a column";
        EXPECT_GT(bar.x, static_cast<float>(shape.width) * 0.75f) << "at the right edge";
        Rect shuffle = ScreenRectOf("booster_shuffle"), undo = ScreenRectOf("booster_undo"),
             autoPick = ScreenRectOf("booster_autopick");
        EXPECT_GT(shuffle.y, undo.y);
        EXPECT_GT(undo.y, autoPick.y);
        EXPECT_GE(undo.y, autoPick.y + autoPick.height) << "one under the other";

        auto* cell =
            dynamic_cast<GameComponents::CellView*>(Level()->BoardView()->ActiveCells().front().Get());
        ASSERT_NE(cell, nullptr);
        const Rect tile = OnScreen(cell->gameObject()->GetComponent<SpriteRenderer>()->GetBounds());
        EXPECT_GT(tile.height / static_cast<float>(shape.height), 58.0f / 720) << "tile " << Describe(tile);
        EXPECT_TRUE(Misplaced().empty()) << testing::PrintToString(Misplaced());
    }
    // Back to portrait, the row comes back under the level.
    Camera::SetScreenSize(720, 1280);
    ui().Wait(3);
    const Rect bar = ScreenRectOf("BoosterBar");
    EXPECT_GT(bar.width, bar.height);
    EXPECT_TRUE(Misplaced().empty()) << testing::PrintToString(Misplaced());
}

}  // namespace

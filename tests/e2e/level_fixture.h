#pragma once
// The game in a test with a level in play: the level, its tray, waiting for them, starting at a
// given level; and the ad stand-in in lockstep for tests that watch advertisements.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/saved_data_object.h"
#include "platform/ads_service.h"
#include "puzzle/cell_view.h"
#include "puzzle/level_generator.h"
#include "puzzle/level_view.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "services/ads_manager.h"
#include "services/service_assets.h"
#include "services/standins/local_ads.h"
#include "shell/dollar_fly_up.h"

namespace E2E {

class LevelGameTest : public GameTest {
  protected:
    GameComponents::LevelGenerator* Generator() {
        return world().ActiveScene()->FindObjectOfType<GameComponents::LevelGenerator>();
    }
    GameComponents::LevelView* Level() {
        auto* g = Generator();
        return g ? dynamic_cast<GameComponents::LevelView*>(g->LevelViewInstance()) : nullptr;
    }
    GameComponents::StackingStoreView* Tray() {
        return Level()->gameObject()->GetComponentInChildren<GameComponents::StackingStoreView>(true);
    }
    std::size_t BoardCount() { return Level()->BoardView()->ActiveCells().size(); }
    bool WaitPlayable() {
        return ui().WaitUntil([this] { return Level() && Level()->Playable(); }, 1200);
    }
    // Coins of the level's gold still flying or yet to be released.
    int CoinsOwed() {
        auto* spawner = world().ActiveScene()->FindObjectOfType<Shell::DollarFlyUpGenerator>();
        if (!spawner) return 0;
        int n = spawner->PendingCoins();
        for (auto* coin : spawner->gameObject()->GetComponentsInChildren<Shell::DollarFlyUp>())
            n += coin->Flying() ? 1 : 0;
        return n;
    }
    // Every coin released has landed and paid; false when some still fly after maxFrames.
    bool WaitCoinsLanded(int maxFrames = 180) {
        return ui().WaitUntil([this] { return CoinsOwed() == 0; }, maxFrames);
    }
    // The save a purchase or a hatch asked for is written (it is due within a second); false when
    // it is still waiting after maxFrames.
    bool WaitSaved(int maxFrames = 72) {
        return ui().WaitUntil(
            [] {
                const auto* manager = ::DataManager::DataManager::Current();
                return manager && !manager->SavePending();
            },
            maxFrames);
    }
    // The tray has no tile sliding and no undone tile is on its way back.
    bool WaitTrayAtRest() {
        return ui().WaitUntil([this] { return Tray()->AtRest() && Level()->ReturningCells() == 0; }, 600);
    }
    // The rewarded advertisement is loaded (the stand-in loads it after a moment).
    bool WaitRewardReady() {
        AdsManager::AdsManager* ads = Services::CreateServiceAssets().adsManager;
        return ui().WaitUntil([ads] { return ads->RewardVideoReady(); }, 900);
    }
    int InTray(int icon) {
        int n = 0;
        for (const auto& r : Tray()->Stack())
            if (r && r->IconIndex() == icon) ++n;
        return n;
    }
    // Taps the first free, clickable tile the choice accepts (given the tile's icon and how many
    // of it wait in the tray); false when there is none.
    bool TapFreeTile(const std::function<bool(int icon, int inTray)>& accept) {
        if (!WaitTrayAtRest()) return false;
        GameComponents::IBoardView* board = Level()->BoardView();
        for (const auto& r : board->ActiveCells()) {
            auto* cell = dynamic_cast<GameComponents::CellView*>(r.Get());
            if (!cell || !cell->ActiveClick() || !board->IsTopCell(*cell)) continue;
            if (!accept(cell->IconIndex(), InTray(cell->IconIndex()))) continue;
            ui().TapWorld(cell->Transform()->Position());
            ui().Wait(2);
            return WaitTrayAtRest();
        }
        return false;
    }
    // A pick that cannot make a triple: a new icon if there is one, else a second of a kind.
    bool TapWithoutTriple() {
        return TapFreeTile([](int, int n) { return n == 0; }) ||
               TapFreeTile([](int, int n) { return n == 1; });
    }
    // A pick that helps: an icon already waiting in the tray first.
    bool TapHelpful() {
        return TapFreeTile([](int, int n) { return n > 0; }) || TapFreeTile([](int, int) { return true; });
    }
    // Saves the level index, restarts on it and waits until its tiles listen to presses.
    void StartAtLevel(int index) {
        Asset<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->SetValue(index);
        world().SendApplicationPause(true);
        Restart();
        ASSERT_TRUE(WaitPlayable());
    }
};

// The ad stand-in in lockstep with no failed loads; put it first among the bases, so it is
// installed before the game starts and taken away after the game has gone.
class LockstepAds {
  protected:
    LockstepAds() {
        Services::Standins::LocalAdsService::Options o;
        o.mode = Services::Standins::LocalAdsService::Mode::Lockstep;
        o.failRate = 0;
        adsService = Services::Standins::LocalAdsService::Create(o);
        Platform::Ads::AdsService::Set(adsService);
    }
    ~LockstepAds() { Platform::Ads::AdsService::Set(nullptr); }
    // The advertisement asked for comes on screen: waits out its countdown and closes it.
    void WatchAd(TestSupport::UiDriver& ui) {
        ASSERT_TRUE(ui.WaitUntil([this] { return adsService->ShowingRewarded(); }, 30))
            << "no rewarded advertisement showed";
        ASSERT_TRUE(ui.WaitUntil([&ui] { return ui.ShowsText("Reward earned"); }, 600));
        ui.Wait(3);  // the reward notice reaches the game
        ASSERT_TRUE(ui.PressButton("close"));
        ui.WaitSeconds(0.5f);  // the close notice comes 0.2 s later
        EXPECT_FALSE(adsService->Showing());
    }
    // Closes the advertisement asked for a second into its countdown.
    void CancelAd(TestSupport::UiDriver& ui) {
        ASSERT_TRUE(ui.WaitUntil([this] { return adsService->ShowingRewarded(); }, 30))
            << "no rewarded advertisement showed";
        ui.WaitSeconds(1);
        ASSERT_GT(adsService->RemainingSeconds(), 0);
        ASSERT_TRUE(ui.PressButton("close"));
        ui.WaitSeconds(0.5f);
        EXPECT_FALSE(adsService->Showing());
    }
    std::shared_ptr<Services::Standins::LocalAdsService> adsService;
};

}  // namespace E2E

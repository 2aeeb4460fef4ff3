// The lucky wheel: which sector is under the pointer for a drawn angle, one spin from press to
// payout, its ticks, the locks while it turns, and a payout of exactly once (or twice, doubled).
#include "rewards/popup_spin.h"

#include <gtest/gtest.h>

#include <cmath>

#include "persistence/saved_value_fixture.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/time.h"
#include "rewards/button_spin_group.h"
#include "rewards/popup_gift_double.h"
#include "rewards/reward_store_view.h"
#include "rewards/spin_arrow_view.h"
#include "rewards/wheel_geometry.h"
#include "shell/popup.h"

namespace {

using Ui::PopupSpin::PopupSpin;
using Ui::PopupSpin::RewardStoreView;

class PopupSpinTest : public SavedValueTesting::SavedValueTest {
  protected:
    PopupSpinTest() {
        spinCount = MakeSaved<DataManager::SavedDataIntObject>("SpinCount", 0);
        bank = Platform::Assets::Create<Rewards::SpinTimeDataStore>("Bank");
        bank->sourceData = store;
        bank->dataKey = "Spin";
        bank->waitSeconds = 600;
        bank->buffSpinCount = 3;
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");

        Platform::GameObject* root = scene().CreateObject("Popups");
        // Built inactive, so the manager finds its popups when it wakes.
        root->SetActive(false);
        auto* manager = root->AddComponent<Ui::PopupManager>();
        manager->popupEvent = popupEvent;
        Platform::GameObject* giftObject = root->CreateChild("PopupGiftDouble");
        gift = giftObject->AddComponent<Ui::PopupGiftDouble>();
        gift->avatarView = giftObject->CreateChild("Avatar")->AddComponent<Platform::Image>();
        gift->countView = giftObject->CreateChild("Count")->AddComponent<Platform::Text>();

        Platform::GameObject* spinObject = root->CreateChild("PopupSpin");
        spin = spinObject->AddComponent<PopupSpin>();
        spin->popupEvent = popupEvent;
        spin->spinCountData = spinCount;
        spin->spinTimeDataStore = bank;
        spin->spinCurve = Platform::AnimationCurve{{0, 0, Platform::Ease::OutQuad}, {1, 1}};
        Platform::GameObject* wheel = spinObject->CreateChild("Wheel");
        spin->circleView = wheel;
        // Eight sectors, where the scene puts them.
        const Ui::PopupSpin::WheelGeometry geometry;
        for (int i = 0; i < geometry.sectors; ++i) {
            auto* sector = spinObject->CreateChild("Sector")->AddComponent<RewardStoreView>();
            sector->mockPointView = geometry.AddEdge(*wheel, i);
            sector->count = 10 * (i + 1);
            sector->avatar = Platform::Sprite{"sector" + std::to_string(i)};
            sector->receiveReward.AddListener([this, i] { ++paid[i]; });
            spin->rewardStoreViews.emplace_back(sector);
        }
        Platform::GameObject* pointer = spinObject->CreateChild("Pointer");
        arrow = pointer->AddComponent<Ui::PopupSpin::SpinArrowView>();
        // The segment stays put while the pointer's picture wobbles.
        geometry.AddPointerSegment(*spinObject, *arrow);
        spin->arrowView = arrow;
        Platform::GameObject* groupObject = spinObject->CreateChild("Controls");
        group = groupObject->AddComponent<Ui::PopupSpin::ButtonSpinGroup>();
        group->view = groupObject->CreateChild("View");
        group->spinTimeDataStore = bank;
        spin->buttonSpinGroup = group;
        root->SetActive(true);
        spin->Open();
        Frames(1);
    }

    int SectorOf(const RewardStoreView* r) const {
        for (std::size_t i = 0; i < spin->rewardStoreViews.size(); ++i)
            if (spin->rewardStoreViews[i].Get() == r) return static_cast<int>(i);
        return -1;
    }
    // Runs the spin to its payout popup.
    void SpinToTheGift() {
        spin->Spin();
        ASSERT_TRUE(RunUntil([this] { return gift->Showing(); }, 1200));
    }

    DataManager::SavedDataIntObject* spinCount = nullptr;
    Rewards::SpinTimeDataStore* bank = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    Ui::PopupGiftDouble* gift = nullptr;
    PopupSpin* spin = nullptr;
    Ui::PopupSpin::SpinArrowView* arrow = nullptr;
    Ui::PopupSpin::ButtonSpinGroup* group = nullptr;
    int paid[8] = {};
};

TEST(SegmentsCrossTest, OnlyAProperCrossingCounts) {
    using V = Platform::Vector2;
    EXPECT_TRUE(Ui::PopupSpin::SegmentsCross({0, -1}, {0, 1}, {-1, 0}, {1, 0}));
    EXPECT_FALSE(Ui::PopupSpin::SegmentsCross({0, -1}, {0, 1}, {0.5f, 0}, {1, 0}));
    EXPECT_FALSE(Ui::PopupSpin::SegmentsCross({0, -1}, {0, 1}, {-1, 2}, {1, 2}));
    EXPECT_FALSE(Ui::PopupSpin::SegmentsCross(V{0, -1}, V{0, 1}, V{0, 0.5f}, V{1, 0.5f}));  // touching
}

TEST_F(PopupSpinTest, TheSectorUnderThePointerFollowsTheAngle) {
    // The wheel turned by -45 j degrees brings sector j to the top; anywhere inside its 45 degrees
    // it stays that sector, and the closing sector (7, never tested) is the fallback.
    for (int j = 0; j < 8; ++j)
        for (float off : {-21.0f, 0.0f, 21.0f}) {
            spin->SetAngle(-45.0f * static_cast<float>(j) + off - 3600);
            EXPECT_EQ(SectorOf(spin->FindTargetRewardOfArrow()), j) << "sector " << j << " offset " << off;
        }
    spin->SetAngle(-22.5f);  // right on the edge between sectors 0 and 1
    const int onEdge = SectorOf(spin->FindTargetRewardOfArrow());
    EXPECT_TRUE(onEdge == 0 || onEdge == 1 || onEdge == 7) << onEdge;
}

// Wherever the draw ends, the pointer rests well inside one sector, the sector it pays; and
// every sector still comes up about as often as its width says.
TEST_F(PopupSpinTest, ThePointerNeverRestsOnADivider) {
    int hits[8] = {};
    constexpr int kSeeds = 2000;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Platform::Random::Seed(static_cast<std::uint64_t>(seed));
        const float angle = spin->DrawStopAngle();
        ASSERT_LE(angle, -2880 + 7.0f) << seed;
        ASSERT_GE(angle, -3600 - 7.0f) << seed;
        spin->SetAngle(angle);
        // Where the pointer (straight up) is on the wheel, from the first sector's edge at 67.5.
        const float into = std::fmod(std::fmod(90.0f - angle - 67.5f, 360.0f) + 360.0f, 360.0f);
        const int sector = static_cast<int>(into / 45.0f) % 8;
        const float fromEdge = std::min(std::fmod(into, 45.0f), 45.0f - std::fmod(into, 45.0f));
        ASSERT_GE(fromEdge, 45.0f * PopupSpin::kEdgeMarginShare - 0.01f)
            << "seed " << seed << " angle " << angle;
        ASSERT_EQ(SectorOf(spin->FindTargetRewardOfArrow()), sector) << "seed " << seed;
        ++hits[sector];
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_GT(hits[i], kSeeds / 8 * 7 / 10) << "sector " << i;
        EXPECT_LT(hits[i], kSeeds / 8 * 13 / 10) << "sector " << i;
    }
}

TEST(KeepOffEdgesTest, MovesOnlyWithinTheSectorItLandsIn) {
    // Four uneven sectors beginning at 350, 80, 100 and 200 degrees; the pointer at 90 degrees.
    const std::vector<float> edges{80, 100, 200, 350};
    struct Case {
        float angle;     // the wheel's drawn angle
        float expected;  // where it rests
    };
    const Case cases[] = {
        {0, 0},           // pointer at 90, the middle of the 80-100 sector: stays
        {9.5f, 7},        // pointer at 80.5, just past the edge at 80: 3 degrees in (0.15 of 20)
        {-9.9f, -7},      // pointer at 99.9, just before the edge at 100
        {-262, -273.5f},  // pointer at 352: 2 degrees into the sector that wraps (350-80); 0.15 of 90 is 13.5
        {-720 - 262, -720 - 273.5f},  // the same after two turns
        {100, 86.5f},                 // pointer at 350 exactly on the edge: to 363.5
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ui::PopupSpin::KeepOffEdges(c.angle, 90, edges, 0.15f), c.expected, 1e-3f) << c.angle;
}

TEST_F(PopupSpinTest, AFreeSpinTurnsTicksStopsAndPaysTheSectorUnderThePointer) {
    spinCount->SetValue(3);
    std::vector<int> seen;
    auto sub = spinCount->OnDataChanged.SubscribeScoped([&](int v) { seen.push_back(v); });
    SpinToTheGift();
    EXPECT_EQ(spinCount->Value(), 2);
    EXPECT_EQ(bank->AvailableSpinCount(), 2);
    EXPECT_FALSE(spin->Spinning());
    EXPECT_TRUE(group->view->ActiveSelf()) << "the controls are back";
    // The turn: between eight and ten whole turns clockwise, and it ended where it says.
    const float angle = spin->Angle();
    EXPECT_LE(angle, -2880);
    EXPECT_GE(angle, -3600);
    const int expected = static_cast<int>(std::floor(std::fmod(-angle + 22.5f, 360.0f) / 45.0f)) % 8;
    const int stopped = SectorOf(spin->FindTargetRewardOfArrow());
    EXPECT_EQ(stopped, expected);
    EXPECT_TRUE(logs.Contains("Stopped!"));
    // One tick per sector edge passed, first fast and high, last slow and low.
    EXPECT_NEAR(arrow->Ticks(), -angle / 45.0f, 2);
    EXPECT_EQ(arrow->LastTrigger(), Ui::PopupSpin::SpinArrowView::kRotate0);
    EXPECT_LT(arrow->LastPitch(), arrow->maxPitch);
    // The payout: the gift shows that sector, closing it pays once.
    EXPECT_EQ(gift->avatarView->sprite.name, "sector" + std::to_string(stopped));
    EXPECT_EQ(gift->countView->text, std::to_string(10 * (stopped + 1)));
    gift->Close();
    gift->Close();
    gift->CloseDouble();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(paid[i], i == stopped ? 1 : 0) << i;
    EXPECT_EQ(seen, std::vector<int>({2}));
}

TEST_F(PopupSpinTest, APaidSpinLeavesTheCountAtZeroAndADoubledGiftPaysTwice) {
    spinCount->SetValue(0);
    std::vector<int> seen;
    auto sub = spinCount->OnDataChanged.SubscribeScoped([&](int v) { seen.push_back(v); });
    SpinToTheGift();
    EXPECT_EQ(spinCount->Value(), 0);
    EXPECT_TRUE(seen.empty()) << "nobody sees a count of -1";
    const int stopped = SectorOf(spin->FindTargetRewardOfArrow());
    gift->CloseDouble();
    gift->Close();
    int total = 0;
    for (int n : paid) total += n;
    EXPECT_EQ(paid[stopped], 2);
    EXPECT_EQ(total, 2);
}

TEST_F(PopupSpinTest, WhileItTurnsTheWheelCannotCloseNorStartASecondSpin) {
    spinCount->SetValue(2);
    spin->Spin();
    Frames(60);
    spin->Spin();  // a second press
    spin->Close();
    EXPECT_TRUE(spin->Showing());
    EXPECT_EQ(spin->SpinsStarted(), 1);
    EXPECT_EQ(spinCount->Value(), 1);
    EXPECT_EQ(bank->AvailableSpinCount(), 2);
    EXPECT_FALSE(group->view->ActiveSelf()) << "the controls are hidden while it turns";
    // The half second after it stopped still belongs to the spin.
    ASSERT_TRUE(RunUntil([this] {
        return std::abs(spin->Angle()) > 0 && !gift->Showing() && Platform::Time::GameTime() > 7.6;
    }));
    spin->Close();
    EXPECT_TRUE(spin->Showing());
    ASSERT_TRUE(RunUntil([this] { return gift->Showing(); }, 120));
    gift->Close();
    spin->Close();
    EXPECT_FALSE(spin->Showing());
    // A closed wheel does not spin (a late advertisement reward).
    spin->Spin();
    EXPECT_EQ(spin->SpinsStarted(), 1);
}

TEST_F(PopupSpinTest, AGiftAlreadyOnScreenIsPaidBeforeTheWheelsOwnOpens) {
    int earlier = 0;
    gift->OpenGolds(
        5, [&] { ++earlier; }, [&] { earlier += 2; });
    spinCount->SetValue(1);
    spin->Spin();
    Frames(8 * 60 + 30);
    EXPECT_EQ(earlier, 0);
    gift->Close();
    EXPECT_EQ(earlier, 1) << "the earlier gift kept its own callbacks";
    ASSERT_TRUE(RunUntil([this] { return gift->Showing(); }, 60));
    gift->Close();
    int total = 0;
    for (int n : paid) total += n;
    EXPECT_EQ(total, 1);
}

}  // namespace

// Gift popups: each opening pays through exactly one callback, whatever routes close it.
#include <gtest/gtest.h>

#include "persistence/money.h"
#include "persistence/saved_value_fixture.h"
#include "platform/ui.h"
#include "rewards/gift_popup_view.h"
#include "rewards/popup_get_gold.h"
#include "rewards/popup_gift.h"
#include "rewards/popup_gift_double.h"
#include "rewards/popup_time_travel.h"
#include "services/analytic_controller.h"
#include "shell/popup.h"

namespace {

// Each test builds its own popup under the shared root and drives it by direct calls, counting
// callbacks or reading the saved gold to see what an opening paid.
class GiftsTest : public SavedValueTesting::SavedValueTest {
  protected:
    GiftsTest() {
        root = scene().CreateObject("Popups");
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
        gold = MakeSaved<DataManager::MoneyStoreObject>("Gold", 0.0);
    }

    // The avatar and count parts are wired only for types derived from GiftPopupView. The test is
    // made at compile time, so popups without those fields still compile here.
    template <typename P>
    P* Make(const char* name) {
        Platform::GameObject* go = root->CreateChild(name);
        auto* p = go->AddComponent<P>();
        if constexpr (std::is_base_of_v<Ui::GiftPopupView, P>) {
            p->avatarGold = Platform::Sprite{"coin"};
            p->avatarHeart = Platform::Sprite{"heart"};
            p->avatarView = go->CreateChild("Avatar")->AddComponent<Platform::Image>();
            p->countView = go->CreateChild("Count")->AddComponent<Platform::Text>();
        }
        // Handed back inactive, so a popup is on screen only once the test opens it.
        go->SetActive(false);
        return p;
    }

    Platform::GameObject* root = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    DataManager::MoneyStoreObject* gold = nullptr;
};

TEST_F(GiftsTest, DoubleGiftPaysOnceWhicheverWaysOutFire) {
    auto* popup = Make<Ui::PopupGiftDouble>("PopupGiftDouble");
    struct Case {
        const char* name;
        std::vector<int> routes;  // 0: Close, 1: CloseDouble
        int plain, doubled;
    } cases[] = {
        {"close", {0}, 1, 0},
        {"double", {1}, 0, 1},
        {"double then close", {1, 0}, 0, 1},
        {"close then double", {0, 1}, 1, 0},
        {"close twice", {0, 0}, 1, 0},
    };
    // One popup serves all the cases, so each round also checks that reopening works after the
    // previous way out. The counters start again at zero each time.
    for (const auto& c : cases) {
        int plain = 0, doubled = 0;
        popup->OpenGolds(
            10, [&] { ++plain; }, [&] { ++doubled; });
        EXPECT_TRUE(popup->Showing());
        // For "double then close" the routes are 1, 0: CloseDouble pays the doubled callback, and
        // the Close after it must add nothing, leaving 0 plain and 1 doubled.
        for (int r : c.routes) r == 0 ? popup->Close() : popup->CloseDouble();
        EXPECT_FALSE(popup->Showing()) << c.name;
        EXPECT_EQ(plain, c.plain) << c.name;
        EXPECT_EQ(doubled, c.doubled) << c.name;
    }
    // A close of a popup that is not showing, after a reopening that was closed another way.
    int late = 0;
    // Both callbacks raise the same counter, so a zero at the end rules out either of them.
    popup->Open(
        Platform::Sprite{"star"}, 1, [&] { ++late; }, [&] { ++late; });
    // Switching the object off skips both closing methods, so this opening's callbacks have not
    // been used up when the late calls come.
    popup->gameObject()->SetActive(false);
    popup->Close();
    popup->CloseDouble();
    EXPECT_EQ(late, 0);
}

TEST_F(GiftsTest, PlainGiftCallsBackOnceAndShowsTheAmountOnlyAboveZero) {
    auto* popup = Make<Ui::PopupGift>("PopupGift");
    int closed = 0;
    popup->OpenHearts(0, [&] { ++closed; });
    EXPECT_FALSE(popup->countView->Enabled());
    EXPECT_EQ(popup->avatarView->sprite.name, "heart");
    popup->Close();
    popup->Close();
    EXPECT_EQ(closed, 1);

    // This opening is left unclosed on purpose: its callback is still pending when the next one
    // replaces it, so closed stays at 1.
    popup->OpenGolds(1, [&] { ++closed; });
    EXPECT_TRUE(popup->countView->Enabled());
    EXPECT_EQ(popup->countView->text, "1");
    EXPECT_EQ(popup->avatarView->sprite.name, "coin");
    // A new opening replaces the callback of the one before.
    int other = 0;
    popup->OpenGolds(7, [&] { ++other; });
    popup->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(GiftsTest, GoldBonusPaysInTwentySharesEvenWithoutTheCoinsAndOnlyOnce) {
    auto* popup = Make<Ui::PopupGetGold>("PopupGetGold");
    popup->moneyStoreObject = gold;
    popup->goldBonus = 100;
    popup->Open();
    // No frames run between the press and the checks, so the whole bonus has to be in the store
    // when the call returns.
    popup->AddBonusGoldAndClose();
    EXPECT_FALSE(popup->Showing());
    EXPECT_DOUBLE_EQ(gold->Value(), 100);
    popup->AddBonusGoldAndClose();  // a second press after the popup closed
    EXPECT_DOUBLE_EQ(gold->Value(), 100);
}

TEST_F(GiftsTest, TimeTravelSkipsOncePerOpeningWithTheLabel) {
    auto* popup = Make<Ui::PopupTimeTravel>("PopupTimeTravel");
    popup->skipSeconds = 900;
    popup->secondView = popup->gameObject()->CreateChild("Seconds")->AddComponent<Platform::Text>();
    popup->secondView->text = "-15m";
    std::vector<std::pair<std::int64_t, std::string>> skips;
    // The subscription outlives a single opening, so skips grows over both, while the callback
    // given to Open belongs to one.
    popup->OnSkipTime.Subscribe([&](std::int64_t s, std::string label) { skips.emplace_back(s, label); });
    int calledBack = 0;
    popup->Open([&](std::int64_t, const std::string&) { ++calledBack; });
    popup->OnWatchedAds();
    popup->OnWatchedAds();
    // Stops the test here on a wrong size, since the lines below read the first element.
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_EQ(skips[0].first, 900);
    EXPECT_EQ(skips[0].second, "-15m");
    EXPECT_EQ(calledBack, 1);
    EXPECT_FALSE(popup->Showing());
    // Opening without a callback still raises the event, and calledBack staying at 1 shows that
    // the earlier callback was not kept.
    popup->Open(nullptr);
    popup->OnWatchedAds();
    EXPECT_EQ(skips.size(), 2u);
    EXPECT_EQ(calledBack, 1);
}

}  // namespace

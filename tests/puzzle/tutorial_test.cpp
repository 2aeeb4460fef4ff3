// The teaching guide, the booster buttons and the banner placeholder.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/world.h"
#include "puzzle/button_help.h"
#include "puzzle/layout.h"
#include "puzzle/level_tutorial.h"
#include "puzzle_fixture.h"
#include "services/banner_size_view.h"
#include "shell/value_views.h"
#include "support/wiring_slips.h"

namespace {

using PuzzleTesting::Row;

class FakeAds : public Platform::DataAsset, public AdsManager::IAdsManager {
  public:
    bool loaded = true;
    float bannerHeight = 0;
    int shows = 0;
    AdsManager::Action success, failed;
    void ShowReward(AdsManager::Action, AdsManager::Action failedToOpen, AdsManager::Action,
                    AdsManager::Action, AdsManager::Action succeeded) override {
        ++shows;
        if (!loaded) {
            if (failedToOpen) failedToOpen();
            return;
        }
        success = succeeded;
        failed = failedToOpen;
    }
    float GetBannerHeightInPixels() override { return bannerHeight; }
};

class TutorialTest : public PuzzleTesting::PuzzleTest {
  protected:
    // A level whose first template carries the guide; played until the guide has started.
    void PlayWithTutorial(const Puzzle::LevelTemplate& t, int showTutCount = 3) {
        GameComponents::LevelView* tmpl = Puzzle::BuildLevelTemplate(t, Settings(), scene());
        helpBar = scene().CreateObject("HelpBar");
        Platform::GameObject* root = tmpl->gameObject()->CreateChild("Tutorial");
        Platform::GameObject* hand = root->CreateChild("Hand");
        hand->SetLocalPosition({0, 0, -3});
        hand->SetActive(false);
        auto* guide = root->AddComponent<GameComponents::LevelTutorialView>();
        guide->handView = hand;
        guide->helpBar = helpBar;
        guide->showTutCount = showTutCount;
        level = Puzzle::InstantiateLevel(*tmpl);
        tray = dynamic_cast<GameComponents::StackingStoreView*>(level->stackingStoreView.Value());
        board = dynamic_cast<GameComponents::BoardView*>(level->BoardView());
        tutorial = level->gameObject()->GetComponentInChildren<GameComponents::LevelTutorialView>();
        level->Setup({});
        ASSERT_TRUE(RunUntil([this] { return level->Playable(); }, 600));
    }
    Platform::GameObject* Hand() const { return tutorial->handView.Get(); }

    Platform::GameObject* helpBar = nullptr;
    GameComponents::LevelTutorialView* tutorial = nullptr;
};

TEST_F(TutorialTest, OnlyTheShownGroupCanBePickedAndTheHandFollowsWhatIsLeft) {
    PlayWithTutorial(Template(Row(9), 7));
    SetIcons({0, 1, 0, 1, 0, 1, 2, 2, 2});
    // The first group was chosen before the icons were forced; pick it as the guide shows it.
    Frames(1);
    EXPECT_FALSE(helpBar->ActiveSelf());
    ASSERT_EQ(tutorial->ShownGroups(), 1);
    // Everything outside the group is locked: pressing a locked tile does nothing.
    std::vector<int> unlocked;
    for (int i = 0; i < 9; ++i)
        if (Cell(i)->ActiveClick()) unlocked.push_back(i);
    ASSERT_EQ(unlocked.size(), 3u);
    for (int i = 0; i < 9; ++i)
        if (!Cell(i)->ActiveClick()) {
            Press(i);
            EXPECT_TRUE(OnBoard(i)) << "locked tile " << i;
            break;
        }
    // Picking the group's last tile first: the hand stays on the first tile still on the board.
    Press(unlocked[2]);
    Frames(2);
    EXPECT_EQ(Hand()->Position().x, Cell(unlocked[0])->Transform()->Position().x);
    EXPECT_FLOAT_EQ(Hand()->Position().z, -3) << "the hand keeps its own depth";
    Press(unlocked[0]);
    Frames(2);
    EXPECT_EQ(Hand()->Position().x, Cell(unlocked[1])->Transform()->Position().x);
    Press(unlocked[1]);
    Frames(2);
    EXPECT_EQ(tutorial->ShownGroups(), 2);
}

TEST_F(TutorialTest, FewerGroupsThanCountedEndsTheGuideAndUnlocksEverything) {
    // Three tiles and a tray of five: one group, then the board is empty.
    PlayWithTutorial(Template(Row(6), 5), 3);
    Frames(1);
    for (int round = 0; round < 2 && tutorial->gameObject()->ActiveSelf(); ++round) {
        std::vector<int> group;
        for (int i = 0; i < 6; ++i)
            if (OnBoard(i) && Cell(i)->ActiveClick()) group.push_back(i);
        for (int i : group) Press(i);
        Frames(3);
    }
    EXPECT_FALSE(tutorial->gameObject()->ActiveSelf());
    EXPECT_TRUE(helpBar->ActiveSelf());
    EXPECT_LE(tutorial->ShownGroups(), 2);
}

class ButtonHelpTest : public SavedValueTesting::SavedValueTest {
  protected:
    ButtonHelpTest() {
        uses = MakeSaved<DataManager::SavedDataIntObject>("Uses", 0);
        ads = Platform::Assets::Create<FakeAds>("Ads");
        Platform::LifecycleBatch wired;  // wake once wired, as a loaded scene does
        Platform::GameObject* go = scene().CreateObject("Booster");
        count = go->AddComponent<Ui::NumberStore>();
        count->valueStore = uses;
        button = go->AddComponent<GameComponents::ButtonHelp>();
        button->numberStore = count;
        button->adsManager = ads;
        button->useBuff.AddListener([this] { ++applied; });
        button->rewardNotReady.AddListener([this] { ++notReady; });
    }
    DataManager::SavedDataIntObject* uses = nullptr;
    FakeAds* ads = nullptr;
    Ui::NumberStore* count = nullptr;
    GameComponents::ButtonHelp* button = nullptr;
    int applied = 0, notReady = 0;
};

TEST_F(ButtonHelpTest, SpendsSavedUsesThenOffersAnAdvertisement) {
    uses->SetValue(1);
    button->OnClick();
    EXPECT_EQ(uses->Value(), 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(ads->shows, 0);

    button->OnClick();
    EXPECT_EQ(ads->shows, 1);
    EXPECT_EQ(applied, 1) << "nothing applied before the advertisement is watched";
    ads->success();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(uses->Value(), 3);
}

TEST_F(ButtonHelpTest, AFailedAdvertisementAppliesNothing) {
    ads->loaded = false;
    button->OnClick();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(notReady, 1);
    EXPECT_EQ(uses->Value(), 0);
    TestSupport::WiringSlips slips;
    button->adsManager = nullptr;
    button->OnClick();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(notReady, 2);
    EXPECT_TRUE(slips.Saw("IAdsManager"));
}

TEST_F(ButtonHelpTest, AButtonTurnedOffSpendsNothing) {
    auto* control = button->gameObject()->AddComponent<Platform::Button>();
    control->interactable = false;
    for (int usesLeft : {2, 0}) {
        uses->SetValue(usesLeft);
        button->OnClick();
        EXPECT_EQ(uses->Value(), usesLeft);
        EXPECT_EQ(applied, 0);
        EXPECT_EQ(ads->shows, 0);
        EXPECT_EQ(notReady, 0);
    }
    control->interactable = true;
    uses->SetValue(2);
    button->OnClick();
    EXPECT_EQ(uses->Value(), 1);
    EXPECT_EQ(applied, 1);
}

// A booster that would change nothing neither takes a use nor shows an advertisement, and says
// why; a tap on its greyed button says why too. It asks again when the advertisement pays.
TEST_F(ButtonHelpTest, ABoosterThatCannotActSpendsNothingAndSaysWhy) {
    bool canAct = false;
    int whyNot = 0;
    button->canUseBuff = [&] { return canAct; };
    button->cannotUseBuff.AddListener([&] { ++whyNot; });
    int pressed = 0;
    for (int usesLeft : {2, 0}) {
        uses->SetValue(usesLeft);
        button->OnClick();
        EXPECT_EQ(whyNot, ++pressed) << "each press says why, with uses left or without";
        EXPECT_EQ(uses->Value(), usesLeft);
        EXPECT_EQ(applied, 0);
        EXPECT_EQ(ads->shows, 0) << "no advertisement for a booster that cannot act";
    }

    // The level greys the button when its booster cannot act; the tap reaches no click.
    auto* control = button->gameObject()->AddComponent<Platform::Button>();
    control->interactable = false;
    button->OnPointerClick({});
    EXPECT_EQ(whyNot, 3);
    canAct = true;  // off for another reason (a lost level): nothing to explain
    button->OnPointerClick({});
    control->interactable = true;
    button->OnPointerClick({});  // an interactable button answers through its click
    EXPECT_EQ(whyNot, 3);

    // The advertisement is watched, but the board changed meanwhile: the use it paid is kept.
    uses->SetValue(0);
    button->OnClick();
    ASSERT_EQ(ads->shows, 1);
    canAct = false;
    ads->success();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(whyNot, 4);
    EXPECT_EQ(uses->Value(), GameComponents::ButtonHelp::kUsesAfterReward + 1);
}

TEST_F(ButtonHelpTest, BannerPlaceholderFollowsTheBannerUntilOneHasLoaded) {
    auto* camObject = scene().CreateObject("Cam");
    camObject->SetActive(false);
    camObject->SetPosition({0, 0, -10});
    auto* cam = camObject->AddComponent<Platform::Camera>();
    cam->orthographicSize = 10;  // 1280 px tall: 64 px per world unit
    Platform::Camera::SetScreenSize(720, 1280);
    auto* go = scene().CreateObject("Banner");
    auto* view = go->AddComponent<AdsManager::BannerSizeView>();
    view->adsManager = ads;
    view->bannerPlaceHolder = go->CreateChild("Holder");
    int updates = 0;
    view->onViewUpdated.AddListener([&] { ++updates; });
    view->Setup(cam);
    EXPECT_FLOAT_EQ(view->bannerPlaceHolder->Position().y, -10);
    Frames(30);
    EXPECT_EQ(updates, 0);
    ads->bannerHeight = 64;
    Frames(70);
    EXPECT_EQ(updates, 1);
    EXPECT_NEAR(view->bannerPlaceHolder->Position().y, -9, 1e-4f);
    ads->bannerHeight = 128;
    Frames(130);
    EXPECT_EQ(updates, 1) << "the watch ends once a banner has loaded";
    // A banner that had loaded before the watch began leaves it nothing to wait for.
    auto* late = scene().CreateObject("Late")->AddComponent<AdsManager::BannerSizeView>();
    late->adsManager = ads;
    late->bannerPlaceHolder = late->gameObject()->CreateChild("Holder");
    const std::size_t running = world.RunningTaskCount();
    late->Setup(cam);
    EXPECT_EQ(world.RunningTaskCount(), running) << "no watch polling a banner that cannot change";

    auto* lone = scene().CreateObject("NoCam")->AddComponent<AdsManager::BannerSizeView>();
    lone->RefreshView();
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning, "Cannot Find Camera To Update View"));
}

}  // namespace

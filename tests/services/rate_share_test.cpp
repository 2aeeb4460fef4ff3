// The rating prompt's rhythm and once-only rules, the rate link, and sharing by clipboard.
#include "services/rate_share.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/clipboard.h"
#include "services/analytic_controller.h"
#include "services/fakes.h"

namespace {

using namespace ServicesTesting;

// Checks the rating prompt, the rate link and sharing through recorded effects. The fixture ties a
// popup, a level value and the rhythm component to one popup event and one store, so a test moves
// the level, invokes the rhythm and sees whether the popup shows. Links land in a vector, while
// events and log lines are read from the base fixture. The debug flag, link opener and clipboard
// belong to the whole process, so the destructor resets them.
class RateShareTest : public ServicesTest {
  protected:
    RateShareTest() {
        Platform::Application::SetDebugBuild(false);
        // The opener holds this fixture's address, so it must not stay installed once the fixture
        // is gone.
        Platform::Application::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
        level->sourceData = store;
        level->dataKey = "LevelIndex";
        // Stays in scope to the end of the constructor, so the objects below are created and have
        // their fields assigned while it is alive.
        Platform::LifecycleBatch batch;
        Platform::GameObject* root = scene().CreateObject("Popups");
        auto* popups = root->AddComponent<Ui::PopupManager>();
        popups->popupEvent = popupEvent;
        popup = root->CreateChild("PopupRate")->AddComponent<Ui::PopupRate>();
        popup->dataStore = store;
        rhythm = scene().CreateObject("Rhythm")->AddComponent<Packs::ShowRatePopupIfNeed>();
        rhythm->levelIndex = level;
        rhythm->popupEvent = popupEvent;
        // With a start of 5 and a step of 10 the qualifying levels are 5, 15, 25, 35 and so on.
        rhythm->startLevelIndex = 5;
        rhythm->stepLevel = 10;
    }
    ~RateShareTest() override {
        Platform::Application::Reset();
        Platform::Clipboard::Set(nullptr);
    }
    // The levels of a run at which the prompt opened.
    std::vector<int> PromptsOver(int from, int to) {
        std::vector<int> out;
        for (int n = from; n <= to; ++n) {
            level->SetValue(n);
            // Only a change from closed to showing counts as an opening, so a popup already on
            // screen is not credited to this level.
            const bool before = popup->Showing();
            rhythm->InvokeIt();
            if (!before && popup->Showing()) {
                out.push_back(n);
                // Closed again at once; left open, it would make `before` true for the rest of the
                // run and hide any later opening.
                popup->Close();
            }
        }
        return out;
    }

    MemoryStore* store = Platform::Assets::Create<MemoryStore>("Store");
    DataManager::SavedDataIntObject* level =
        Platform::Assets::Create<DataManager::SavedDataIntObject>("Level");
    Ui::PopupEvent* popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
    Ui::PopupRate* popup = nullptr;
    Packs::ShowRatePopupIfNeed* rhythm = nullptr;
    std::vector<std::string> opened;
};

TEST(RateRhythm, QualifyingLevelsFollowTheStartAndTheStep) {
    using Packs::ShowRatePopupIfNeed;
    struct Case {
        int n, start, step;
        bool prompt;
    };
    // A level qualifies when it is at or past the start and a whole number of steps from it: 15 -
    // 5 = 10 passes, 16 - 5 = 11 does not. A step of 0 or less rejects even the start level
    // itself.
    for (const Case c : {Case{5, 5, 10, true},
                         {15, 5, 10, true},
                         {25, 5, 10, true},
                         {4, 5, 10, false},
                         {10, 5, 10, false},
                         {16, 5, 10, false},
                         {0, 0, 1, true},
                         {7, 0, 1, true},
                         {5, 5, 0, false},
                         {5, 5, -3, false}})
        EXPECT_EQ(ShowRatePopupIfNeed::IsPromptLevel(c.n, c.start, c.step), c.prompt)
            << c.n << " from " << c.start << " every " << c.step;
}

TEST_F(RateShareTest, ThePromptOpensAtTheFirstQualifyingLevelOfARunOnly) {
    // Levels 15, 25 and 35 qualify too, but the session flag set by the opening at 5 holds them
    // back.
    EXPECT_EQ(PromptsOver(0, 40), std::vector<int>{5});
    // A later run: the next qualifying level opens it again.
    popup->openedInThisSession = false;
    EXPECT_EQ(PromptsOver(6, 40), std::vector<int>{15});
}

TEST_F(RateShareTest, AfterRatingThePromptNeverOpensAgainAndTheRateLinkIsOpened) {
    auto* config = Platform::Assets::Create<Packs::RateConfig>("RateConfig");
    config->storeUrl = "https://tilemeadow.example/game";
    int onOpen = 0;
    config->onOpenRateLink.AddListener([&] { ++onOpen; });
    // Set up before the rating, so that the event sent with the link is recorded.
    Platform::Assets::Create<Analytics::AnalyticController>("AnalyticController")->Setup();

    level->SetValue(5);
    rhythm->InvokeIt();
    ASSERT_TRUE(popup->Showing());
    popup->ClickRate();
    // Nothing here connects the config to the popup, so the link is opened by a call of its own;
    // the pair must yield one link and one event.
    config->OpenRateLink();
    EXPECT_FALSE(popup->Showing());
    EXPECT_TRUE(store->data.GetData<bool>("Rated", false));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "https://tilemeadow.example/game?id=com.tilemeadow.game&referrer=utm_source=in_app_share");
    EXPECT_EQ(onOpen, 1);
    const auto names = analytics->Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "open_rate_link"), 1);

    popup->openedInThisSession = false;  // even in a new run
    // Six levels in this range qualify, 5 to 55. With the session flag cleared, the stored Rated
    // value is what keeps the popup shut.
    EXPECT_TRUE(PromptsOver(0, 60).empty());
}

TEST_F(RateShareTest, AStepOfZeroOrLessLogsTheConfigurationOnceAndNeverPrompts) {
    rhythm->stepLevel = 0;
    EXPECT_TRUE(PromptsOver(0, 30).empty());
    // The rhythm was invoked 31 times, for levels 0 to 30, yet the message appears once.
    EXPECT_EQ(logs.Count("Rating prompt off: stepLevel must be above 0, not 0"), 1);
    rhythm->stepLevel = -10;
    EXPECT_TRUE(PromptsOver(0, 30).empty());
    EXPECT_FALSE(popup->Showing());
}

// Refuses each copy, which lets a test reach the failed branch of sharing.
class RefusingClipboard : public Platform::IClipboard {
  public:
    bool SetText(const std::string&) override { return false; }
    std::string GetText() override { return ""; }
};

TEST_F(RateShareTest, ShareCopiesTheTextAndLinkTellsSoAndCountsOnlyWhatWasShared) {
    auto* share = Platform::Assets::Create<Packs::ShareConfig>("ShareConfig");
    share->storeUrl = "https://tilemeadow.example/game";
    share->subject = "Come and play";
    auto* toasts = Platform::Assets::Create<Ui::ToastEvent>("Toasts");
    auto* copied = Platform::Assets::Create<Localization::TextLocalizeData>("Copied");
    copied->data = {{Localization::SystemLanguage::English, "Link copied"}};
    share->toastEvent = toasts;
    share->sharedToast = copied;
    std::vector<std::string> toastsShown;
    toasts->EventShowToast.Subscribe([&](const std::string& t) { toastsShown.push_back(t); });
    int onShared = 0;
    share->onShared.AddListener([&] { ++onShared; });
    Platform::Assets::Create<Analytics::AnalyticController>("AnalyticController")->Setup();
    // Reads the names afresh on each call, so the count includes events logged since the last one.
    const auto shares = [&] {
        const auto names = analytics->Names();
        return std::count(names.begin(), names.end(), "share");
    };

    share->Share();
    EXPECT_EQ(
        Platform::Clipboard::Get().GetText(),
        "Come and "
        "play\nhttps://tilemeadow.example/game?id=com.tilemeadow.game&referrer=utm_source=in_app_share");
    EXPECT_EQ(toastsShown, std::vector<std::string>{"Link copied"});
    EXPECT_EQ(onShared, 1);
    EXPECT_EQ(shares(), 1);
    EXPECT_TRUE(logs.Contains("Share result: Completed, selected app: clipboard"));

    Platform::Clipboard::Set(std::make_shared<RefusingClipboard>());
    share->Share();
    // The counts stay at what the first share left: a failed copy raises no event, no analytics
    // entry and no toast.
    EXPECT_EQ(onShared, 1);
    EXPECT_EQ(shares(), 1);
    EXPECT_EQ(toastsShown.size(), 1u);
    EXPECT_TRUE(logs.Contains("Share result: Failed, selected app: clipboard"));

    // A system share sheet takes it instead: no copy, no toast (the sheet shows itself).
    std::vector<std::string> sheet;
    // The refusing clipboard is still installed, so a completed share can only have come through
    // the sheet.
    Platform::Clipboard::SetShareSheet(
        [&](const std::string& title, const std::string& text, const std::string& url) {
            sheet = {title, text, url};
            return true;
        });
    share->Share();
    // Removed before the test ends because the lambda refers to the local `sheet`.
    Platform::Clipboard::SetShareSheet(nullptr);
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0], "Come and play");
    EXPECT_EQ(sheet[2],
              "https://tilemeadow.example/game?id=com.tilemeadow.game&referrer=utm_source=in_app_share");
    EXPECT_EQ(onShared, 2);
    EXPECT_EQ(shares(), 2);
    EXPECT_EQ(toastsShown.size(), 1u);
    EXPECT_TRUE(logs.Contains("Share result: Completed, selected app: share sheet"));
}

}  // namespace

// The time challenge: its prize and extra time, the time text, and the controller on a real level
// with its two popups (offer, accept, count down, win, run out, second chance, stop).
#include "puzzle/time_challenge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "puzzle/end_popups.h"
#include "puzzle_fixture.h"

namespace {

using GameComponents::ShowingModeEnum;
using GameComponents::TimeChallengeArea;

// The expected seconds fit (n * n / 1000 + 1.4 * n) * 0.7 plus an extra that shrinks with the
// wins, and the gold is 45 a tile whatever was won. For 60 tiles that is (3.6 + 84) * 0.7 = 61.32,
// plus 180 with no win or 90 after one: 241, 151, then 61. Zero or negative tiles give nothing.
TEST(TimeChallengePrizeTest, TimeAndGoldFollowTheTilesAndThePrizesWonBefore) {
    struct Case {
        int tiles, won, seconds;
        double gold;
    } cases[] = {
        {60, 0, 241, 2700},                       // the first challenge gets the full extra time
        {60, 1, 151, 2700},                       // the second half of it
        {60, 2, 61, 2700},                        // every later one none
        {60, 7, 61, 2700},  {100, 2, 105, 4500},  // exactly 105 s: the parts' rounding must not cost a second
        {30, 0, 75, 1350},                        // fewer tiles, late in a level: less time and less gold
        {1, 0, 1, 45},      {0, 0, 0, 0},        {-3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const GameComponents::ChallengePrize prize =
            GameComponents::ChallengePayout::PrizeFor(c.tiles, c.won);
        EXPECT_EQ(prize.seconds, c.seconds) << c.tiles << " tiles, " << c.won << " won";
        EXPECT_DOUBLE_EQ(static_cast<double>(prize.gold), c.gold) << c.tiles << " tiles";
    }
}

TEST(TimeChallengePrizeTest, ExtraTimeIsFifteenPercentRoundedHalfToEvenAndAtLeastFifteen) {
    // 110 gives 16.5 and goes down to 16, while 130 gives 19.5 and goes up to 20. Rounding halves
    // upward would fail at 110. 60 gives only 9 and is raised to the minimum of 15.
    const std::map<int, int> cases = {{241, 36}, {60, 15},  {0, 15},   {100, 15},  {110, 16},
                                      {130, 20}, {151, 23}, {200, 30}, {1000, 150}};
    for (const auto& [total, extra] : cases)
        EXPECT_EQ(GameComponents::ChallengePayout::ExtraSeconds(total), extra) << total;
}

TEST(TimeChallengePrizeTest, TheCoinsSharesMakeThePrizeAndTheDoubleIsPaidOnce) {
    using GameComponents::ChallengePayout;
    for (int tiles : {1, 7, 60, 133, 999}) {
        const DataManager::Money gold = ChallengePayout::PrizeFor(tiles, 0).gold;
        double paid = 0;
        for (int i = 0; i < ChallengePayout::kPrizeCoins; ++i) paid += ChallengePayout::CoinShare(gold);
        // A share may be a fraction, so the sum is compared with a tolerance. Shares cut to whole
        // gold would fall short of the prize by far more than this allows.
        EXPECT_NEAR(paid, static_cast<double>(gold), 1e-9) << tiles << " tiles";
    }
    int doubled = 0;
    // The returned callable remembers that it has run: the first call pays and the second does
    // nothing. The memory belongs to this one wrapper, so each payout needs its own.
    const auto twice = ChallengePayout::DoubleOnce([&] { ++doubled; });
    twice();
    twice();
    EXPECT_EQ(doubled, 1);
    ChallengePayout::DoubleOnce(nullptr)();  // nothing to pay, nothing breaks
}

TEST(ShortTimeFormatTest, MinutesThenTheSecondsLeftEachOnlyWhenThereAreAny) {
    // The space before the seconds belongs to the seconds part, so 45 alone keeps it in front and
    // 120 ends without one. Minutes do not roll over into hours: 3601 is 60 minutes and 1 second.
    const std::map<int, std::string> cases = {
        {125, "2 min 5 sec"}, {120, "2 min"},      {45, " 45 sec"},        {0, ""},
        {60, "1 min"},        {61, "1 min 1 sec"}, {3601, "60 min 1 sec"}, {-5, ""}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Ui::ShortTimeFormat::Format(seconds), text) << seconds;
    EXPECT_EQ(Ui::ShortTimeFormat::Format(125, "{0} Min.", " {0} Sek."), "2 Min. 5 Sek.");
}

class ShortTimeFormatViewTest : public TestSupport::WorldTest {};

TEST_F(ShortTimeFormatViewTest, ShowsTheWordsOfItsTextsAndSaysSoWhenGivenANegativeTime) {
    auto* view = scene().CreateObject("Time")->AddComponent<Ui::ShortTimeFormat>();
    // Starts as a text the view does not produce, so a Setup that returned its text without
    // publishing it would be noticed.
    std::string shown = "?";
    view->setTextAction.AddListener(
        std::function<void(std::string)>([&](std::string t) { shown = std::move(t); }));
    // No localized texts are assigned yet, so the view uses its default words. Setup both returns
    // the text and sends it to setTextAction.
    EXPECT_EQ(view->Setup(45), " 45 sec");
    EXPECT_EQ(shown, " 45 sec");
    auto* minutes = Platform::Assets::Create<Localization::TextLocalizeData>("minutes");
    minutes->data = {{Localization::SystemLanguage::German, "{0} Min."}};
    auto* seconds = Platform::Assets::Create<Localization::TextLocalizeData>("seconds");
    // Unlike the argument given to Format above, this text has no leading space, yet the result
    // reads "2 Min. 5 Sek.", so the view puts the space between the parts itself.
    seconds->data = {{Localization::SystemLanguage::German, "{0} Sek."}};
    view->minuteText = minutes;
    view->secondText = seconds;
    EXPECT_EQ(view->Setup(125), "2 Min. 5 Sek.");
    EXPECT_EQ(view->Setup(-3), "");
    // The empty text is published as well. Otherwise the label would go on showing the 125 seconds
    // from before.
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(logs.Contains("Negative Time -3 Shown As None"));
}

// Wires a real challenge area to its two popups, its bar and its saved values, and records what
// they show in plain fields. No level generator takes part: NewLevel passes the level's start and
// end on to the area, and a test then goes through Accept, and RunOut or ClearBoard.
class TimeChallengeTest : public PuzzleTesting::PuzzleTest {
  protected:
    TimeChallengeTest() {
        levelIndex = MakeSaved<DataManager::SavedDataIntObject>("LevelIndex", 0);
        tutorialDone = MakeSaved<DataManager::SavedDataBoolObject>("CompletedTutorialChallenge", false);
        prizesWon = MakeSaved<DataManager::SavedDataIntObject>("GotPrizeCount", 0);
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");

        Platform::GameObject* popups = scene().CreateObject("Popups");
        // Inactive until the manager has its event, so the popups and the manager come alive fully
        // wired.
        popups->SetActive(false);
        confirm = popups->CreateChild("Confirm")->AddComponent<Ui::PopupConfirmChallenge>();
        confirm->setTimeView.AddListener([this](int s) { offeredSeconds = s; });
        confirm->setGoldView.AddListener(
            std::function<void(std::string)>([this](std::string g) { offeredGold = g; }));
        moreTime = popups->CreateChild("MoreTime")->AddComponent<Ui::PopupWantMoreTime>();
        moreTime->setTimeView.AddListener([this](int s) { extraOffered = s; });
        auto* manager = popups->AddComponent<Ui::PopupManager>();
        manager->popupEvent = popupEvent;
        popups->SetActive(true);

        Platform::GameObject* ui = scene().CreateObject("Challenge");
        button = ui->CreateChild("Button");
        hint = button->CreateChild("Hint");
        Platform::GameObject* bar = ui->CreateChild("Progress");
        bar->AddComponent<Platform::RectTransform>()->sizeDelta = {300, 40};
        Platform::GameObject* fill = bar->CreateChild("Fill");
        auto* barView = bar->AddComponent<Ui::UIProgressBar>();
        barView->outer = bar->GetComponent<Platform::RectTransform>();
        barView->inner = fill->AddComponent<Platform::RectTransform>();
        timeText = bar->AddComponent<Ui::ShortTimeFormat>();
        timeText->setTextAction.AddListener(
            std::function<void(std::string)>([this](std::string t) { shownText = std::move(t); }));
        progress = bar->AddComponent<Ui::TimeProgress>();
        progress->shortTimeView = timeText;
        progress->uiProgressBar = barView;
        progress->setLowTimeView.AddListener([this](bool low) { lowTime = low; });

        area = ui->AddComponent<TimeChallengeArea>();
        area->completedTutorialChallenge = tutorialDone;
        area->buttonView = button;
        area->timeProgress = progress;
        area->popupEvent = popupEvent;
        area->goldStore = gold;
        area->levelIndex = levelIndex;
        // The limit is inclusive: level 5 gets no offer, level 6 does.
        area->minLevelToWork = 6;
        area->tutorialView = hint;
        area->gotPrizeCount = prizesWon;
        // Stands in for the double-gift popup and keeps both callbacks, so a test decides when the
        // gift is doubled or closed, and how often.
        area->openGiftDouble = [this](int count, std::function<void()> close, std::function<void()> twice) {
            ++giftOpenings;
            giftCount = count;
            giftClose = std::move(close);
            giftDouble = std::move(twice);
        };
        area->onTick.AddListener([this](int s) { ticks.push_back(s); });
        // Puts the tests on the first level with an offer. One that needs a lower level sets it
        // before NewLevel.
        levelIndex->SetValue(6);
    }

    // A level of n free tiles in a row, set up and playable, announced to the challenge, which
    // hears of its end as the level sequence tells it.
    void NewLevel(int tiles = 12) {
        Play(Template(PuzzlingRow(tiles)));
        // The subscriptions belong to this level object, so each new level needs its own for the
        // area to hear how it ends.
        level->SubscribeOnBoardCleared([this] { area->OnLevelCleared(); });
        level->SubscribeOnLevelFailed([this] { area->OnLevelFailed(); });
        // Decides the offer from the level index at this moment and replaces whatever the area was
        // doing for the level before, including an offer still open.
        area->OnBoardGenerate(level);
    }
    static std::vector<Puzzle::TemplateTile> PuzzlingRow(int n) { return PuzzleTesting::Row(n); }

    // Needs the button on show, so call NewLevel first. No frame runs in between: the mode must be
    // Progress as soon as OK is pressed.
    void Accept() {
        area->OnPressChallenge();
        ASSERT_TRUE(confirm->Showing());
        confirm->PressOk();
        ASSERT_EQ(area->ShowingMode(), ShowingModeEnum::Progress);
    }
    // Picks every tile, three of a kind at a time, until the board is empty.
    void ClearBoard() {
        while (!board->ActiveCells().empty()) {
            // Grouped afresh in each round, because the cells just picked have left the board.
            std::map<int, std::vector<GameComponents::ICellView*>> byIcon;
            for (const auto& r : board->ActiveCells()) byIcon[r->IconIndex()].push_back(r.Get());
            for (auto* cell : byIcon.begin()->second) level->TransferCellToStack(cell);
            // The matched tiles must leave the tray before the next icon goes in, or groups would
            // pile up and could fill it.
            ASSERT_TRUE(SettleTray());
        }
    }
    // Stops when the second chance is asked, not when the challenge is lost. After the extra time
    // that question does not come again, so wait for the mode there instead. The limit is 400
    // seconds at sixty frames each.
    void RunOut() {
        ASSERT_TRUE(RunUntil([this] { return area->AskingForMoreTime(); }, 60 * 400));
    }

    DataManager::SavedDataIntObject* levelIndex = nullptr;
    DataManager::SavedDataBoolObject* tutorialDone = nullptr;
    DataManager::SavedDataIntObject* prizesWon = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    Ui::PopupConfirmChallenge* confirm = nullptr;
    Ui::PopupWantMoreTime* moreTime = nullptr;
    Platform::GameObject* button = nullptr;
    Platform::GameObject* hint = nullptr;
    Ui::ShortTimeFormat* timeText = nullptr;
    Ui::TimeProgress* progress = nullptr;
    TimeChallengeArea* area = nullptr;

    // -1 means that no popup has reported yet, which a real offer of 0 seconds would not show.
    int offeredSeconds = -1, extraOffered = -1;
    std::string offeredGold, shownText;
    bool lowTime = false;
    int giftOpenings = 0, giftCount = 0;
    std::function<void()> giftClose, giftDouble;
    std::vector<int> ticks;
};

TEST_F(TimeChallengeTest, OfferedFromItsLevelOnWithAHintUntilTheFirstPress) {
    levelIndex->SetValue(5);
    NewLevel();
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    EXPECT_FALSE(button->ActiveSelf()) << "no challenge below its level";
    EXPECT_FALSE(progress->gameObject()->ActiveSelf());

    levelIndex->SetValue(6);
    NewLevel();
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::Button);
    EXPECT_TRUE(button->ActiveSelf());
    EXPECT_TRUE(hint->ActiveSelf());

    area->OnPressChallenge();
    // The tutorial counts as done from the press itself, before the offer is accepted or refused.
    EXPECT_TRUE(tutorialDone->Value());
    EXPECT_FALSE(hint->ActiveSelf());
    ASSERT_TRUE(confirm->Showing());
    // 12 tiles, no prize won yet: (0.144 + 16.8) * 0.7 + 7.2 = 19.06 s, and 540 gold.
    EXPECT_EQ(offeredSeconds, 19);
    EXPECT_EQ(offeredGold, "540");
    // Refusing costs nothing: the button stays and the same level can still be challenged.
    confirm->Close();  // not now
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::Button);

    NewLevel();
    EXPECT_FALSE(hint->ActiveSelf()) << "the hint is shown until the first press only";
}

TEST_F(TimeChallengeTest, APressLaterInTheLevelOffersLessForTheTilesLeft) {
    NewLevel(12);
    // Takes whole groups of one icon, for three rounds at the latest, and stops once six tiles or
    // fewer remain, so that the press comes partway through the level.
    for (int i = 0; i < 3; ++i) {
        std::map<int, std::vector<GameComponents::ICellView*>> byIcon;
        for (const auto& r : board->ActiveCells()) byIcon[r->IconIndex()].push_back(r.Get());
        for (auto* cell : byIcon.begin()->second) level->TransferCellToStack(cell);
        ASSERT_TRUE(SettleTray());
        if (board->ActiveCells().size() <= 6) break;
    }
    const int left = static_cast<int>(board->ActiveCells().size());
    ASSERT_LT(left, 12);
    area->OnPressChallenge();
    // The offer counts the tiles on the board at the press, not those dealt: six left would offer
    // 6 * 45 = 270 gold, not 540.
    EXPECT_EQ(offeredSeconds, GameComponents::ChallengePayout::PrizeFor(left, 0).seconds);
    EXPECT_EQ(offeredGold, std::to_string(left * 45));
}

TEST_F(TimeChallengeTest, TheCountdownShowsTimeAndBarAndTicksTheLastTenSeconds) {
    NewLevel();
    Accept();
    EXPECT_FALSE(button->ActiveSelf());
    EXPECT_TRUE(progress->gameObject()->ActiveSelf());
    EXPECT_EQ(shownText, " 19 sec") << "full as it appears, not what an earlier challenge left on it";
    EXPECT_FLOAT_EQ(progress->uiProgressBar->currentPercent, 1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(progress->Time(), 19.0f) << "counted from one frame after the start, from the full time";
    EXPECT_EQ(shownText, " 19 sec");
    Frames(60);
    EXPECT_NEAR(progress->Time(), 18.0f, 0.02f);
    // The bar is the share of the full 19 seconds, so after about one second it stands at 18 / 19.
    EXPECT_NEAR(progress->uiProgressBar->currentPercent, 18.0f / 19.0f, 0.002f);
    EXPECT_FALSE(lowTime);
    RunOut();
    EXPECT_FLOAT_EQ(progress->Time(), 0.0f);
    EXPECT_FLOAT_EQ(progress->uiProgressBar->currentPercent, 0.0f);
    EXPECT_TRUE(lowTime);
    // One tick for each whole second from 10 down to 1, none repeated over the frames of a second
    // and none at 0.
    EXPECT_EQ(ticks, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(TimeChallengeTest, ClearingTheBoardInTimePaysTheGoldAtOnceAndOffersItOnceMore) {
    NewLevel();
    Accept();
    Frames(30);
    ClearBoard();
    // The level's own coins pay as well: only what the challenge adds is counted here.
    const double levelGold = goldInLevel->Value();
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    EXPECT_EQ(area->ChallengesWon(), 1);
    EXPECT_EQ(prizesWon->Value(), 1);
    EXPECT_DOUBLE_EQ(gold->Value() - levelGold, 540) << "the prize is in the store before any popup";
    EXPECT_EQ(giftOpenings, 0);
    // Half a second is 30 frames, and one more lets the waiting task go on.
    Frames(31);
    ASSERT_EQ(giftOpenings, 1) << "the double-gift popup half a second after the win";
    EXPECT_EQ(giftCount, 540);
    // Both calls come from one opening. The first adds another 540, making 1080, and the second
    // must add nothing.
    giftDouble();
    giftDouble();  // a second reward notice of the same opening
    giftClose();
    EXPECT_DOUBLE_EQ(gold->Value() - levelGold, 1080) << "once more, and only once";
}

TEST_F(TimeChallengeTest, NoPrizeOnceTheTimeIsOutAndTheSecondChancePopupClosesWithNoCallback) {
    NewLevel();
    Accept();
    RunOut();
    ASSERT_TRUE(moreTime->Showing());
    // 15 percent of 19 seconds is 2.85, raised to the minimum of 15.
    EXPECT_EQ(extraOffered, 15);
    // The time is out but the question still unanswered, so the clear has to settle the challenge
    // as lost, count it once and close the popup.
    ClearBoard();  // the board cleared while the popup is open
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    EXPECT_EQ(area->ChallengesWon(), 0);
    EXPECT_EQ(area->ChallengesLost(), 1);
    EXPECT_FALSE(moreTime->Showing()) << "the controller stopped its tasks: the question goes with them";
    // The advertisement started before the clear pays late: it answers nobody.
    moreTime->OnWatchedAds();
    // Long enough for a countdown or gift wrongly started by the late reward to show itself.
    Frames(120);
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    EXPECT_FALSE(progress->gameObject()->ActiveSelf());
    Frames(60);
    EXPECT_EQ(giftOpenings, 0);
    EXPECT_DOUBLE_EQ(gold->Value(), goldInLevel->Value()) << "no prize";
}

TEST_F(TimeChallengeTest, AWatchedAdvertisementCountsTheExtraTimeOnTheSameBar) {
    NewLevel();
    Accept();
    RunOut();
    moreTime->OnWatchedAds();
    EXPECT_FALSE(moreTime->Showing());
    Frames(2);  // the answer is read on the next frame, the count shown one frame later
    EXPECT_FLOAT_EQ(progress->Time(), 15.0f);
    // The bar keeps the original 19 seconds as its full length, so the extra time starts at 15 /
    // 19, about 0.79, and not at a full bar.
    EXPECT_NEAR(progress->uiProgressBar->currentPercent, 15.0f / 19.0f, 1e-4f);
    EXPECT_FALSE(lowTime);
    Frames(60);
    ClearBoard();
    EXPECT_EQ(area->ChallengesWon(), 1) << "cleared during the extra time: the prize";
    // The prize is still the 540 of the offer: the extra time does not reduce it.
    EXPECT_DOUBLE_EQ(gold->Value() - goldInLevel->Value(), 540);
}

TEST_F(TimeChallengeTest, OneSecondChanceOnlyAndADeclinedOneLosesTheChallenge) {
    NewLevel();
    Accept();
    RunOut();
    moreTime->OnWatchedAds();
    // RunOut would wait for a question that does not come again. Thirty seconds leave ample room
    // for the 15 extra ones to pass.
    ASSERT_TRUE(RunUntil([this] { return area->ShowingMode() == ShowingModeEnum::None; }, 60 * 30));
    EXPECT_FALSE(moreTime->Showing()) << "no second question after the extra time";
    EXPECT_EQ(area->ChallengesLost(), 1);

    NewLevel();
    Accept();
    RunOut();
    moreTime->PressCancel();
    // The answer is only read on the next frame, so the mode has not changed yet right after the
    // press.
    Frames(2);
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    // The area counts losses across levels: one from the level before and one from this refusal.
    EXPECT_EQ(area->ChallengesLost(), 2);
    ClearBoard();
    EXPECT_EQ(area->ChallengesWon(), 0);
}

TEST_F(TimeChallengeTest, AFailedOrReplacedLevelStopsTheChallengeAndItsPopups) {
    // Failed while counting: nothing comes back with a revive.
    NewLevel();
    Accept();
    Frames(30);
    area->OnLevelFailed();
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);
    // The bar keeps its last time when the challenge stops, so two seconds later the same value
    // proves that nothing counts any more.
    const float frozen = progress->Time();
    Frames(120);
    EXPECT_FLOAT_EQ(progress->Time(), frozen) << "the countdown stopped";
    EXPECT_EQ(area->ChallengesLost(), 1);

    // Failed while the second chance is asked (the tray filled as the last tile slid in).
    NewLevel();
    Accept();
    RunOut();
    area->OnLevelFailed();
    EXPECT_FALSE(moreTime->Showing());
    // The question was withdrawn with the failure, so a reward arriving now must not start the
    // extra time.
    moreTime->OnWatchedAds();
    Frames(60);
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::None);

    // A new level while the offer is open: accepting it later starts nothing.
    NewLevel();
    area->OnPressChallenge();
    ASSERT_TRUE(confirm->Showing());
    NewLevel();
    EXPECT_FALSE(confirm->Showing());
    // The popup is closed and its offer was for the level before. The Button mode checked next is
    // the new level's own offer, which this press must leave untouched.
    confirm->PressOk();
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::Button);
    Frames(60);
    EXPECT_EQ(area->ShowingMode(), ShowingModeEnum::Button);
}

TEST_F(TimeChallengeTest, WithoutALevelThePrizeIsNothingAndSaysWhy) {
    // NewLevel has not run, so there is no board to count tiles on. The area answers with an empty
    // prize and a log line rather than failing.
    const GameComponents::ChallengePrize prize = area->GetPrize();
    EXPECT_EQ(prize.seconds, 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(prize.gold), 0);
    EXPECT_TRUE(logs.Contains("Cannot Get Prize When BoardView Is Null"));
}

}  // namespace

namespace {

class SecondChancePopupTest : public TestSupport::WorldTest {};

// Here the popup works alone, with no manager or challenge area, so the rule of one answer per
// opening has to be kept by the popup itself.
TEST_F(SecondChancePopupTest, ClosedByAnyOtherRouteItAnswersNobodyLater) {
    auto* popup = scene().CreateObject("MoreTime")->AddComponent<Ui::PopupWantMoreTime>();
    int seconds = 0;
    popup->setTimeView.AddListener([&](int s) { seconds = s; });
    std::vector<bool> answers;
    popup->Open(36, [&](bool more) { answers.push_back(more); });
    EXPECT_EQ(seconds, 36);
    // The qualified name calls the base class's Close directly, past any override, so the pending
    // callback must be dropped on this route too. The later reward and cancel then find nobody to
    // answer.
    popup->Ui::Popup::Close();
    popup->OnWatchedAds();  // an advertisement that pays after the close
    popup->PressCancel();
    EXPECT_TRUE(answers.empty());

    // Opening again installs a new callback, so the earlier close does not silence the popup for
    // good.
    popup->Open(15, [&](bool more) { answers.push_back(more); });
    popup->OnWatchedAds();
    popup->OnWatchedAds();
    EXPECT_EQ(answers, std::vector<bool>{true}) << "one answer per opening";
    EXPECT_FALSE(popup->Showing());
}

}  // namespace

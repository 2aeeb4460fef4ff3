/*
 * Offers a timed race on a level, runs its clock and pays its prize, together with the time text,
 * countdown display and confirmation popup it uses. A new board sets the mode to button or none;
 * pressing the button fixes a prize and asks, and accepting starts a coroutine that counts down,
 * asks once for extra time and then ends the challenge. Clearing the board pays out if the display
 * still shows time left. The showing mode decides what counts as a loss, and a generation number
 * ties popup answers to the challenge they were asked for. Tasks must be stopped before new ones
 * start, because stopping ends every coroutine of the component.
 */
#include "puzzle/time_challenge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/ads_service.h"
#include "platform/log.h"
#include "platform/time.h"
#include "puzzle/end_popups.h"
#include "puzzle/level_tutorial.h"
#include "services/analytic_controller.h"

namespace Ui {

namespace {
// The search resumes after the inserted number, so a format with several {0} gets each one filled
// and the loop always moves forward.
std::string Fill(std::string format, int value) {
    const std::string number = std::to_string(value);
    for (std::size_t at = format.find("{0}"); at != std::string::npos;
         at = format.find("{0}", at + number.size()))
        format.replace(at, 3, number);
    return format;
}
}  // namespace

// ---------------------------------------------------------------- ShortTimeFormat

std::string ShortTimeFormat::Format(int seconds, const std::string& minuteFormat,
                                    const std::string& secondFormat) {
    // With the default formats 125 gives m = 2 and r = 5, so "2 min 5 sec"; 120 gives just "2
    // min"; zero or less gives an empty text.
    if (seconds < 0) seconds = 0;
    const int m = seconds / 60;
    const int r = seconds - 60 * m;
    std::string text;
    if (m > 0) text += Fill(minuteFormat, m);
    if (r > 0) text += Fill(secondFormat, r);
    return text;
}

std::string ShortTimeFormat::Setup(int seconds) {
    if (seconds < 0) Platform::Log::WarningCtx(this, "Negative Time {0} Shown As None", seconds);
    const std::string minutes = minuteText ? minuteText->Text() : std::string();
    const std::string secs = secondText ? secondText->Text() : std::string();
    // The seconds' words follow the minutes' after a space.
    const std::string text = Format(seconds, minutes.empty() ? kMinuteFormat : minutes,
                                    secs.empty() ? std::string(kSecondFormat) : " " + secs);
    setTextAction.Invoke(text);
    return text;
}

// ---------------------------------------------------------------- TimeProgress

void TimeProgress::SetTime(float time) {
    // _low starts empty, so the first call raises setLowTimeView whatever the time; later calls
    // raise it only on a change. Exactly kLowTime is not yet low.
    _time = time;
    if (ShortTimeFormat* view = shortTimeView.Get()) view->Setup(static_cast<int>(time));
    const bool low = time < kLowTime;
    if (_low != low) {
        _low = low;
        setLowTimeView.Invoke(low);
    }
}

void TimeProgress::SetPercent(float percent) {
    if (UIProgressBar* bar = uiProgressBar.Get()) bar->SetPercent(percent);
}

// ---------------------------------------------------------------- PopupConfirmChallenge

void PopupConfirmChallenge::Open(int seconds, DataManager::Money golds,
                                 std::function<void()> callBackSuccess) {
    _callBackSuccess = std::move(callBackSuccess);
    setTimeView.Invoke(seconds);
    setGoldView.Invoke(golds.ToString());
    Popup::Open();
}

void PopupConfirmChallenge::PressOk() {
    // The callback is moved out before it runs, so a second press finds nothing to call, and
    // OnClose clearing the member meanwhile cannot destroy the function that is running.
    auto callBack = std::exchange(_callBackSuccess, nullptr);
    if (callBack) callBack();
    Close();
}

}  // namespace Ui

namespace GameComponents {

using DataManager::Money;

// Without a saved level index the challenge is not offered; minLevelToWork itself already
// qualifies.
bool TimeChallengeArea::ConditionWork() const {
    return levelIndex && levelIndex->Value() >= minLevelToWork;
}

void TimeChallengeArea::SetShowingMode(ShowingModeEnum mode) {
    _showingMode = mode;
    if (Platform::GameObject* button = buttonView.Get()) button->SetActive(mode == ShowingModeEnum::Button);
    if (Ui::TimeProgress* progress = timeProgress.Get()) {
        if (mode == ShowingModeEnum::Progress)
            progress->Show();
        else
            progress->Hide();
    }
}

void TimeChallengeArea::ShowHint(bool on) {
    if (Platform::GameObject* hint = tutorialView.Get()) hint->SetActive(on);
}

void TimeChallengeArea::Update() {
    Platform::GameObject* hint = tutorialView.Get();
    // The position is worked out only while the hint is visible, and afresh on each update, so it
    // follows the tray.
    if (!hint || !hint->ActiveInHierarchy()) return;
    auto* rect = hint->GetComponent<Platform::RectTransform>();
    ILevelView* level = _levelView.Get();
    IStackingStoreView* tray = level ? level->Tray() : nullptr;
    Platform::Camera* cam = level ? level->CameraView() : nullptr;
    Platform::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!tray || !cam || !canvas || canvas->ScaleFactor() <= 0) return;
    const Platform::Bounds b = tray->GetBounds();
    const Platform::Vector3 under = cam->WorldToScreenPoint({(b.min.x + b.max.x) / 2, b.min.y, 0});
    const float k = canvas->ScaleFactor();
    const Platform::Rect now = rect->GetScreenRect();
    // Centred under the tray and inside the window; the moves are in canvas units.
    const float screenW = static_cast<float>(Platform::Camera::ScreenWidth());
    // The upper bound is never below the lower one, as clamp requires. A hint 200 wide in a window
    // of 1000 keeps its centre between 100 and 900; one 1200 wide gets 600 for both, so its left
    // edge stays at 0.
    const float x = std::clamp(under.x, now.width / 2, std::max(now.width / 2, screenW - now.width / 2));
    // Distances are measured in screen pixels and divided by the scale: at k = 2, a centre 40
    // pixels too far left moves 20 units right.
    rect->anchoredPosition.x += (x - now.Center().x) / k;
    rect->anchoredPosition.y += (under.y - kHintGap * k - (now.y + now.height)) / k;
}

void TimeChallengeArea::StopTasks() {
    StopAllCoroutines();
    _asking = false;
    // Callbacks captured the old number, so an answer arriving after this is ignored even if its
    // popup outlives the stop.
    ++_generation;
    Ui::PopupManager* manager = popupEvent ? popupEvent->PopupManager() : nullptr;
    if (!manager) return;
    for (Ui::Popup* popup : manager->OpenPopups()) {
        // The base Close runs no callback: the answer has nobody left to reach.
        if (dynamic_cast<Ui::PopupWantMoreTime*>(popup) || dynamic_cast<Ui::PopupConfirmChallenge*>(popup))
            popup->Ui::Popup::Close();
    }
}

void TimeChallengeArea::EndWithoutPrize() {
    // Only a running challenge counts as lost; the mode then becomes None, so calling this again
    // adds nothing.
    if (_showingMode == ShowingModeEnum::Progress) ++_lost;
    SetShowingMode(ShowingModeEnum::None);
}

void TimeChallengeArea::OnBoardGenerate(ILevelView* level) {
    ShowHint(false);
    StopTasks();
    // This must come before the mode is set for the new board, or a challenge still running on the
    // old one would not be counted as lost.
    EndWithoutPrize();
    _levelView = LevelRef(level);
    _prize.reset();
    SetShowingMode(ConditionWork() ? ShowingModeEnum::Button : ShowingModeEnum::None);
    if (_showingMode == ShowingModeEnum::Button &&
        !(completedTutorialChallenge && completedTutorialChallenge->Value()))
        ShowHint(true);
}

void TimeChallengeArea::OnPressChallenge() {
    if (_showingMode != ShowingModeEnum::Button) return;
    if (completedTutorialChallenge && !completedTutorialChallenge->Value()) {
        completedTutorialChallenge->SetValue(true);
        ShowHint(false);
    }
    // The prize is fixed here and copied into the callback, so the player races for exactly what
    // the popup showed.
    const ChallengePrize prize = GetPrize();
    Ui::PopupConfirmChallenge* popup =
        popupEvent ? popupEvent->GetPopup<Ui::PopupConfirmChallenge>() : nullptr;
    if (!popup) return;
    Platform::Ref<TimeChallengeArea> self(this);
    popup->Open(prize.seconds, prize.gold, [self, prize, generation = _generation] {
        // The level it was offered on may have ended since.
        TimeChallengeArea* area = self.Get();
        if (!area || area->_generation != generation || area->_showingMode != ShowingModeEnum::Button) return;
        area->OnConfirmedToChallenge(prize.gold, prize.seconds);
    });
}

ChallengePrize TimeChallengeArea::GetPrize() {
    ILevelView* level = _levelView.Get();
    IBoardView* board = level ? level->BoardView() : nullptr;
    if (!board) {
        Platform::Log::ErrorCtx(this, "Cannot Get Prize When BoardView Is Null");
        return {};
    }
    // Empty entries in the active list do not count towards the prize.
    int tiles = 0;
    for (const auto& cell : board->ActiveCells())
        if (cell) ++tiles;
    return ChallengePayout::PrizeFor(tiles, gotPrizeCount ? gotPrizeCount->Value() : 0);
}

void TimeChallengeArea::OnConfirmedToChallenge(Money prizeGolds, int prizeSeconds) {
    _prize = Prize{true, prizeGolds, prizeSeconds};
    // Full from the moment it shows, not what the last challenge left on it.
    if (Ui::TimeProgress* progress = timeProgress.Get()) {
        progress->SetTime(static_cast<float>(prizeSeconds));
        progress->SetPercent(1);
    }
    SetShowingMode(ShowingModeEnum::Progress);
    // Stopping has to precede StartCoroutine, since it would otherwise end the new countdown as
    // well.
    StopTasks();
    StartCoroutine(IeUpdateTime());
    Analytics::AnalyticControllerExtension::LogUseChallenge();
}

bool TimeChallengeArea::BoardCovered() const {
    if (Platform::Ads::AdsService::Get().Showing()) return true;
    return popupEvent && popupEvent->BlockingPopupShowing();
}

Platform::Task TimeChallengeArea::IeCountDown(float from, float total) {
    Ui::TimeProgress* progress = timeProgress.Get();
    const auto show = [&](float t) {
        if (!progress) return;
        progress->SetTime(t);
        progress->SetPercent(total > 0 ? t / total : 0);
    };
    float t = from;
    // One above the starting value, so the first pass already counts as a drop: a count from 10
    // ticks 10 at once, while one from 60 stays silent until 10.
    int lastWhole = static_cast<int>(std::ceil(t)) + 1;
    co_await Platform::NextFrame();
    for (;;) {
        show(t);
        const int whole = static_cast<int>(std::ceil(t));
        // Ticks when the rounded-up second falls, so at most once for each value. A long frame
        // from 5.2 to 3.4 goes from 6 to 4 and skips the tick for 5.
        if (whole < lastWhole && whole >= 1 && whole <= kTickSeconds) onTick.Invoke(whole);
        lastWhole = whole;
        // Time the player cannot play is not taken from them: an advertisement or a popup that
        // must be answered covers the board.
        if (!BoardCovered()) t -= Platform::Time::DeltaTime();
        if (t < 0) {
            // Leaves the display at zero, below kWinMargin, so a board cleared while the second
            // chance is being asked does not win.
            show(0);
            co_return;
        }
        co_await Platform::NextFrame();
    }
}

Platform::Task TimeChallengeArea::IeUpdateTime() {
    const float total = static_cast<float>(_prize ? _prize->seconds : 0);
    co_await IeCountDown(total, total);

    const int extra = ChallengePayout::ExtraSeconds(static_cast<int>(total));
    // Cleared before asking, because without a popup the answer arrives inside the call itself.
    _answer.reset();
    _asking = true;
    Platform::Ref<TimeChallengeArea> self(this);
    ShowSecondChanceChallenge(extra, [self, generation = _generation](bool moreTime) {
        TimeChallengeArea* area = self.Get();
        if (area && area->_generation == generation) area->_answer = moreTime;
    });
    std::function<bool()> answered = [self] { return !self || self->_answer.has_value(); };
    auto wait = Platform::WaitUntil(answered);
    co_await wait;
    _asking = false;
    const bool moreTime = _answer.value_or(false);
    // The bar still measures against the original total, so 30 extra seconds on a 60-second
    // challenge would start it at half. This second count is not followed by another question.
    if (moreTime) co_await IeCountDown(static_cast<float>(extra), total);
    // Runs before the events, so their listeners already find the challenge ended and the mode
    // None.
    EndWithoutPrize();
    if (moreTime)
        onTimeUp.Invoke();
    else
        onGaveUp.Invoke();
}

void TimeChallengeArea::ShowSecondChanceChallenge(int bonusTime, std::function<void(bool)> callBackResult) {
    Ui::PopupWantMoreTime* popup = popupEvent ? popupEvent->GetPopup<Ui::PopupWantMoreTime>() : nullptr;
    if (!popup) {
        // Nobody to ask: the challenge is simply over.
        if (callBackResult) callBackResult(false);
        return;
    }
    popup->Open(bonusTime, std::move(callBackResult));
}

void TimeChallengeArea::OnLevelCleared() {
    // Freezes the clock first; the check below then reads the last time shown. Without a progress
    // display there is no time to read and no win.
    StopTasks();
    Ui::TimeProgress* progress = timeProgress.Get();
    const bool inTime = progress && progress->Time() >= kWinMargin;
    if (_showingMode == ShowingModeEnum::Progress && inTime && _prize) {
        ++_won;
        _showingMode = ShowingModeEnum::None;  // counted as won, not lost
        // Started after StopTasks, so the delayed gift offer survives; EndWithoutPrize below then
        // only hides the display.
        ReceiveReward();
    }
    EndWithoutPrize();
}

void TimeChallengeArea::OnLevelFailed() {
    StopTasks();
    EndWithoutPrize();
}

void TimeChallengeArea::PayPrize(Platform::Ref<DataManager::MoneyStoreObject> store,
                                 Platform::Ref<Shell::DollarFlyUpController> coins, Money gold) {
    // Each coin adds its share to the balance at the moment it pays, so gold earned or spent while
    // coins fly is kept. Without a spawner the same number of shares is paid at once.
    const double share = ChallengePayout::CoinShare(gold);
    auto pay = [store, share] {
        if (DataManager::MoneyStoreObject* g = store.Get()) g->SetMoney(g->Money() + share);
    };
    Shell::DollarFlyUpGenerator* spawner = coins ? coins->Generator() : nullptr;
    if (spawner) {
        spawner->Generate({0.5f, 0.5f}, ChallengePayout::kPrizeCoins, 0, nullptr, pay);
    } else {
        for (int i = 0; i < ChallengePayout::kPrizeCoins; ++i) pay();
    }
}

void TimeChallengeArea::ReceiveReward() {
    Analytics::AnalyticControllerExtension::LogGotChallengePrize();
    // The gold was fixed on acceptance, so counting the win first does not alter this payment; the
    // count feeds the next prize.
    ChallengePayout::CountWin(gotPrizeCount.Get());
    const Money gold = _prize ? _prize->gold : Money();
    // Paid now, as coins: a save (the app paused, quit) from here on holds the prize, whatever
    // becomes of the popup that offers it once more.
    PayPrize(goldStore, dollarFlyUpController, gold);
    StartCoroutine(IeReceiveReward(gold));
}

Platform::Task TimeChallengeArea::IeReceiveReward(Money gold) {
    // If the tasks are stopped during this delay, for example by a new board, only the double
    // offer is lost; the prize itself has already been handed to PayPrize.
    co_await Platform::WaitSeconds(kRewardDelay);
    if (!openGiftDouble) co_return;
    // Data assets only: the doubled prize is paid even if the level screen has gone meanwhile.
    openGiftDouble(
        static_cast<int>(static_cast<double>(gold)), [] {},
        ChallengePayout::DoubleOnce(
            [store = goldStore, coins = dollarFlyUpController, gold] { PayPrize(store, coins, gold); }));
}

}  // namespace GameComponents

/*
 * Plays the rewards for a bot run, one small action per Step. A step looks first at the popups a
 * prize can open, then at the daily reward, then at the wheel; the first that has something to do
 * returns true and ends the step, and false from all three means the visit is over. Begin clears
 * the flags that limit a level to one opening of the wheel and one paid spin. A stop moment, once
 * reached, takes over all later steps until the run quits.
 */
#include "rewards/rewards_autoplay.h"

#include <fmt/format.h>

#include <cstdio>

#include "platform/app.h"
#include "platform/time.h"
#include "rewards/button_open_spin_popup_view.h"
#include "rewards/spin_account.h"

namespace Rewards {

// One instance, made on first use; callers change it through the reference.
RewardsAutoplayOptions& RewardsAutoplaySettings() {
    static RewardsAutoplayOptions options;
    return options;
}

bool ExtractRewardsAutoplayOptions(std::vector<std::string>& args, RewardsAutoplayOptions& options,
                                   std::string& error) {
    Platform::AddAppUsage(
        "  --autoplay-stop-at spinning|spin-reward|daily  with autoplay: stop mid-spin of the lucky\n"
        "                     wheel, at the wheel's reward, or at the daily reward\n");
    std::vector<std::string> rest;
    bool asked = false;
    // "--autoplay-stop-at daily" is dropped as a pair: ++i passes the value and the loop passes
    // the flag. With a word not known here both stay in args, in order, for another reader. When
    // given twice, the last known word wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--autoplay-stop-at" && i + 1 < args.size()) {
            const std::string& what = args[i + 1];
            RewardsStop stop = RewardsStop::None;
            if (what == "spinning") stop = RewardsStop::Spinning;
            if (what == "spin-reward") stop = RewardsStop::SpinReward;
            if (what == "daily") stop = RewardsStop::Daily;
            if (stop != RewardsStop::None) {
                options.stopAt = stop;
                asked = true;
                ++i;
                continue;
            }
        }
        rest.push_back(args[i]);
    }
    if (asked) rest.emplace_back("--autoplay");
    args = std::move(rest);
    (void)error;
    return true;
}

// Acts only when spinning starts or ends, so between those moments other code can show or hide the
// entries without being overruled each frame.
void HideWhileSpinning::Update() {
    const bool spinning = popup && popup->Spinning();
    if (spinning == _hidden) return;
    _hidden = spinning;
    for (const auto& e : entries)
        if (Platform::GameObject* g = e.Get()) g->SetActive(!spinning);
}

bool RewardsAutoplay::Showing(const Platform::Component* c) const {
    return c && c->gameObject()->ActiveInHierarchy();
}

bool RewardsAutoplay::AdReady() const {
    return adsManager && adsManager->RewardVideoReady();
}

void RewardsAutoplay::Begin(int) {
    _spinTried = false;
    _spinPressed = false;
    _paidTried = false;
    _dailyWaitFrames = 0;
    _patience.Reset();
}

// Returns true even after asking to quit, which keeps the errand busy so that nothing else is
// played meanwhile. Unscaled time lets it settle even with game time paused. With settle 0 the
// first call quits.
bool RewardsAutoplay::Stop(float settle) {
    if (!_stopping) {
        _stopping = true;
        _settled = 0;
    }
    _settled += Platform::Time::UnscaledDeltaTime();
    if (_settled >= settle) {
        std::printf("autoplay: stopped at the rewards\n");
        std::fflush(stdout);
        Platform::Application::Quit();
    }
    return true;
}

void RewardsAutoplay::Pressed(bool pressed, const char* otherwise) {
    if (pressed)
        _patience.Succeeded();
    else
        _patience.Missed("the rewards", otherwise);
}

// _spinPressed outlives the wheel's closing, so a popup that appears after the bot's spin is taken
// as the wheel's reward for the SpinReward stop. The stop is tested before any button is pressed,
// as a press could close what the picture should show.
bool RewardsAutoplay::StepGift(Shell::AutoplayHands& hands) {
    if (timeTravel && timeTravel->Showing()) {
        if (stopAt == RewardsStop::SpinReward && _spinPressed) return Stop(settleSeconds);
        if (hands.WatchAds() && AdReady() && hands.PressIfShowing(timeTravelSkip.Get())) return true;
        Pressed(hands.PressIfShowing(timeTravelClose.Get()), "the time-skip popup cannot be closed");
        return true;
    }
    if (!gift || !gift->Showing()) return false;
    if (stopAt == RewardsStop::SpinReward && _spinPressed) return Stop(settleSeconds);
    // Doubled after an advertisement when the run watches them, else taken as it is.
    if (hands.WatchAds() && AdReady() && hands.PressIfShowing(giftDouble.Get())) return true;
    Pressed(hands.PressIfShowing(giftClaim.Get()), "the gift cannot be claimed");
    return true;
}

// Close is tried only when collecting could not be pressed and the count has not moved. With no
// popup yet, a pending one is waited for during at most 600 steps a level, since only Begin resets
// that count.
bool RewardsAutoplay::StepDaily(Shell::AutoplayHands& hands) {
    if (Showing(daily.Get()) && daily->Showing()) {
        if (stopAt == RewardsStop::Daily) return Stop(settleSeconds);
        const int before = daily->Collected();
        if (hands.PressIfShowing(dailyCollect.Get())) return true;
        if (daily->Collected() == before)
            Pressed(hands.PressIfShowing(dailyClose.Get()),
                    "the daily reward can be neither collected nor closed");
        return true;
    }
    // The daily reward opens a second after the board: wait for it (a few seconds at most).
    if (autoShow && autoShow->Pending() && _dailyWaitFrames++ < 600) return true;
    return false;
}

bool RewardsAutoplay::StepSpin(Shell::AutoplayHands& hands) {
    Ui::PopupSpin::PopupSpin* wheel = spin.Get();
    if (!wheel) return false;
    if (wheel->Showing()) {
        if (wheel->Spinning()) {
            // A picture of the turn: the wheel well under way, still fast enough to blur.
            if (stopAt == RewardsStop::Spinning && wheel->SpinsStarted() > _spinsAtPress &&
                std::abs(wheel->Angle()) > 1200)
                return Stop(0);
            return true;
        }
        if (_spinPressed && wheel->SpinsStarted() > _spinsAtPress) {
            // Spun and paid: done with the wheel for this level.
            Pressed(hands.PressIfShowing(spinClose.Get()), "the wheel cannot be closed");
            return true;
        }
        // If no spin has started after 600 steps, control falls through. _spinPressed then bars a
        // second press, so the wheel is closed.
        if (_spinPressed && ++_spinPressFrames < 600) return true;  // the advertisement plays
        // Holds just the two pointers, so building it each step is cheap and reads the current
        // counts.
        const SpinAccount account(spinCount.Get(), bank.Get());
        const bool free = account.NextIsFree();
        const bool bankReady = account.BankReady();
        // A banked spin is needed in both cases. With one banked and no free spin left, the bot
        // spins only if it watches advertisements, one is ready and none was used for a spin this
        // level; otherwise it closes the wheel.
        if (!_spinPressed && bankReady && (free || (hands.WatchAds() && AdReady() && !_paidTried))) {
            if (hands.PressIfShowing(spinButton.Get())) {
                _spinPressed = true;
                _spinPressFrames = 0;
                _spinsAtPress = wheel->SpinsStarted();
                if (!free) _paidTried = true;
            }
            return true;
        }
        Pressed(hands.PressIfShowing(spinClose.Get()), "the wheel cannot be closed");
        return true;
    }
    // Keeps the bot from opening the wheel again after closing it in the same level.
    if (_spinTried) return false;
    const SpinAccount account(spinCount.Get(), bank.Get());
    const bool free = account.NextIsFree();
    const bool bankReady = account.BankReady();
    const bool offered = spinEntry && spinEntry->gameObject()->ActiveInHierarchy();
    auto* entryView = spinEntry ? spinEntry->gameObject()->GetComponent<ButtonOpenSpinPopupView>() : nullptr;
    // An entry without a view or a level value counts as unlocked.
    const bool levelOk = !entryView || !entryView->levelIndex ||
                         entryView->levelIndex->Value() >= entryView->requireLevelIndex;
    if (offered && levelOk && bankReady && (free || (hands.WatchAds() && AdReady()))) {
        if (hands.PressIfShowing(spinEntry.Get())) {
            _spinTried = true;
            _spinPressed = false;
        }
        return true;
    }
    return false;
}

bool RewardsAutoplay::Step(Shell::AutoplayHands& hands) {
    // Must come before the patience check and the other steps, or the settling time would not run
    // on undisturbed.
    if (_stopping) return Stop(stopAt == RewardsStop::Spinning ? 0 : settleSeconds);
    if (_patience.GaveUp()) return false;
    // Copied while the popups exist, so that Summary can fall back on them later.
    if (spin) _spins = spin->SpinsStarted();
    if (daily) _daily = daily->Collected();
    if (StepGift(hands)) return true;
    if (StepDaily(hands)) return true;
    return StepSpin(hands);
}

std::string RewardsAutoplay::Summary() const {
    const int spins = spin ? spin->SpinsStarted() : _spins;
    const int days = daily ? daily->Collected() : _daily;
    return fmt::format("spins {}, daily rewards {}", spins, days);
}

}  // namespace Rewards

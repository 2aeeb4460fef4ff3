#pragma once
// Autoplay: the strong bot plays the real game through the real input path. It taps free tiles
// at their screen points and presses the popups' buttons as a player would; it watches no
// advertisement unless told to. One line per level, then a summary. For pictures of the game it
// can start at a given level and stop at a given moment (a few picks into a level, the result,
// the game over, the settings open), so the last frame shows it.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/money.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "puzzle/bots.h"
#include "puzzle/level_generator.h"
#include "puzzle/time_challenge.h"
#include "shell/autoplay_errands.h"

namespace Puzzle {

// Where a run stops to leave the screen as it is (the app then saves its last frame).
// Revive: at the game over, the revive button pressed once as soon as a rewarded advertisement
// is ready (at most 5 s later): the advertisement, or the toast telling that none is ready.
// Challenge: a time challenge accepted at once, a few picks into it (the countdown running);
// MoreTime: a challenge accepted and left to run out, at its second-chance popup.
enum class AutoplayStop { None, Picks, Result, GameOver, Settings, Blocked, Revive, Challenge, MoreTime };

struct AutoplayOptions {
    bool enabled = false;
    bool watchAds = false;  // revive a failed level through a rewarded advertisement
    int levels = 0;         // > 0: quit after this many levels
    int startLevel = -1;    // >= 0: the saved level index is set to this before the first level
    AutoplayStop stopAt = AutoplayStop::None;
    int stopPicks = 0;  // AutoplayStop::Picks: after this many picks of different icons
    // Seconds the screen is left to settle (slides, coins, popup animations) before quitting.
    float settleSeconds = 1.0f;
};

// The options the game scene reads when it is built.
AutoplayOptions& AutoplaySettings();

// Takes --autoplay, --autoplay-ads, --levels N, --start-level N and --autoplay-stop-at WHAT out
// of args (the rest is the app's) and adds their usage lines to the app's. False, with error
// set, for a bad or missing value.
bool ExtractAutoplayOptions(std::vector<std::string>& args, AutoplayOptions& options, std::string& error);
std::string AutoplayUsage();

struct AutoplayLevel {
    int index = 0;
    bool cleared = false;
    int picks = 0;
    double gold = 0;
    long long frames = 0;
};

// The time challenge as the bot meets it: the controller and the buttons a player presses.
struct AutoplayChallenge {
    Platform::Ref<GameComponents::TimeChallengeArea> area;
    Platform::Ref<Platform::Button> button;
    Platform::Ref<Platform::Button> okButton;
    Platform::Ref<Platform::Button> moreTimeButton;
    Platform::Ref<Platform::Button> noMoreTimeButton;
    // The double-gift popup the prize is offered once more through.
    Platform::Ref<Platform::Button> giftDoubleButton;
    Platform::Ref<Platform::Button> giftClaimButton;
};

class AutoplayDriver : public Platform::Component {
    TM_COMPONENT(AutoplayDriver)
  public:
    AutoplayOptions options;
    Platform::Ref<GameComponents::LevelGenerator> generator;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<Platform::Button> nextButton;
    Platform::Ref<Platform::Button> reviveButton;
    Platform::Ref<Platform::Button> retryButton;
    Platform::Ref<Platform::Button> settingsButton;
    // Accepted every third level from the level it is first offered on.
    AutoplayChallenge challenge;
    static constexpr int kChallengeEvery = 3;
    // Frames between two taps, so each tap is seen on its own.
    int tapInterval = 2;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Off, or done playing, it only counts frames, which a resting window does not need.
    double UpdateDueIn() const override { return options.enabled && !_ended ? 0 : kNotDue; }

    const std::vector<AutoplayLevel>& Results() const { return _results; }
    int Cleared() const;
    int Failed() const;
    double GoldEarned() const;
    std::string Summary() const;

  private:
    void Tap(Platform::Vector2 screen);
    bool PressIfShowing(Platform::Button* button);
    bool PressAdClose();
    void PlayOneTile(GameComponents::ILevelView& level);
    // A losing pick: a free tile whose icon is not yet in the tray, else one that makes a pair.
    void PlayToLose(GameComponents::ILevelView& level);
    // Taps a covered tile; false when the board has none.
    bool TapCoveredTile(GameComponents::ILevelView& level);
    // True once the stop moment has come; the screen then settles and the run quits.
    bool ReachedStop(GameComponents::ILevelView* level);
    void EndLevel(bool cleared);
    void BeginLevel();
    // The other parts' errands, one after the other, before the level's first pick.
    bool RunErrands();
    bool ToastShowing() const;
    // Accepts the challenge where it is due and answers its popups; true when it pressed.
    bool PlayChallenge(GameComponents::ILevelView* level);
    // Quits with the summary once the asked-for levels are played; true when it did.
    bool QuitAfterLevels();
    // The stop moment has come: waits for a passing toast and the settle time, then quits.
    void SettleAndQuit();
    // Presses what a popup between or after levels offers (close an ad, next, revive, retry);
    // true when it pressed.
    bool AnswerResultPopups();
    // True while the level is held still for a picture of the challenge.
    bool HeldForChallengePicture(GameComponents::ILevelView& level);
    // At most this many tiles left on the board and none in the tray.
    static constexpr int kLateChallengeTiles = 9;
    bool NearlyCleared(GameComponents::ILevelView& level) const;

    std::vector<AutoplayLevel> _results;
    AutoplayLevel _current;
    bool _levelOpen = false;
    bool _boardCleared = false;
    bool _ended = false;
    double _paidInLevel = 0;
    double _goldAtRunStart = 0;
    long long _frames = 0;
    int _cooldown = 0;
    Platform::Ref<GameComponents::ILevelView> _levelSeen;
    std::vector<Platform::Ref<GameComponents::ICellView>> _cells;  // ids: index here
    static constexpr int kMaxRevivePresses = 3;
    Platform::SubscriptionId _clearedSub = 0;
    int _revivePresses = 0;
    int _totalPicks = 0;
    bool _stopping = false;
    float _settled = 0;
    float _reviveWait = 0;  // seconds the game over has waited for a rewarded advertisement
    StrongBot _bot;
    std::shared_ptr<IBot> _skillBot;  // --autoplay-skill, made at the first pick
    bool _errandsPending = false;
    float _toastWait = 0;
    static constexpr float kMaxToastWait = 6;
    std::size_t _errandIndex = 0;
    int _errandSteps = 0;  // steps of the errand at _errandIndex in this visit
    Platform::Ref<GameComponents::ILevelView> _challengeAsked;
    int _moreTimePresses = 0;
    int _giftDoublePresses = 0;
    struct Hands;
};

}  // namespace Puzzle

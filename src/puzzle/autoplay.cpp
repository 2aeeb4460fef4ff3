/*
 * Plays the game without a person: command line switches fill the options, and the driver then
 * looks at the live game each frame and acts through queued pointer taps, as a player would.
 * Update runs down a fixed list of steps (stop moment, popups, errands, time challenge, tile) and
 * the first step that takes the frame ends it. Tap starts a cooldown that Update counts down
 * before it looks again, which gives the game frames to react. BeginLevel resets the per-level
 * state when a new level view appears, and EndLevel turns it into a result line once the level's
 * popup is answered.
 */
#include "puzzle/autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/ads_service.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"
#include "puzzle/autoplay_skill.h"
#include "puzzle/level_tutorial.h"
#include "puzzle/stacking_store_view.h"
#include "services/ads_controller.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

namespace Puzzle {

using GameComponents::ICellView;
using GameComponents::ILevelView;

// One set for the whole process, made on the first call and handed out by reference, so a change
// made by one caller is seen by the others.
AutoplayOptions& AutoplaySettings() {
    static AutoplayOptions settings;
    return settings;
}

std::string AutoplayUsage() {
    return "  --autoplay         a bot plays the game through taps, one line per level\n"
           "  --autoplay-ads     the same, and it revives failed levels through rewarded ads\n"
           "  --levels N         with autoplay: quit after N levels\n"
           "  --start-level N    start at level index N (0 = the first level); saved like progress\n"
           "  --autoplay-stop-at WHAT  with autoplay: stop and quit at picks:N (N picks of different\n"
           "                     icons into the level), result (the result popup), gameover\n"
           "                     (plays to lose), revive (loses, then presses revive once),\n"
           "                     settings (opens the settings) or blocked (taps a covered tile and\n"
           "                     stops mid-shake), challenge (accepts a time challenge, four picks\n"
           "                     into it) or more-time (accepts one and lets it run out: its\n"
           "                     second-chance popup); the screen settles 1 s first (--screenshot\n"
           "                     then saves that frame); a run accepts a time challenge every\n"
           "                     third level from the first that offers it\n";
}

namespace {
// A whole number >= min, or nothing.
std::optional<int> WholeNumber(const std::string& text, int min) {
    // stoi stops at the first character it can't use, so the count of characters read is checked
    // too: "12x" gives 12 with 2 of 3 characters used and is refused. Text without digits and
    // numbers too large for an int throw, and end up as nothing as well.
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || value < min) return std::nullopt;
    return value;
}
// The moment --autoplay-stop-at names, with what that moment needs (its picks, its settle time).
bool ReadStopAt(const std::string& what, AutoplayOptions& options, std::string& error) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    if (what.rfind("picks:", 0) == 0) {
        const auto n = WholeNumber(what.substr(6), 1);
        if (!n) {
            error = "--autoplay-stop-at picks:N needs a whole number above 0, not '" + what + "'";
            return false;
        }
        options.stopAt = AutoplayStop::Picks;
        options.stopPicks = *n;
    } else if (what == "result") {
        options.stopAt = AutoplayStop::Result;
    } else if (what == "gameover") {
        options.stopAt = AutoplayStop::GameOver;
    } else if (what == "settings") {
        options.stopAt = AutoplayStop::Settings;
    } else if (what == "blocked") {
        options.stopAt = AutoplayStop::Blocked;
        // The picture is of the first swing.
        options.settleSeconds = 0.03f;
    } else if (what == "revive") {
        options.stopAt = AutoplayStop::Revive;
    } else if (what == "challenge") {
        options.stopAt = AutoplayStop::Challenge;
        // Compared with the picks of the whole run. That works as a count within the challenge
        // because HeldForChallengePicture allows no tile taps until the challenge is running.
        options.stopPicks = 4;
    } else if (what == "more-time") {
        options.stopAt = AutoplayStop::MoreTime;
    } else {
        error =
            "--autoplay-stop-at wants picks:N, result, gameover, revive, settings, blocked, "
            "challenge "
            "or more-time, not '" +
            what + "'";
        return false;
    }
    return true;
}

}  // namespace

// Takes the autoplay switches out of args and leaves the others in their order for the next
// reader. On a bad value it returns false with error set; options may then already hold what
// earlier switches wrote, so the caller should not go on with them. When a switch is repeated, the
// later value replaces the earlier one.
bool ExtractAutoplayOptions(std::vector<std::string>& args, AutoplayOptions& options, std::string& error) {
    Platform::AddAppUsage(AutoplayUsage());
    if (!ExtractAutoplaySkill(args, error)) return false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--levels" || a == "--start-level" || a == "--autoplay-stop-at";
        // Checked before any branch steps to the next argument, so the reads with ++i below stay
        // inside the list.
        if (takesValue && i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        if (a == "--autoplay") {
            options.enabled = true;
        } else if (a == "--autoplay-ads") {
            options.enabled = true;
            options.watchAds = true;
        } else if (a == "--levels") {
            const std::string& n = args[++i];
            const auto value = WholeNumber(n, 1);
            if (!value) {
                error = "--levels needs a whole number above 0, not '" + n + "'";
                return false;
            }
            options.levels = *value;
        } else if (a == "--start-level") {
            const std::string& n = args[++i];
            const auto value = WholeNumber(n, 0);
            if (!value) {
                error = "--start-level needs a level index from 0, not '" + n + "'";
                return false;
            }
            options.startLevel = *value;
        } else if (a == "--autoplay-stop-at") {
            // Naming a stop moment turns autoplay on by itself, whereas --levels and --start-level
            // leave it as it is.
            options.enabled = true;
            if (!ReadStopAt(args[++i], options, error)) return false;
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return true;
}

// Does not look at options.enabled, so a start level also applies to a game played by hand. A
// startLevel below 0 leaves the saved index alone.
void AutoplayDriver::Awake() {
    // Before the level sequence builds its first level (two frames after it wakes).
    if (options.startLevel >= 0 && generator && generator->levelIndex)
        generator->levelIndex->SetValue(options.startLevel);
}

void AutoplayDriver::Start() {
    // The baseline for GoldEarned: gold the player already owned must not count as earned by this
    // run.
    _goldAtRunStart = gold ? gold->Value() : 0.0;
}

int AutoplayDriver::Cleared() const {
    return static_cast<int>(
        std::count_if(_results.begin(), _results.end(), [](const auto& r) { return r.cleared; }));
}
int AutoplayDriver::Failed() const {
    return static_cast<int>(_results.size()) - Cleared();
}
double AutoplayDriver::GoldEarned() const {
    return (gold ? gold->Value() : 0.0) - _goldAtRunStart;
}

std::string AutoplayDriver::Summary() const {
    // The gold as the top bar shows it: whole coins, not the sum's last float bits.
    std::string line =
        fmt::format("autoplay: {} levels, {} cleared, {} failed, gold earned {}, frames {}", _results.size(),
                    Cleared(), Failed(), DataManager::Money(GoldEarned()).ToString(6), _frames);
    if (const GameComponents::TimeChallengeArea* area = challenge.area.Get())
        line += fmt::format(", challenges won {}, lost {}", area->ChallengesWon(), area->ChallengesLost());
    for (const Shell::IAutoplayErrand* errand : Shell::AutoplayErrands()) {
        const std::string words = errand->Summary();
        // An errand with nothing to report returns an empty text and leaves no stray comma in the
        // line.
        if (!words.empty()) line += ", " + words;
    }
    return line;
}

// Lends the driver's own taps to an errand, so its presses start the same cooldown and pass the
// same reachability test. It holds a plain reference and lives only for one RunErrands call.
struct AutoplayDriver::Hands : Shell::AutoplayHands {
    explicit Hands(AutoplayDriver& d) : driver(d) {}
    void Tap(Platform::Vector2 screen) override { driver.Tap(screen); }
    bool PressIfShowing(Platform::Button* button) override { return driver.PressIfShowing(button); }
    bool WatchAds() const override { return driver.options.watchAds; }
    AutoplayDriver& driver;
};

// True means an errand used this frame and no tile may be picked. An errand that returns true from
// Step stays current and is called again once the cooldown is over; one that returns false hands
// over to the next within the same frame. When the list is done nothing runs until BeginLevel sets
// _errandsPending again.
bool AutoplayDriver::RunErrands() {
    if (!_errandsPending) return false;
    Hands hands(*this);
    // By index into the live list: an errand may leave (its scene unloads) while others step.
    const auto& errands = Shell::AutoplayErrands();
    while (_errandIndex < errands.size()) {
        Shell::IAutoplayErrand* errand = errands[_errandIndex];
        // Keeps a stuck errand from holding up the run. With a limit of 3, Step is called three
        // times, and the fourth pass logs the warning and moves on to the next errand.
        if (++_errandSteps <= Shell::kErrandStepLimit) {
            if (errand->Step(hands)) return true;
        } else {
            const auto* object = dynamic_cast<const Platform::Object*>(errand);
            Platform::Log::Warning(
                "autoplay: {0} did not finish in {1} steps on level index {2}; it is left for this level",
                object ? object->TypeName() : std::string("an errand"), Shell::kErrandStepLimit,
                _current.index);
        }
        ++_errandIndex;
        _errandSteps = 0;
    }
    _errandsPending = false;
    return false;
}

// Press and release are queued together, so one call is a complete tap. The cooldown is counted in
// frames, not seconds: an interval of 3 makes Update skip three frames and act on the fourth.
void AutoplayDriver::Tap(Platform::Vector2 screen) {
    Platform::Input::QueuePointerDown(screen);
    Platform::Input::QueuePointerUp(screen);
    _cooldown = tapInterval;
}

// Returns true only when a tap was really queued, which callers use to decide whether the frame is
// spent. A null button is a plain false, so callers need not test their references first.
bool AutoplayDriver::PressIfShowing(Platform::Button* button) {
    if (!button || !button->gameObject()->ActiveInHierarchy() || !button->IsInteractable()) return false;
    auto* rect = button->gameObject()->GetComponent<Platform::RectTransform>();
    if (!rect) return false;
    // Only what a player can reach: a popup that has just opened takes no taps for a moment.
    const Platform::Vector2 centre = rect->GetScreenRect().Center();
    bool reachable = false;
    // The raycast may hit a child of the button, such as its label, so the walk goes up through
    // the parents. If something else covers the centre, the walk does not meet the button and no
    // tap is made.
    for (Platform::GameObject* g = Platform::Input::RaycastUi(centre); g && !reachable; g = g->Parent())
        reachable = g == button->gameObject();
    if (!reachable) return false;
    Tap(centre);
    return true;
}

// True for as long as an advertisement is showing, even when nothing was pressed: this keeps
// AnswerResultPopups from reaching for the buttons behind it.
bool AutoplayDriver::PressAdClose() {
    const Platform::Ads::IAdsService& service = Platform::Ads::AdsService::Get();
    if (!service.Showing()) return false;
    // A rewarded showing pays only when it runs to its end.
    if (service.RemainingSeconds() <= 0) PressIfShowing(service.CloseButton());
    return true;
}

// Called by Update when the level view differs from the one last seen. Everything counted per
// level starts over here, so state added for a level has to be reset here too.
void AutoplayDriver::BeginLevel() {
    ILevelView* level = generator ? generator->LevelViewInstance() : nullptr;
    _levelSeen = GameComponents::LevelRef(level);
    _cells.clear();
    if (!level || !level->Transform()) return;
    // A tile's position in this list is the id given to the bots and read back in PlayOneTile, so
    // the list must not be reordered while the level runs.
    for (auto* cell : level->Transform()->GetComponentsInChildren<ICellView>(true))
        _cells.push_back(GameComponents::CellRef(cell));
    _current = AutoplayLevel{};
    _current.index = generator->CurrentIndex();
    _levelOpen = true;
    _boardCleared = false;
    // The strong bot starts each level afresh, while the skill bot, once made, is kept from level
    // to level.
    _bot = StrongBot();
    // The handlers below hold this reference instead of a bare this, and test it before use, since
    // the level's events could fire after the driver is gone.
    Platform::Ref<AutoplayDriver> self(this);
    // The coins of the last triples are still flying: the level is counted when its result
    // popup is answered.
    _clearedSub = level->SubscribeOnBoardCleared([self] {
        if (self) self->_boardCleared = true;
    });
    // The line says what the level paid: each cleared triple's gold, counted as it clears, not
    // the gold store, which lags behind while the coins are in the air.
    _paidInLevel = 0;
    if (GameComponents::IStackingStoreView* tray = level->Tray()) {
        Platform::Ref<ILevelView> levelRef = _levelSeen;
        tray->SubscribeOnTripleDestroyed([self, levelRef] {
            // A triple that still reports from an earlier level is ignored, so its gold is not
            // added to the level now open.
            if (self && levelRef && self->_levelSeen.Get() == levelRef.Get())
                self->_paidInLevel += 3 * GameComponents::StackingStoreView::kGoldPerCell;
        });
    }
    _revivePresses = 0;
    // Every errand hears of the new level before any of them takes a step.
    for (Shell::IAutoplayErrand* errand : Shell::AutoplayErrands()) errand->Begin(_current.index);
    _errandsPending = !Shell::AutoplayErrands().empty();
    _errandIndex = 0;
    _errandSteps = 0;
}

// Closes the open level once. A second press on the same popup finds _levelOpen already false and
// adds no second result.
void AutoplayDriver::EndLevel(bool cleared) {
    if (!_levelOpen) return;
    _levelOpen = false;
    _current.cleared = cleared;
    // The run's frame count at the end of the level, not the level's length: a level that starts
    // at frame 500 and ends at 900 records 900.
    _current.frames = _frames;
    _current.gold = _paidInLevel;
    _results.push_back(_current);
    std::printf("level %zu index %d %s picks %d gold %g frame %lld\n", _results.size(), _current.index,
                cleared ? "cleared" : "failed", _current.picks, _current.gold, _current.frames);
    // Output to a pipe or a file is buffered, so without the flush a watching script would see the
    // line late.
    std::fflush(stdout);
}

// Describes the board and tray to a bot, then taps the tile it names. It waits while tiles are
// moving or returning, because a state read halfway would count them wrongly, and does nothing
// when the tray is full.
void AutoplayDriver::PlayOneTile(ILevelView& level) {
    GameComponents::IBoardView* board = level.BoardView();
    GameComponents::IStackingStoreView* tray = level.Tray();
    if (!board || !tray || !tray->AtRest() || level.ReturningCells() > 0 || tray->StackFull()) return;
    BotState state;
    state.maxStackCount = tray->MaxStackCount();
    for (const auto& ref : tray->Stack())
        if (ICellView* c = ref.Get()) state.tray.push_back(c->IconIndex());
    // The teaching level locks every tile but the group its hand points at: those are played
    // first, as the player is told. Otherwise the casual player of --autoplay-skill, if asked
    // for, or the strong bot.
    int unlockedFree = -1;
    bool lockedFree = false;
    for (const auto& ref : board->ActiveCells()) {
        ICellView* c = ref.Get();
        if (!c) continue;
        const auto it =
            std::find_if(_cells.begin(), _cells.end(), [c](const auto& r) { return r.Get() == c; });
        // A tile that was not there when the level began has no id, so the bot is not told about
        // it.
        if (it == _cells.end()) continue;
        BotTile t;
        t.id = static_cast<int>(it - _cells.begin());
        t.icon = c->IconIndex();
        t.min = c->Min();
        t.max = c->Max();
        t.deep = c->GetDeep();
        t.free = board->IsTopCell(*c);
        // One free but locked tile is enough to pass over the bot: the first free tile that
        // accepts clicks is then played. If none does, unlockedFree stays -1 and the frame ends
        // without a tap.
        if (t.free && !c->ActiveClick()) lockedFree = true;
        if (t.free && c->ActiveClick() && unlockedFree < 0) unlockedFree = t.id;
        state.board.push_back(t);
    }
    if (state.board.empty()) return;
    // Made on first use with a constant seed and kept for the rest of the run, so its choices do
    // not start over with each level.
    if (AutoplaySkill() && !_skillBot)
        _skillBot = std::make_shared<SkillBot>(*AutoplaySkill(), kAutoplaySkillSeed);
    IBot& bot = _skillBot ? *_skillBot : static_cast<IBot&>(_bot);
    const int id = lockedFree ? unlockedFree : bot.ChooseTile(state);
    // The id is used as an index into _cells, so a bot that finds no move can answer with a
    // negative number.
    if (id < 0 || id >= static_cast<int>(_cells.size())) return;
    ICellView* cell = _cells[static_cast<std::size_t>(id)].Get();
    if (!cell) return;
    Platform::Camera* cam = Platform::Camera::Main();
    if (!cam) cam = level.CameraView();
    if (!cam) return;
    const Platform::Vector3 p = cam->WorldToScreenPoint(cell->Transform()->Position());
    ++_current.picks;
    ++_totalPicks;
    // A pick shows that play went on after a revive, so the next game over gets its full number of
    // revive tries again.
    _revivePresses = 0;
    Tap({p.x, p.y});
}

// Fills the tray without completing a triple. The first pass looks for a free tile whose icon is
// not in the tray, the second for one that is there once. With A, A, B in the tray it prefers a C,
// then a B, and never takes an A, as that would clear three. When only such tiles are free, no tap
// is made.
void AutoplayDriver::PlayToLose(ILevelView& level) {
    GameComponents::IBoardView* board = level.BoardView();
    GameComponents::IStackingStoreView* tray = level.Tray();
    if (!board || !tray || !tray->AtRest() || level.ReturningCells() > 0 || tray->StackFull()) return;
    auto inTray = [tray](int icon) {
        int n = 0;
        for (const auto& ref : tray->Stack())
            if (ICellView* c = ref.Get(); c && c->IconIndex() == icon) ++n;
        return n;
    };
    ICellView* pick = nullptr;
    for (int wanted = 0; wanted <= 1 && !pick; ++wanted)
        for (const auto& ref : board->ActiveCells()) {
            ICellView* c = ref.Get();
            if (c && c->ActiveClick() && board->IsTopCell(*c) && inTray(c->IconIndex()) == wanted) {
                pick = c;
                break;
            }
        }
    Platform::Camera* cam = Platform::Camera::Main();
    if (!cam) cam = level.CameraView();
    if (!pick || !cam) return;
    const Platform::Vector3 p = cam->WorldToScreenPoint(pick->Transform()->Position());
    ++_current.picks;
    ++_totalPicks;
    Tap({p.x, p.y});
}

// Looks for a point where a covered tile can really be touched, so that the tap reaches that tile
// and not one lying over it. False means no such point was found, and ReachedStop tries again on a
// later frame.
bool AutoplayDriver::TapCoveredTile(ILevelView& level) {
    GameComponents::IBoardView* board = level.BoardView();
    Platform::Camera* cam = Platform::Camera::Main();
    if (!cam) cam = level.CameraView();
    if (!board || !cam) return false;
    for (const auto& ref : board->ActiveCells()) {
        ICellView* c = ref.Get();
        if (!c || board->IsTopCell(*c)) continue;
        // A covered tile shows through beside the tiles over it: tap a visible corner of it.
        const Platform::Vector2 at = c->Center();
        const Platform::Vector2 size = c->Size();
        for (const Platform::Vector2 corner :
             {Platform::Vector2{-0.4f, 0.4f}, Platform::Vector2{0.4f, 0.4f}, Platform::Vector2{-0.4f, -0.4f},
              Platform::Vector2{0.4f, -0.4f}}) {
            // The corners lie 0.4 of the size from the centre, a little inside the edge: a tile of
            // 1 by 1 at (2, 3) is first tried at (1.6, 3.4).
            const Platform::Vector2 p{at.x + corner.x * size.x, at.y + corner.y * size.y};
            bool hidden = false;
            for (const auto& other : board->ActiveCells()) {
                const ICellView* o = other.Get();
                // A smaller depth lies on top. The bounds are strict, so a point exactly on
                // another tile's edge counts as visible.
                if (o && o != c && o->GetDeep() < c->GetDeep() && p.x > o->Min().x && p.x < o->Max().x &&
                    p.y > o->Min().y && p.y < o->Max().y)
                    hidden = true;
            }
            if (hidden) continue;
            const float z = c->Transform() ? c->Transform()->Position().z : 0;
            const Platform::Vector3 s = cam->WorldToScreenPoint({p.x, p.y, z});
            std::printf("autoplay: tapping a covered tile at (%.0f, %.0f)\n", s.x, s.y);
            Tap({s.x, s.y});
            return true;
        }
    }
    return false;
}

// Tells Update to stop picking and let the screen settle. Some cases only watch; Settings, Blocked
// and Revive also make the tap that brings their picture about, which then plays out during the
// settling.
bool AutoplayDriver::ReachedStop(ILevelView* level) {
    auto showing = [](Platform::Button* b) { return b && b->gameObject()->ActiveInHierarchy(); };
    switch (options.stopAt) {
        case AutoplayStop::None:
            return false;
        case AutoplayStop::Picks: {
            if (!level || _totalPicks < options.stopPicks) return false;
            GameComponents::IStackingStoreView* tray = level->Tray();
            // The last picked tile may still be flying, so the moment counts only once the tray is
            // at rest.
            return !tray || tray->AtRest();
        }
        case AutoplayStop::Result:
            return showing(nextButton.Get());
        case AutoplayStop::GameOver:
            return showing(retryButton.Get());
        case AutoplayStop::Settings:
            if (!level || !level->Playable()) return false;
            PressIfShowing(settingsButton.Get());
            return true;
        case AutoplayStop::Blocked:
            return level && level->Playable() && TapCoveredTile(*level);
        case AutoplayStop::Revive: {
            if (!showing(retryButton.Get()) || !reviveButton) return false;
            // Gives the rewarded video up to 5 seconds to get ready while the game over shows,
            // then presses regardless. Unscaled time keeps the wait running if game time is
            // stopped.
            _reviveWait += Platform::Time::UnscaledDeltaTime();
            auto* reward = reviveButton->gameObject()->GetComponent<AdsManager::ButtonReward>();
            const bool ready = reward && reward->adsManager && reward->adsManager->RewardVideoReady();
            return (ready || _reviveWait >= 5) && PressIfShowing(reviveButton.Get());
        }
        case AutoplayStop::Challenge: {
            const GameComponents::TimeChallengeArea* area = challenge.area.Get();
            if (!level || !area || area->ShowingMode() != GameComponents::ShowingModeEnum::Progress ||
                _totalPicks < options.stopPicks)
                return false;
            GameComponents::IStackingStoreView* tray = level->Tray();
            return !tray || tray->AtRest();
        }
        case AutoplayStop::MoreTime:
            return challenge.area && challenge.area->AskingForMoreTime() &&
                   showing(challenge.noMoreTimeButton.Get());
    }
    return false;
}

// An empty tray is required as well as few tiles on the board, so that no picked tiles are left
// out of the count.
bool AutoplayDriver::NearlyCleared(ILevelView& level) const {
    GameComponents::IBoardView* board = level.BoardView();
    GameComponents::IStackingStoreView* tray = level.Tray();
    return board && tray && tray->AtRest() && tray->Stack().empty() &&
           static_cast<int>(board->ActiveCells().size()) <= kLateChallengeTiles;
}

bool AutoplayDriver::ToastShowing() const {
    const Platform::Scene* scene = gameObject()->GetScene();
    auto* view = scene ? scene->FindObjectOfType<Ui::ToastView>() : nullptr;
    if (!view) return false;
    // The view can hold messages that are not on show, so each one's own activity is tested.
    for (Ui::ToastMessageView* message : view->Views())
        if (message->gameObject()->ActiveInHierarchy()) return true;
    return false;
}

// Answers the challenge's popups first, whatever the state of the level, and only then considers
// accepting a new one. True means a button was pressed and the frame is spent.
bool AutoplayDriver::PlayChallenge(ILevelView* level) {
    GameComponents::TimeChallengeArea* area = challenge.area.Get();
    if (!area) return false;
    if (PressIfShowing(challenge.okButton.Get())) return true;
    // The prize's double-gift popup: doubled when the run watches advertisements, else claimed.
    if (options.watchAds && _giftDoublePresses < kMaxRevivePresses &&
        PressIfShowing(challenge.giftDoubleButton.Get())) {
        ++_giftDoublePresses;
        return true;
    }
    if (PressIfShowing(challenge.giftClaimButton.Get())) {
        // Claiming ends this prize, so the next one gets its own tries at doubling.
        _giftDoublePresses = 0;
        return true;
    }
    if (area->AskingForMoreTime()) {
        // Extra time after an advertisement when the run watches them, a few tries at most.
        if (options.watchAds && _moreTimePresses < kMaxRevivePresses &&
            PressIfShowing(challenge.moreTimeButton.Get())) {
            ++_moreTimePresses;
            return true;
        }
        return PressIfShowing(challenge.noMoreTimeButton.Get());
    }
    // After the other parts' errands (which stop moments skip).
    const bool errandsFirst = _errandsPending && options.stopAt == AutoplayStop::None;
    if (!level || !level->Playable() || !_levelOpen || _boardCleared || errandsFirst) return false;
    // Each level is asked at most once: after an accepted challenge the button may show again in
    // the same level, and it is left alone.
    if (area->ShowingMode() != GameComponents::ShowingModeEnum::Button || _challengeAsked.Get() == level)
        return false;
    // Left to run out, a challenge is taken late in the level, when its time is short.
    if (options.stopAt == AutoplayStop::MoreTime && !NearlyCleared(*level)) return false;
    const bool stopsInIt =
        options.stopAt == AutoplayStop::Challenge || options.stopAt == AutoplayStop::MoreTime;
    // The other picture moments show the level as a player finds it.
    if (!stopsInIt && options.stopAt != AutoplayStop::None) return false;
    // With a first level of 5 and an interval of 3, indexes 5, 8 and 11 qualify, 6 does not, and 4
    // gives a negative number and is refused. The generator needs no test here, since the level
    // came from it.
    const int sinceFirst = generator->CurrentIndex() - area->minLevelToWork;
    if (!stopsInIt && (sinceFirst < 0 || sinceFirst % kChallengeEvery != 0)) return false;
    if (!PressIfShowing(challenge.button.Get())) return false;
    // Noted only after a successful press, so a button that was covered for a moment is tried
    // again.
    _challengeAsked = GameComponents::LevelRef(level);
    _moreTimePresses = 0;
    return true;
}

// Counts finished attempts, not different levels: a level failed twice and then cleared uses up
// three. A limit of 0 or less means no limit.
bool AutoplayDriver::QuitAfterLevels() {
    if (options.levels <= 0 || static_cast<int>(_results.size()) < options.levels) return false;
    // Quit only asks for the end, so frames may still follow; this flag keeps Update idle in them
    // and the summary from being printed twice.
    _ended = true;
    std::printf("%s\n", Summary().c_str());
    std::fflush(stdout);
    Platform::Application::Quit();
    return true;
}

void AutoplayDriver::SettleAndQuit() {
    // A passing toast ("a free egg is waiting") would hide the top of the picture; the
    // revive moment's toast is the picture itself. Bounded: a toast shown over and over
    // still ends the run.
    if (options.stopAt != AutoplayStop::Revive && ToastShowing() && _toastWait < kMaxToastWait) {
        _toastWait += Platform::Time::UnscaledDeltaTime();
        return;
    }
    // At 60 frames a second, a settle time of 0.03 is reached on the second frame (0.0167, then
    // 0.0333).
    _settled += Platform::Time::UnscaledDeltaTime();
    if (_settled >= options.settleSeconds) {
        _ended = true;
        std::printf("autoplay: stopped after %d picks\n", _totalPicks);
        std::fflush(stdout);
        Platform::Application::Quit();
    }
}

// The order matters. An advertisement covers the popups, so it goes first, and revive comes before
// retry because a retry press closes the level as failed.
bool AutoplayDriver::AnswerResultPopups() {
    if (PressAdClose()) return true;
    if (PressIfShowing(nextButton.Get())) {
        EndLevel(true);
        return true;
    }
    // A revive plays on; a retry ends the level, which is then played again. When no
    // advertisement can be shown after a few tries, the level is retried.
    if (options.watchAds && _revivePresses < kMaxRevivePresses && PressIfShowing(reviveButton.Get())) {
        ++_revivePresses;
        return true;
    }
    if (PressIfShowing(retryButton.Get())) {
        EndLevel(false);
        return true;
    }
    return false;
}

// True forbids tile taps in this frame. For Challenge, play is held until the countdown runs, let
// go for the wanted picks, then held again. For MoreTime, the bot plays until the board is nearly
// cleared and then leaves the rest alone.
bool AutoplayDriver::HeldForChallengePicture(ILevelView& level) {
    // The challenge's pictures: its countdown a few picks in, or one taken late in the level
    // and left to run out untouched.
    if (options.stopAt != AutoplayStop::Challenge && options.stopAt != AutoplayStop::MoreTime) return false;
    const GameComponents::TimeChallengeArea* area = challenge.area.Get();
    if (!area) return true;
    const bool running = area->ShowingMode() == GameComponents::ShowingModeEnum::Progress;
    if (options.stopAt == AutoplayStop::Challenge && (!running || _totalPicks >= options.stopPicks))
        return true;
    return options.stopAt == AutoplayStop::MoreTime && (running || NearlyCleared(level));
}

// Each step relies on those before it. QuitAfterLevels and the settling come ahead of the
// cooldown, so a pending tap delay does not hold them up.
void AutoplayDriver::Update() {
    ++_frames;
    if (_ended || !options.enabled) return;
    if (QuitAfterLevels()) return;
    if (_stopping) {
        SettleAndQuit();
        return;
    }
    if (_cooldown > 0) {
        --_cooldown;
        return;
    }
    // Must come before AnswerResultPopups, which would press away the result popup that a stop
    // moment is waiting to show.
    if (ReachedStop(generator ? generator->LevelViewInstance() : nullptr)) {
        _stopping = true;
        return;
    }
    // The game over waits there for its revive press.
    if (options.stopAt == AutoplayStop::Revive && retryButton &&
        retryButton->gameObject()->ActiveInHierarchy())
        return;
    if (AnswerResultPopups()) return;
    ILevelView* level = generator ? generator->LevelViewInstance() : nullptr;
    if (!level) return;
    // Compares the view itself, not the level index, so a retry that builds a new view of the same
    // level also starts a new record.
    if (_levelSeen.Get() != level) BeginLevel();
    if (_levelOpen && !_stopping && options.stopAt == AutoplayStop::None && RunErrands()) return;
    if (PlayChallenge(level)) return;
    // Between the last triple and the result popup the level is still open but there is nothing
    // left to pick, so the driver waits.
    if (!_levelOpen || _boardCleared || !level->Playable()) return;
    // The wanted number is reached but the tray is still moving, which ReachedStop waits out;
    // another tap now would put one tile too many into the picture.
    if (options.stopAt == AutoplayStop::Picks && _totalPicks >= options.stopPicks) return;
    if (HeldForChallengePicture(*level)) return;
    // Picks of different icons fill the tray: the game over, or a tray with a few tiles in it.
    if (options.stopAt == AutoplayStop::GameOver || options.stopAt == AutoplayStop::Revive ||
        options.stopAt == AutoplayStop::Picks)
        PlayToLose(*level);
    else
        PlayOneTile(*level);
}

}  // namespace Puzzle

#pragma once
// The bot that plays the puzzle (--autoplay) also plays the rest of the game: the farm, the
// rewards. Those parts sit beside the puzzle and cannot be seen from it, so each joins the run
// with an errand of its own, done at the start of every level, before the first pick.
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace Shell {

// What an errand may do: tap the screen through the real input path, press a button only when a
// player could reach it, and know whether the run watches advertisements.
class AutoplayHands {
  public:
    virtual ~AutoplayHands() = default;
    virtual void Tap(Platform::Vector2 screen) = 0;
    // False when the button is hidden, not interactable or covered (a popup just opening).
    virtual bool PressIfShowing(Platform::Button* button) = 0;
    virtual bool WatchAds() const = 0;
};

class IAutoplayErrand {
  public:
    virtual ~IAutoplayErrand() = default;
    // A level has been dealt: the errand may start over.
    virtual void Begin(int levelIndex) = 0;
    // One frame of the errand (after any tap the bot waits a couple of frames). True while it has
    // more to do before the level is played, false once it is done for this level.
    virtual bool Step(AutoplayHands& hands) = 0;
    // Its words for the run's summary line ("pets owned 3, eggs hatched 4"), or empty.
    virtual std::string Summary() const = 0;
};

// The most steps an errand may take in one visit (about two minutes of frames, far beyond the
// longest honest visit: an advertisement, a spin, the farm's picture wait). The bot drops an
// errand that goes past it, with a log line, so a run always ends.
inline constexpr int kErrandStepLimit = 7200;

// How long an errand keeps trying something that does not work (a tap that does not reach what it
// aims at, a button that cannot be pressed) before it gives up the rest of its visit. It says why
// once, so a stalled run leaves its reason in the log.
class ErrandPatience {
  public:
    explicit ErrandPatience(int tries) : _tries(tries) {}
    // A try that came to nothing; true once patience has run out (the reason is logged then).
    bool Missed(const std::string& errand, const std::string& why);
    // A try that worked: the count starts again.
    void Succeeded() { _misses = 0; }
    // Something that will not come right in this visit, whatever the tries: give up at once.
    void GiveUp(const std::string& errand, const std::string& why);
    // A new visit.
    void Reset() {
        _misses = 0;
        _gaveUp = false;
    }
    bool GaveUp() const { return _gaveUp; }

  private:
    int _tries;
    int _misses = 0;
    bool _gaveUp = false;
};

// Errands run in the order they joined. An errand leaves before it is destroyed.
void JoinAutoplay(IAutoplayErrand* errand);
void LeaveAutoplay(IAutoplayErrand* errand);
const std::vector<IAutoplayErrand*>& AutoplayErrands();

}  // namespace Shell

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

// Errands run in the order they joined. An errand leaves before it is destroyed.
void JoinAutoplay(IAutoplayErrand* errand);
void LeaveAutoplay(IAutoplayErrand* errand);
const std::vector<IAutoplayErrand*>& AutoplayErrands();

}  // namespace Shell

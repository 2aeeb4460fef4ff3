#pragma once
// The hearts flag on the farm's interface.
#include <functional>

#include "platform/event.h"
#include "platform/object.h"

namespace Pet {

// The hearts total; a tap opens the hearts leaderboard once there is one.
class TotalHeartFlagView : public Platform::Component {
    TM_COMPONENT(TotalHeartFlagView)
  public:
    // Set by the content where the leaderboard lives; until then the flag says it is coming.
    std::function<void()> showLeaderboard;
    Platform::EventSlot<> onLeaderboardMissing;
    void ShowLeaderboard();
};

}  // namespace Pet

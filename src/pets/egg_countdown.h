#pragma once
// The countdown under an incubating egg. It shows whole seconds, so it only needs to be drawn
// again when the next second is reached or the egg is ready: the farm refreshes it then instead
// of polling, and a window with the farm hidden, or with nothing to count, can rest.
#include "pets/i_pets.h"

namespace Pet {

class EggCountdown {
  public:
    // Whether the egg on the spot shows a countdown: one owned and not ready yet.
    static bool Shows(const IEggData* egg) { return egg && egg->Owned() && !egg->CanOpen(); }
    // Seconds from now until the countdown of an egg with secondsLeft to wait shows something
    // else: the next whole second down, or, under a second, the egg ready.
    static double NextChangeIn(double secondsLeft);
};

}  // namespace Pet

#include "pets/egg_countdown.h"

#include <cmath>

namespace Pet {

double EggCountdown::NextChangeIn(double secondsLeft) {
    if (secondsLeft <= 0) return 0;
    // The label rounds to the millisecond and shows the whole seconds below that (TimeView).
    const double shown = std::floor(std::round(secondsLeft * 1000.0) / 1000.0);
    if (shown < 1) return secondsLeft;
    // A hair past the moment the rounded wait drops under the second shown, so the wake finds
    // the new second and not the old one once more.
    constexpr double kPast = 0.001;
    return secondsLeft - shown + 0.0005 + kPast;
}

}  // namespace Pet

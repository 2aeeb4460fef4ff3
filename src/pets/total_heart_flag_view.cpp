/*
 * Runs the assigned leaderboard callback, or raises onLeaderboardMissing when none is set.
 */
#include "pets/total_heart_flag_view.h"

namespace Pet {

void TotalHeartFlagView::ShowLeaderboard() {
    if (showLeaderboard) {
        showLeaderboard();
        return;
    }
    onLeaderboardMissing.Invoke();
}

}  // namespace Pet

/*
 * Hearts and gold share one count and one bonus time, so a bonus from either route restarts both.
 */
#include "pets/drop_router.h"

namespace Pet {

DropRouter::Drop DropRouter::RouteHeart(double now, double gap) {
    // The count is tested before this heart joins it, so six drops must already have been counted.
    if (now - _lastBonus >= gap && _count >= kMinCountForHeartBonus) {
        BonusMade(now);
        return Drop::Bonus;
    }
    ++_count;
    return Drop::Heart;
}

DropRouter::Drop DropRouter::RouteGold(double now) {
    ++_count;
    if (_count <= kMostGoldBeforeBonus) return Drop::Gold;
    BonusMade(now);
    return Drop::Bonus;
}

void DropRouter::BonusMade(double now) {
    _lastBonus = now;
    _count = 0;
}

}  // namespace Pet

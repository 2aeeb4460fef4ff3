#pragma once
// Which drop a pet's heart or gold becomes: every drop counts, the eleventh since the last bonus
// (hearts and gold together) is the advertisement's bonus drop, and a heart becomes one earlier,
// from the sixth, once the gap since the last bonus has passed. No scene in it: the farm asks
// and makes the drop.
namespace Pet {

class DropRouter {
  public:
    enum class Drop { Heart, Gold, Bonus };
    static constexpr int kMinCountForHeartBonus = 6;
    static constexpr int kMostGoldBeforeBonus = 10;

    // now: game time in seconds; gap: the least game time between two bonuses made from hearts.
    Drop RouteHeart(double now, double gap);
    Drop RouteGold(double now);
    // A bonus drop was made (by either route, or asked for directly).
    void BonusMade(double now);

    int Count() const { return _count; }
    double LastBonusTime() const { return _lastBonus; }

  private:
    int _count = 0;
    double _lastBonus = 0;
};

}  // namespace Pet

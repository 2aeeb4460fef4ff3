// Choosing the next tile for the arrow keys: the nearest one that way, the sideways distance
// weighing double, and the ties a layered board makes.
#include "puzzle/keyboard_play.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using GameComponents::KeyboardTarget;
using GameComponents::KeyDirection;
using GameComponents::NearestInDirection;
using GameComponents::NearestTo;

namespace {

constexpr std::optional<std::size_t> kNone = std::nullopt;

TEST(KeyboardChoiceTest, ArrowsGoToTheNearestTileThatWay) {
    // A 3 x 3 grid a tile (100 px) apart, numbered row by row from the top left.
    std::vector<KeyboardTarget> grid;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            grid.push_back(
                {{100.0f * static_cast<float>(col), 200.0f - 100.0f * static_cast<float>(row)}, 0});
    struct Case {
        std::size_t from;
        KeyDirection direction;
        std::optional<std::size_t> to;
    };
    const Case cases[] = {
        {4, KeyDirection::Right, 5},  {4, KeyDirection::Left, 3},      {4, KeyDirection::Up, 1},
        {4, KeyDirection::Down, 7},   {5, KeyDirection::Right, kNone},  // the edge: nowhere to go
        {0, KeyDirection::Up, kNone}, {2, KeyDirection::Down, 5},      {6, KeyDirection::Right, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestInDirection(grid[c.from].screen, c.direction, grid, 10), c.to)
            << "from " << c.from << " direction " << static_cast<int>(c.direction);
}

TEST(KeyboardChoiceTest, StraightAheadBeatsCloserTilesOffToTheSide) {
    // Half a tile up and right (a layer above) is closer than a whole tile straight right, but
    // its sideways half counts double.
    const std::vector<KeyboardTarget> t = {{{0, 0}, 1}, {{50, 50}, 0}, {{100, 0}, 1}};
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, t, 10), 2u);
    // With the straight one gone, the diagonal one is the way right.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {t[0], t[1]}, 10), 1u);
    // Steeper than twice as far sideways as ahead is not "right" any more.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {t[0], {{20, 90}, 0}}, 10), kNone);
    // Barely ahead (less than the minimum) is the same column, not the next one.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {t[0], {{5, 0}, 0}}, 10), kNone);
}

TEST(KeyboardChoiceTest, TiesGoToTheStraighterThenTheHigherThenTheEarlierTile) {
    // Equal score 100: (100, 0) straight ahead against (60, 20) off to the side.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {{{60, 20}, 0}, {{100, 0}, 3}}, 10), 1u);
    // Mirror images above and below: the higher layer (smaller deep) wins, wherever it is listed.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {{{80, 10}, 2}, {{80, -10}, 1}}, 10), 1u);
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {{{80, -10}, 1}, {{80, 10}, 2}}, 10), 0u);
    // Same layer too: the first listed.
    EXPECT_EQ(NearestInDirection({0, 0}, KeyDirection::Right, {{{80, 10}, 1}, {{80, -10}, 1}}, 10), 0u);

    EXPECT_EQ(NearestTo({0, 0}, {{{30, 40}, 2}, {{-50, 0}, 1}, {{0, 60}, 0}}), 1u);
    EXPECT_EQ(NearestTo({0, 0}, {}), kNone);
}

}  // namespace

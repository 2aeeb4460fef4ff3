#include "puzzle/deal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "puzzle/level_template.h"

namespace Puzzle {
namespace {

// Answers every draw with the lowest value and remembers the ranges asked for.
class RecordingRandom final : public Platform::IRandom {
  public:
    int Range(int minInclusive, int maxExclusive) override {
        ranges.emplace_back(minInclusive, maxExclusive);
        return minInclusive;
    }
    float Value() override { return 0; }
    std::vector<std::pair<int, int>> ranges;
};

std::map<int, int> CountIcons(const std::vector<int>& icons) {
    std::map<int, int> counts;
    for (int i : icons) ++counts[i];
    return counts;
}

TEST(DealTest, DistinctIconsFollowTheRepeatRate) {
    const struct {
        int tiles;
        float repeatRate;
        int icons;
    } cases[] = {{9, 0.0f, 3},  {9, 0.5f, 1},    {9, 1.0f, 1}, {12, 0.5f, 2},
                 {15, 0.5f, 3}, {150, 0.6f, 20}, {3, 0.0f, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(DistinctIconCount(c.tiles, c.repeatRate), c.icons) << c.tiles << " tiles, " << c.repeatRate;
        Platform::SeededRandom random(3);
        const auto icons =
            DealIcons(std::vector<int>(static_cast<std::size_t>(c.tiles), 0), c.repeatRate, 0, random);
        ASSERT_TRUE(icons);
        const std::map<int, int> counts = CountIcons(*icons);
        EXPECT_EQ(static_cast<int>(counts.size()), c.icons);
        EXPECT_EQ(counts.begin()->first, 0);
        EXPECT_EQ(counts.rbegin()->first, c.icons - 1);
        for (const auto& [icon, n] : counts) EXPECT_EQ(n % 3, 0) << "icon " << icon;
    }
    // 12 tiles, two icons: the sequence 0,0,0,1,1,1,0,0,0,1,1,1 puts six tiles on each.
    Platform::SeededRandom random(1);
    EXPECT_EQ(CountIcons(*DealIcons(std::vector<int>(12, 4), 0.5f, 0, random)),
              (std::map<int, int>{{0, 6}, {1, 6}}));
}

TEST(DealTest, CountNotAMultipleOfThreeDealsNothing) {
    Platform::SeededRandom random(1);
    EXPECT_FALSE(DealIcons(std::vector<int>(10, 0), 0, 0, random));
    EXPECT_TRUE(DealIcons(std::vector<int>{}, 0, 0, random));
}

TEST(DealTest, WithoutShufflingBetweenLayersTriplesStayInTheirLayer) {
    // Layers in order of first appearance: deep 2 (six tiles) comes first, then deep 0 (three).
    const std::vector<int> deeps = {2, 0, 2, 2, 0, 2, 2, 0, 2};
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        Platform::SeededRandom random(seed);
        const std::vector<int> icons = *DealIcons(deeps, 0, 0, random);
        for (std::size_t i = 0; i < deeps.size(); ++i) {
            if (deeps[i] == 0) {
                EXPECT_EQ(icons[i], 2) << "seed " << seed;
            } else {
                EXPECT_LT(icons[i], 2) << "seed " << seed;
            }
        }
        EXPECT_EQ(CountIcons(icons), (std::map<int, int>{{0, 3}, {1, 3}, {2, 3}}));
    }
}

TEST(DealTest, ShuffleRateMovesTilesIntoTheNextLayer) {
    // shuffleRate 1 moves all of layer 0's three tiles into layer 1, then three of layer 1's six
    // (its own, which lead after the shuffle) into layer 2: layer 0's tiles end up holding icon 0,
    // layers 1 and 2 share icons 1 and 2.
    const std::vector<int> deeps = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    std::set<std::vector<int>> seen;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        Platform::SeededRandom random(seed);
        const std::vector<int> icons = *DealIcons(deeps, 0, 1, random);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(icons[i], 0);
        for (std::size_t i = 3; i < 9; ++i) EXPECT_GE(icons[i], 1);
        seen.insert(icons);
    }
    EXPECT_GT(seen.size(), 5u) << "layers 1 and 2 should mix";
}

TEST(DealTest, DrawsComeInTheGameOrder) {
    // Layer sizes 3 and 6; shuffleRate 0.5 moves round(0.5 x 3) = 2 tiles (halves go to even).
    const std::vector<int> deeps = {0, 0, 0, 1, 1, 1, 1, 1, 1};
    RecordingRandom random;
    const std::vector<int> icons = *DealIcons(deeps, 0, 0.5f, random);
    // Layer 0 shuffled (3, 2), layer 1 shuffled (6 ... 2); after the move layer 0 holds one tile
    // (no draw) and layer 1 eight (8 ... 2).
    std::vector<std::pair<int, int>> want = {{0, 3}, {0, 2}};
    for (int k = 6; k >= 2; --k) want.emplace_back(0, k);
    for (int k = 8; k >= 2; --k) want.emplace_back(0, k);
    EXPECT_EQ(random.ranges, want);

    // With every draw 0 the lists can be followed by hand: layer 0 [0,1,2] shuffles to [1,2,0];
    // layer 1 [3..8] to [4,5,6,7,8,3]; tiles 1, 2 move over: [0] and [4,5,6,7,8,3,1,2], which
    // shuffles to [5,6,7,8,3,1,2,4]. Dealt in that order: 0, 5, 6 get icon 0 and so on.
    std::vector<int> wantIcons(9);
    const int order[] = {0, 5, 6, 7, 8, 3, 1, 2, 4};
    for (int j = 0; j < 9; ++j) wantIcons[static_cast<std::size_t>(order[j])] = j / 3;
    EXPECT_EQ(icons, wantIcons);
}

TEST(DealTest, SameSeedSameDeal) {
    LevelTemplate t;
    for (int i = 0; i < 30; ++i)
        t.tiles.push_back({static_cast<float>(i % 6), static_cast<float>(i / 6), (i % 3) * 0.1f, {1, 1}});
    t.repeatRate = 0.3f;
    t.shuffleRate = 0.4f;
    Platform::SeededRandom a(77), b(77), c(78);
    const auto first = DealIcons(t, a);
    EXPECT_EQ(first, DealIcons(t, b));
    EXPECT_NE(first, DealIcons(t, c));
}

}  // namespace
}  // namespace Puzzle

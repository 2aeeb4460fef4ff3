/*
 * Pins down the shuffle: which random ranges it asks for, which slots it swaps, and that the
 * outcome is even and repeatable. Scripted draws make single swaps predictable, while seeded
 * generators cover the distribution and the overload that uses the shared random source.
 */
#include "persistence/list_utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/random.h"

namespace {

// Hands out scripted draws and records each requested range.
class ScriptedRandom : public Platform::IRandom {
  public:
    explicit ScriptedRandom(std::vector<int> draws) : _draws(std::move(draws)) {}
    // Records the range first, so the number of recorded ranges is also the index of the draw.
    // Asking for more draws than were scripted throws from at() and fails the test.
    int Range(int minInclusive, int maxExclusive) override {
        ranges.emplace_back(minInclusive, maxExclusive);
        return _draws.at(ranges.size() - 1);
    }
    float Value() override { return 0.0f; }

    std::vector<std::pair<int, int>> ranges;

  private:
    std::vector<int> _draws;
};

TEST(ListUtilitiesTest, ShortListsDrawNothing) {
    for (std::vector<int> list : {std::vector<int>{}, std::vector<int>{42}}) {
        const auto before = list;
        ScriptedRandom random({});
        ListUtilities::Shuffle(list, random);
        EXPECT_EQ(list, before);
        EXPECT_TRUE(random.ranges.empty());
    }
}

TEST(ListUtilitiesTest, RunsFromTheEndSwappingEachSlotWithADrawnOne) {
    struct Case {
        std::vector<int> draws;
        std::vector<char> result;
    };
    // Slots are handled from 3 down to 1. With draws 0, 0, 0 the list abcd becomes dbca, then
    // cbda, then bcda.
    const Case cases[] = {
        {{3, 2, 1}, {'a', 'b', 'c', 'd'}},  // every draw picks the slot itself
        {{0, 0, 0}, {'b', 'c', 'd', 'a'}},
        {{1, 0, 1}, {'c', 'd', 'a', 'b'}},
    };
    for (const Case& c : cases) {
        std::vector<char> list{'a', 'b', 'c', 'd'};
        ScriptedRandom random(c.draws);
        ListUtilities::Shuffle(list, random);
        EXPECT_EQ(list, c.result);
        // The upper bound is exclusive and one past the current slot, so a slot may draw itself;
        // without that some orders could never appear. Slot 0 has no choice left and draws
        // nothing.
        EXPECT_EQ(random.ranges, (std::vector<std::pair<int, int>>{{0, 4}, {0, 3}, {0, 2}}));
    }
}

TEST(ListUtilitiesTest, EveryOrderIsAboutEquallyLikelyAndReplaysFromASeed) {
    Platform::SeededRandom random(2024);
    std::map<std::string, int> counts;
    const int rounds = 60000;
    for (int i = 0; i < rounds; ++i) {
        std::string list = "abc";
        ListUtilities::Shuffle(list, random);
        ++counts[list];
    }
    ASSERT_EQ(counts.size(), 6u);
    for (const auto& [order, count] : counts) {
        // Expects 10000 of each order, give or take 500. The fixed seed keeps the counts the same
        // from run to run.
        EXPECT_NEAR(count, rounds / 6, rounds / 6 / 20) << order;
    }

    // The shared source, seeded, gives the same deal twice.
    std::array<std::vector<int>, 2> deals;
    for (auto& deal : deals) {
        // Seeding inside the loop puts the shared source back to the same start before each deal.
        Platform::Random::Seed(77);
        deal.resize(20);
        for (int i = 0; i < 20; ++i) deal[static_cast<std::size_t>(i)] = i;
        ListUtilities::Shuffle(deal);
    }
    EXPECT_EQ(deals[0], deals[1]);
    // Sorting must give back 0 to 19, which shows that no item was lost or doubled.
    std::vector<int> sorted = deals[0];
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
}

TEST(ListUtilitiesTest, ProxyElementListsShuffleToo) {
    // Indexing a vector<bool> gives a proxy object instead of a bool&, so a swap through plain
    // element references would not compile for it.
    std::vector<bool> flags{true, false, false};
    ScriptedRandom random({0, 0});
    ListUtilities::Shuffle(flags, random);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true}));
}

}  // namespace

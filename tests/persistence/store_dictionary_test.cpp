/*
 * Pins down the bucket count, slot order, free slots and version counter of the dictionary behind
 * the stores, and how one is rebuilt from saved parts. The order is watched through ForEach, which
 * walks the slots and not the keys in sorted order. The version moves when content changes and
 * stays put when an operation is refused.
 */
#include "persistence/store_dictionary.h"

#include <gtest/gtest.h>

#include "persistence/data_dict.h"

using DataManager::StoreDictionary;
using DataManager::StoreValue;

namespace {

std::vector<std::string> Keys(const StoreDictionary& d) {
    std::vector<std::string> out;
    d.ForEach([&](const std::string& k, const StoreValue&) { out.push_back(k); });
    return out;
}

}  // namespace

TEST(StoreDictionary, BucketCountFollowsTheGrowthSeries) {
    // Count of keys added -> bucket count afterwards (grows when a full table gets one more key).
    const std::vector<std::pair<int, int>> table = {
        {0, 0},   {1, 3},    {3, 3},     {4, 7},     {7, 7},      {8, 17},     {18, 37},
        {38, 89}, {90, 197}, {198, 431}, {432, 919}, {920, 1931}, {1932, 4049}};
    for (const auto& [count, hashSize] : table) {
        StoreDictionary d;
        for (int i = 0; i < count; ++i) d.Set("k" + std::to_string(i), i);
        EXPECT_EQ(d.HashSize(), hashSize) << count << " keys";
        EXPECT_EQ(d.Count(), count);
        // Each key is new, so every Set is one change; growing the table adds none.
        EXPECT_EQ(d.Version(), count);
    }
}

TEST(StoreDictionary, PrimesBeyondTheTableSkipTheHashPrimeMultiples) {
    EXPECT_EQ(DataManager::HashSizes::GetPrime(7199370), 7199371);
    EXPECT_EQ(DataManager::HashSizes::GetPrime(8000000), 8000017);
    // 5 is a prime too, but small requests are answered from the growth series, which steps from 3
    // to 7.
    EXPECT_EQ(DataManager::HashSizes::GetPrime(4), 7);
    // Expanding doubles the size and takes the next one in the series: 3 goes to 6 and then 7, 919
    // to 1838 and then 1931.
    EXPECT_EQ(DataManager::HashSizes::ExpandPrime(3), 7);
    EXPECT_EQ(DataManager::HashSizes::ExpandPrime(919), 1931);
}

TEST(StoreDictionary, RemovedSlotsAreReusedLastFreedFirst) {
    StoreDictionary d;
    for (int i = 0; i < 10; ++i) d.Set("k" + std::to_string(i), i);
    EXPECT_TRUE(d.Remove("k3"));
    EXPECT_TRUE(d.Remove("k7"));
    EXPECT_FALSE(d.Remove("missing"));
    EXPECT_EQ(d.FreeCount(), 2);
    d.Set("again1", 100);  // takes k7's slot
    d.Set("again2", 200);  // takes k3's slot
    d.Set("again3", 300);  // appended
    EXPECT_TRUE(d.Remove("k0"));
    // Removing k0 last leaves its slot empty, so the walk starts at k1, and the two reused slots
    // show up in the middle.
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"k1", "k2", "again2", "k4", "k5", "k6", "again1", "k8", "k9",
                                                 "again3"}));
    // Ten adds, two removals, three adds and one more removal make 16; the failed removal of a
    // missing key is not counted.
    EXPECT_EQ(d.Version(), 16);  // every add, replace and remove counts
    EXPECT_EQ(d.HashSize(), 17);
    EXPECT_EQ(d.Count(), 10);
}

TEST(StoreDictionary, ReplacingCountsAsAChangeButKeepsThePosition) {
    StoreDictionary d;
    d.Set("a", 1);
    d.Set("b", 2);
    d.Set("a", 3.0f);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.Version(), 3);
    EXPECT_TRUE(std::holds_alternative<float>(*d.Find("a")));
    EXPECT_FALSE(d.Add("a", 5));
    EXPECT_EQ(d.Version(), 3);
}

TEST(StoreDictionary, RebuildSizesTheTableLikeALoadAndKeepsTheStoredVersion) {
    struct Case {
        std::int32_t hashSize;
        int pairs;
        std::int32_t expectedHashSize;
    };
    // The given size is first raised to a prime and then grows if the pairs do not fit: 9 becomes
    // 11, which holds ten pairs, while 1 becomes 3 and grows through 7 to 17.
    const std::vector<Case> cases = {{17, 10, 17}, {20, 10, 23},   {1, 10, 17},
                                     {9, 10, 11},  {100, 10, 107}, {3, 0, 3}};
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, StoreValue>> pairs;
        for (int i = 0; i < c.pairs; ++i) pairs.emplace_back("k" + std::to_string(i), i);
        auto d = StoreDictionary::Rebuild(42, c.hashSize, pairs);
        ASSERT_TRUE(d) << c.hashSize;
        EXPECT_EQ(d->HashSize(), c.expectedHashSize) << c.hashSize;
        // The given version wins over the changes made by putting the pairs in, which would
        // otherwise show.
        EXPECT_EQ(d->Version(), 42);
        EXPECT_EQ(d->Count(), c.pairs);
        EXPECT_EQ(d->FreeCount(), 0);
    }
}

TEST(StoreDictionary, RebuildRefusesWhatTheRuntimeCannotLoad) {
    std::vector<std::pair<std::string, StoreValue>> dup = {{"a", 1}, {"a", 2}};
    std::string why;
    EXPECT_FALSE(StoreDictionary::Rebuild(1, 3, dup, &why));
    EXPECT_EQ(why, "duplicate key");
    EXPECT_FALSE(StoreDictionary::Rebuild(1, -1, {}));
    EXPECT_FALSE(StoreDictionary::Rebuild(1, StoreDictionary::MaxLoadableHashSize + 1, {}));
    // Without a table the pairs are never looked at.
    auto empty = StoreDictionary::Rebuild(5, 0, {{"a", 1}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->HashSize(), 0);
    EXPECT_EQ(empty->Version(), 5);
}

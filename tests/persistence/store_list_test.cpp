/*
 * Checks the capacity growth, version counting and restoring of the list that holds pets, all of
 * which belong to its state beside the elements.
 */
#include <gtest/gtest.h>

#include "persistence/store_value.h"

using DataManager::PetAliveList;
using Pet::PetAliveData;

namespace {
std::shared_ptr<PetAliveData> NewPet(float t) {
    return std::make_shared<PetAliveData>(t);
}
}  // namespace

TEST(StoreList, CapacityGrowsFromFourByDoubling) {
    PetAliveList l;
    EXPECT_EQ(l.Capacity(), 0);
    const std::vector<std::pair<int, int>> table = {{1, 4}, {4, 4}, {5, 8}, {9, 16}, {17, 32}, {33, 64}};
    int added = 0;
    // One list grows through all the cases, so each row adds only the pets still lacking.
    for (const auto& [count, capacity] : table) {
        while (added < count) l.Add(NewPet(static_cast<float>(added++)));
        EXPECT_EQ(l.Capacity(), capacity) << count;
    }
    EXPECT_EQ(l.Version(), added);
}

TEST(StoreList, EveryChangeBumpsTheVersionAndFreedSlotsAreCleared) {
    PetAliveList l;
    auto a = NewPet(1), b = NewPet(2), c = NewPet(3);
    l.Add(a);
    l.Add(b);
    l.Add(c);
    l.RemoveAt(0);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.RawItems()[2], nullptr);  // the slot behind the last element is emptied
    EXPECT_EQ(l[0], b);
    EXPECT_TRUE(l.Remove(c));
    EXPECT_FALSE(l.Remove(c));
    l.Insert(0, nullptr);
    l.Set(1, a);
    // Three adds, RemoveAt, the first Remove, Insert and Set make seven; the second Remove found
    // nothing and does not count.
    EXPECT_EQ(l.Version(), 7);
    l.Clear();
    EXPECT_EQ(l.Version(), 8);
    EXPECT_EQ(l.Capacity(), 4);  // clearing keeps the array
    l.SetCapacity(0);
    EXPECT_EQ(l.Version(), 8);  // capacity is not content
    EXPECT_THROW(l.RemoveAt(0), std::out_of_range);
}

TEST(StoreList, RestoreRefusesASizeBeyondTheArray) {
    PetAliveList l;
    // The arguments are the array, the used size and the version: three used elements cannot come
    // from an array of two.
    EXPECT_FALSE(l.Restore(std::vector<std::shared_ptr<PetAliveData>>(2), 3, 0));
    EXPECT_FALSE(l.Restore({}, -1, 0));
    EXPECT_TRUE(l.Restore(std::vector<std::shared_ptr<PetAliveData>>(4), 2, 9));
    EXPECT_EQ(l.Capacity(), 4);
    EXPECT_EQ(l.Version(), 9);
}

/*
 * Checks how DataDict answers typed reads. A missing key takes the caller's default into the
 * dictionary, so later reads see that value; a present key of another type throws and leaves the
 * entry alone. Lists are held by shared pointer, so the caller and the dictionary work on one
 * object. An empty reference counts as a stored value: a list type reads it as null, Int32 refuses
 * it.
 */
#include "persistence/data_dict.h"

#include <gtest/gtest.h>

using DataManager::DataDict;
using DataManager::PetAliveList;
using DataManager::PetAliveListPtr;
using DataManager::SessionListPtr;
using DataManager::StoreValue;
using DataManager::TypeMismatchException;
using Platform::DateTime;

TEST(DataDict, MissingKeyStoresTheFirstDefault) {
    DataDict d;
    EXPECT_EQ(d.GetData<std::int32_t>("level", 3), 3);
    EXPECT_EQ(d.GetData<std::int32_t>("level", 9), 3);  // the first default won
    EXPECT_EQ(d.Dict().Count(), 1);
    EXPECT_EQ(std::get<std::int32_t>(*d.Dict().Find("level")), 3);
}

TEST(DataDict, ValueTypesMustMatchExactly) {
    DataDict d;
    d.SetData("int", 5);
    d.SetData("float", 1.5f);
    d.SetData("double", 2.5);
    d.SetData("bool", true);
    d.SetData("date", DateTime(2024, 5, 1));
    d.SetData("null", std::monostate{});
    d.SetData("list", std::make_shared<PetAliveList>());

    // The argument gives both the type asked for and the default. Comparing the variant index
    // before and after shows that a refused read did not put the default's type in place.
    auto mismatch = [&](auto asked, const std::string& key) {
        using T = decltype(asked);
        const std::size_t before = d.Dict().Find(key)->index();
        EXPECT_THROW(d.GetData<T>(key, asked), TypeMismatchException) << key;
        EXPECT_EQ(d.Dict().Find(key)->index(), before) << key << ": the stored value must stay";
    };
    mismatch(0.0f, "int");
    mismatch(0.0, "int");
    mismatch(false, "int");
    mismatch(std::int32_t{0}, "float");
    mismatch(0.0, "float");
    mismatch(0.0f, "double");
    mismatch(std::int32_t{0}, "bool");
    mismatch(std::int32_t{0}, "date");
    mismatch(std::int32_t{0}, "null");  // an empty reference is no int
    // Two list types differ as much as a list and a number do.
    mismatch(SessionListPtr{}, "list");
    mismatch(PetAliveListPtr{}, "int");

    EXPECT_EQ(d.GetData<std::int32_t>("int", 0), 5);
    EXPECT_EQ(d.GetData<float>("float", 0), 1.5f);
    EXPECT_EQ(d.GetData<double>("double", 0), 2.5);
    EXPECT_TRUE(d.GetData<bool>("bool", false));
    EXPECT_EQ(d.GetData<DateTime>("date", DateTime()), DateTime(2024, 5, 1));
}

TEST(DataDict, ListDefaultBecomesTheLiveStoredList) {
    DataDict d;
    auto fresh = std::make_shared<PetAliveList>();
    auto got = d.GetData<PetAliveListPtr>("PetAliveData1", fresh);
    EXPECT_EQ(got, fresh);
    got->Add(std::make_shared<Pet::PetAliveData>(30.0f));
    auto again = d.GetData<PetAliveListPtr>("PetAliveData1", std::make_shared<PetAliveList>());
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(again->Count(), 1);
}

// The key exists, so the list passed as the default is not used.
TEST(DataDict, StoredEmptyReferenceIsReturnedForAListType) {
    DataDict d;
    d.SetData("pets", std::monostate{});
    EXPECT_EQ(d.GetData<PetAliveListPtr>("pets", std::make_shared<PetAliveList>()), nullptr);
}

TEST(DataDict, MismatchMessageNamesKeyAndBothTypes) {
    DataDict d;
    d.SetData("gold", 5);
    // Caught by hand because the key and the text of the exception are checked too; FAIL is
    // reached only when nothing was thrown.
    try {
        d.GetData<float>("gold", 0);
        FAIL();
    } catch (const TypeMismatchException& e) {
        EXPECT_EQ(e.Key(), "gold");
        EXPECT_STREQ(e.what(), "Value of key \"gold\" is Int32, not Single");
    }
}

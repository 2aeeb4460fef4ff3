// A save crafted or damaged to hold values no play could have left: the game starts on the nearest
// sound values, says which keys were damaged, and keeps the file as it was beside the new save.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "game_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/money.h"
#include "persistence/nrbf.h"
#include "persistence/saved_data_object.h"
#include "persistence/store_file.h"
#include "pets/pet_data.h"
#include "platform/clock.h"
#include "rewards/daily_reward.h"
#include "rewards/spin_schedule.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"

namespace {

namespace Names = Content::AssetNames;

class CraftedSaveTest : public E2E::GameTest {};

TEST_F(CraftedSaveTest, TheGameStartsOnSoundValuesAndKeepsTheCraftedFileAside) {
    // The crafted file must be in place before Start, as the game reads its save while starting.
    Stop();
    DataManager::DataDict d;
    d.SetData("Gold", -1e9);
    d.SetData("Heart", 1e308);
    d.SetData("LevelIndex", std::int32_t{INT_MAX});
    d.SetData("LastDateIndexGotReward", std::int32_t{INT_MAX});
    // A spin time a century ahead: taken as it stands, it would keep the player waiting, which the
    // MustWait check below rules out.
    d.SetData("SpinTimeToAccessSpin", Platform::Clock::Now().AddDays(365.0 * 100));
    auto pets = std::make_shared<DataManager::PetAliveList>();
    pets->Add(std::make_shared<Pet::PetAliveData>(std::numeric_limits<float>::quiet_NaN()));
    d.SetData("PetAliveDataChick", DataManager::StoreValue(pets));
    const auto bytes = DataManager::Nrbf::Write(d);
    // Kept so that the copy set aside can be compared with it byte for byte.
    const std::string onDisk(bytes.begin(), bytes.end());
    std::ofstream(dataDir / "GameData.dat", std::ios::binary) << onDisk;
    Start();

    // Values out of range move to the nearest end: -1e9 gold becomes 0, 1e308 hearts become
    // kMaxMoney and a level index of INT_MAX becomes kMaxSavedCount.
    EXPECT_EQ(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value(), 0.0);
    EXPECT_EQ(Asset<DataManager::MoneyStoreObject>(Names::kHeart)->Value(),
              DataManager::MoneyStoreObject::kMaxMoney);
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex)->Value(),
              DataManager::kMaxSavedCount);
    auto* chick = Asset<Pet::PetUpgradeData>("Chick");
    ASSERT_NE(chick, nullptr);
    ASSERT_EQ(chick->ListAliveData().size(), 1u);
    // NaN has no nearest value and becomes 0; the pet itself stays in the list.
    EXPECT_EQ(chick->ListAliveData()[0]->AwakeTimeRemain, 0.0f);
    auto* bank = Asset<Rewards::SpinTimeDataStore>(Content::RewardAssetNames::kSpinTimeDataStore);
    ASSERT_NE(bank, nullptr);
    EXPECT_FALSE(bank->MustWait());

    // Up to here the values came from the running game; saving them lets the rest of the test read
    // them back from disk.
    world().ActiveScene()->FindObjectOfType<DataManager::DataManager>(true)->SaveAll();
    const auto dataPath = (dataDir / "GameData.dat").string();
    // An absent copy reads as an empty string, which cannot equal the crafted bytes.
    EXPECT_EQ(DataManager::ReadWholeFile(dataPath + ".damaged").value_or(""), onDisk);
    const std::string raw = DataManager::ReadWholeFile(dataPath).value_or("");
    auto saved = DataManager::Nrbf::Read({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
    ASSERT_TRUE(saved.data) << saved.error;
    // Here and below each default is a value the check would refuse, so a key missing from the new
    // save fails the test instead of passing by its default.
    EXPECT_EQ(saved.data->GetData<double>("Gold", -1), 0.0);
    EXPECT_EQ(saved.data->GetData<double>("Heart", -1), DataManager::MoneyStoreObject::kMaxMoney);
    EXPECT_EQ(saved.data->GetData<std::int32_t>("LevelIndex", -1), DataManager::kMaxSavedCount);
    EXPECT_LE(saved.data->GetData<std::int32_t>("LastDateIndexGotReward", INT_MAX), Rewards::TodayIndex());
    const auto list = saved.data->GetData<DataManager::PetAliveListPtr>("PetAliveDataChick", nullptr);
    ASSERT_TRUE(list && list->Count() == 1);
    EXPECT_TRUE(std::isfinite(list->At(0)->AwakeTimeRemain));
}

}  // namespace

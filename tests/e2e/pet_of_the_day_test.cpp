// The pet of the day end to end: the card over the farm once a calendar day with a pet owned, the
// same kind of pet all day, another day another card, the back key, and a saved day that is not
// one.
#include "pets/pet_of_the_day.h"

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "persistence/saved_data_object.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "scenes/farm_scene.h"
#include "scenes/scene_assets.h"

namespace {

namespace Farm = Content::FarmAssetNames;
using Pet::PetOfTheDay;

class PetOfTheDayTest : public E2E::LevelGameTest {
  protected:
    PetOfTheDayTest() { PetOfTheDay::SetAutoShowEnabled(true); }

    PetOfTheDay* Card() { return world().ActiveScene()->FindObjectOfType<PetOfTheDay>(true); }
    bool CardShows() { return ui().IsOpen("PopupPetOfTheDay"); }
    DataManager::IDataStorage& Store() { return *Content::Shared().gameData; }
    Pet::PetUpgradeData* Species(const char* id) { return Asset<Pet::PetUpgradeData>(id); }
    std::int64_t Today() { return Platform::Clock::TodayIndex(); }
    void OwnChickAndRabbit() {
        Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
        Species("Chick")->BuyNewPet();
        Species("Rabbit")->BuyNewPet();
    }
    void OpenFarm() {
        ui().WaitSeconds(1.2f);
        ASSERT_TRUE(ui().PressButton("FarmTab"));
        ui().Wait(3);
    }
    void BackToPlay() {
        ASSERT_TRUE(ui().PressButton("PlayTab"));
        ui().Wait(3);
    }
    void CloseWithBackKey() {
        ui().Wait(30);  // the popup takes input once it has opened
        ui().PressKey(Platform::Key::Back);
        ui().Wait(3);
        ASSERT_FALSE(CardShows()) << "the back key closes the card";
    }
};

TEST_F(PetOfTheDayTest, OnceADayWithAPetOwnedTheSameKindAllDayAndAnotherCardTheNextDay) {
    ASSERT_TRUE(WaitPlayable());
    StartAtLevel(10);

    // No pet yet: no card, and the visit does not use up the day.
    OpenFarm();
    EXPECT_FALSE(CardShows());
    EXPECT_EQ(Card()->ShownDay(), 0);
    BackToPlay();

    OwnChickAndRabbit();
    const std::vector<Pet::IPetUpgradeData*> owned{Species("Chick"), Species("Rabbit")};
    OpenFarm();
    ASSERT_TRUE(CardShows());
    Pet::IPetUpgradeData* first = Card()->Shown();
    EXPECT_EQ(first, PetOfTheDay::PickFor(owned, Today()));
    EXPECT_EQ(ui().FindLabel("Name")->text, first->NameView());
    EXPECT_EQ(Card()->avatarView->sprite.name, first->BigAvatar().name);
    EXPECT_EQ(Card()->ShownDay(), Today());
    // Both are of one star, and a lone star stands under the middle of the name.
    Platform::GameObject* stars = Card()->petStarView->gameObject();
    ASSERT_TRUE(stars->Children()[0]->ActiveSelf());
    EXPECT_FALSE(stars->Children()[1]->ActiveSelf());
    const auto centre = [](Platform::GameObject* g) {
        return g->GetComponent<Platform::RectTransform>()->GetRect().Center().x;
    };
    EXPECT_NEAR(centre(stars->Children()[0].get()), centre(ui().FindLabel("Name")->gameObject()), 1.0f);
    CloseWithBackKey();

    // Back on the farm the same day: no second card.
    BackToPlay();
    OpenFarm();
    EXPECT_FALSE(CardShows());

    // The next day, the other of the two.
    BackToPlay();
    Platform::Clock::Advance(Platform::TimeSpan::FromDays(1));
    OpenFarm();
    ASSERT_TRUE(CardShows());
    EXPECT_EQ(Card()->Shown(), PetOfTheDay::PickFor(owned, Today()));
    EXPECT_NE(Card()->Shown(), first);
    ui().Wait(30);
    ASSERT_TRUE(ui().PressButton("OkButton"));
    ui().Wait(3);
    EXPECT_FALSE(CardShows());
}

// A saved day that is no day (another type, ahead of tomorrow, below zero) is damage of the key:
// logged, and read as never shown, so the card still comes and the day is saved afresh.
TEST_F(PetOfTheDayTest, ASavedDayThatIsNoDayIsLoggedAndReadAsNeverShown) {
    ASSERT_TRUE(WaitPlayable());
    OwnChickAndRabbit();
    StartAtLevel(10);
    struct Case {
        const char* what;
        DataManager::StoreValue saved;
    };
    const Case cases[] = {
        {"a flag", DataManager::StoreValue(true)},
        {"a fraction", DataManager::StoreValue(3.5)},
        {"a day far ahead", DataManager::StoreValue(static_cast<std::int32_t>(Today() + 400))},
        {"a day below zero", DataManager::StoreValue(std::int32_t{-5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.Clear();
        Store().SetData(PetOfTheDay::kShownDayKey, c.saved);
        OpenFarm();
        ASSERT_TRUE(CardShows());
        EXPECT_EQ(Card()->ShownDay(), Today());
        bool logged = false;
        for (const auto& e : logs.Entries())
            logged = logged || e.text.find(PetOfTheDay::kShownDayKey) != std::string::npos;
        EXPECT_TRUE(logged) << "the damaged key is named in the log";
        CloseWithBackKey();
        BackToPlay();
    }
}

}  // namespace

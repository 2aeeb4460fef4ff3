// The farm's rules: ownership, eggs on the wall clock, food, hatching, the drop routing and the
// payment of every drop, and the life of a pet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "farm_fixture.h"
#include "pets/purchases.h"
#include "platform/time.h"

namespace FarmTesting {
namespace {

using Platform::TimeSpan;

// ---------------------------------------------------------------- ownership
TEST_F(FarmTest, PetsAreAddedAtTheEndAndSoldFromTheFront) {
    EXPECT_FALSE(speciesA->HaveOwned());
    EXPECT_NE(store->data.Dict().Find("PetAliveDataAlpha"), nullptr);  // stored at the first read
    std::vector<std::string> order;
    speciesA->onBuyNewPet.AddListener(
        [&] { order.push_back("slot " + std::to_string(speciesA->OwnedPetCount())); });
    speciesA->OnAliveDataChanged.Subscribe(
        [&] { order.push_back("changed " + std::to_string(speciesA->OwnedPetCount())); });
    for (int i = 0; i < 3; ++i) speciesA->BuyNewPet();
    EXPECT_EQ(order.front(), "slot 0");
    EXPECT_EQ(order[1], "changed 1");
    auto records = speciesA->ListAliveData();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FLOAT_EQ(records[2]->AwakeTimeRemain, 30);
    records[1]->AwakeTimeRemain = 7;
    speciesA->RemovePet();
    auto after = speciesA->ListAliveData();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], records[1]);
    EXPECT_FLOAT_EQ(after[0]->AwakeTimeRemain, 7);
    speciesC->BuyNewPet();
    EXPECT_EQ(pets->OwnedPetCount(), 3);

    order.clear();
    speciesB->RemovePet();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(logs.Contains("You need owned this pet before sell it! Wrong"));
}

TEST_F(FarmTest, SellTableTakesTheFirstMatchingRowElseTheFirstRow) {
    Pet::SellConfig table;
    EXPECT_EQ(static_cast<double>(table.GetGoldSell(Pet::PetStar::Common)), 0);
    table.goldDict = {{Pet::PetStar::Rare, 50}, {Pet::PetStar::Common, 10}, {Pet::PetStar::Common, 99}};
    EXPECT_EQ(static_cast<double>(table.GetGoldSell(Pet::PetStar::Common)), 10);
    EXPECT_EQ(static_cast<double>(table.GetGoldSell(Pet::PetStar::Rare)), 50);
    EXPECT_EQ(static_cast<double>(table.GetGoldSell(Pet::PetStar::Epic)), 50);
}

// ---------------------------------------------------------------- eggs and the clock
TEST_F(FarmTest, CountdownTexts) {
    const std::pair<double, const char*> cases[] = {{3599, "59:59"},      {3600, "01:00:00"}, {90, "01:30"},
                                                    {100000, "27:46:40"}, {0, "00:00"},       {-5, "00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Pet::TimeView::GetString(TimeSpan::FromSeconds(seconds)), text) << seconds;
}

TEST_F(FarmTest, AnEggIncubatesOnTheWallClockAndNeverWaitsLongerThanItsTime) {
    EXPECT_FALSE(eggCommon->Owned());
    EXPECT_EQ(eggCommon->OwnedTime(), Platform::DateTime::MaxValue());
    EXPECT_FALSE(eggCommon->CanOpen());
    eggCommon->Buy();
    EXPECT_DOUBLE_EQ(eggCommon->SecondRemained(), 3600);
    eggCommon->Open();  // not ready: nothing happens
    EXPECT_TRUE(eggCommon->Owned());
    Platform::Clock::Advance(TimeSpan::FromSeconds(3599));
    EXPECT_FALSE(eggCommon->CanOpen());
    Platform::Clock::Advance(TimeSpan::FromSeconds(1));
    EXPECT_TRUE(eggCommon->CanOpen());

    // The player sets the device clock back a day: the egg waits its whole time again, no more,
    // and the countdown never goes negative or past its time.
    eggRare->Buy();
    eggRare->SkipTime(1000);
    EXPECT_DOUBLE_EQ(eggRare->SecondRemained(), 6200);
    const Platform::DateTime started = eggRare->OwnedTime();
    Platform::Clock::Advance(TimeSpan::FromDays(-1));
    EXPECT_DOUBLE_EQ(eggRare->SecondRemained(), 7200);
    // Reading is only reading: the save keeps its start until the egg catches up with the clock.
    EXPECT_EQ(eggRare->OwnedTime(), started);
    eggRare->CatchUpWithClock();
    EXPECT_EQ(eggRare->OwnedTime(), Platform::Clock::Now());
    Platform::Clock::Advance(TimeSpan::FromSeconds(7200));
    EXPECT_TRUE(eggRare->CanOpen());
    eggRare->Open();
    EXPECT_FALSE(eggRare->Owned());
}

TEST_F(FarmTest, AnEggDatedFurtherAheadThanItsTimeAndADayIsDamageAndHatchesInItsTime) {
    const Platform::DateTime now = Platform::Clock::Now();
    const struct {
        const char* what;
        Platform::DateTime owned;
    } cases[] = {
        {"the last day there is", Platform::DateTime(9999, 12, 31, 0, 0, 0, Platform::DateTimeKind::Local)},
        {"the not-bought mark on a bought egg", Platform::DateTime::MaxValue()},
        {"two days ahead", now + TimeSpan::FromDays(2)},
    };
    for (const auto& c : cases) {
        Platform::Clock::Freeze(now);
        logs.Clear();
        store->data.SetData("OwnedEgg" + eggCommon->Id(), true);
        store->data.SetData("OwnedTime" + eggCommon->Id(), c.owned);
        EXPECT_DOUBLE_EQ(eggCommon->SecondRemained(), 3600) << c.what;
        EXPECT_EQ(eggCommon->OwnedTime(), c.owned) << c.what;  // a read writes nothing
        eggCommon->CatchUpWithClock();
        EXPECT_EQ(logs.Count("Damaged save value: Value of key \"OwnedTime" + eggCommon->Id() + "\" is " +
                             c.owned.ToIsoString() +
                             ", further ahead than the egg's incubation; using the default"),
                  1)
            << c.what;
        EXPECT_EQ(eggCommon->OwnedTime(), Platform::Clock::Now()) << c.what;
        Platform::Clock::Advance(TimeSpan::FromSeconds(3600));
        EXPECT_TRUE(eggCommon->CanOpen()) << c.what;
    }
}

TEST_F(FarmTest, AwakeTimesNoCountdownLeavesAreMendedOnceAsDamageOfTheList) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float saved;
        float read;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                 {inf, 100},
                 {-inf, 0},
                 {1e9f, 100},
                 {12.5f, 12.5f},
                 {-3, -3},
                 {100, 100}};
    auto list = std::make_shared<DataManager::PetAliveList>();
    for (const auto& p : cases) list->Add(std::make_shared<Pet::PetAliveData>(p.saved));
    store->data.SetData("PetAliveData" + speciesA->Id(), DataManager::StoreValue(list));
    for (int read = 0; read < 2; ++read) {
        const auto alive = speciesA->ListAliveData();
        ASSERT_EQ(alive.size(), std::size(cases));
        for (std::size_t i = 0; i < alive.size(); ++i)
            EXPECT_EQ(alive[i]->AwakeTimeRemain, cases[i].read) << i;
    }
    EXPECT_EQ(
        logs.Count("Damaged save value: Value of key \"PetAliveData" + speciesA->Id() +
                   "\": pet 0 has NaN s awake, not a finite time of at most 100 s; pet 1 has Infinity s "
                   "awake, not a finite time of at most 100 s; pet 2 has -Infinity s awake, not a finite "
                   "time of at most 100 s and 1 more; using the default"),
        1);
    EXPECT_EQ(speciesB->OwnedPetCount(), 0);
}

TEST_F(FarmTest, TheFarmMendsTheEggOnItsSpotWhenTheClockWentBack) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    eggRare->Buy();
    ASSERT_EQ(area->CurrentEggData(), eggRare);
    Platform::Clock::Advance(TimeSpan::FromDays(-1));
    Seconds(0.5f);
    EXPECT_EQ(eggRare->OwnedTime(), Platform::Clock::Now());
    // From there on the egg counts its time on the clock as it now stands.
    Platform::Clock::Advance(TimeSpan::FromSeconds(7200));
    Seconds(0.5f);
    EXPECT_TRUE(eggRare->CanOpen());
}

TEST_F(FarmTest, SkippingTwoDaysAfterBuyingMakesTheEggReady) {
    eggRare->Buy();
    eggRare->SkipTime(172800);
    EXPECT_TRUE(eggRare->CanOpen());
    EXPECT_DOUBLE_EQ(eggRare->SecondRemained(), 7200 - 172800);
}

TEST_F(FarmTest, FoodCounts) {
    int changes = 0;
    carrot->OnChanged.Subscribe([&] { ++changes; });
    EXPECT_EQ(carrot->Owned(), 0);
    carrot->Buy();
    carrot->Buy();
    carrot->Use();
    EXPECT_EQ(carrot->Owned(), 1);
    EXPECT_EQ(changes, 3);
    apple->SetOwned(2);
    apple->Buy(5);
    EXPECT_EQ(apple->Owned(), 7);
}

// ---------------------------------------------------------------- the area
TEST_F(FarmTest, TheGateGivesTheFirstEggOnceReadyAndHatchingFillsTheStarEvenly) {
    BuildArea(2);
    Seconds(2);
    EXPECT_FALSE(area->Open());
    EXPECT_EQ(area->CurrentEggData(), nullptr);
    EXPECT_FALSE(Platform::World::Current().NextTaskWake().everyFrame)
        << "the locked farm waits for the level, not for each frame";
    level->SetValue(3);
    Frames(2);
    EXPECT_FALSE(area->Open()) << "a level below the gate keeps it shut";
    level->SetValue(4);
    Frames(2);
    ASSERT_TRUE(area->Open());
    ASSERT_EQ(area->CurrentEggData(), eggCommon);
    EXPECT_TRUE(eggCommon->CanOpen());
    EXPECT_TRUE(firstEgg->Value());
    EXPECT_EQ(logs.Count("Bought First Egg EggCommon"), 1);
    EXPECT_FALSE(area->buttonBuyEgg->gameObject()->ActiveSelf());

    speciesA->BuyNewPet();
    speciesA->BuyNewPet();  // owned 2, 0 (Beta)
    EXPECT_EQ(area->ListGeneratedPet().size(), 2u);
    dynamic_cast<Pet::EggView*>(area->CurrentEggView())->OnClickToEgg();
    Frames(1);
    EXPECT_EQ(speciesB->OwnedPetCount(), 1);
    EXPECT_EQ(area->ListGeneratedPet().size(), 3u);
    EXPECT_EQ(area->CurrentEggData(), nullptr);
    EXPECT_TRUE(area->buttonBuyEgg->gameObject()->ActiveSelf());
    EXPECT_FALSE(eggCommon->Owned());
    // The next common egg goes to Beta again (1 < 2), then the two are level.
    EXPECT_EQ(area->GetNewPetFromEgg(eggCommon), speciesB);
    speciesB->BuyNewPet();
    EXPECT_EQ(area->GetNewPetFromEgg(eggCommon), speciesA);
    // Never given again.
    firstEgg->SetValue(true);
    Seconds(3);
    EXPECT_EQ(logs.Count("Bought First Egg EggCommon"), 1);
}

TEST_F(FarmTest, BuyingAnEggTakesItsPriceOnlyWhenTheGoldReaches) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    gold->SetMoney(299);
    EXPECT_FALSE(Pet::EggPurchase::Buy(*eggRare, *gold));
    EXPECT_EQ(static_cast<double>(gold->Money()), 299);
    EXPECT_FALSE(eggRare->Owned());
    EXPECT_EQ(area->CurrentEggData(), nullptr);
    gold->SetMoney(450);
    EXPECT_TRUE(Pet::EggPurchase::Buy(*eggRare, *gold));  // the kind the player picked, at its price
    EXPECT_EQ(area->CurrentEggData(), eggRare);
    EXPECT_EQ(static_cast<double>(gold->Money()), 150);
    // Another kind bought while an egg is on the spot waits, owned, for the spot to be free.
    EXPECT_TRUE(Pet::EggPurchase::Buy(*eggCommon, *gold));
    EXPECT_TRUE(eggCommon->Owned());
    EXPECT_EQ(area->CurrentEggData(), eggRare);
    EXPECT_EQ(static_cast<double>(gold->Money()), 50);
    area->SkipTime(3600, "-1h");
    EXPECT_DOUBLE_EQ(eggRare->SecondRemained(), 3600);
    ASSERT_TRUE(area->CurrentEggReadyTime().has_value());
    area->HatchNow();
    EXPECT_TRUE(eggRare->CanOpen());
}

// A tall screen fits the floor's width; a wide one the band of nest and pets, with the floor
// stretched to the sides and the pets walking to the new edges.
TEST_F(FarmTest, TheFarmCameraFitsTheFloorWidthAlsoAfterAResize) {
    firstEgg->SetValue(true);
    BuildArea();
    area->cameraFit.keepInViewBottom = -8;
    area->cameraFit.keepInViewTop = 4;
    Seconds(1.1f);
    EXPECT_NEAR(area->HalfCamWidth(), 6, 1e-4);
    EXPECT_NEAR(area->cam->gameObject()->LocalPosition().y, 0, 1e-4);
    Platform::Camera::SetScreenSize(1280, 720);
    Seconds(0.3f);
    const Platform::Camera& cam = *area->cam;
    EXPECT_NEAR(cam.orthographicSize, 6, 1e-4);
    EXPECT_NEAR(cam.gameObject()->LocalPosition().y, -2, 1e-4);
    EXPECT_NEAR(area->HalfCamWidth(), 6 * 1280.0f / 720, 1e-3);
    EXPECT_NEAR(area->floorView->size.x, 2 * area->HalfCamWidth(), 1e-3);
    EXPECT_NEAR(area->floorView->size.y, 24, 1e-4);
    EXPECT_NEAR(area->minPetAnchor->Position().x, area->CamMin().x + 1, 1e-3);
    // Back to the phone: the floor and the walking range are as designed again.
    Platform::Camera::SetScreenSize(720, 1280);
    Seconds(0.3f);
    EXPECT_NEAR(area->HalfCamWidth(), 6, 1e-4);
    EXPECT_NEAR(area->floorView->size.x, 12, 1e-4);
    EXPECT_NEAR(area->minPetAnchor->Position().x, area->CamMin().x + 1, 1e-3);
}

TEST_F(FarmTest, TenGoldDropsThenABonusAndHeartsWaitForTheGap) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    for (int i = 0; i < 10; ++i) area->GenerateGold(1, {0, 0, 0});
    EXPECT_EQ(area->GeneratedCount(), 10);
    EXPECT_EQ(area->goldGenerator->ActiveDrops().size(), 10u);
    area->GenerateGold(1, {0, 0, 0});
    EXPECT_EQ(area->GeneratedCount(), 0);
    EXPECT_EQ(area->goldGenerator->ActiveDrops().size(), 10u);  // the eleventh was the bonus
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 1);    // the bonus pays as it shows

    for (int i = 0; i < 6; ++i) area->GenerateGold(1, {0, 0, 0});
    area->GenerateHeart(5, {0, 0, 0});  // within 60 s of the bonus: an ordinary heart
    EXPECT_EQ(area->GeneratedCount(), 7);
    Seconds(60);
    area->GenerateHeart(5, {0, 0, 0});
    EXPECT_EQ(area->GeneratedCount(), 0);
}

// Every gold or heart drop pays exactly once, tapped or not, and also when it goes away early.
TEST_F(FarmTest, DropsPayExactlyOnce) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    area->heartGenerator->Generate(30.4, {0, 0, 0});
    Seconds(4.9f);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 0);
    Seconds(0.2f);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 30.4);
    Seconds(6);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 30.4);

    area->heartGenerator->Generate(2.5, {0, 0, 0});
    auto* drop = dynamic_cast<Pet::Gold::GoldView*>(area->heartGenerator->ActiveDrops().at(0));
    drop->OnClick();
    Frames(1);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 32.9);
    drop->OnClick();  // already paid
    Seconds(6);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 32.9);

    // Hidden with the farm before its life ends, and settled before a save: paid, once.
    area->heartGenerator->Generate(10, {0, 0, 0});
    area->heartGenerator->Generate(1, {0, 0, 0});
    world->SetActive(false);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 43.9);
    world->SetActive(true);
    Seconds(6);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 43.9);
    // Destroyed with its scene before its life ends: paid.
    area->heartGenerator->Generate(1000, {0, 0, 0});
    Platform::Destroy(area->heartGenerator->ActiveDrops().at(0)->Transform());
    Frames(1);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 1043.9);
    area->heartGenerator->Generate(100, {0, 0, 0});
    area->SettleDrops();
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 1143.9);
    Seconds(6);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 1143.9);
}

TEST_F(FarmTest, HidingAndShowingTheFarmNeitherDoublesNorLosesItsListeners) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    for (int i = 0; i < 3; ++i) {
        farmRoot->SetActive(false);
        EXPECT_EQ(registry->Instance(), nullptr);
        farmRoot->SetActive(true);
        EXPECT_EQ(registry->Instance(), area);
    }
    EXPECT_EQ(speciesA->OnAliveDataChanged.SubscriberCount(), 1u);
    speciesA->BuyNewPet();
    EXPECT_EQ(area->ListGeneratedPet().size(), 1u);
    eggCommon->Buy();
    EXPECT_EQ(area->CurrentEggData(), eggCommon);

    // The farm goes away: nobody reaches it any more, and pets bought later do not crash.
    Platform::Destroy(farmRoot);
    Frames(1);
    EXPECT_EQ(registry->Instance(), nullptr);
    EXPECT_EQ(speciesA->OnAliveDataChanged.SubscriberCount(), 0u);
    speciesA->BuyNewPet();
    eggRare->Buy();
}

// The countdown is drawn again only when it shows another second. With the farm out of sight (a
// level on screen) it waits for nothing, so the window can rest; shown again, it is right at once
// and keeps to the egg's seconds, with the wall clock running with the frames.
TEST_F(FarmTest, TheCountdownIsDueOnlyWhenItShowsAnotherSecondAndNotWhileTheFarmIsHidden) {
    const Platform::DateTime start = Platform::Clock::Now();
    Platform::Clock::SetSource([start] { return start.AddSeconds(Platform::Time::RealtimeSinceStartup()); });
    firstEgg->SetValue(true);
    BuildArea();
    Platform::GameObject* countdown = area->eggArea->CreateChild("Countdown");
    auto* timeView = area->eggArea->AddComponent<Pet::TimeView>();
    timeView->groupStore = countdown;
    timeView->textView = countdown->AddComponent<Platform::TextRenderer>();
    area->timeView = timeView;
    Seconds(1.1f);
    eggRare->Buy();
    Seconds(0.3f);
    ASSERT_EQ(area->CurrentEggData(), eggRare);
    ASSERT_TRUE(countdown->ActiveSelf());
    const auto shows = [&] { return timeView->textView->text; };
    EXPECT_EQ(shows(), "01:59:59");

    world->SetActive(false);
    Seconds(30);
    const Platform::World::TaskWake wake = TestSupport::WorldTest::world.NextTaskWake();
    EXPECT_FALSE(wake.everyFrame);
    EXPECT_EQ(wake.seconds, std::numeric_limits<double>::infinity()) << "a hidden farm has nothing to count";
    EXPECT_EQ(TestSupport::WorldTest::world.NextUpdateWake().seconds,
              std::numeric_limits<double>::infinity());

    world->SetActive(true);
    Frames(1);
    const double left = eggRare->SecondRemained();
    const double whole = std::floor(left);
    const auto second = [](double s) { return Pet::TimeView::GetString(TimeSpan::FromSeconds(s)); };
    EXPECT_EQ(shows(), second(whole)) << "right in the frame the farm shows";
    // Each second in turn, from the frame after its moment and not before.
    const double fraction = left - whole;
    ASSERT_GT(fraction, 0.06);
    double elapsed = 0;
    const auto stepTo = [&](double t) {
        Seconds(static_cast<float>(t - elapsed));
        elapsed = t;
    };
    for (int i = 1; i <= 3; ++i) {
        stepTo(fraction + (i - 1) - 0.05);
        EXPECT_EQ(shows(), second(whole - (i - 1))) << i;
        stepTo(fraction + (i - 1) + 0.05);
        EXPECT_EQ(shows(), second(whole - i)) << i;
    }
}

// A farm owned by a keen player for a year has far more pets than it can walk: it walks the newest
// of each species in turn up to its limit, the rest stay records, and a new pet still shows.
TEST_F(FarmTest, TheFarmWalksItsNewestPetsOfEachSpeciesUpToItsLimitAndKeepsEveryRecord) {
    firstEgg->SetValue(true);
    for (int i = 0; i < 20; ++i) speciesA->BuyNewPet();
    for (int i = 0; i < 3; ++i) speciesB->BuyNewPet();
    speciesC->BuyNewPet();
    BuildArea();
    area->roster.maxShown = 6;
    Seconds(1.1f);
    auto shownOf = [&](Pet::PetUpgradeData* species) {
        std::vector<std::shared_ptr<Pet::PetAliveData>> out;
        for (Pet::IPetView* view : area->ListGeneratedPet())
            if (view->TargetData() == species) out.push_back(view->AliveData());
        return out;
    };
    ASSERT_EQ(area->ListGeneratedPet().size(), 6u);
    EXPECT_EQ(shownOf(speciesA).size(), 3u);
    EXPECT_EQ(shownOf(speciesB).size(), 2u);
    EXPECT_EQ(shownOf(speciesC).size(), 1u);
    const auto recordsA = speciesA->ListAliveData();
    for (const auto& shown : shownOf(speciesA))
        EXPECT_NE(std::find(recordsA.end() - 3, recordsA.end(), shown), recordsA.end()) << "an old pet shows";
    EXPECT_EQ(pets->OwnedPetCount(), 24);

    // A new pet shows at once, in place of its species' oldest on show; a sale leaves the farm full.
    speciesC->BuyNewPet();
    const auto newest = speciesC->ListAliveData().back();
    ASSERT_EQ(area->ListGeneratedPet().size(), 6u);
    const auto onShowC = shownOf(speciesC);
    EXPECT_NE(std::find(onShowC.begin(), onShowC.end(), newest), onShowC.end());
    speciesA->RemovePet();
    EXPECT_EQ(area->ListGeneratedPet().size(), 6u);
    EXPECT_EQ(pets->OwnedPetCount(), 24);

    // A thousand pets: the farm walks its limit, every record stays.
    for (int i = 0; i < 1000; ++i) speciesB->BuyNewPet();
    area->roster.maxShown = Pet::PetRoster::kMaxShown;
    speciesB->BuyNewPet();
    Frames(2);
    EXPECT_EQ(area->ListGeneratedPet().size(), static_cast<std::size_t>(Pet::PetRoster::kMaxShown));
    EXPECT_EQ(speciesB->OwnedPetCount(), 1004);
    EXPECT_EQ(pets->OwnedPetCount(), 1025);
}

// ---------------------------------------------------------------- a pet's life
TEST_F(FarmTest, APetDropsAFullStackWalksThenSleepsAndIsFedByATap) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    speciesA->BuyNewPet();
    Pet::PetView* pet = PetOf(0);
    // A pet just shown drops a full heart after its idle time.
    Seconds(1.05f);
    ASSERT_EQ(area->heartGenerator->ActiveDrops().size(), 1u);
    EXPECT_DOUBLE_EQ(dynamic_cast<Pet::Gold::GoldView*>(area->heartGenerator->ActiveDrops()[0])->Amount(),
                     30);
    EXPECT_TRUE(pet->Walking());
    const float x0 = pet->gameObject()->Position().x;
    Seconds(1);
    EXPECT_NE(pet->gameObject()->Position().x, x0);  // the walk moves it
    // Thirty seconds of awake time, then a wish with no food in stock: asleep.
    Seconds(30);
    EXPECT_TRUE(pet->Asleep());
    EXPECT_FALSE(pet->Walking());
    const double stack = pet->Stack();
    const float x1 = pet->gameObject()->Position().x;
    Seconds(2);
    EXPECT_DOUBLE_EQ(pet->Stack(), stack);
    EXPECT_FLOAT_EQ(pet->gameObject()->Position().x, x1);
    ASSERT_NE(pet->WishBubbleView()->WishData(), nullptr);

    // A tap with the food in stock feeds it.
    auto* wished = dynamic_cast<Pet::FoodData*>(pet->WishBubbleView()->WishData());
    wished->Buy(2);
    pet->OnClick();
    EXPECT_EQ(wished->Owned(), 1);
    EXPECT_FLOAT_EQ(pet->AliveData()->AwakeTimeRemain, 100);
    EXPECT_TRUE(fed->Value());
    Frames(2);
    EXPECT_FALSE(pet->Asleep());
}

TEST_F(FarmTest, APetWithExactlyNoAwakeTimeLeftCanBeFed) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    speciesA->BuyNewPet();
    Pet::PetView* pet = PetOf(0);
    pet->AliveData()->AwakeTimeRemain = 0;
    Seconds(1.2f);  // after the first heart it goes to sleep
    ASSERT_TRUE(pet->Asleep());
    pet->AliveData()->AwakeTimeRemain = 0;  // exactly none left: still asleep
    Frames(2);
    ASSERT_TRUE(pet->Asleep());
    auto* wished = dynamic_cast<Pet::FoodData*>(pet->WishBubbleView()->WishData());
    wished->Buy(1);
    const std::size_t goldDrops = area->goldGenerator->ActiveDrops().size();
    pet->OnClick();
    EXPECT_EQ(wished->Owned(), 0);
    EXPECT_FLOAT_EQ(pet->AliveData()->AwakeTimeRemain, 100);
    EXPECT_EQ(area->goldGenerator->ActiveDrops().size(), goldDrops);  // fed, not tapped for gold
}

TEST_F(FarmTest, TappingAnAwakePetPausesItAndDropsOneGold) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    speciesA->BuyNewPet();
    Seconds(1.2f);
    Pet::PetView* pet = PetOf(0);
    for (int i = 0; i < 5; ++i) pet->OnClick();
    EXPECT_EQ(area->goldGenerator->ActiveDrops().size(), 5u);
    Frames(2);
    EXPECT_FALSE(pet->Walking());
    Seconds(1.1f);
    EXPECT_TRUE(pet->Walking());
}

TEST_F(FarmTest, APetHiddenWithTheFarmGoesOnWhereItWas) {
    firstEgg->SetValue(true);
    BuildArea();
    Seconds(1.1f);
    speciesA->BuyNewPet();
    Seconds(5);
    Pet::PetView* pet = PetOf(0);
    const float awake = pet->AliveData()->AwakeTimeRemain;
    world->SetActive(false);
    Seconds(10);
    EXPECT_FLOAT_EQ(pet->AliveData()->AwakeTimeRemain, awake);  // no time passes while hidden
    world->SetActive(true);
    Seconds(2);
    EXPECT_LT(pet->AliveData()->AwakeTimeRemain, awake - 1);
    EXPECT_EQ(area->ListGeneratedPet().size(), 1u);
}

}  // namespace
}  // namespace FarmTesting

namespace FarmTesting {
namespace {

// Every meal shows on the food button: its count of units held falls and a "−1" with the food's
// icon rises from it. Pets whose awake time had run out when the farm showed them eat for the
// time away at once; those meals are summed up in one toast, and later meals toast nothing.
TEST_F(FarmTest, MealsTickTheFoodCountDownAndThoseOfTimeAwayAreSummedInOneToast) {
    firstEgg->SetValue(true);
    carrot->SetOwned(4);
    apple->SetOwned(4);
    // Saved records out of awake time: two of one species, one of another.
    for (Pet::PetUpgradeData* s : {speciesA, speciesA, speciesB})
        s->LiveList()->Add(std::make_shared<Pet::PetAliveData>(0));
    BuildArea();  // the pets come on a second later

    Platform::GameObject* button = world->CreateChild("FoodButton");
    button->AddComponent<Platform::RectTransform>();
    auto* meals = button->AddComponent<Pet::MealsView>();
    meals->foods = foods;
    meals->countView = button->AddComponent<Platform::Text>();
    for (int i = 0; i < 2; ++i) {
        Platform::GameObject* fly = button->CreateChild("MealText");
        fly->AddComponent<Platform::RectTransform>();
        meals->flyTexts.emplace_back(fly->AddComponent<Platform::Text>());
        fly->SetActive(false);
    }
    std::vector<std::string> toasts;
    meals->toastAwayMeals = [&](const std::string& eaten) { toasts.push_back(eaten); };
    for (Pet::PetUpgradeData* s : {speciesA, speciesB})
        dynamic_cast<Pet::PetView*>(s->pet.TryValue())->mealEvent.AddListener(meals, &Pet::MealsView::OnMeal);
    Frames(1);
    EXPECT_EQ(meals->countView->text, "8");
    Seconds(1.2f);
    ASSERT_EQ(area->ListGeneratedPet().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(PetOf(i)->Asleep()) << "pet " << i << " ate on arrival";
    EXPECT_EQ(carrot->Owned() + apple->Owned(), 5);
    EXPECT_EQ(meals->countView->text, "5");
    ASSERT_EQ(toasts.size(), 1u) << "one toast for every meal of the time away";
    // "2 Carrot 1 Apple" or the like: three meals in all.
    int eaten = 0;
    for (std::size_t at = 0; at < toasts[0].size();) {
        const std::size_t next = toasts[0].find(' ', at);
        eaten += std::atoi(toasts[0].substr(at, next - at).c_str());
        at = toasts[0].find(' ', next + 1);
        at = at == std::string::npos ? toasts[0].size() : at + 1;
    }
    EXPECT_EQ(eaten, 3) << toasts[0];

    // Their awake time runs out in play: they eat again, the count falls, no toast.
    // (the awake time counts down only while a pet walks)
    ASSERT_TRUE(RunUntil([&] { return carrot->Owned() + apple->Owned() == 2; }, 60 * 200));
    EXPECT_EQ(carrot->Owned() + apple->Owned(), 2);
    EXPECT_EQ(meals->countView->text, "2");
    EXPECT_EQ(toasts.size(), 1u);
    bool rising = false;
    for (const auto& t : meals->flyTexts)
        rising = rising || (t->gameObject()->ActiveSelf() && t->text.rfind("−1 ", 0) == 0);
    EXPECT_TRUE(rising) << "a meal's −1 rises from the button";
    Seconds(2);
    for (const auto& t : meals->flyTexts)
        EXPECT_FALSE(t->gameObject()->ActiveSelf()) << "gone after its rise";
}

}  // namespace
}  // namespace FarmTesting

// The pet collection end to end: its button on the farm, picking a card, selling a pet through the
// question and the two gift popups, leaving the farm with the question open, and the count after
// a restart.
#include "pets/pet_collection.h"

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/pet_area.h"
#include "platform/app.h"
#include "puzzle/autoplay.h"
#include "puzzle/end_popups.h"
#include "rewards/popup_gift.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "shell/art_names.h"
#include "shell/autoplay_errands.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

using namespace Platform;
namespace Names = Content::AssetNames;
namespace Farm = Content::FarmAssetNames;

namespace {

class PetCollectionFlowTest : public E2E::LevelGameTest {
  protected:
    Pet::PetAreaView* Area() { return world().ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true); }
    Ui::PopupPet::PopupPet* Album() {
        return world().ActiveScene()->FindObjectOfType<Ui::PopupPet::PopupPet>(true);
    }
    Pet::PetUpgradeData* Species(const char* id) { return Asset<Pet::PetUpgradeData>(id); }
    double Gold() { return static_cast<double>(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Money()); }
    double Hearts() {
        return static_cast<double>(Asset<DataManager::MoneyStoreObject>(Names::kHeart)->Money());
    }
    void TapCard(const char* id) {
        Ui::PopupPet::ItemView* card = Album()->CardOf(Species(id));
        ASSERT_NE(card, nullptr) << id;
        ui().TapUi(*card->gameObject()->GetComponent<RectTransform>());
        ui().Wait(2);
    }
    std::string GiftPicture() {
        return world().ActiveScene()->FindObjectOfType<Ui::PopupGift>(true)->avatarView->sprite.name;
    }
    std::string Owned() {
        const Platform::Text* label = ui().FindLabel("OwnedValue");
        return label ? label->text : "(no count shown)";
    }
    int SellEvents() {
        int n = 0;
        for (const auto& e : logs.Entries()) n += e.text.rfind("[Analytics] EventName:sell_pet", 0) == 0;
        return n;
    }
    void OpenFarmAndAlbum() {
        ui().WaitSeconds(1.2f);
        ASSERT_TRUE(ui().PressButton("FarmTab"));
        ASSERT_TRUE(ui().WaitUntil([this] { return ui().FindButton("PetCollectionButton") != nullptr; }, 30));
        ASSERT_TRUE(ui().PressButton("PetCollectionButton"));
        ASSERT_TRUE(ui().IsOpen("PopupPet"));
        ASSERT_TRUE(ui().WaitUntilTakesInput("PopupPet", 60));
    }
};

TEST_F(PetCollectionFlowTest, SellingAChickThroughTheCollectionAndItsGiftsAcrossARestart) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Species("Chick")->BuyNewPet();
    Species("Chick")->BuyNewPet();
    Species("Rabbit")->BuyNewPet();
    const auto chicks = Species("Chick")->ListAliveData();
    StartAtLevel(10);
    OpenFarmAndAlbum();
    ASSERT_EQ(Area()->ListGeneratedPet().size(), 3u);

    // The slowest species comes first and is picked; the others follow by speed.
    EXPECT_EQ(Album()->infoView->PetData(), Species("Chick"));
    EXPECT_EQ(Album()->Cards().size(), 8u);
    EXPECT_EQ(Owned(), "2");
    EXPECT_EQ(ui().FindLabel("HeartsPerMinute")->text, "30 per minute");
    TapCard("Rabbit");
    EXPECT_EQ(Album()->infoView->PetData(), Species("Rabbit"));
    EXPECT_TRUE(Album()->CardOf(Species("Rabbit"))->IsHighLight());
    EXPECT_EQ(Owned(), "1");
    TapCard("Panda");
    EXPECT_FALSE(ui().FindObject("OwnedArea")) << "nothing to sell of a species not owned";
    TapCard("Chick");
    EXPECT_EQ(Owned(), "2");

    // Sell: the question with the table's prices; confirming pays at once, then the gifts.
    ASSERT_TRUE(ui().PressButton("SellButton"));
    ASSERT_TRUE(ui().IsOpen("PopupSellPet"));
    EXPECT_EQ(ui().FindLabel("GoldValue")->text, "50");
    EXPECT_EQ(ui().FindLabel("HeartValue")->text, "5");
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSellPet", 60));
    const double gold = Gold(), hearts = Hearts();
    const int events = SellEvents();
    ASSERT_TRUE(ui().PressButton("ConfirmSellButton"));
    EXPECT_FALSE(ui().IsOpen("PopupSellPet"));
    EXPECT_DOUBLE_EQ(Gold(), gold + 50);
    EXPECT_DOUBLE_EQ(Hearts(), hearts + 5);
    EXPECT_EQ(SellEvents() - events, 1);
    ASSERT_TRUE(ui().IsOpen("PopupGift"));
    EXPECT_EQ(ui().FindLabel("Count")->text, "50");
    EXPECT_EQ(GiftPicture(), Art::kCoin);
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGift", 60));
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    ASSERT_TRUE(ui().IsOpen("PopupGift")) << "the hearts follow the gold";
    EXPECT_EQ(ui().FindLabel("Count")->text, "5");
    EXPECT_EQ(GiftPicture(), Art::kHeart);
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGift", 60));
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    EXPECT_FALSE(ui().IsOpen("PopupGift"));
    EXPECT_DOUBLE_EQ(Gold(), gold + 50) << "the gifts only show what was paid";
    EXPECT_DOUBLE_EQ(Hearts(), hearts + 5);

    // The oldest chick left the farm; the panel shows the count left.
    ui().Wait(2);
    ASSERT_EQ(Area()->ListGeneratedPet().size(), 2u);
    for (Pet::IPetView* pet : Area()->ListGeneratedPet()) EXPECT_NE(pet->AliveData(), chicks[0]);
    EXPECT_EQ(Album()->infoView->PetData(), Species("Chick"));
    EXPECT_EQ(Owned(), "1");

    // The question left open as the player leaves the farm by the back key: put away, unpaid.
    ASSERT_TRUE(ui().PressButton("SellButton"));
    ASSERT_TRUE(ui().IsOpen("PopupSellPet"));
    ui().PressBack();
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupSellPet"); }, 30));
    EXPECT_FALSE(ui().IsOpen("PopupPet"));
    EXPECT_DOUBLE_EQ(Gold(), gold + 50);
    EXPECT_EQ(Species("Chick")->OwnedPetCount(), 1);

    // Closed and opened again: one chick.
    world().SendApplicationPause(true);
    Restart();
    ASSERT_TRUE(WaitPlayable());
    OpenFarmAndAlbum();
    EXPECT_EQ(Album()->infoView->PetData(), Species("Chick"));
    EXPECT_EQ(Owned(), "1");
    EXPECT_EQ(Area()->ListGeneratedPet().size(), 2u);
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    EXPECT_FALSE(ui().IsOpen("PopupPet"));
}

// The detail panel's "Hatches from" shows the egg of the species' own star, each egg with a picture
// of its own: a legendary panda does not seem to come from the common egg.
TEST_F(PetCollectionFlowTest, EachSpeciesShowsTheEggOfItsStarWithThatEggsOwnPicture) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Species("Panda")->BuyNewPet();
    StartAtLevel(10);
    OpenFarmAndAlbum();
    const struct {
        const char* species;
        const char* picture;
    } cases[] = {{"Chick", Art::kEggCommon},
                 {"Sheep", Art::kEggRare},
                 {"Cat", Art::kEggEpic},
                 {"Panda", Art::kEggLegendary},
                 {"Unicorn", Art::kEggLegendary}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.species);
        TapCard(c.species);
        ASSERT_EQ(Album()->infoView->PetData(), Species(c.species));
        Platform::Image* egg = Album()->infoView->eggView.Get();
        EXPECT_TRUE(egg->Enabled());
        EXPECT_EQ(egg->sprite.name, c.picture);
    }
}

// Selling the only rabbit names it in the question; after the sale, and across a restart, its
// card is in colour with a count of 0 instead of "Not hatched yet".
TEST_F(PetCollectionFlowTest, TheLastRabbitIsNamedBeforeItsSaleAndStaysSeenAcrossARestart) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Species("Rabbit")->BuyNewPet();
    StartAtLevel(10);
    OpenFarmAndAlbum();
    TapCard("Rabbit");
    ASSERT_TRUE(ui().PressButton("SellButton"));
    ASSERT_TRUE(ui().IsOpen("PopupSellPet"));
    EXPECT_TRUE(ui().ShowsText("This is your last Rabbit"));
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSellPet", 60));
    ASSERT_TRUE(ui().PressButton("ConfirmSellButton"));
    for (int gift = 0; gift < 2; ++gift) {
        ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGift", 60));
        ASSERT_TRUE(ui().PressButton("ClaimButton"));
    }
    ui().Wait(2);
    auto seenAsSold = [&] {
        EXPECT_TRUE(Album()->CardOf(Species("Rabbit"))->avatarUnlocked->gameObject()->ActiveSelf());
        TapCard("Rabbit");
        EXPECT_EQ(Species("Rabbit")->OwnedPetCount(), 0);
        EXPECT_EQ(Owned(), "0");
        EXPECT_FALSE(ui().ShowsText("Not hatched yet"));
        EXPECT_FALSE(ui().FindObject("SellButton")) << "none left to sell";
    };
    seenAsSold();

    world().SendApplicationPause(true);
    Restart();
    ASSERT_TRUE(WaitPlayable());
    OpenFarmAndAlbum();
    seenAsSold();
    TapCard("Panda");
    EXPECT_TRUE(ui().ShowsText("Not hatched yet")) << "a species never owned";
}

// A bot run with seven chicks on the farm sells one through the same buttons, one a visit though
// six are still more than five, and says so.
TEST_F(PetCollectionFlowTest, TheBotSellsOneOfSevenChicksOnceAVisit) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex)->SetValue(10);
    for (int i = 0; i < 7; ++i) Species("Chick")->BuyNewPet();
    world().SendApplicationPause(true);
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.levels = 1;
    Restart();
    const double hearts = Hearts();
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    options.frames = 20000;
    App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
    Puzzle::AutoplaySettings() = {};
    EXPECT_EQ(Species("Chick")->OwnedPetCount(), 6) << "one sold a visit";
    EXPECT_GE(Hearts(), hearts + 5);
    EXPECT_EQ(SellEvents(), 1);
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(driver->Summary().find("pets sold 1"), std::string::npos) << driver->Summary();
    EXPECT_TRUE(ui().OpenPopups().empty()) << "the bot put the collection and the gifts away";
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// From the level that opens the farm on, the result popup shows the pets owned in a row: the row
// is named, and the name stays clear of the gold line and of the icons; without a pet, neither
// shows.
TEST_F(PetCollectionFlowTest, TheResultPopupNamesThePetRow) {
    StartAtLevel(6);
    auto open = [this] {
        auto* popups = Asset<Ui::PopupEvent>(Names::kPopupEvent);
        popups->GetPopup<Ui::PopupGameResult>()->Open(nullptr);
        ui().Wait(3);
    };
    auto shows = [this](const char* name) {
        GameObject* g = ui().FindObject(name, true);
        return g && g->ActiveInHierarchy();
    };
    open();
    EXPECT_FALSE(shows("PetIcons"));
    EXPECT_FALSE(shows("PetsLabel")) << "no name over an empty row";
    Asset<Ui::PopupEvent>(Names::kPopupEvent)->GetPopup<Ui::PopupGameResult>()->Close();

    Species("Rabbit")->BuyNewPet();
    open();
    ASSERT_TRUE(shows("PetsLabel"));
    EXPECT_EQ(ui().FindLabel("PetsLabel")->text, Localization::FindText("result_your_pets")->Text());
    const Rect label = ui().FindObject("PetsLabel")->GetComponent<RectTransform>()->GetScreenRect();
    const Rect gold = ui().FindObject("GoldInLevel")->GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_FALSE(Overlap(label, gold)) << "clear of the gold line";
    int icons = 0;
    for (GameObject* row = ui().FindObject("PetIcons"); auto& child : row->Children()) {
        if (child->Name() == "PetsLabel" || !child->ActiveInHierarchy()) continue;
        ++icons;
        EXPECT_FALSE(Overlap(label, child->GetComponent<RectTransform>()->GetScreenRect()))
            << "clear of the icons";
    }
    EXPECT_EQ(icons, 1);
}

}  // namespace

// The pet album and the sale: the order of the cards, the hearts per minute, the stars, and a
// sale that pays once however its popups are put away.
#include "pets/pet_collection.h"

#include <gtest/gtest.h>

#include "farm_fixture.h"
#include "platform/ui.h"
#include "services/analytic_controller.h"
#include "shell/popup.h"

namespace FarmTesting {
namespace {

using Ui::PopupPet::HeartsPerMinute;
using Ui::PopupPet::InfoView;
using Ui::PopupPet::ItemView;
using Ui::PopupPet::PetStarView;
using Ui::PopupPet::PopupPet;
using Ui::PopupSellPet::PopupSellPet;
using Ui::PopupSellPet::SellGift;

// One gift popup the sale asked to open, recorded instead of shown. The test decides when it is
// put away by calling closed itself, so it can look at the state between the two gifts.
struct GiftShown {
    SellGift gift;
    int count;
    std::function<void()> closed;
};

// Builds the album and the sale popup by hand and joins them through one shared PopupEvent, over
// the species, eggs, wallets and store of FarmTest. The tests drive either the whole album or the
// detail panel alone, which is enough to start a sale.
class PetCollectionTest : public FarmTest {
  protected:
    PetCollectionTest() {
        Platform::Assets::Create<Analytics::AnalyticController>("Analytics")->Setup();
        auto* sell = Platform::Assets::Create<Pet::SellConfig>("Sell");
        // The Rare amounts have fractions on purpose, so that the three ways of using them differ:
        // 150.75 is paid in full, shown as 151 and handed to the gift popup as 150. The Common
        // amounts are whole, for tests that only count payments.
        sell->goldDict = {{Pet::PetStar::Common, 50}, {Pet::PetStar::Rare, 150.75}};
        sell->heartDict = {{Pet::PetStar::Common, 5}, {Pet::PetStar::Rare, 15.5}};
        for (Pet::PetUpgradeData* s : {speciesA, speciesB, speciesC}) s->sellConfig = sell;
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");

        // The batch stays in scope until the constructor ends, so every object below is created
        // and wired while it is alive.
        Platform::LifecycleBatch batch;
        Platform::GameObject* canvas = scene().CreateObject("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        canvas->AddComponent<Platform::RectTransform>();
        Platform::GameObject* popups = Child(canvas, "Popups");
        auto* manager = popups->AddComponent<Ui::PopupManager>();
        manager->popupEvent = popupEvent;

        // The album: the detail panel and a card template in a grid.
        Platform::GameObject* albumRoot = Child(popups, "PopupPet");
        album = albumRoot->AddComponent<PopupPet>();
        album->petDataStore = pets;
        Platform::GameObject* infoObject = Child(albumRoot, "Info");
        info = infoObject->AddComponent<InfoView>();
        info->avatarLockedView = Child(infoObject, "Locked")->AddComponent<Platform::Image>();
        info->avatarUnlockedView = Child(infoObject, "Unlocked")->AddComponent<Platform::Image>();
        info->nameView = Child(infoObject, "Name")->AddComponent<Platform::Text>();
        info->ownedValueView = Child(infoObject, "Owned")->AddComponent<Platform::Text>();
        info->ownedArea = Child(infoObject, "OwnedArea");
        Platform::GameObject* heartsRow = Child(infoObject, "Hearts");
        info->heartView = heartsRow->AddComponent<Ui::TextFormatView>();
        info->heartView->format = "{0} per minute";
        info->heartView->textView = heartsRow->AddComponent<Platform::Text>();
        Platform::GameObject* starsObject = Child(infoObject, "Stars");
        stars = starsObject->AddComponent<PetStarView>();
        // Four images because Legendary needs four stars. A lower rarity leaves the later ones
        // switched off.
        for (int i = 0; i < 4; ++i) Child(starsObject, "Star")->AddComponent<Platform::Image>();
        info->petStarView = stars;
        info->eggView = Child(infoObject, "Egg")->AddComponent<Platform::Image>();
        info->eggDataStore = eggs;
        info->popupEvent = popupEvent;
        album->infoView = info;
        Platform::GameObject* content = Child(albumRoot, "Content");
        // This card is the template. It stays in the grid beside its copies, so Content has one
        // child more than there are species.
        Platform::GameObject* cardObject = Child(content, "Card");
        auto* card = cardObject->AddComponent<ItemView>();
        card->highLightView = Child(cardObject, "HighLight");
        card->avatarLocked = Child(cardObject, "Locked")->AddComponent<Platform::Image>();
        card->avatarUnlocked = Child(cardObject, "Unlocked")->AddComponent<Platform::Image>();
        album->itemView = card;

        Platform::GameObject* sellRoot = Child(popups, "PopupSellPet");
        sellPopup = sellRoot->AddComponent<PopupSellPet>();
        sellPopup->avatarPetView = Child(sellRoot, "Avatar")->AddComponent<Platform::Image>();
        sellPopup->goldValue = Child(sellRoot, "Gold")->AddComponent<Platform::Text>();
        sellPopup->heartValue = Child(sellRoot, "Hearts")->AddComponent<Platform::Text>();
        sellPopup->goldStore = gold;
        sellPopup->heartStore = hearts;
        sellPopup->popupEvent = popupEvent;
        // Replaces the opening of a gift popup. The closed callback is moved into the record and
        // runs only when a test calls it, which is how the sale learns that the first gift is
        // gone.
        sellPopup->openGift = [this](SellGift gift, int count, std::function<void()> closed) {
            gifts.push_back({gift, count, std::move(closed)});
        };
        confirm = Child(sellRoot, "Confirm")->AddComponent<Platform::Button>();
        // The button leads to the same ClickSell that tests call directly, so both ways in must
        // share one protection against paying twice.
        confirm->onClick.AddListener(sellPopup, &PopupSellPet::ClickSell);
    }

    // The RectTransform is added before the child is returned, so whatever component a caller puts
    // on it finds one there.
    static Platform::GameObject* Child(Platform::GameObject* parent, const char* name) {
        Platform::GameObject* g = parent->CreateChild(name);
        g->AddComponent<Platform::RectTransform>();
        return g;
    }
    // Reads the order from the cards the album really made, so it also catches a fill that ignores
    // the sorted list.
    std::vector<Pet::IPetUpgradeData*> CardOrder() const {
        std::vector<Pet::IPetUpgradeData*> out;
        for (ItemView* c : album->Cards()) out.push_back(c->Data());
        return out;
    }
    int SellEvents() const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a prefix test. The comparison gives 0 or 1, which is added to the count.
        for (const auto& e : logs.Entries()) n += e.text.rfind("[Analytics] EventName:sell_pet", 0) == 0;
        return n;
    }

    Ui::PopupEvent* popupEvent = nullptr;
    PopupPet* album = nullptr;
    InfoView* info = nullptr;
    PetStarView* stars = nullptr;
    PopupSellPet* sellPopup = nullptr;
    Platform::Button* confirm = nullptr;
    std::vector<GiftShown> gifts;
};

TEST_F(PetCollectionTest, CardsGoBySpeedTiesInCatalogueOrderAndOnlyOwnedOnesShowTheirPicture) {
    // A comes first in the catalogue but is the fastest, so it must move to the end. B and C tie
    // at 0.1 and must keep their catalogue order, which gives B, C, A.
    speciesA->petGoldGenerateSpeed = 0.2f;
    speciesB->petGoldGenerateSpeed = 0.1f;
    speciesC->petGoldGenerateSpeed = 0.1f;
    speciesA->BuyNewPet();
    album->Open();
    const std::vector<Pet::IPetUpgradeData*> want{speciesB, speciesC, speciesA};
    EXPECT_EQ(CardOrder(), want);
    // The sorting function is checked apart from the cards, so a failure here points at the order
    // and not at the filling of the grid.
    EXPECT_EQ(Ui::PopupPet::SortedBySpeed(pets->Data()), want);
    // The first card is picked on opening.
    EXPECT_EQ(info->PetData(), speciesB);
    EXPECT_TRUE(album->CardOf(speciesB)->IsHighLight());
    // Only A was bought and B is the card shown, so the part of the panel for owners must be
    // hidden.
    EXPECT_FALSE(info->ownedArea->ActiveSelf()) << "nothing to sell of a species not owned";
    for (ItemView* c : album->Cards()) {
        const bool owned = c->Data() == speciesA;
        // Both pictures are checked because exactly one of them may be visible on a card.
        EXPECT_EQ(c->avatarUnlocked->gameObject()->ActiveSelf(), owned);
        EXPECT_EQ(c->avatarLocked->gameObject()->ActiveSelf(), !owned);
    }
    // Picking another card moves the highlight and the panel.
    album->CardOf(speciesA)->OnClick();
    EXPECT_EQ(info->PetData(), speciesA);
    // Counting the lit cards over the whole album proves that the earlier highlight on B went out,
    // which a look at A alone would miss.
    int lit = 0;
    for (ItemView* c : album->Cards()) lit += c->IsHighLight();
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(info->ownedArea->ActiveSelf());
    EXPECT_EQ(info->ownedValueView->text, "1");

    // A hatch while it is open fills it again (the same copies, the first card picked); once
    // it is closed it listens no more.
    speciesC->BuyNewPet();
    // Buying C changes neither a speed nor the catalogue, so the order holds. The pick does
    // change: A was selected, and the refill goes back to B.
    EXPECT_EQ(CardOrder(), want);
    EXPECT_TRUE(album->CardOf(speciesC)->avatarUnlocked->gameObject()->ActiveSelf());
    EXPECT_EQ(info->PetData(), speciesB);
    // If the refill made new cards without reusing the old ones, there would be seven children
    // here: the template and twice three cards.
    EXPECT_EQ(album->gameObject()->Find("Content")->ChildCount(), 4u) << "template and three cards";
    // The album has filled itself twice by now. A count of 2 would mean that the refill subscribed
    // again without letting go first, and each hatch would then do the work twice.
    EXPECT_EQ(speciesA->OnAliveDataChanged.SubscriberCount(), 1u);
    album->Close();
    EXPECT_EQ(speciesA->OnAliveDataChanged.SubscriberCount(), 0u);
}

TEST_F(PetCollectionTest, HeartsPerMinuteRoundToTheNearestWithTiesToEven) {
    // The speed is per second and is multiplied by 60. Two cases land exactly halfway: 0.375 gives
    // 22.5 and goes down to the even 22, while 0.125 gives 7.5 and goes up to the even 8. Rounding
    // halves always up would fail the first. 0.008 gives 0.48, so a slow species can show 0.
    const struct {
        float speed;
        int perMinute;
    } cases[] = {{0.5f, 30}, {0.008f, 0}, {0.375f, 22}, {0.125f, 8}, {0.0f, 0}, {3.5f, 210}};
    for (const auto& c : cases) EXPECT_EQ(HeartsPerMinute(c.speed), c.perMinute) << c.speed;
    // The field speaks of gold, yet the panel presents its value as hearts per minute.
    speciesA->petGoldGenerateSpeed = 0.5f;
    info->Setup(speciesA);
    EXPECT_EQ(info->heartView->textView->text, "30 per minute");
}

TEST_F(PetCollectionTest, StarsCountByRarityWhiteWhenOwnedBlackWhenNot) {
    // The last case is a number outside the named rarities, as a cast from data could produce. It
    // counts as one star.
    const struct {
        Pet::PetStar star;
        int count;
    } cases[] = {{Pet::PetStar::Common, 1},
                 {Pet::PetStar::Rare, 2},
                 {Pet::PetStar::Epic, 3},
                 {Pet::PetStar::Legendary, 4},
                 {static_cast<Pet::PetStar>(9), 1}};
    for (const auto& c : cases) EXPECT_EQ(PetStarView::PetStarToInt(c.star), c.count);
    for (bool owned : {true, false}) {
        // The same row is set up twice, first owned and then not, so the second round also proves
        // that white stars are turned black again.
        stars->Setup(Pet::PetStar::Epic, owned);
        int shown = 0;
        for (const auto& child : stars->gameObject()->Children()) {
            // Hidden stars are skipped, since their colour doesn't matter until they are shown.
            if (!child->ActiveSelf()) continue;
            ++shown;
            const Platform::Color c = child->GetComponent<Platform::Image>()->color;
            const float want = owned ? 1.0f : 0.0f;
            EXPECT_EQ(c.r, want);
            EXPECT_EQ(c.g, want);
            EXPECT_EQ(c.b, want);
        }
        EXPECT_EQ(shown, 3);
        // The star switched off has to be the last one, so the row fills from the front without a
        // gap.
        EXPECT_FALSE(stars->gameObject()->Children()[3]->ActiveSelf());
    }
}

TEST_F(PetCollectionTest, TheEggShownIsTheLastEggOfTheSpeciesStar) {
    eggRare->avatar = Platform::Sprite{"rare-1"};
    auto* second = Platform::Assets::Create<Pet::EggData>("EggRare2");
    second->targetPetStar = Pet::PetStar::Rare;
    second->avatar = Platform::Sprite{"rare-2"};
    // The new egg goes to the end of the catalogue, behind eggRare. Both hatch the Rare star of
    // species C, and the later entry wins.
    eggs->data.emplace_back(second);
    info->Setup(speciesC);
    EXPECT_TRUE(info->eggView->Enabled());
    EXPECT_EQ(info->eggView->sprite.name, "rare-2");
    // The panel still carries the picture from the first Setup. Disabling the image keeps that old
    // egg from staying visible.
    eggs->data.clear();
    info->Setup(speciesC);
    EXPECT_FALSE(info->eggView->Enabled()) << "no egg hatches it: no picture";
}

TEST_F(PetCollectionTest, SellingOneOfTwoPaysTheTableShowsBothGiftsAndTakesTheOldest) {
    speciesC->petGoldGenerateSpeed = 0.1f;  // its card comes first
    speciesC->BuyNewPet();
    speciesC->BuyNewPet();
    // A copy of the list from before the sale. Its second entry is the pet that must remain
    // afterwards.
    const auto records = speciesC->ListAliveData();
    // Both wallets start above zero, so a sale that overwrote the balance would be noticed: 10 +
    // 150.75 is 160.75, and 1 + 15.5 is 16.5.
    gold->SetMoney(10);
    hearts->SetMoney(1);
    album->Open();
    ASSERT_EQ(info->PetData(), speciesC);
    EXPECT_EQ(info->ownedValueView->text, "2");
    info->PressSell();
    ASSERT_TRUE(sellPopup->Showing());
    EXPECT_EQ(sellPopup->goldValue->text, "151");  // the compact form rounds, the gift cuts
    EXPECT_EQ(sellPopup->heartValue->text, "16");

    // The log may already hold sale events, so only the difference is compared.
    const int eventsBefore = SellEvents();
    sellPopup->ClickSell();
    EXPECT_FALSE(sellPopup->Showing());
    // The full amount is in the wallet before any gift has been put away. The gift popups only
    // display it, so losing one costs the player nothing.
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 160.75);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 16.5);
    // The gold gift first, in whole gold; the hearts come when it is put away.
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0].gift, SellGift::Gold);
    EXPECT_EQ(gifts[0].count, 150);
    // Stands for the player putting the gold gift away, which makes the sale ask for the heart
    // gift.
    gifts[0].closed();
    ASSERT_EQ(gifts.size(), 2u);
    EXPECT_EQ(gifts[1].gift, SellGift::Heart);
    EXPECT_EQ(gifts[1].count, 15);
    EXPECT_FALSE(gifts[1].closed) << "nothing follows the second gift";

    const auto left = speciesC->ListAliveData();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], records[1]) << "the oldest pet went";
    EXPECT_EQ(info->PetData(), speciesC);
    EXPECT_EQ(info->ownedValueView->text, "1");
    EXPECT_EQ(SellEvents() - eventsBefore, 1);
    EXPECT_EQ(sellPopup->Sales(), 1);
}

// Selling the last of a species names it first; after the sale its card stays in colour with a
// count of 0 and nothing to sell, not as a species never hatched, because "seen" is saved apart
// from the emptied list. A save from before the flag (an owned species, no flag) gets it at the
// sale.
TEST_F(PetCollectionTest, TheLastOfASpeciesIsNamedBeforeItsSaleAndItsCardStaysInColourAfter) {
    // The sell button and the last-pet label are wired in this test only, so the other tests run
    // the panel and the popup without them.
    info->sellButtonView = Child(info->ownedArea.Get(), "Sell");
    sellPopup->lastPetView = Child(sellPopup->gameObject(), "Last")->AddComponent<Platform::Text>();
    sellPopup->lastPetFormat = "This is your last {0}";
    speciesC->petGoldGenerateSpeed = 0.1f;  // its card comes first
    // Adding records straight to the list goes round BuyNewPet, which leaves the seen flag unset,
    // as the assertion below confirms.
    speciesC->LiveList()->Add(std::make_shared<Pet::PetAliveData>(30));
    speciesC->LiveList()->Add(std::make_shared<Pet::PetAliveData>(30));
    ASSERT_FALSE(store->GetData<bool>("PetSeenGamma", false)) << "a save from before the flag";
    album->Open();
    ASSERT_EQ(info->PetData(), speciesC);

    // Starting with two pets, the first sale gives no warning and leaves 1. The second sells the
    // only one left, so it warns and leaves 0.
    const struct {
        bool warned;
        const char* owned;
    } sales[] = {{false, "1"}, {true, "0"}};
    for (const auto& sale : sales) {
        info->PressSell();
        ASSERT_TRUE(sellPopup->Showing());
        EXPECT_EQ(sellPopup->lastPetView->gameObject()->ActiveSelf(), sale.warned) << sale.owned;
        if (sale.warned) {
            EXPECT_EQ(sellPopup->lastPetView->text, "This is your last Gamma");
        }
        sellPopup->ClickSell();
        EXPECT_EQ(info->ownedValueView->text, sale.owned);
    }
    EXPECT_TRUE(speciesC->Seen());
    // Read from the store under its key as well, because the flag must outlive the object in
    // memory.
    EXPECT_TRUE(store->GetData<bool>("PetSeenGamma", false));
    EXPECT_TRUE(info->ownedArea->ActiveSelf());
    // The fixture does not set notOwnedView, so the pointer is tested before it is used.
    EXPECT_FALSE(info->notOwnedView && info->notOwnedView->ActiveSelf());
    EXPECT_FALSE(info->sellButtonView->ActiveSelf()) << "none left to sell";
    EXPECT_TRUE(info->avatarUnlockedView->gameObject()->ActiveSelf());
    ItemView* card = album->CardOf(speciesC);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->avatarUnlocked->gameObject()->ActiveSelf());
    EXPECT_FALSE(card->avatarLocked->gameObject()->ActiveSelf());
    // A species never owned is still dark.
    EXPECT_FALSE(speciesA->Seen());
    EXPECT_FALSE(album->CardOf(speciesA)->avatarUnlocked->gameObject()->ActiveSelf());
}

TEST_F(PetCollectionTest, ASalePaysOnceWhateverPutsThePopupAway) {
    speciesA->BuyNewPet();
    speciesA->BuyNewPet();
    speciesA->BuyNewPet();
    // The album is never opened here; setting up the panel is enough to sell from it.
    info->Setup(speciesA);
    const auto sold = [&] { return 3 - speciesA->OwnedPetCount(); };

    // A double tap on the confirm button, and a second call straight after the first.
    info->PressSell();
    // The first press pays and closes the popup. The second press and the direct call then find no
    // open sale, so A loses one pet and gold rises by 50 once.
    confirm->Press();
    confirm->Press();
    sellPopup->ClickSell();
    EXPECT_EQ(sold(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 50);
    EXPECT_EQ(gifts.size(), 1u);

    // Put away by its cross (or by leaving the farm): nothing is paid, then or later.
    info->PressSell();
    sellPopup->Close();
    // Closing has to drop the pending sale. If the popup kept its species, this late call would
    // pay a second time.
    sellPopup->ClickSell();
    EXPECT_EQ(sold(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 50);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 5);
    EXPECT_EQ(gifts.size(), 1u);
    EXPECT_EQ(sellPopup->Sales(), 1);
}

TEST_F(PetCollectionTest, NothingToSellCannotStart) {
    info->PressSell();  // no species shown yet
    EXPECT_FALSE(sellPopup->Showing());
    info->Setup(speciesB);
    EXPECT_FALSE(info->ownedArea->ActiveSelf());
    info->PressSell();
    EXPECT_FALSE(sellPopup->Showing());
    // The last pet sold from a second panel while this one was open: the confirm pays nothing.
    speciesB->BuyNewPet();
    info->Setup(speciesB);
    info->PressSell();
    ASSERT_TRUE(sellPopup->Showing());
    // The popup was opened while B still had one pet, so ownership has to be checked again at the
    // confirm and not only when the sale starts.
    speciesB->RemovePet();
    sellPopup->ClickSell();
    EXPECT_FALSE(sellPopup->Showing());
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 0);
    EXPECT_TRUE(gifts.empty());
    // The refusal comes before anything that would log this error, so the late confirm stays
    // silent.
    EXPECT_FALSE(logs.Contains("You need owned this pet before sell it! Wrong"));
}

}  // namespace
}  // namespace FarmTesting

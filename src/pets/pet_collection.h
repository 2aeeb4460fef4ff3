#pragma once
// The farm's album and its sale: every species as a card (dark until one is owned) in the order
// of how fast they fill, a detail panel for the card picked, and the question before a pet is
// sold. The sale pays at once and shows the payout in the gift popup, which lives with the
// rewards: the scene wiring hands in how to open it.
#include <functional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shell/autoplay_errands.h"
#include "shell/pooler.h"
#include "shell/popup.h"
#include "shell/text_format_view.h"

namespace Ui::PopupPet {

// The order the album lists the species in: slowest first, ties in catalogue order.
std::vector<Pet::IPetUpgradeData*> SortedBySpeed(std::vector<Pet::IPetUpgradeData*> species);
// 60 × speed, rounded to the nearest whole number, a tie going to the even one.
int HeartsPerMinute(float petGoldGenerateSpeed);

// The star rating: the children are the stars in order.
class PetStarView : public Platform::Component {
    TM_COMPONENT(PetStarView)
  public:
    static int PetStarToInt(Pet::PetStar star);
    void Setup(Pet::PetStar star, bool dataHaveOwned) { UpdateView(PetStarToInt(star), dataHaveOwned); }
    // The first `stars` children show, white when owned and black when not.
    void UpdateView(int stars, bool haveOwned);
};

// One card of the album.
class ItemView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ItemView)
  public:
    Platform::Ref<Platform::GameObject> highLightView;
    Platform::Ref<Platform::Image> avatarLocked;
    Platform::Ref<Platform::Image> avatarUnlocked;
    // What the player taps (the autoplay errand reaches the card through it).
    Platform::Ref<Platform::Button> button;

    Pet::IPetUpgradeData* Data() const { return _data; }
    void SetData(Pet::IPetUpgradeData* data) { _data = data; }
    void Setup(Pet::IPetUpgradeData* data, std::function<void()> onClick);
    void OnClick();
    void SetIsHighLight(bool on);
    bool IsHighLight() const;

  private:
    Pet::IPetUpgradeData* _data = nullptr;
    std::function<void()> _onClick;
};

// The detail panel of the card picked.
class InfoView : public Platform::Component {
    TM_COMPONENT(InfoView)
  public:
    Platform::Ref<Platform::Image> avatarLockedView;
    Platform::Ref<Platform::Image> avatarUnlockedView;
    Platform::Ref<Platform::Text> nameView;
    Platform::Ref<Platform::Text> ownedValueView;
    Platform::Ref<Platform::GameObject> ownedArea;
    Platform::Ref<Ui::TextFormatView> heartView;
    Platform::Ref<PetStarView> petStarView;
    Platform::Ref<Platform::Image> eggView;
    Platform::Ref<Pet::EggDataStore> eggDataStore;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    // Shown in place of ownedArea while the species was never owned (how to get one).
    Platform::Ref<Platform::GameObject> notOwnedView;
    // In ownedArea, shown while there is one to sell.
    Platform::Ref<Platform::GameObject> sellButtonView;

    void Setup(Pet::IPetUpgradeData* data);
    void PressSell();
    Pet::IPetUpgradeData* PetData() const { return _petData; }

  private:
    Pet::IPetUpgradeData* _petData = nullptr;
};

class PopupPet : public Ui::Popup {
    TM_COMPONENT(PopupPet)
  public:
    Platform::Ref<Pet::PetDataStore> petDataStore;
    Platform::Ref<InfoView> infoView;
    Platform::Ref<ItemView> itemView;
    // The cards stand in rows of `columns`, `cellStep` apart (canvas units); the parent of the
    // template is the scrolled content and grows to hold them.
    int columns = 4;
    Platform::Vector2 cellStep{150, 160};

    void SelectItem(ItemView* item);
    void SelectFirstItem();
    void UpdateView();
    // The cards shown, in sibling order.
    std::vector<ItemView*> Cards() const;
    ItemView* CardOf(const Pet::IPetUpgradeData* data) const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    void OnOpen() override;

  private:
    PoolerPack::Pooler _pooler;
    std::vector<Platform::Subscription> _subscriptions;
};

// Keeps a scrolled content strip from being dragged past its ends.
class ScrollClamp : public Platform::Component {
    TM_COMPONENT(ScrollClamp)
  public:
    Platform::Ref<Platform::RectTransform> viewport;
    Platform::Ref<Platform::RectTransform> content;
    void Update() override;
};

}  // namespace Ui::PopupPet

namespace Ui::PopupSellPet {

enum class SellGift { Gold, Heart };

class PopupSellPet : public Ui::Popup {
    TM_COMPONENT(PopupSellPet)
  public:
    Platform::Ref<Platform::Image> avatarPetView;
    Platform::Ref<Platform::Text> goldValue;
    Platform::Ref<Platform::Text> heartValue;
    // The warning when the pet sold is the last of its species: the format ({0}: its name) and
    // the label, shown only then.
    Platform::Ref<Platform::Text> lastPetView;
    std::string lastPetFormat = "{0}";
    Platform::Ref<Ui::PopupEvent> popupEvent;
    Platform::Ref<DataManager::MoneyStoreObject> goldStore;
    Platform::Ref<DataManager::MoneyStoreObject> heartStore;
    // Opens the gift popup with the gold or the heart picture and a whole amount; the callback
    // runs when it closes.
    std::function<void(SellGift, int, std::function<void()>)> openGift;
    // Raised with a sale (its sound).
    Platform::EventSlot<> onSold;

    void Open(Pet::IPetUpgradeData* data, std::function<void()> onSoldCallback);
    // The confirm button. Pays only while the popup shows, so a second tap, or a tap after the
    // popup was put away, sells nothing.
    void ClickSell();
    Pet::IPetUpgradeData* Data() const { return _data; }
    int Sales() const { return _sales; }

  private:
    using Popup::Open;
    Pet::IPetUpgradeData* _data = nullptr;
    std::function<void()> _onSold;
    int _sales = 0;
};

}  // namespace Ui::PopupSellPet

namespace Ui::PopupPet {

// The farm errand's part in the album during an autoplay run: a species with more than
// `sellAbove` pets sells one (open the album, tap its card, sell, confirm, take the two gifts,
// close), once a visit, through the same buttons a player taps. For a picture it opens the album
// on the species owned most and ends the run there instead.
class PetSaleErrand {
  public:
    Platform::Ref<Platform::Button> openButton;
    Platform::Ref<PopupPet> collection;
    Platform::Ref<Platform::Button> collectionClose;
    Platform::Ref<Platform::Button> sellButton;
    Platform::Ref<PopupSellPet::PopupSellPet> sellPopup;
    Platform::Ref<Platform::Button> confirmButton;
    Platform::Ref<Platform::Button> sellClose;
    Platform::Ref<Ui::Popup> giftPopup;
    Platform::Ref<Platform::Button> giftClaim;
    int sellAbove = 5;
    // --pet-collection: the farm's picture is of the album instead.
    static inline bool pictureOnCollection = false;

    // A new visit.
    void Reset();
    // One frame; true while it has something to do.
    bool Step(Shell::AutoplayHands& hands, Pet::PetDataStore* pets, bool picture);
    int Sold() const { return _sold; }

  private:
    bool Press(Shell::AutoplayHands& hands, Platform::Button* button);
    bool _done = false;
    bool _soldThisVisit = false;
    int _sold = 0;
    int _seenSales = 0;
    int _tries = 0;
    float _pictureTime = 0;
};

}  // namespace Ui::PopupPet

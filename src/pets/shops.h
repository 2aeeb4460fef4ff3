#pragma once
// The farm's two shops and what they share: the buy button that pays with gold, the egg shop
// (every egg kind with its price) and the food shop (every food kind with its price, the units
// held and the sleeping pets that wish for it), with the food reward an advertisement pays.
#include <functional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/pooler.h"
#include "shell/popup.h"

namespace Ui::PopupShopFood {

// Pays with gold: an active look while the price is affordable, an inactive one while not.
class ButtonBuyView : public Platform::Component {
    TM_COMPONENT(ButtonBuyView)
  public:
    Platform::InterfaceObject<DataManager::IMoneyStore> goldStore;
    Platform::Ref<Platform::GameObject> groupActive;
    Platform::Ref<Platform::GameObject> groupInactive;
    std::vector<Platform::Ref<Platform::Text>> costView;

    void Setup(double foodDataCost, std::function<void()> buyAction);
    // Wired to the button's tap. The purchase runs first, then the gold is taken; a second tap
    // in the frame of a purchase buys nothing (the gold may still reach, the player meant one).
    void OnClick();
    bool CanBuy() const;
    void Refresh();
    DataManager::Money TargetCost() const { return _targetCost; }

    void OnEnable() override;
    void OnDisable() override { StopListening(); }
    void OnDestroy() override { StopListening(); }

  private:
    void StopListening();
    DataManager::Money _targetCost;
    std::function<void()> _buyAction;
    Platform::Ref<Platform::Object> _listenedOwner;
    DataManager::IMoneyStore* _listened = nullptr;
    Platform::SubscriptionId _subscription = 0;
    long long _paidFrame = -1;
};

class WishListItemView : public PoolerPack::ObjPooler {
    TM_COMPONENT(WishListItemView)
  public:
    Platform::Ref<Platform::Image> view;
};

class WishListItemPlusView : public Platform::Component {
    TM_COMPONENT(WishListItemPlusView)
  public:
    Platform::Ref<Platform::Text> textView;
    void Show(int count);
    void Hide();
};

// The sleeping pets that wish for one food: up to maxCount pictures, then "+N".
class WishListView : public Platform::Component {
    TM_COMPONENT(WishListView)
  public:
    int maxCount = 3;
    Platform::Ref<WishListItemView> item;
    Platform::Ref<WishListItemPlusView> itemPlus;
    // Shown while some pet wishes for the food ("Wished by").
    Platform::Ref<Platform::GameObject> label;
    // Canvas units from one picture to the next (the pictures stand in a row from the template's
    // place; the marker follows the last).
    float itemStep = 56;

    void Setup(Pet::IFoodData* foodData, const std::vector<Pet::IPetView*>& pets);
    int WishCount() const { return _wishCount; }
    void SetWishCount(int count) { _wishCount = count; }
    int ShownPictures() const;

  private:
    PoolerPack::Pooler _pooler;
    int _wishCount = 0;
};

// One food kind in the shop.
class ItemView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ItemView)
  public:
    Platform::Ref<Platform::Image> avatarView;
    Platform::Ref<Platform::Text> nameView;
    Platform::Ref<Platform::Text> ownedView;
    Platform::Ref<ButtonBuyView> buttonBuyView;
    Platform::Ref<WishListView> wishListView;
    Platform::Ref<Pet::PetAreaViewInstance> petAreaViewInstance;
    Platform::EventSlot<> onPressBuySuccess;
    Platform::EventSlot<> playSoundPressBuySuccess;
    Platform::Ref<Platform::GameObject> bgNormal;
    Platform::Ref<Platform::GameObject> bgHighLight;
    Platform::Ref<DataManager::SavedDataBoolObject> completedTutorialBuyFood;
    Platform::Ref<Platform::GameObject> tutorialView;
    // The food's name as the player reads it (the catalogue's name when empty).
    std::function<std::string(const Pet::IFoodData&)> nameText;
    // "Held: {0}" in the player's language, read at every fill; "x{0}" without it.
    Platform::Ref<Localization::TextLocalizeData> ownedText;

    void Setup(Pet::IFoodData* foodData);
    Pet::FoodData* FoodData() const { return _foodData.Get(); }
    bool HighLighted() const { return bgHighLight && bgHighLight->ActiveSelf(); }
    // The success cue of a purchase (also of the advertisement's food).
    void RaiseBuySuccess();

    void Inactive() override;
    void OnDisable() override { _onChanged.Reset(); }

  private:
    Platform::Ref<Pet::FoodData> _foodData;
    Platform::Subscription _onChanged;
};

class PopupShopFood : public Popup {
    TM_COMPONENT(PopupShopFood)
  public:
    static constexpr float kFullFoodDelay = 0.3f;
    static constexpr int kFullFoodUnits = 2;

    Platform::Ref<ItemView> template_;
    Platform::InterfaceObject<Pet::IFoodDataStore> data;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::EventSlot<> onAdsFood;
    // The close cross (the autoplay closes the shop with it, as a player does).
    Platform::Ref<Platform::Button> closeButton;
    // Canvas units from one row to the next, from the template's place.
    Platform::Vector2 rowStep{0, -150};

    // The food reward: given 0.3 s after it was earned while the shop shows (so the player sees
    // the counts rise), at once while it does not, and on closing if the shop closes before.
    void FullFood();
    void AddGold(int bonus);
    bool FullFoodPending() const { return _needDoFullFood; }
    std::vector<ItemView*> Rows() const;
    void Update() override;

  protected:
    void OnOpen() override;
    void OnClose() override;

  private:
    void Fill();
    void GiveFullFood();
    PoolerPack::Pooler _pooler;
    bool _needDoFullFood = false;
    float _pendingLeft = 0;
};

}  // namespace Ui::PopupShopFood

namespace Ui::PopupShopEgg {

class PopupShopEgg;

class ItemView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ItemView)
  public:
    Platform::Ref<Platform::Image> avatarView;
    Platform::Ref<Platform::Text> nameView;
    Platform::Ref<PopupShopFood::ButtonBuyView> buttonBuyView;
    // The pointing hint at this row's buy button, a Pet::Raw::TutorialClickToBuyEggView (the
    // shop shows it on the first row only).
    Platform::Ref<Platform::Component> tutorial;

    void Setup(Pet::IEggData* eggData, PopupShopEgg* popupShopEgg);
    Pet::IEggData* EggData() const { return _eggData; }

  private:
    Pet::IEggData* _eggData = nullptr;
    Platform::Ref<Platform::Object> _eggOwner;
};

class PopupShopEgg : public Popup {
    TM_COMPONENT(PopupShopEgg)
  public:
    static constexpr float kHeartEffectTime = 3;

    Platform::Ref<ItemView> template_;
    Platform::InterfaceObject<Pet::IEggDataStore> data;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DataManager::MoneyStoreObject> heart;
    Platform::Ref<Platform::GameObject> heartRewardAddedEffect;
    Platform::EventSlot<> playSoundRewardAddedHeart;
    // An egg was bought through the shop (the sound, the guides).
    Platform::EventSlot<> onEggBought;
    Platform::Ref<Platform::Button> closeButton;
    Platform::Vector2 rowStep{0, -150};

    void AddGold(int golds);
    void AddHeart(int hearts);
    std::vector<ItemView*> Rows() const;
    // The purchase a row's button makes: analytics, the egg's Buy, the shop closes.
    void BuyEgg(Pet::IEggData* egg);

  protected:
    void OnOpen() override;

  private:
    Platform::Task IeHideHeartEffect();
    PoolerPack::Pooler _pooler;
    Platform::TaskHandle _heartEffect;
};

}  // namespace Ui::PopupShopEgg

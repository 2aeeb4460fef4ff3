/*
 * Fills both shops with pooled rows from their data stores and runs the purchases made on them. A
 * tap goes to ButtonBuyView, which checks the gold, runs the callback its row supplied and takes
 * the price afterwards, so a callback must not take the gold itself. A food row also listens to
 * its food and sets itself up again on a change, which renews the count, the wishes and the button
 * together. The food reward is given at once or held behind a flag that Update or OnClose clears.
 */
#include "pets/shops.h"

#include <fmt/format.h>

#include "persistence/data_manager.h"
#include "pets/guides.h"
#include "pets/purchases.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/wiring.h"

namespace Ui::PopupShopFood {

namespace {

std::string Fill0(std::string s, const std::string& value) {
    // The search resumes behind the inserted text, so a value that itself contains the marker is
    // not filled again without end. "x{0}" with "12" becomes "x12", and the next search starts at
    // 3.
    for (std::size_t at = s.find("{0}"); at != std::string::npos; at = s.find("{0}", at + value.size()))
        s.replace(at, 3, value);
    return s;
}

// A pooled copy at the template's place, moved on by its index.
void Place(Platform::GameObject* g, const Platform::GameObject* templateObject, Platform::Vector2 step,
           int index) {
    g->SetLocalScale({1, 1, 1});
    g->SetLocalRotation(0);
    g->SetLocalPosition({0, 0, 0});
    auto* rect = g->GetComponent<Platform::RectTransform>();
    const auto* from = templateObject->GetComponent<Platform::RectTransform>();
    // With a template at y -100 and a step of {0, -150}, index 0 stays at -100 and index 2 lands
    // at -400.
    if (rect && from) {
        rect->anchoredPosition = {from->anchoredPosition.x + step.x * static_cast<float>(index),
                                  from->anchoredPosition.y + step.y * static_cast<float>(index)};
    }
}

// The rows of the last fill still showing, in the order they were taken.
template <typename Row>
std::vector<Row*> ActiveRows(const PoolerPack::Pooler& pooler, const Row* template_) {
    std::vector<Row*> out;
    if (!template_) return out;
    // The cast lets the const Rows() of both shops reach GetPooler; only the list of active
    // objects is read here.
    for (PoolerPack::IObjPooler* p :
         const_cast<PoolerPack::Pooler&>(pooler).GetPooler(template_).ListActive())
        if (auto* row = dynamic_cast<Row*>(p)) out.push_back(row);
    return out;
}

// One pooled row per item, in order, each at the template's place moved on by its index; the
// template and the rows of the last fill are put away first.
template <typename Row, typename Item, typename SetUp>
void FillRows(PoolerPack::Pooler& pooler, Row* template_, Platform::Vector2 step,
              const std::vector<Item*>& items, SetUp setUp) {
    if (!template_) return;
    template_->gameObject()->SetActive(false);
    pooler.InActiveAll();
    int index = 0;
    for (Item* item : items) {
        Row* row = pooler.GetObj(template_, template_->gameObject()->Parent());
        // An item that gets no row leaves no gap, because the index advances only in the setUp
        // call, after Place has used it.
        if (!row) continue;
        row->Active();
        Place(row->gameObject(), template_->gameObject(), step, index);
        setUp(*row, item, index++);
    }
}

}  // namespace

// ---------------------------------------------------------------- the buy button
void ButtonBuyView::Setup(double foodDataCost, std::function<void()> buyAction) {
    _targetCost = DataManager::Money(foodDataCost);
    _buyAction = std::move(buyAction);
    const std::string text = _targetCost.ToString(4);
    for (const auto& label : costView)
        if (label) label->text = text;
    // The store's event reports changes of gold, not of price, so a new price needs its own
    // refresh.
    Refresh();
}

bool ButtonBuyView::CanBuy() const {
    return Pet::Purchase::CanAfford(goldStore.TryValue(), _targetCost);
}

void ButtonBuyView::Refresh() {
    // Asked once, so the two groups always get opposite states.
    const bool can = CanBuy();
    if (groupActive) groupActive->SetActive(can);
    if (groupInactive) groupInactive->SetActive(!can);
}

void ButtonBuyView::OnEnable() {
    // Enabling again must not leave two subscriptions, of which only the newer could be ended.
    StopListening();
    if (DataManager::IMoneyStore* store = goldStore.Value()) {
        _listened = store;
        // The store is kept as a raw pointer, which cannot tell whether its object still exists;
        // the owner reference beside it can.
        _listenedOwner = goldStore.objTarget;
        Platform::Ref<ButtonBuyView> self(this);
        _subscription = store->SubscribeOnMoneyChanged([self] {
            if (self) self->Refresh();
        });
    }
    Refresh();
}

void ButtonBuyView::StopListening() {
    // Uses the store remembered when subscribing rather than goldStore, which may have been
    // pointed at another store since.
    if (_listened && _listenedOwner) _listened->UnsubscribeOnMoneyChanged(_subscription);
    _listened = nullptr;
    _listenedOwner.Reset();
    _subscription = 0;
}

void ButtonBuyView::OnClick() {
    if (!CanBuy()) return;
    const long long frame = Platform::Time::FrameCount();
    if (frame == _paidFrame) return;
    // Marked before the purchase runs, so a tap raised from inside the hand-over is refused as
    // well.
    _paidFrame = frame;
    // A copy runs: the purchase may set this button up again (a row refreshing on its food's
    // change), which replaces the callback and the price.
    const std::function<void()> action = _buyAction;
    // The price is passed by value, so a Setup during the hand-over does not alter what this
    // purchase charges.
    Pet::Purchase::Pay(goldStore.Value(), _targetCost, action);
}

// ---------------------------------------------------------------- the wish list
void WishListItemPlusView::Show(int count) {
    gameObject()->SetActive(true);
    if (textView) textView->text = fmt::format("+{0}", count);
}

void WishListItemPlusView::Hide() {
    gameObject()->SetActive(false);
}

void WishListView::Setup(Pet::IFoodData* foodData, const std::vector<Pet::IPetView*>& pets) {
    _wishCount = 0;
    if (item) item->gameObject()->SetActive(false);
    _pooler.InActiveAll();
    for (Pet::IPetView* pet : pets) {
        // A pet counts as asleep once its awake time is down to zero or below; awake pets are left
        // out even if they have a wish.
        if (!pet || !pet->AliveData() || pet->AliveData()->AwakeTimeRemain > 0) continue;
        Pet::IWishBubbleView* bubble = pet->WishBubbleView();
        if (!bubble || !foodData || bubble->WishData() != foodData) continue;
        // Counted before the room for a picture is checked, since the marker and the food row both
        // need the full number. Five wishing pets with a maxCount of 3 give pictures at places 0
        // to 2 and the marker at place 3 reading "+2".
        ++_wishCount;
        if (_wishCount > maxCount || !item) continue;
        auto* picture = _pooler.GetObj(item.Get(), item->gameObject()->Parent());
        if (!picture) continue;
        picture->Active();
        Place(picture->gameObject(), item->gameObject(), {itemStep, 0}, _wishCount - 1);
        if (picture->view && pet->TargetData()) picture->view->sprite = pet->TargetData()->Avatar();
    }
    if (label) label->SetActive(_wishCount > 0);
    if (!itemPlus) return;
    // Hidden first, so a marker from an earlier fill goes away when the wishes now fit.
    itemPlus->Hide();
    if (_wishCount > maxCount) {
        Platform::GameObject* g = itemPlus->gameObject();
        // Pooled pictures share the template's parent and may have been added behind the marker,
        // so it is moved to the end again.
        if (Platform::GameObject* parent = g->Parent())
            g->SetSiblingIndex(static_cast<int>(parent->ChildCount()));
        if (item) Place(g, item->gameObject(), {itemStep, 0}, maxCount);
        itemPlus->Show(_wishCount - maxCount);
    }
}

int WishListView::ShownPictures() const {
    if (!item) return 0;
    int n = 0;
    // Counts what stands in the scene rather than what the pool holds. The template is left out,
    // and so are siblings without a WishListItemView.
    if (Platform::GameObject* parent = item->gameObject()->Parent())
        for (const auto& child : parent->Children())
            if (child.get() != item->gameObject() && child->ActiveSelf() &&
                child->GetComponent<WishListItemView>())
                ++n;
    return n;
}

// ---------------------------------------------------------------- a food row
void ItemView::Setup(Pet::IFoodData* foodData) {
    // Released before the food is checked, so a row given no usable food does not go on refreshing
    // for its former one.
    _onChanged.Reset();
    _foodData = dynamic_cast<Pet::FoodData*>(foodData);
    Pet::FoodData* food = _foodData.Get();
    if (!food) {
        Platform::MissingReference(nullptr, "foodData");
        return;
    }
    Platform::Ref<ItemView> self(this);
    _onChanged = food->OnChanged.SubscribeScoped([self] {
        if (self) self->Setup(self->_foodData.Get());
    });
    if (avatarView) avatarView->sprite = food->Avatar();
    if (nameView) nameView->text = nameText ? nameText(*food) : food->Name();
    if (ownedView)
        ownedView->text =
            Fill0(ownedText ? ownedText->Text() : std::string("x{0}"), std::to_string(food->Owned()));
    if (buttonBuyView) {
        // The callback looks the food up at the tap through self. It checks self again after the
        // hand-over, because the food's listeners may run in between and the row may be gone. It
        // also hides the hint itself: a refresh during the hand-over still finds the tutorial
        // unfinished and can show it again.
        buttonBuyView->Setup(static_cast<double>(food->Cost()), [self] {
            if (!self || !self->_foodData) return;
            Pet::FoodPurchase::HandOver(*self->_foodData);
            if (!self) return;
            self->RaiseBuySuccess();
            if (self->tutorialView) self->tutorialView->SetActive(false);
            if (self->completedTutorialBuyFood) self->completedTutorialBuyFood->SetValue(true);
        });
    }
    int wishes = 0;
    if (wishListView) {
        Pet::IPetAreaView* area = petAreaViewInstance ? petAreaViewInstance->Instance() : nullptr;
        static const std::vector<Pet::IPetView*> kNone;
        wishListView->Setup(food, area ? area->ListGeneratedPet() : kNone);
        wishes = wishListView->WishCount();
    }
    // One unit held against two wishes highlights the row; two against two does not, nor does none
    // against none.
    const bool low = food->Owned() < wishes;
    if (bgHighLight) bgHighLight->SetActive(low);
    if (bgNormal) bgNormal->SetActive(!low);
    // Without a saved flag the tutorial counts as unfinished, so the hint shows whenever some pet
    // wishes for this food.
    if (tutorialView)
        tutorialView->SetActive(wishes > 0 &&
                                !(completedTutorialBuyFood && completedTutorialBuyFood->Value()));
}

void ItemView::RaiseBuySuccess() {
    onPressBuySuccess.Invoke();
    playSoundPressBuySuccess.Invoke();
}

void ItemView::Inactive() {
    // A row lying in the pool must not keep refreshing when its former food changes.
    _onChanged.Reset();
    ObjPooler::Inactive();
}

// ---------------------------------------------------------------- the food shop
void PopupShopFood::OnOpen() {
    Fill();
}

void PopupShopFood::Fill() {
    Pet::IFoodDataStore* store = data.Value();
    // A missing store is treated as an empty list, so the rows of the last fill are still put
    // away.
    FillRows(_pooler, template_.Get(), rowStep, store ? store->Data() : std::vector<Pet::IFoodData*>{},
             [](ItemView& row, Pet::IFoodData* food, int) { row.Setup(food); });
}

std::vector<ItemView*> PopupShopFood::Rows() const {
    return ActiveRows(_pooler, template_.Get());
}

void PopupShopFood::FullFood() {
    if (Showing()) {
        _needDoFullFood = true;
        _pendingLeft = kFullFoodDelay;
        return;
    }
    GiveFullFood();
}

void PopupShopFood::Update() {
    if (!_needDoFullFood) return;
    // Unscaled time keeps the countdown running while game time is slowed or stopped.
    _pendingLeft -= Platform::Time::UnscaledDeltaTime();
    // Frames of a fixed length add up to a hair under the delay: count that hair as there.
    if (_pendingLeft > 1e-4f) return;
    // Cleared before the food is given, so a listener that closes the shop does not make OnClose
    // give it a second time.
    _needDoFullFood = false;
    GiveFullFood();
}

void PopupShopFood::OnClose() {
    if (!_needDoFullFood) return;
    _needDoFullFood = false;
    GiveFullFood();
}

void PopupShopFood::GiveFullFood() {
    onAdsFood.Invoke();
    const std::vector<ItemView*> rows = Rows();
    if (rows.empty()) {
        // Not filled yet in this run: the reward still goes to every kind the shop would list.
        if (Pet::IFoodDataStore* store = data.Value())
            for (Pet::IFoodData* food : store->Data())
                for (int i = 0; i < kFullFoodUnits; ++i) food->Buy();
        return;
    }
    for (ItemView* row : rows) {
        // Each Buy may notify listeners that set the row up again or remove it, so the row and its
        // food are checked before every unit.
        Platform::Ref<ItemView> keep(row);
        for (int i = 0; i < kFullFoodUnits; ++i)
            if (keep && keep->FoodData()) keep->FoodData()->Buy();
        // The cue is raised once per row, not once per unit.
        if (keep) keep->RaiseBuySuccess();
    }
}

void PopupShopFood::AddGold(int bonus) {
    if (gold) gold->SetMoney(gold->Money() + bonus);
    DataManager::DataManager::SaveSoon();
}

}  // namespace Ui::PopupShopFood

namespace Ui::PopupShopEgg {

void ItemView::Setup(Pet::IEggData* eggData, PopupShopEgg* popupShopEgg) {
    _eggData = eggData;
    // Follows the egg's lifetime beside the raw interface pointer; the buy callback checks it
    // before touching the egg.
    _eggOwner = Platform::Ref<Platform::Object>(dynamic_cast<Platform::Object*>(eggData));
    if (!eggData) return;
    if (avatarView) avatarView->sprite = eggData->Avatar();
    if (nameView) nameView->text = eggData->EggName();
    Platform::Ref<PopupShopEgg> shop(popupShopEgg);
    Platform::Ref<ItemView> self(this);
    if (buttonBuyView)
        buttonBuyView->Setup(static_cast<double>(eggData->Cost()), [shop, self] {
            if (!shop || !self || !self->_eggOwner) return;
            shop->BuyEgg(self->_eggData);
        });
    if (auto* hint = dynamic_cast<Pet::Raw::TutorialClickToBuyEggView*>(tutorial.Get())) hint->UpdateView();
}

void PopupShopEgg::OnOpen() {
    // A shop closed while the effect was showing could otherwise open with it still on.
    if (heartRewardAddedEffect) heartRewardAddedEffect->SetActive(false);
    Pet::IEggDataStore* store = data.Value();
    Ui::PopupShopFood::FillRows(_pooler, template_.Get(), rowStep,
                                store ? store->Data() : std::vector<Pet::IEggData*>{},
                                [this](ItemView& row, Pet::IEggData* egg, int index) {
                                    // The hint points at the first row only.
                                    if (row.tutorial) row.tutorial->gameObject()->SetActive(index == 0);
                                    // Comes after the hint is switched on or off, because Setup
                                    // ends by updating that hint.
                                    row.Setup(egg, this);
                                });
}

// Runs as the hand-over inside the button's payment: the gold has been checked already and is
// taken only after Close returns.
void PopupShopEgg::BuyEgg(Pet::IEggData* egg) {
    if (!egg) return;
    Pet::EggPurchase::HandOver(*egg);
    onEggBought.Invoke();
    Close();
}

std::vector<ItemView*> PopupShopEgg::Rows() const {
    return Ui::PopupShopFood::ActiveRows(_pooler, template_.Get());
}

void PopupShopEgg::AddGold(int golds) {
    if (gold) gold->SetMoney(gold->Money() + golds);
    DataManager::DataManager::SaveSoon();
}

void PopupShopEgg::AddHeart(int hearts) {
    playSoundRewardAddedHeart.Invoke();
    if (heart) heart->SetMoney(heart->Money() + hearts);
    DataManager::DataManager::SaveSoon();
    if (!heartRewardAddedEffect) return;
    heartRewardAddedEffect->SetActive(true);
    // Ends the earlier countdown so the newest reward gets its full time: rewards at 0 s and 2 s
    // hide the effect at 5 s, not at 3 s.
    StopCoroutine(_heartEffect);
    // The countdown is started only on an active shop; otherwise the effect is switched off at
    // once, as nothing would hide it later.
    if (gameObject()->ActiveInHierarchy()) {
        _heartEffect = StartCoroutine(IeHideHeartEffect());
    } else {
        heartRewardAddedEffect->SetActive(false);
    }
}

Platform::Task PopupShopEgg::IeHideHeartEffect() {
    co_await Platform::WaitSeconds(kHeartEffectTime);
    // Checked again because the effect object may have gone during the wait.
    if (heartRewardAddedEffect) heartRewardAddedEffect->SetActive(false);
}

}  // namespace Ui::PopupShopEgg

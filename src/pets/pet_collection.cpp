/*
 * Draws the pet album, runs the sale of a pet and plays both through for an autoplay run. PopupPet
 * rebuilds its pooled cards when it opens and whenever a species' list of pets changes; a tapped
 * card goes through SelectItem() to the InfoView. From there PressSell() opens PopupSellPet, whose
 * ClickSell() pays, shows the gifts and calls back so the panel redraws. PetSaleErrand presses the
 * same buttons one frame at a time and learns of a finished sale from the popup's sales counter.
 */
#include "pets/pet_collection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "persistence/data_manager.h"
#include "pets/purchases.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/time.h"
#include "services/analytic_controller.h"

namespace Ui::PopupPet {

// The list comes in by value, so sorting it leaves the caller's order alone. The sort must be
// stable, or species of equal speed could change places between two rebuilds.
std::vector<Pet::IPetUpgradeData*> SortedBySpeed(std::vector<Pet::IPetUpgradeData*> species) {
    std::stable_sort(species.begin(), species.end(), [](Pet::IPetUpgradeData* a, Pet::IPetUpgradeData* b) {
        return a->PetGoldGenerateSpeed() < b->PetGoldGenerateSpeed();
    });
    return species;
}

int HeartsPerMinute(float petGoldGenerateSpeed) {
    // In float, as the speed is kept: 0.375 × 60 is exactly 22.5 and must give 22, not 23.
    const double perMinute = static_cast<double>(petGoldGenerateSpeed * 60.0f);
    const double floor = std::floor(perMinute);
    const double rest = perMinute - floor;
    double whole = rest < 0.5 ? floor : floor + 1;
    // An exact half goes to the even neighbour: 22.5 has the even floor 22 and stays there, while
    // 23.5 has the odd floor 23 and becomes 24.
    if (rest == 0.5) whole = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    return static_cast<int>(whole);
}

// ---------------------------------------------------------------- stars
int PetStarView::PetStarToInt(Pet::PetStar star) {
    switch (star) {
        case Pet::PetStar::Common:
            return 1;
        case Pet::PetStar::Rare:
            return 2;
        case Pet::PetStar::Epic:
            return 3;
        case Pet::PetStar::Legendary:
            return 4;
    }
    // A value outside the four named stars, such as one cast from a number, counts as one star.
    return 1;
}

void PetStarView::UpdateView(int stars, bool haveOwned) {
    Platform::GameObject* go = gameObject();
    if (!go) return;
    int i = 0;
    for (const auto& child : go->Children()) {
        // Both the visibility and the colour are set on each child, so nothing is left over from
        // the species shown before. With more stars than children, all the children show.
        child->SetActive(i < stars);
        if (auto* image = child->GetComponent<Platform::Image>())
            image->color = haveOwned ? Platform::Color::White() : Platform::Color{0, 0, 0, 1};
        ++i;
    }
}

// ---------------------------------------------------------------- one card
void ItemView::Setup(Pet::IPetUpgradeData* data, std::function<void()> onClick) {
    _data = data;
    _onClick = std::move(onClick);
    // Seen() rather than HaveOwned(), so a card keeps its colours after the last pet is sold.
    // Without data the card shows as locked and keeps its old pictures.
    const bool owned = data && data->Seen();
    for (Platform::Image* image : {avatarLocked.Get(), avatarUnlocked.Get()})
        if (image && data) image->sprite = data->BigAvatar();
    if (avatarLocked) avatarLocked->gameObject()->SetActive(!owned);
    if (avatarUnlocked) avatarUnlocked->gameObject()->SetActive(owned);
}

void ItemView::OnClick() {
    if (_onClick) _onClick();
}

void ItemView::SetIsHighLight(bool on) {
    if (highLightView) highLightView->SetActive(on);
}

bool ItemView::IsHighLight() const {
    return highLightView && highLightView->ActiveSelf();
}

// ---------------------------------------------------------------- the detail panel
void InfoView::Setup(Pet::IPetUpgradeData* data) {
    // Stored before the null check, so after Setup(nullptr) PressSell() finds nothing to sell.
    _petData = data;
    if (!data) return;
    // A species sold to the last one stays in colour with its count at 0.
    const bool owned = data->Seen();
    if (ownedArea) ownedArea->SetActive(owned);
    if (notOwnedView) notOwnedView->SetActive(!owned);
    if (sellButtonView) sellButtonView->SetActive(data->HaveOwned());
    for (Platform::Image* image : {avatarLockedView.Get(), avatarUnlockedView.Get()})
        if (image) image->sprite = data->BigAvatar();
    if (avatarLockedView) avatarLockedView->gameObject()->SetActive(!owned);
    if (avatarUnlockedView) avatarUnlockedView->gameObject()->SetActive(owned);
    if (nameView) nameView->text = data->NameView();
    if (heartView) heartView->SetAString(std::to_string(HeartsPerMinute(data->PetGoldGenerateSpeed())));
    if (petStarView) petStarView->Setup(data->Star(), owned);
    if (eggView) {
        // Hidden first, so a species whose star no egg targets shows no egg instead of the
        // previous one. If several eggs target the star, the last in the store wins.
        eggView->SetEnabled(false);
        if (eggDataStore)
            for (Pet::IEggData* egg : eggDataStore->Data())
                if (egg->TargetPetStar() == data->Star()) {
                    eggView->sprite = egg->Avatar();
                    eggView->SetEnabled(true);
                }
    }
    if (ownedValueView) ownedValueView->text = std::to_string(data->ListAliveData().size());
}

void InfoView::PressSell() {
    if (!_petData || !_petData->HaveOwned()) return;
    auto* popup = popupEvent ? popupEvent->GetPopup<PopupSellPet::PopupSellPet>() : nullptr;
    if (!popup) return;
    Platform::Ref<InfoView> self(this);
    // The callback runs after the sale, when the panel may be gone or show another species. It
    // therefore tests self and redraws whatever _petData is by then.
    popup->Open(_petData, [self] {
        if (self) self->Setup(self->_petData);
    });
}

// ---------------------------------------------------------------- the album
void PopupPet::OnEnable() {
    // Dropping the old subscriptions first keeps a second enable from rebuilding the album twice
    // for each change.
    _subscriptions.clear();
    if (!petDataStore) return;
    Platform::Ref<PopupPet> self(this);
    for (Pet::PetUpgradeData* species : petDataStore->Species())
        _subscriptions.push_back(species->OnAliveDataChanged.SubscribeScoped(this, [self] {
            if (self) self->UpdateView();
        }));
}

void PopupPet::OnDisable() {
    _subscriptions.clear();
}

void PopupPet::OnOpen() {
    UpdateView();
}

void PopupPet::UpdateView() {
    ItemView* card = itemView.Get();
    if (!card || !petDataStore) return;
    Platform::GameObject* parent = card->gameObject()->Parent();
    // The template shares its parent with the cards, and Cards() picks out active children, so it
    // has to stay inactive or it would count as a card.
    card->gameObject()->SetActive(false);
    _pooler.InActiveAll();
    auto* templateRect = card->gameObject()->GetComponent<Platform::RectTransform>();
    const Platform::Vector2 origin = templateRect ? templateRect->anchoredPosition : Platform::Vector2{};
    // At least one column, because the layout below divides by this number.
    const int perRow = std::max(1, columns);
    int index = 0;
    Platform::Ref<PopupPet> self(this);
    for (Pet::IPetUpgradeData* species : SortedBySpeed(petDataStore->Data())) {
        ItemView* item = _pooler.GetObj(card, parent);
        if (!item) continue;
        Platform::GameObject* g = item->gameObject();
        g->SetLocalScale({1, 1, 1});
        g->SetLocalRotation(0);
        g->SetLocalPosition({0, 0, 0});
        // Each card is sent behind its siblings, so sibling order follows the sorted order
        // whatever order the pool hands cards out in. Cards() and SelectFirstItem() depend on
        // that.
        g->SetSiblingIndex(static_cast<int>(parent ? parent->ChildCount() : 0));
        // Cards fill a row from left to right, then move down. With 4 columns and steps of 150 and
        // 160, index 5 is column 1 of row 1: 150 right of the template and 160 below it.
        if (auto* rect = g->GetComponent<Platform::RectTransform>())
            rect->anchoredPosition = {origin.x + cellStep.x * static_cast<float>(index % perRow),
                                      origin.y - cellStep.y * static_cast<float>(index / perRow)};
        Platform::Ref<ItemView> itemRef(item);
        item->Setup(species, [self, itemRef] {
            if (self && itemRef) self->SelectItem(itemRef.Get());
        });
        item->Active();
        ++index;
    }
    // The scrolled strip holds every row.
    if (auto* content = parent ? parent->GetComponent<Platform::RectTransform>() : nullptr) {
        // Rounds up so a part-filled row counts: 9 cards in 4 columns give (9 + 3) / 4 = 3 rows,
        // and no cards give 0.
        const int rows = (index + perRow - 1) / perRow;
        content->sizeDelta.y = cellStep.y * static_cast<float>(rows);
    }
    // A rebuild always moves the selection back to the first card, also when a purchase or sale
    // caused it.
    SelectFirstItem();
}

std::vector<ItemView*> PopupPet::Cards() const {
    std::vector<ItemView*> out;
    ItemView* card = itemView.Get();
    Platform::GameObject* parent = card ? card->gameObject()->Parent() : nullptr;
    if (!parent) return out;
    for (const auto& child : parent->Children())
        if (child->ActiveSelf())
            if (auto* item = child->GetComponent<ItemView>()) out.push_back(item);
    return out;
}

ItemView* PopupPet::CardOf(const Pet::IPetUpgradeData* data) const {
    for (ItemView* item : Cards())
        if (item->Data() == data) return item;
    return nullptr;
}

void PopupPet::SelectFirstItem() {
    const auto cards = Cards();
    if (!cards.empty()) SelectItem(cards.front());
}

void PopupPet::SelectItem(ItemView* item) {
    if (!item) return;
    if (infoView) infoView->Setup(item->Data());
    // Pooled cards keep their highlight, so all shown cards are cleared before the picked one is
    // lit.
    for (ItemView* card : Cards()) card->SetIsHighLight(false);
    item->SetIsHighLight(true);
}

void ScrollClamp::Update() {
    Platform::RectTransform* c = content.Get();
    Platform::RectTransform* v = viewport.Get();
    if (!c || !v) return;
    // How far the content may travel: 480 of content in a viewport of 300 leaves 180, so y stays
    // within 0 to 180. Content shorter than the viewport gives 0 and stays at the top.
    const float room = std::max(0.0f, c->sizeDelta.y - v->GetRect().height);
    const float y = std::clamp(c->anchoredPosition.y, 0.0f, room);
    if (y != c->anchoredPosition.y || c->anchoredPosition.x != 0) c->anchoredPosition = {0, y};
}

}  // namespace Ui::PopupPet

namespace Ui::PopupSellPet {

void PopupSellPet::Open(Pet::IPetUpgradeData* data, std::function<void()> onSoldCallback) {
    // The pet and the callback are replaced before the base popup opens, so nothing that runs
    // during opening sees those of the last sale.
    _data = data;
    _onSold = std::move(onSoldCallback);
    Popup::Open();
    if (!data) return;
    if (avatarPetView) avatarPetView->sprite = data->BigAvatar();
    if (goldValue) goldValue->text = data->GoldSellBonus().ToString();
    if (heartValue) heartValue->text = data->HeartSellBonus().ToString();
    if (lastPetView) {
        const bool last = data->ListAliveData().size() == 1;
        lastPetView->gameObject()->SetActive(last);
        if (last) {
            std::string text = lastPetFormat;
            for (std::size_t at; (at = text.find("{0}")) != std::string::npos;)
                text.replace(at, 3, data->NameView());
            lastPetView->text = text;
        }
    }
}

void PopupSellPet::ClickSell() {
    if (!Showing()) return;
    Pet::IPetUpgradeData* data = _data;
    if (!Pet::PetSale::CanSell(data)) {
        Platform::Log::WarningCtx(this, "No Pet To Sell");
        Close();
        return;
    }
    // Closed before paying: ClickSell() starts by testing Showing(), so a second tap during the
    // sale finds the popup put away.
    Close();
    const Pet::PetSale::Proceeds paid = *Pet::PetSale::Pay(*data, goldStore.Get(), heartStore.Get());
    if (openGift) {
        // The nested callback holds its own copy of the function, so the heart gift can still open
        // after the gold one closes, even if this popup is gone. Amounts lose their fraction: 12.9
        // shows as 12.
        auto open = openGift;
        const int hearts = static_cast<int>(static_cast<double>(paid.hearts));
        open(SellGift::Gold, static_cast<int>(static_cast<double>(paid.gold)),
             [open, hearts] { open(SellGift::Heart, hearts, nullptr); });
    }
    Pet::PetSale::HandOver(*data);
    ++_sales;
    onSold.Invoke();
    // Runs a copy, since the callback may open this popup again and so replace _onSold while it is
    // still running.
    if (auto callback = _onSold) callback();
    Analytics::AnalyticControllerExtension::LogSellPet();
}

}  // namespace Ui::PopupSellPet

namespace Ui::PopupPet {

// _sold and _seenSales stay as they are. The popup's counter is not reset either, so clearing
// _seenSales would count old sales again.
void PetSaleErrand::Reset() {
    _done = false;
    _soldThisVisit = false;
    _tries = 0;
}

// Returns true while the errand should go on, also when the button could not be pressed this
// frame. Failed frames add up until a press succeeds; the 601st in a row ends the errand until
// Reset().
bool PetSaleErrand::Press(Shell::AutoplayHands& hands, Platform::Button* button) {
    if (hands.PressIfShowing(button)) {
        _tries = 0;
        return true;
    }
    // Not reachable yet (a popup opening takes no taps for a moment); not forever.
    if (++_tries > 600) {
        Platform::Log::Warning("autoplay: the pet sale gave up on {0}",
                               button ? button->gameObject()->Name() : "");
        _done = true;
        return false;
    }
    return true;
}

bool PetSaleErrand::Step(Shell::AutoplayHands& hands, Pet::PetDataStore* pets, bool picture) {
    if (_done || !pets) return false;
    if (picture && !pictureOnCollection) return false;
    if (PopupSellPet::PopupSellPet* sell = sellPopup.Get(); sell && sell->Sales() != _seenSales) {
        _sold += sell->Sales() - _seenSales;
        _seenSales = sell->Sales();
        _soldThisVisit = true;
    }
    // Left null when there is nothing to sell or this visit's sale is done. The steps below then
    // close what is open instead of going further in.
    Pet::PetUpgradeData* target = nullptr;
    if (picture) {
        // The rarest species owned (the most of them among equals): the most stars to show.
        for (Pet::PetUpgradeData* species : pets->Species())
            if (species->HaveOwned() &&
                (!target || species->Star() > target->Star() ||
                 (species->Star() == target->Star() && species->OwnedPetCount() > target->OwnedPetCount())))
                target = species;
    } else if (!_soldThisVisit) {
        for (Pet::PetUpgradeData* species : pets->Species())
            if (species->OwnedPetCount() > sellAbove) {
                target = species;
                break;
            }
    }
    // The step is worked out afresh each frame from which popup shows, from the gift through the
    // question and the album to the farm. Whichever may lie over another must be dealt with first.
    if (giftPopup && giftPopup->Showing()) return Press(hands, giftClaim.Get());
    if (sellPopup && sellPopup->Showing())
        return Press(hands, target && !picture ? confirmButton.Get() : sellClose.Get());
    if (PopupPet* album = collection.Get(); album && album->Showing()) {
        if (!target) return Press(hands, collectionClose.Get());
        ItemView* card = album->CardOf(target);
        // Taps the card until the panel shows the target, so the sell button cannot act on another
        // species.
        if (card && (!album->infoView || album->infoView->PetData() != target))
            return Press(hands, card->button.Get());
        if (!picture) return Press(hands, sellButton.Get());
        // The picture: the album at rest on that species, then the run ends.
        _pictureTime += Platform::Time::UnscaledDeltaTime();
        // Adds up unscaled time, so a changed game speed does not alter the 1.5 seconds. The
        // output is flushed before quitting so the line is not lost.
        if (_pictureTime > 1.5f) {
            std::printf("autoplay: stopped on the pet collection with %d pets\n", pets->OwnedPetCount());
            std::fflush(stdout);
            Platform::Application::Quit();
        }
        return true;
    }
    if (target) return Press(hands, openButton.Get());
    _done = true;
    return false;
}

}  // namespace Ui::PopupPet

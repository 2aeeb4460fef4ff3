/*
 * Holds one food as the current wish, draws one at random when none is set, and updates the shown
 * sprite to match.
 */
#include "pets/wish_bubble_view.h"

#include "platform/log.h"
#include "platform/random.h"

namespace Pet {

IFoodData* WishBubbleView::WishData() {
    // Stays null when there is no food to pick, so callers must check the result.
    if (!_wishData) RandomWish();
    return _wishData.Get();
}

void WishBubbleView::SetWishData(IFoodData* food) {
    // Another IFoodData type casts to null, and the next WishData call then draws a random wish.
    _wishData = Platform::Ref<FoodData>(dynamic_cast<FoodData*>(food));
    Refresh();
}

void WishBubbleView::RandomWish() {
    if (!foodsStore || foodsStore->data.empty()) {
        Platform::Log::Warning("No food for a pet to wish for");
        return;
    }
    const int i = Platform::Random::Range(0, static_cast<int>(foodsStore->data.size()));
    _wishData = foodsStore->data[static_cast<std::size_t>(i)];
    Refresh();
}

void WishBubbleView::Refresh() {
    if (foodView && _wishData) foodView->sprite = _wishData->Avatar();
}

}  // namespace Pet

#pragma once
// The bubble over a sleeping pet with the food it wishes for.
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet {

class WishBubbleView : public Platform::Component, public IWishBubbleView {
    TM_COMPONENT(WishBubbleView)
  public:
    Platform::Ref<Platform::SpriteRenderer> foodView;
    Platform::Ref<FoodDataStore> foodsStore;

    IFoodData* WishData() override;
    void SetWishData(IFoodData* food);
    void RandomWish() override;

  private:
    void Refresh();
    Platform::Ref<FoodData> _wishData;
};

}  // namespace Pet

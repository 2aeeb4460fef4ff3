#pragma once
// The meals the player sees: the food button's count, the "-1" that rises from it, the toast of
// meals taken while away.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace Pet {

// What the player sees of meals: the Food button's count of units held, a small "-1 🌽" rising
// from it at every meal, and, for the meals the pets took for the time the game was closed, one
// toast that sums them up when the farm shows them.
class MealsView : public Platform::Component {
    TM_COMPONENT(MealsView)
  public:
    Platform::Ref<FoodDataStore> foods;
    Platform::Ref<Platform::Text> countView;
    // The rising texts, reused in turn; each starts where its rectangle was laid out.
    std::vector<Platform::Ref<Platform::Text>> flyTexts;
    float flyDistance = 60;
    float flySeconds = 1.2f;
    // Shows the toast of the meals taken for the time away, given in words ("2 🌽 1 🥕").
    std::function<void(const std::string&)> toastAwayMeals;

    void OnMeal(IFoodData* food, bool whileAway);
    // The total of every food held, as the button shows it.
    int UnitsHeld() const;
    // The scene fills the fields after the component is added: it listens from its Start, and
    // again whenever it is enabled.
    void Start() override { Listen(); }
    void OnEnable() override { Listen(); }
    void OnDisable() override { _subscriptions.clear(); }
    void Update() override;
    // Frames while a toast is to be summed or a number flies up.
    double UpdateDueIn() const override;
    // The foods eaten while away, in the toast's words ("2 🌽 1 🥕"); empty when none.
    std::string AwayMeals() const;

  private:
    void Listen();
    void RefreshCount();
    struct Fly {
        Platform::Vector2 from;
        float age = -1;  // below 0: resting
    };
    std::vector<Fly> _flies;
    std::size_t _nextFly = 0;
    // Foods eaten while away, in the order first eaten.
    std::vector<std::pair<std::string, int>> _away;
    int _awayFrames = 0;
    std::vector<Platform::Subscription> _subscriptions;
};

}  // namespace Pet

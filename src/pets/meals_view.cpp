/*
 * Turns each meal into what the player sees. OnMeal refreshes the count, starts one rising text
 * and, for a meal taken while away, adds to a tally by icon. Update then moves the texts and hands
 * the finished tally to the toast. UpdateDueIn returns 0 while either is pending, since both
 * advance only in Update.
 */
#include "pets/meals_view.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"

namespace Pet {

namespace {
// The name counts only when it starts with the prefix: "emoji:🌽" gives "🌽", a picture with another
// name gives the food's name, and null gives an empty text.
std::string FoodIcon(const IFoodData* food) {
    const std::string name = food ? food->Avatar().name : std::string();
    const std::string emoji = "emoji:";
    return name.rfind(emoji, 0) == 0 ? name.substr(emoji.size()) : (food ? food->Name() : std::string());
}
}  // namespace

void MealsView::Listen() {
    // Start and OnEnable both come here; without the clearing, one change would be handled twice.
    _subscriptions.clear();
    Platform::Ref<MealsView> self(this);
    if (foods)
        for (const auto& food : foods->data)
            if (food)
                _subscriptions.push_back(food->OnChanged.SubscribeScoped(this, [self] {
                    if (self) self->RefreshCount();
                }));
    RefreshCount();
}

int MealsView::UnitsHeld() const {
    int n = 0;
    if (foods)
        for (const auto& food : foods->data)
            if (food) n += std::max(0, food->Owned());
    return n;
}

void MealsView::RefreshCount() {
    if (countView) countView->text = std::to_string(UnitsHeld());
}

void MealsView::OnMeal(IFoodData* food, bool whileAway) {
    RefreshCount();
    const std::string icon = FoodIcon(food);
    if (!flyTexts.empty()) {
        // Start positions are read at the first meal, before a text has moved. Read later, they
        // could be those of a text halfway up, and each flight would start higher.
        if (_flies.size() != flyTexts.size()) {
            _flies.assign(flyTexts.size(), Fly{});
            for (std::size_t i = 0; i < flyTexts.size(); ++i)
                if (auto* rt = flyTexts[i]
                                   ? flyTexts[i]->gameObject()->GetComponent<Platform::RectTransform>()
                                   : nullptr)
                    _flies[i].from = rt->anchoredPosition;
        }
        const std::size_t i = _nextFly++ % flyTexts.size();
        if (Platform::Text* t = flyTexts[i].Get()) {
            t->text = "−1 " + icon;
            t->gameObject()->SetActive(true);
            _flies[i].age = 0;
        }
    }
    if (!whileAway) return;
    auto it = std::find_if(_away.begin(), _away.end(), [&](const auto& e) { return e.first == icon; });
    if (it == _away.end()) {
        _away.emplace_back(icon, 1);
    } else {
        ++it->second;
    }
    // Each further meal restarts the wait, so the toast goes out at the second Update after the
    // last one.
    _awayFrames = 0;
}

std::string MealsView::AwayMeals() const {
    std::string out;
    for (const auto& [icon, count] : _away)
        out += (out.empty() ? "" : " ") + std::to_string(count) + " " + icon;
    return out;
}

double MealsView::UpdateDueIn() const {
    if (!_away.empty()) return 0;
    for (const Fly& fly : _flies)
        if (fly.age >= 0) return 0;
    return kNotDue;
}

void MealsView::Update() {
    // The pets put on the farm eat in the same frame; the toast waits one frame to sum them.
    if (!_away.empty() && ++_awayFrames > 1) {
        const std::string meals = AwayMeals();
        Platform::Log::Info("Pets ate while away: {0}", meals);
        if (toastAwayMeals) toastAwayMeals(meals);
        _away.clear();
    }
    const float dt = Platform::Time::DeltaTime();
    for (std::size_t i = 0; i < _flies.size() && i < flyTexts.size(); ++i) {
        Fly& fly = _flies[i];
        Platform::Text* t = flyTexts[i].Get();
        if (fly.age < 0 || !t) continue;
        fly.age += dt;
        const float k = std::min(1.0f, fly.age / std::max(0.01f, flySeconds));
        if (auto* rt = t->gameObject()->GetComponent<Platform::RectTransform>())
            rt->anchoredPosition = {fly.from.x, fly.from.y + flyDistance * k};
        // Opaque for the first 60% of the flight, then fading evenly: at k = 0.8 alpha is 0.5, at
        // 1 it is 0.
        t->color.a = k < 0.6f ? 1.0f : 1.0f - (k - 0.6f) / 0.4f;
        if (k >= 1) {
            fly.age = -1;
            t->gameObject()->SetActive(false);
        }
    }
}

}  // namespace Pet

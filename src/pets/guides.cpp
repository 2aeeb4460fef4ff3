/*
 * Decides when the player is pointed towards buying an egg or the hearts leaderboard, and moves
 * those pointers. A hint is hidden for good once its passed flag is set; until then the egg hints
 * follow a CanBuy answer and the leaderboard hint follows the level. The red dot's CanBuy also
 * drives the hint at the shop button, and both are worked out again when gold changes.
 */
#include "pets/guides.h"

#include <cmath>

#include "pets/shops.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace Pet::Raw {

namespace {
// The first pet comes with the free egg; a second one means an egg was bought and hatched.
bool OwnsABoughtPet(const Platform::InterfaceObject<IPetDataStore>& store) {
    // A missing store counts as no bought pet, so the hints are not passed by mistake.
    IPetDataStore* pets = store.TryValue();
    return pets && pets->OwnedPetCount() > 1;
}
}  // namespace

// ---------------------------------------------------------------- the red dot
bool RedDotEgg::CanBuy() const {
    // While the area holds an egg the answer is no, however much gold there is.
    if (IPetAreaView* area = petArea.TryValue(); area && area->CurrentEggData()) return false;
    if (!goldStore || !eggDataStore) return false;
    const DataManager::Money held = goldStore->Money();
    // One affordable egg is enough, and an exact price counts: with 100 gold and eggs at 250 and
    // 100, the second gives true.
    for (IEggData* egg : eggDataStore->Data())
        if (held >= egg->Cost()) return true;
    return false;
}

void RedDotEgg::UpdateView() {
    if (dotView) dotView->SetEnabled(CanBuy());
}

void RedDotEgg::OnEnable() {
    _onGold.Reset();
    if (goldStore) {
        // The callback holds a Ref rather than a bare this, so it can test whether the view still
        // exists before touching it.
        Platform::Ref<RedDotEgg> self(this);
        _onGold = goldStore->OnMoneyChanged.SubscribeScoped([self] {
            if (self) self->UpdateView();
        });
    }
    UpdateView();
}

// ---------------------------------------------------------------- the hint at the buy-egg button
void TutorialClickToOpenShopBuyEggView::AutoCheckPassed() {
    // The flag is only ever raised here: a pet count that falls back to one does not bring the
    // hint back.
    if (passedTutorial && OwnsABoughtPet(petDataStore)) passedTutorial->SetValue(true);
}

void TutorialClickToOpenShopBuyEggView::UpdateView() {
    const bool passed = passedTutorial && passedTutorial->Value();
    const bool can = redDotEggView && redDotEggView->CanBuy();
    if (tutView) tutView->SetActive(!passed && can);
}

void TutorialClickToOpenShopBuyEggView::OnPassedTut() {
    if (passedTutorial) passedTutorial->SetValue(true);
    UpdateView();
}

void TutorialClickToOpenShopBuyEggView::OnEnable() {
    // Comes before UpdateView, which reads the flag; the other way round, a player with two pets
    // would still be shown the hint.
    AutoCheckPassed();
    UpdateView();
    _onGold.Reset();
    if (gold) {
        Platform::Ref<TutorialClickToOpenShopBuyEggView> self(this);
        _onGold = gold->OnMoneyChanged.SubscribeScoped([self] {
            if (self) self->UpdateView();
        });
    }
}

// ---------------------------------------------------------------- the hint inside the egg shop
void TutorialClickToBuyEggView::AutoCheckPassed() {
    if (passedTutorial && OwnsABoughtPet(petDataStore)) passedTutorial->SetValue(true);
}

void TutorialClickToBuyEggView::UpdateView() {
    const bool passed = passedTutorial && passedTutorial->Value();
    const bool can = buttonBuy && buttonBuy->CanBuy();
    if (tutView) tutView->SetActive(!passed && can);
}

void TutorialClickToBuyEggView::OnPassedTut() {
    if (passedTutorial) passedTutorial->SetValue(true);
    UpdateView();
}

void TutorialClickToBuyEggView::OnEnable() {
    AutoCheckPassed();
    UpdateView();
}

// ---------------------------------------------------------------- the hints' motion
void HintBob::OnEnable() {
    _t = 0;
    // The rest position is read on the first enable only, so a later enable cannot take a shifted
    // position as the new base and drift.
    if (!_based) {
        if (auto* rect = gameObject()->GetComponent<Platform::RectTransform>()) {
            _base = {rect->anchoredPosition.x, rect->anchoredPosition.y, 0};
        } else {
            _base = gameObject()->LocalPosition();
        }
        _based = true;
    }
    Apply(0);
}

void HintBob::OnDisable() {
    if (_based) Apply(0);
}

void HintBob::Update() {
    _t += Platform::Time::UnscaledDeltaTime();
    const float s = std::sin(_t * frequency * 2 * 3.14159265f);
    // The square keeps the offset between 0 and amplitude, so the hint never swings behind its
    // rest position. It also doubles the rate: at frequency 1 the peak comes at 0.25 s and the
    // return at 0.5 s, two bobs a second.
    Apply(amplitude * s * s);
}

void HintBob::Apply(float offset) {
    const float x = _base.x + direction.x * offset;
    const float y = _base.y + direction.y * offset;
    if (auto* rect = gameObject()->GetComponent<Platform::RectTransform>()) {
        rect->anchoredPosition = {x, y};
    } else {
        gameObject()->SetLocalPosition({x, y, _base.z});
    }
}

void PunchScale::Play() {
    _t = 0;
}

void PunchScale::Update() {
    // A negative time means at rest; Play sets it to 0 to start, or to restart a punch under way.
    if (_t < 0) return;
    _t += Platform::Time::UnscaledDeltaTime();
    // Half a sine wave: with size 1.2 and duration 0.4 the scale reaches 1.2 at 0.2 s. From the
    // end on, k is exactly 0, so the last frame restores scale 1, and a zero duration never
    // reaches the division.
    const float k = _t >= duration ? 0 : std::sin(3.14159265f * _t / duration);
    const float s = 1 + (size - 1) * k;
    gameObject()->SetLocalScale({s, s, 1});
    if (_t >= duration) _t = -1;
}

// A punch cut short would otherwise leave the object enlarged, as Update no longer runs to finish
// it.
void PunchScale::OnDisable() {
    _t = -1;
    gameObject()->SetLocalScale({1, 1, 1});
}

}  // namespace Pet::Raw

namespace Pet::Raw::TotalHeartView {

void LeaderboardTutorialView::UpdateView() {
    if (!tutView) return;
    if (passedTutorial && passedTutorial->Value()) {
        tutView->SetActive(false);
        return;
    }
    // The threshold itself counts: with a minimum of 3 the hint is hidden at 2 and shown from 3.
    // Without a level object it stays hidden.
    tutView->SetActive(levelIndex && levelIndex->Value() >= minLevelIndexToShow);
}

void LeaderboardTutorialView::OnPassedTut() {
    if (passedTutorial) passedTutorial->SetValue(true);
    UpdateView();
}

void LeaderboardTutorialView::OnEnable() {
    UpdateView();
    _onLevel.Reset();
    if (levelIndex) {
        Platform::Ref<LeaderboardTutorialView> self(this);
        _onLevel = levelIndex->OnDataObjectChanged.SubscribeScoped([self] {
            if (self) self->UpdateView();
        });
    }
}

}  // namespace Pet::Raw::TotalHeartView

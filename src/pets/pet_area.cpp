/*
 * Puts the egg and the pets on the farm and reacts to changes in their data. OnEnable subscribes
 * to the catalogue and starts IeEnable, which waits for the level gate, gives the first egg,
 * builds the views and ends in the countdown loop. After that events drive the farm: a bought egg
 * takes the single spot, and an opened one frees it and adds a pet to its species. Drops of gold
 * and hearts pass through a router that may turn them into a bonus, and pausing the app schedules
 * the egg reminder.
 */
#include "pets/pet_area.h"

#include <fmt/format.h>

#include <algorithm>

#include "persistence/data_manager.h"
#include "pets/egg_countdown.h"
#include "pets/farm_gate.h"
#include "pets/hatchery.h"
#include "pets/purchases.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/wiring.h"

namespace Pet {

using Platform::Vector3;

// ---------------------------------------------------------------- geometry
float PetAreaView::HalfCamWidth() const {
    return FarmCameraFit::HalfWidth(cam.Get());
}

Vector3 PetAreaView::CamMin() const {
    return FarmCameraFit::LeftEdge(cam.Get());
}

Vector3 PetAreaView::CamMax() const {
    return FarmCameraFit::RightEdge(cam.Get());
}

Vector3 PetAreaView::RandomPetPosition() const {
    const float minX = minPetAnchor ? minPetAnchor->Position().x : CamMin().x;
    const float maxX = CamMax().x - camPaddingWidth;
    const Vector3 base = petStore ? petStore->Position() : Vector3{};
    // When the padding leaves no room to the right of minX, the range shrinks to minX instead of
    // turning round.
    const float x = Platform::Random::Range(minX, std::max(minX, maxX));
    const float spread = roster.lineSpread;
    if (spread <= 0) return {x, base.y, base.z};
    const float dy = Platform::Random::Range(-spread * 0.5f, spread * 0.5f);
    // Depth follows height at a hundredth, so pets at different heights also differ in z: a spread
    // of 0.4 gives dy from -0.2 to 0.2 and shifts z by at most 0.002.
    return {x, base.y + dy, base.z + dy * 0.01f};
}

void PetAreaView::FitCamera() {
    if (!cameraFit.Fit(cam.Get(), floorView.Get(), minPetAnchor.Get())) return;
    if (!minPetAnchor) return;
    // The pets on screen walk the range the new shape leaves them.
    const float minX = minPetAnchor->Position().x, maxX = CamMax().x - camPaddingWidth;
    for (const auto& pet : _petRefs)
        if (pet) pet->SetWalkRange(minX, maxX);
}

std::vector<IPetUpgradeData*> PetAreaView::ListPetData() const {
    return petDataStore ? petDataStore->Data() : std::vector<IPetUpgradeData*>{};
}

std::vector<IEggData*> PetAreaView::ListEggData() const {
    return eggDataStore ? eggDataStore->Data() : std::vector<IEggData*>{};
}

// ---------------------------------------------------------------- activation
void PetAreaView::OnEnable() {
    if (instanceObject) instanceObject->Setup(this, this);
    // The egg area and the buy button are hidden only before the first opening; a farm enabled
    // again keeps them as they were.
    if (!_open && eggArea) eggArea->SetActive(false);
    FitCamera();
    if (buttonBuyEgg && !_open) buttonBuyEgg->gameObject()->SetActive(false);
    // Dropped before subscribing anew, so that enabling again never leaves two handlers on one egg
    // or species.
    _subscriptions.clear();
    Platform::Ref<PetAreaView> self(this);
    if (eggDataStore)
        for (const auto& egg : eggDataStore->data)
            if (egg)
                _subscriptions.push_back(egg->OnEggBought.SubscribeScoped(this, [self] {
                    if (self) self->OnUserBoughtEgg();
                }));
    if (petDataStore)
        for (const auto& species : petDataStore->data)
            if (species)
                _subscriptions.push_back(species->OnAliveDataChanged.SubscribeScoped(this, [self] {
                    if (self) self->OnPetUpgradeDataHaveAliveDataChanged();
                }));
    CancelNotification();
    StartCoroutine(IeEnable());
}

void PetAreaView::OnDisable() {
    _subscriptions.clear();
    if (instanceObject) instanceObject->Clear(this);
}

void PetAreaView::OnDestroy() {
    _subscriptions.clear();
    if (instanceObject) instanceObject->Clear(this);
}

Platform::Task PetAreaView::IeEnable() {
    if (!_open) co_await Platform::WaitSeconds(1);
    // A locked farm waits for the level to change instead of asking every frame, so the loop
    // can rest while the puzzle stands still.
    while (!FarmGate::Passed(levelIndex.Get(), requireLevelIndex.Get())) {
        // Lives for one pass of the loop: when the level changes the gate is asked again, and a
        // gate still shut makes a new subscription.
        Platform::Subscription watch;
        if (DataManager::SavedDataIntObject* level = levelIndex.Get())
            watch = level->OnDataObjectChanged.SubscribeScoped(this, [this] { _levelChanged.Raise(); });
        else
            co_await Platform::WaitSeconds(1);
        co_await Platform::WaitFor(_levelChanged);
    }
    // Set before the first egg is given, because OnUserBoughtEgg ignores purchases while this is
    // false.
    _open = true;
    if (eggArea) eggArea->SetActive(true);
    if (Hatchery::GiveFirstEgg(ownedFirstEgg.Get(), ListEggData())) onFirstEggGiven.Invoke();
    GeneratePets();
    // A view can be here already, from a purchase event during the gift or from before the farm
    // was disabled. GenerateEggs skips the egg shown, so without this check it could put another
    // owned egg on the same spot.
    if (!_currentEggView) GenerateEggs();
    if (buttonBuyEgg) buttonBuyEgg->gameObject()->SetActive(!_currentEgg);
    co_await IeUpdateTime();
}

void PetAreaView::Update() {
    // A window made wider or narrower: the floor fills the width again.
    if (cameraFit.Stale(cam.Get())) FitCamera();
    const bool shown = eggArea && eggArea->ActiveInHierarchy();
    if (shown == _eggAreaShown) return;
    _eggAreaShown = shown;
    // Hidden, the countdown waits; shown again, it is right in this very frame.
    if (shown) ShowCountdown();
    // This wakes the countdown loop if it rests on the event. A loop in its timed wait is not
    // listening and sees the change when that wait ends.
    _countdownChanged.Raise();
}

void PetAreaView::ShowCountdown() {
    // Done before SecondRemained is read below, so the time shown is the one after catching up.
    if (_currentEgg) _currentEgg->CatchUpWithClock();
    if (!timeView) return;
    IEggData* egg = CurrentEggData();
    if (EggCountdown::Shows(egg))
        timeView->Show(egg->SecondRemained());
    else
        timeView->Hide();
}

// Never returns, so IeEnable must await it last. With nothing to count it sleeps until
// _countdownChanged is raised; code that puts an egg on the spot, takes it away or changes its
// time must raise that event, or the display stays as it was.
Platform::Task PetAreaView::IeUpdateTime() {
    for (;;) {
        ShowCountdown();
        // Nothing to count, or the farm out of sight: nothing changes on screen until an egg
        // comes, time is skipped or the farm shows.
        IEggData* egg = CurrentEggData();
        const bool counting = EggCountdown::Shows(egg) && eggArea && eggArea->ActiveInHierarchy();
        if (counting)
            co_await Platform::WaitRealSeconds(EggCountdown::NextChangeIn(egg->SecondRemained()));
        else
            co_await Platform::WaitFor(_countdownChanged);
    }
}

// ---------------------------------------------------------------- eggs
void PetAreaView::OnUserBoughtEgg() {
    // The spot holds one egg. A purchase made before the farm opens is not lost: IeEnable looks
    // for owned eggs once the gate is passed.
    if (!_currentEgg && _open) GenerateEggs();
}

void PetAreaView::GenerateEggs() {
    IEggData* egg = Hatchery::NextEggToShow(ListEggData(), _currentEgg ? _currentEgg->Id() : std::string());
    if (!egg) return;
    GenerateEgg(egg);
    OnEggGenerated();
    Platform::Log::Info("Generated Egg: {0} {1}", egg->Id(), egg->Description());
}

void PetAreaView::GenerateEgg(IEggData* data) {
    IEggView* templateView = data ? data->EggView() : nullptr;
    if (!templateView || !eggStore) {
        Platform::MissingReference(nullptr, "eggView", Platform::LogLevel::Error);
        return;
    }
    Platform::GameObject* copy =
        Platform::Instantiate(*templateView->Component()->gameObject(), eggStore.Get());
    copy->SetLocalScale({1, 1, 1});
    copy->SetLocalRotation(0);
    auto* view = copy->GetComponent<EggView>();
    if (!view) return;
    // Init and the open handler come before SetActive, so the view has its data and its listener
    // by the time the copy is switched on.
    view->Init(data);
    Platform::Ref<PetAreaView> self(this);
    Platform::Ref<EggView> viewRef(view);
    _eggOpenedSubscription = view->OnEggOpened().SubscribeScoped(this, [self, viewRef] {
        if (self && viewRef) self->OnEggOpened(viewRef.Get());
    });
    copy->SetActive(true);
    // Held as the concrete EggData because CatchUpWithClock is not part of IEggData; an egg of
    // another type leaves _currentEgg empty.
    _currentEgg = Platform::Ref<EggData>(dynamic_cast<EggData*>(data));
    _currentEggView = Platform::Ref<IEggView>(view, view);
    _countdownChanged.Raise();
    if (buttonBuyEgg) buttonBuyEgg->gameObject()->SetActive(false);
    if (particleSwapView) particleSwapView->Emit(eggStore->Position());
}

void PetAreaView::OnEggGenerated() {
    // With no pet owned yet the flag stays untouched, so a new player's first egg does not raise
    // it; the next egg shown after a hatch does.
    if (_currentEgg && petDataStore && petDataStore->OwnedPetCount() > 0 && flagCanRequestNotification)
        flagCanRequestNotification->SetValue(true);
}

void PetAreaView::OnEggOpened(IEggView* eggView) {
    IEggData* egg = eggView ? eggView->TargetData() : nullptr;
    // The spot is cleared before BuyNewPet, so handlers run by the new pet find no egg there. The
    // egg's data was taken from the view above and is still at hand for choosing the species.
    _currentEgg.Reset();
    _currentEggView.Reset();
    ShowCountdown();
    _countdownChanged.Raise();
    if (IPetUpgradeData* species = egg ? GetNewPetFromEgg(egg) : nullptr) {
        species->BuyNewPet();
        ++_eggsHatched;
        onPetHatched.Invoke();
        DataManager::DataManager::SaveSoon();
    }
    if (buttonBuyEgg) buttonBuyEgg->gameObject()->SetActive(true);
    if (particleSwapView && eggStore) particleSwapView->Emit(eggStore->Position());
}

IPetUpgradeData* PetAreaView::GetNewPetFromEgg(IEggData* eggData) const {
    return eggData ? Hatchery::SpeciesFor(*eggData, ListPetData()) : nullptr;
}

void PetAreaView::SkipTime(double seconds, const std::string& text) {
    if (textFlyUpGenerator && eggStore) textFlyUpGenerator->Generate(text, eggStore->Position());
    // The text flies up even when no egg is on the spot; only the skipping needs one.
    if (IEggData* egg = CurrentEggData()) egg->SkipTime(seconds);
    _countdownChanged.Raise();
}

std::optional<Platform::DateTime> PetAreaView::CurrentEggReadyTime() const {
    IEggData* egg = CurrentEggData();
    if (!egg || !egg->Owned()) return std::nullopt;
    // The remaining time is added to the present clock: 600 seconds left at 14:00 gives 14:10.
    return Platform::Clock::Now().AddSeconds(egg->SecondRemained());
}

void PetAreaView::HatchNow() {
    if (IEggData* egg = CurrentEggData()) {
        const double left = egg->SecondRemained();
        // Skips exactly what is left and leaves an egg that is already ready alone. It does not
        // call Open, so the pet comes only when the egg is opened.
        if (left > 0) egg->SkipTime(left);
    }
    _countdownChanged.Raise();
}

// ---------------------------------------------------------------- pets
void PetAreaView::GeneratePets() {
    // Views whose object went away with the scene are no longer on screen.
    for (std::size_t i = _petRefs.size(); i-- > 0;)
        if (!_petRefs[i]) {
            // The two lists match by index and must lose the same entry together. _petRefs can
            // tell that a view is gone, while the other holds plain pointers, so this runs before
            // Reconcile reads them. Going backwards keeps the indices still to be checked valid.
            _petRefs.erase(_petRefs.begin() + static_cast<long>(i));
            _listGeneratedPet.erase(_listGeneratedPet.begin() + static_cast<long>(i));
        }
    const PetRoster::Plan plan =
        PetRoster::Reconcile(_listGeneratedPet, PetRoster::Wanted(petDataStore.Get(), roster.maxShown));
    for (IPetView* view : plan.leaving) RemovePet(view);
    for (const PetRoster::Entry& e : plan.coming) GeneratePet(e.species, e.record);
}

void PetAreaView::GeneratePet(IPetUpgradeData* data, std::shared_ptr<PetAliveData> aliveData) {
    IPetView* templateView = data ? data->PetView() : nullptr;
    if (!templateView || !petStore) {
        Platform::MissingReference(nullptr, "pet", Platform::LogLevel::Error);
        return;
    }
    Platform::GameObject* original = templateView->Component()->gameObject();
    Platform::GameObject* copy = Platform::Instantiate(*original, petStore.Get());
    // A pet keeps the scale of its template, whereas an egg is set to 1.
    copy->SetLocalScale(original->LocalScale());
    copy->SetLocalRotation(0);
    auto* view = copy->GetComponent<PetView>();
    if (!view) return;
    const float minX = minPetAnchor ? minPetAnchor->Position().x : CamMin().x;
    view->Init(this, std::move(aliveData), data, minX, CamMax().x - camPaddingWidth, RandomPetPosition());
    copy->SetActive(true);
    if (particleSwapView) particleSwapView->Emit(copy->Position());
    // Both lists grow together here; a view added to only one would shift every later index.
    _listGeneratedPet.push_back(view);
    _petRefs.emplace_back(view);
}

void PetAreaView::RemovePet(IPetView* itemNeedRemove) {
    for (std::size_t i = 0; i < _listGeneratedPet.size(); ++i)
        if (_listGeneratedPet[i] == itemNeedRemove) {
            // Taken out of both lists before the object is destroyed, so that no plain pointer to
            // it stays behind.
            _listGeneratedPet.erase(_listGeneratedPet.begin() + static_cast<long>(i));
            _petRefs.erase(_petRefs.begin() + static_cast<long>(i));
            break;
        }
    if (!itemNeedRemove) return;
    // A pet that leaves (sold) goes in a puff, as a new one comes.
    if (particleSwapView) particleSwapView->Emit(itemNeedRemove->Component()->gameObject()->Position());
    Platform::Destroy(itemNeedRemove->Component()->gameObject());
}

// ---------------------------------------------------------------- drops
void PetAreaView::GenerateHeart(double gold, Vector3 position) {
    const double now = Platform::Time::GameTime();
    // A bonus replaces the heart and carries the same amount, so one call makes one drop and not
    // two.
    if (_drops.RouteHeart(now, timeLengthToGenerateBonusGold) == DropRouter::Drop::Bonus) {
        if (bigGoldBonusGenerator) bigGoldBonusGenerator->Generate(gold, position);
        return;
    }
    if (heartGenerator) heartGenerator->Generate(gold, position);
}

void PetAreaView::GenerateGold(double gold, Vector3 position) {
    if (_drops.RouteGold(Platform::Time::GameTime()) == DropRouter::Drop::Bonus) {
        if (bigGoldBonusGenerator) bigGoldBonusGenerator->Generate(gold, position);
        return;
    }
    if (goldGenerator) goldGenerator->Generate(gold, position);
}

void PetAreaView::GenerateAdsGold(double gold, Vector3 position) {
    // This bonus is not the router's choice, so it has to be reported for later routing to take it
    // into account.
    _drops.BonusMade(Platform::Time::GameTime());
    if (bigGoldBonusGenerator) bigGoldBonusGenerator->Generate(gold, position);
}

void PetAreaView::SettleDrops() {
    for (Gold::GoldGenerator* g : {heartGenerator.Get(), goldGenerator.Get(), bigGoldBonusGenerator.Get()})
        if (g) g->SettleAll();
}

// ---------------------------------------------------------------- background
void PetAreaView::CancelNotification() {
    reminder.Cancel();
}

void PetAreaView::OnApplicationPause(bool paused) {
    if (paused) {
        // Worked out at the moment of pausing, so time skipped during play is already counted in;
        // without an egg, none is passed on.
        reminder.ScheduleAt(CurrentEggReadyTime());
        return;
    }
    CancelNotification();
    // The device clock may have been set back while away; the egg counts from the clock as it
    // stands now.
    if (_currentEgg) _currentEgg->CatchUpWithClock();
    _countdownChanged.Raise();
}

void EggPriceView::Update() {
    if (!label || !area) return;
    IEggData* egg = EggPurchase::Cheapest(area->ListEggData());
    // The cast drops the fraction and adds no separators: a cost of 1250.9 shows as 1250. Without
    // an egg to price, the label is emptied.
    const std::string text =
        egg ? fmt::format("{}", static_cast<long long>(static_cast<double>(egg->Cost()))) : std::string();
    // This runs every frame, so the label is written only when the price has changed.
    if (label->text != text) label->text = text;
}

}  // namespace Pet

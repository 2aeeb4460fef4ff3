#include "pets/pet_area.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "persistence/data_manager.h"
#include "pets/farm_gate.h"
#include "pets/hatchery.h"
#include "pets/purchases.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/input.h"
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
    const float x = Platform::Random::Range(minX, std::max(minX, maxX));
    if (petLineSpread <= 0) return {x, base.y, base.z};
    const float dy = Platform::Random::Range(-petLineSpread * 0.5f, petLineSpread * 0.5f);
    return {x, base.y + dy, base.z + dy * 0.01f};
}

void PetAreaView::FitCamera() {
    if (!_cameraFit.Fit(cam.Get(), floorView.Get(), minPetAnchor.Get(), keepInViewBottom, keepInViewTop))
        return;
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
    if (!_open && eggArea) eggArea->SetActive(false);
    FitCamera();
    if (buttonBuyEgg && !_open) buttonBuyEgg->gameObject()->SetActive(false);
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
        Platform::Subscription watch;
        if (DataManager::SavedDataIntObject* level = levelIndex.Get())
            watch = level->OnDataObjectChanged.SubscribeScoped(this, [this] { _levelChanged.Raise(); });
        else
            co_await Platform::WaitSeconds(1);
        co_await Platform::WaitFor(_levelChanged);
    }
    _open = true;
    if (eggArea) eggArea->SetActive(true);
    if (Hatchery::GiveFirstEgg(ownedFirstEgg.Get(), ListEggData())) onFirstEggGiven.Invoke();
    GeneratePets();
    if (!_currentEggView) GenerateEggs();
    if (buttonBuyEgg) buttonBuyEgg->gameObject()->SetActive(!_currentEgg);
    co_await IeUpdateTime();
}

Platform::Task PetAreaView::IeUpdateTime() {
    for (;;) {
        // A window made wider or narrower: the floor fills the width again.
        if (_cameraFit.Stale(cam.Get())) FitCamera();
        if (_currentEgg) _currentEgg->CatchUpWithClock();
        if (timeView) {
            IEggData* egg = CurrentEggData();
            if (egg && !egg->CanOpen() && egg->Owned())
                timeView->Show(egg->SecondRemained());
            else
                timeView->Hide();
        }
        co_await Platform::WaitSeconds(0.25);
    }
}

// ---------------------------------------------------------------- eggs
void PetAreaView::OnUserBoughtEgg() {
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
    view->Init(data);
    Platform::Ref<PetAreaView> self(this);
    Platform::Ref<EggView> viewRef(view);
    _eggOpenedSubscription = view->OnEggOpened().SubscribeScoped(this, [self, viewRef] {
        if (self && viewRef) self->OnEggOpened(viewRef.Get());
    });
    copy->SetActive(true);
    _currentEgg = Platform::Ref<EggData>(dynamic_cast<EggData*>(data));
    _currentEggView = Platform::Ref<IEggView>(view, view);
    if (buttonBuyEgg) buttonBuyEgg->gameObject()->SetActive(false);
    if (particleSwapView) particleSwapView->Emit(eggStore->Position());
}

void PetAreaView::OnEggGenerated() {
    if (_currentEgg && petDataStore && petDataStore->OwnedPetCount() > 0 && flagCanRequestNotification)
        flagCanRequestNotification->SetValue(true);
}

void PetAreaView::OnEggOpened(IEggView* eggView) {
    IEggData* egg = eggView ? eggView->TargetData() : nullptr;
    _currentEgg.Reset();
    _currentEggView.Reset();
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
    if (IEggData* egg = CurrentEggData()) egg->SkipTime(seconds);
}

std::optional<Platform::DateTime> PetAreaView::CurrentEggReadyTime() const {
    IEggData* egg = CurrentEggData();
    if (!egg || !egg->Owned()) return std::nullopt;
    return Platform::Clock::Now().AddSeconds(egg->SecondRemained());
}

void PetAreaView::HatchNow() {
    if (IEggData* egg = CurrentEggData()) {
        const double left = egg->SecondRemained();
        if (left > 0) egg->SkipTime(left);
    }
}

// ---------------------------------------------------------------- pets
void PetAreaView::GeneratePets() {
    struct Pair {
        IPetUpgradeData* species;
        std::shared_ptr<PetAliveData> record;
    };
    // The farm walks at most maxPetsShown of the owned pets: the newest of each species in turn,
    // so a pet just hatched always shows and no species crowds out the others. The rest stay in
    // the collection and the save; a frame costs the same with a hundred thousand of them.
    // Read in place from the end of each list: a change costs the pets on show, not all owned.
    std::vector<PetUpgradeData*> species;
    std::vector<DataManager::PetAliveListPtr> lists;
    if (petDataStore)
        for (PetUpgradeData* s : petDataStore->Species()) {
            species.push_back(s);
            lists.push_back(s->LiveList());
        }
    std::vector<Pair> wanted;
    const std::size_t cap = maxPetsShown > 0 ? static_cast<std::size_t>(maxPetsShown) : 0;
    for (std::int32_t depth = 0; wanted.size() < cap; ++depth) {
        bool any = false;
        for (std::size_t i = 0; i < lists.size() && wanted.size() < cap; ++i) {
            const std::int32_t count = lists[i]->Count();
            if (depth >= count) continue;
            any = true;
            if (const auto& record = lists[i]->At(count - 1 - depth)) wanted.push_back({species[i], record});
        }
        if (!any) break;
    }
    // Views whose object went away with the scene are no longer on screen.
    for (std::size_t i = _petRefs.size(); i-- > 0;)
        if (!_petRefs[i]) {
            _petRefs.erase(_petRefs.begin() + static_cast<long>(i));
            _listGeneratedPet.erase(_listGeneratedPet.begin() + static_cast<long>(i));
        }
    std::unordered_set<const PetAliveData*> wantedRecords;
    for (const Pair& p : wanted) wantedRecords.insert(p.record.get());
    std::unordered_set<const PetAliveData*> shown;
    std::vector<IPetView*> gone;
    for (IPetView* view : _listGeneratedPet) {
        const PetAliveData* record = view->AliveData().get();
        if (wantedRecords.count(record) && shown.insert(record).second) continue;
        gone.push_back(view);
    }
    for (IPetView* view : gone) RemovePet(view);
    for (const Pair& p : wanted)
        if (!shown.count(p.record.get())) GeneratePet(p.species, p.record);
}

void PetAreaView::GeneratePet(IPetUpgradeData* data, std::shared_ptr<PetAliveData> aliveData) {
    IPetView* templateView = data ? data->PetView() : nullptr;
    if (!templateView || !petStore) {
        Platform::MissingReference(nullptr, "pet", Platform::LogLevel::Error);
        return;
    }
    Platform::GameObject* original = templateView->Component()->gameObject();
    Platform::GameObject* copy = Platform::Instantiate(*original, petStore.Get());
    copy->SetLocalScale(original->LocalScale());
    copy->SetLocalRotation(0);
    auto* view = copy->GetComponent<PetView>();
    if (!view) return;
    const float minX = minPetAnchor ? minPetAnchor->Position().x : CamMin().x;
    view->Init(this, std::move(aliveData), data, minX, CamMax().x - camPaddingWidth, RandomPetPosition());
    copy->SetActive(true);
    if (particleSwapView) particleSwapView->Emit(copy->Position());
    _listGeneratedPet.push_back(view);
    _petRefs.emplace_back(view);
}

void PetAreaView::RemovePet(IPetView* itemNeedRemove) {
    for (std::size_t i = 0; i < _listGeneratedPet.size(); ++i)
        if (_listGeneratedPet[i] == itemNeedRemove) {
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
    _drops.BonusMade(Platform::Time::GameTime());
    if (bigGoldBonusGenerator) bigGoldBonusGenerator->Generate(gold, position);
}

void PetAreaView::SettleDrops() {
    for (GoldGenerator* g : {heartGenerator.Get(), goldGenerator.Get(), bigGoldBonusGenerator.Get()})
        if (g) g->SettleAll();
}

// ---------------------------------------------------------------- background
void PetAreaView::CancelNotification() {
    if (cancelEggReminder) cancelEggReminder();
}

void PetAreaView::OnApplicationPause(bool paused) {
    if (!paused) {
        CancelNotification();
        return;
    }
    if (auto ready = CurrentEggReadyTime(); ready && scheduleEggReminder) scheduleEggReminder(*ready);
}

void EggPriceView::Update() {
    if (!label || !area) return;
    IEggData* egg = EggPurchase::Cheapest(area->ListEggData());
    const std::string text =
        egg ? fmt::format("{}", static_cast<long long>(static_cast<double>(egg->Cost()))) : std::string();
    if (label->text != text) label->text = text;
}

// ---------------------------------------------------------------- owned-pet icons
void PetIconView::Setup(IPetUpgradeData* petData) {
    if (avatarView && petData) avatarView->sprite = petData->BigAvatar();
    Active();
}

void AllPetIconView::UpdateView() {
    _shown = 0;
    if (!petDataStore || !view) return;
    bool any = false;
    for (PetUpgradeData* species : petDataStore->Species()) any = any || species->HaveOwned();
    if (!any) {
        view->SetActive(false);
        return;
    }
    view->SetActive(true);
    if (!petIconViewTemplate) return;
    _pooler.InActiveAll();
    petIconViewTemplate->gameObject()->SetActive(false);
    for (PetUpgradeData* species : petDataStore->Species()) {
        if (!species->HaveOwned()) continue;
        auto* icon = _pooler.GetObj(petIconViewTemplate.Get(), petIconViewTemplate->gameObject()->Parent());
        if (!icon) continue;
        icon->gameObject()->SetLocalScale({1, 1, 1});
        icon->gameObject()->SetLocalRotation(0);
        icon->gameObject()->SetLocalPosition({0, 0, 0});
        icon->Setup(species);
        // The icons stand in a row; the template's rectangle says how wide one is.
        if (auto* rect = icon->gameObject()->GetComponent<Platform::RectTransform>()) {
            auto* templateRect = petIconViewTemplate->gameObject()->GetComponent<Platform::RectTransform>();
            const float w = templateRect ? templateRect->sizeDelta.x : 80;
            rect->anchoredPosition = {
                (templateRect ? templateRect->anchoredPosition.x : 0) + w * 1.1f * _shown,
                templateRect ? templateRect->anchoredPosition.y : 0};
        }
        ++_shown;
    }
}

// ---------------------------------------------------------------- switch
bool FarmSwitch::FarmUnlocked() const {
    return FarmGate::Passed(levelIndex.Get(), requireLevelIndex.Get());
}

void FarmSwitch::Start() {
    Apply();
    RefreshLock();
}

void FarmSwitch::ShowFarm() {
    if (_farm) return;
    if (!FarmUnlocked()) {
        onFarmLocked.Invoke();
        return;
    }
    _farm = true;
    ++_switches;
    Apply();
    onSwitched.Invoke(true);
}

void FarmSwitch::ShowPuzzle() {
    if (!_farm) return;
    _farm = false;
    ++_switches;
    Apply();
    onSwitched.Invoke(false);
}

void FarmSwitch::Apply() {
    for (auto& g : puzzleOnly)
        if (g) g->SetActive(!_farm);
    for (auto& g : farmOnly)
        if (g) g->SetActive(_farm);
    for (auto& c : puzzleOnlyComponents)
        if (c) c->SetEnabled(!_farm);
    MarkTabs();
}

void FarmSwitch::MarkTabs() {
    // The tab of the screen on show is the full-size one and cannot be pressed; the other waits
    // a little smaller. Both keep their colours: a greyed tab would read as a locked one.
    const auto mark = [](Platform::Button* tab, bool current) {
        if (!tab) return;
        tab->interactable = !current;
        tab->disabledTint = Platform::Color::White();
        const float scale = current ? 1.0f : 0.86f;
        tab->gameObject()->SetLocalScale({scale, scale, 1});
    };
    mark(playButton.Get(), !_farm);
    mark(farmButton.Get(), _farm);
}

void FarmSwitch::RefreshLock() {
    const int level = levelIndex ? levelIndex->Value() : 0;
    const Localization::SystemLanguage language = Localization::CurrentLanguage();
    if (level == _lastLevel && language == _lastLanguage) return;
    _lastLevel = level;
    _lastLanguage = language;
    const bool locked = !FarmUnlocked();
    if (farmLock) farmLock->SetActive(locked);
    if (farmLockText && requireLevelIndex) {
        std::string s = lockMark + (lockText ? lockText->Text() : std::string("{0}"));
        const std::string n = std::to_string(requireLevelIndex->Value() + 1);
        for (std::size_t at; (at = s.find("{0}")) != std::string::npos;) s.replace(at, 3, n);
        farmLockText->text = s;
    }
}

void FarmSwitch::Update() {
    RefreshLock();
    // The back key leaves the farm; the quit question stays with the puzzle (its component is
    // off while the farm shows, and comes back only after this frame's key).
    if (_farm && Platform::Input::GetKeyDown(Platform::Key::Back)) {
        if (popupEvent && (popupEvent->BlockingPopupShowing() || popupEvent->TakesBackKey())) return;
        _farm = false;
        ++_switches;
        for (auto& g : puzzleOnly)
            if (g) g->SetActive(true);
        for (auto& g : farmOnly)
            if (g) g->SetActive(false);
        MarkTabs();
        StartCoroutine([](FarmSwitch* self) -> Platform::Task {
            co_await Platform::NextFrame();
            if (!self->_farm)
                for (auto& c : self->puzzleOnlyComponents)
                    if (c) c->SetEnabled(true);
        }(this));
        onSwitched.Invoke(false);
    }
}

// ---------------------------------------------------------------- autoplay
void FarmAutoplay::Awake() {
    if (!_joined) {
        Shell::JoinAutoplay(this);
        _joined = true;
    }
}

void FarmAutoplay::OnDestroy() {
    if (_joined) Shell::LeaveAutoplay(this);
    _joined = false;
}

void FarmAutoplay::Begin(int) {
    _phase = Phase::Idle;
    _time = 0;
    _wait = 0;
    _boughtThisVisit = false;
    sale.Reset();
    _shopStage = 0;
    _shopVisits = 0;
    _patience.Reset();
}

bool FarmAutoplay::TapWorld(Shell::AutoplayHands& hands, Platform::GameObject* target) {
    Platform::Camera* c = area ? area->cam.Get() : nullptr;
    if (!c || !target) return false;
    const Vector3 s = c->WorldToScreenPoint(target->Position());
    if (s.x < 0 || s.y < 0 || s.x > Platform::Camera::ScreenWidth() || s.y > Platform::Camera::ScreenHeight())
        return false;
    // Only a tap a player's would reach: one that a popup or another hit area swallows is a try
    // that came to nothing, and tapping on would never end.
    const Platform::Vector2 at{s.x, s.y};
    std::string cover;
    if (Platform::GameObject* ui = Platform::Input::RaycastUi(at)) {
        cover = ui->Name();
    } else {
        Platform::GameObject* hit = Platform::Input::RaycastWorld(at);
        bool onTarget = false;
        for (Platform::GameObject* g = hit; g && !onTarget; g = g->Parent()) onTarget = g == target;
        if (!onTarget) cover = hit ? hit->Name() : std::string("nothing");
    }
    if (!cover.empty()) {
        _patience.Missed("the farm", fmt::format("taps on {0} land on {1}", target->Name(), cover));
        return false;
    }
    _patience.Succeeded();
    hands.Tap(at);
    _wait = 3;
    return true;
}

bool FarmAutoplay::Step(Shell::AutoplayHands& hands) {
    PetAreaView* farm = area.Get();
    FarmSwitch* sw = farmSwitch.Get();
    if (!farm || !sw) return false;
    if (_wait > 0) {
        --_wait;
        return true;
    }
    switch (_phase) {
        case Phase::Done:
            return false;
        case Phase::Idle:
            if (!sw->FarmUnlocked()) {
                _phase = Phase::Done;
                return false;
            }
            if (!hands.PressIfShowing(sw->farmButton.Get())) {
                // Not reachable yet (a popup closing): try again a little later, not forever.
                _time += Platform::Time::UnscaledDeltaTime();
                if (_time > 3) _phase = Phase::Done;
                return _phase != Phase::Done;
            }
            _phase = Phase::Going;
            _time = 0;
            _wait = 4;
            return true;
        case Phase::Going:
            if (!sw->FarmShowing()) {
                _phase = Phase::Done;
                return false;
            }
            _phase = Phase::Visit;
            _time = 0;
            return true;
        case Phase::Visit: {
            _time += Platform::Time::UnscaledDeltaTime();
            if (_patience.GaveUp()) {
                _phase = Phase::Leaving;
                return true;
            }
            if (SellStep(hands)) return true;
            // A ready egg hatches.
            if (IEggView* egg = farm->CurrentEggView();
                egg && farm->CurrentEggData() && farm->CurrentEggData()->CanOpen())
                if (TapWorld(hands, egg->Component()->gameObject())) return true;
            const bool picture = stopWithPets > 0 &&
                                 static_cast<int>(farm->ListGeneratedPet().size()) >= stopWithPets &&
                                 ShopPictureDue();
            // An egg through the egg shop when the gold reaches, food through the food shop.
            if (ShopStep(hands, picture)) return true;
            // A wishing pet is fed (a picture keeps its wish and its drops in the air).
            for (IPetView* pet : picture ? std::vector<IPetView*>{} : farm->ListGeneratedPet()) {
                auto* view = dynamic_cast<PetView*>(pet);
                if (view && view->Asleep() && FeedStep(hands, view)) return true;
            }
            // The drops.
            for (GoldGenerator* g : {farm->heartGenerator.Get(), farm->goldGenerator.Get()}) {
                if (!g || picture) continue;
                for (IDropItemView* d : g->ActiveDrops()) {
                    auto* drop = dynamic_cast<GoldView*>(d);
                    if (drop && drop->Owing() && TapWorld(hands, drop->gameObject())) return true;
                }
            }
            if (picture) {
                // The run ends here for its picture: a pet wishing and a drop in the air, or
                // whatever the farm shows after a while.
                bool wishing = false;
                for (IPetView* pet : farm->ListGeneratedPet())
                    if (auto* view = dynamic_cast<PetView*>(pet)) wishing = wishing || view->Asleep();
                const bool drop = farm->heartGenerator && !farm->heartGenerator->ActiveDrops().empty();
                if (ShopPictureStep(hands)) return true;
                if ((_time > visitSeconds + 2 && wishing && drop) || _time > 60 || !pictureShop.empty()) {
                    std::printf("autoplay: stopped on the farm with %zu pets\n",
                                farm->ListGeneratedPet().size());
                    std::fflush(stdout);
                    Platform::Application::Quit();
                }
                return true;
            }
            if (_time < visitSeconds) return true;
            _phase = Phase::Leaving;
            return true;
        }
        case Phase::Leaving:
            if (sw->FarmShowing() && hands.PressIfShowing(sw->playButton.Get())) {
                _wait = 4;
                return true;
            }
            if (sw->FarmShowing()) sw->ShowPuzzle();
            _phase = Phase::Done;
            return false;
    }
    return false;
}

bool FarmAutoplay::SellStep(Shell::AutoplayHands& hands) {
    PetAreaView* farm = area.Get();
    const bool picture =
        stopWithPets > 0 && static_cast<int>(farm->ListGeneratedPet().size()) >= stopWithPets;
    if (!sale.Step(hands, farm->petDataStore.Get(), picture)) return false;
    _wait = 3;
    return true;
}

std::string FarmAutoplay::Summary() const {
    const PetAreaView* farm = area.Get();
    const int pets = farm && farm->petDataStore ? farm->petDataStore->OwnedPetCount() : 0;
    const long long heartTotal = hearts ? static_cast<long long>(hearts->Value()) : 0;
    return fmt::format("pets owned {}, eggs hatched {}, hearts {}", pets, farm ? farm->EggsHatched() : 0,
                       heartTotal) +
           fmt::format(", pets sold {}", sale.Sold()) + ShopSummary();
}

}  // namespace Pet

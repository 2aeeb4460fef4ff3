#include "pets/farm_autoplay.h"

#include <fmt/format.h>

#include <cstdio>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/time.h"

namespace Pet {

using Platform::Vector3;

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
        case Phase::Visit:
            return VisitStep(hands, *farm);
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

bool FarmAutoplay::VisitStep(Shell::AutoplayHands& hands, PetAreaView& farm) {
    _time += Platform::Time::UnscaledDeltaTime();
    if (_patience.GaveUp()) {
        _phase = Phase::Leaving;
        return true;
    }
    if (PetOfTheDay* card = petOfTheDay.Get(); card && card->Showing()) return PetOfTheDayStep(hands, *card);
    if (SellStep(hands)) return true;
    // A ready egg hatches.
    if (IEggView* egg = farm.CurrentEggView();
        egg && farm.CurrentEggData() && farm.CurrentEggData()->CanOpen())
        if (TapWorld(hands, egg->Component()->gameObject())) return true;
    const bool picture = stopWithPets > 0 &&
                         static_cast<int>(farm.ListGeneratedPet().size()) >= stopWithPets && ShopPictureDue();
    // An egg through the egg shop when the gold reaches, food through the food shop.
    if (ShopStep(hands, picture)) return true;
    if (picture) return PictureStep(hands, farm);
    // A wishing pet is fed.
    for (IPetView* pet : farm.ListGeneratedPet()) {
        auto* view = dynamic_cast<PetView*>(pet);
        if (view && view->Asleep() && FeedStep(hands, view)) return true;
    }
    // The drops.
    for (Gold::GoldGenerator* g : {farm.heartGenerator.Get(), farm.goldGenerator.Get()}) {
        if (!g) continue;
        for (Gold::IDropItemView* d : g->ActiveDrops()) {
            auto* drop = dynamic_cast<Gold::GoldView*>(d);
            if (drop && drop->Owing() && TapWorld(hands, drop->gameObject())) return true;
        }
    }
    if (_time < visitSeconds) return true;
    _phase = Phase::Leaving;
    return true;
}

// The run ends here for its picture, which keeps a pet's wish and the drops in the air: once a
// pet wishes and a drop is out, or with whatever the farm shows after a while.
bool FarmAutoplay::PictureStep(Shell::AutoplayHands& hands, PetAreaView& farm) {
    bool wishing = false;
    for (IPetView* pet : farm.ListGeneratedPet())
        if (auto* view = dynamic_cast<PetView*>(pet)) wishing = wishing || view->Asleep();
    const bool drop = farm.heartGenerator && !farm.heartGenerator->ActiveDrops().empty();
    if (ShopPictureStep(hands)) return true;
    if ((_time > visitSeconds + 2 && wishing && drop) || _time > 60 || !pictureShop.empty()) {
        std::printf("autoplay: stopped on the farm with %zu pets\n", farm.ListGeneratedPet().size());
        std::fflush(stdout);
        Platform::Application::Quit();
    }
    return true;
}

// The card stands over the farm until it is answered; its picture waits for it to settle first.
bool FarmAutoplay::PetOfTheDayStep(Shell::AutoplayHands& hands, PetOfTheDay& card) {
    if (pictureOfTheDay) {
        _shopTime += Platform::Time::UnscaledDeltaTime();
        if (_shopTime > 1.5f) {
            std::printf("autoplay: stopped on the pet of the day\n");
            std::fflush(stdout);
            Platform::Application::Quit();
        }
        return true;
    }
    if (hands.PressIfShowing(card.okButton.Get())) {
        _patience.Succeeded();
        _wait = 3;
        return true;
    }
    // Not pressable in the moment after it opens.
    _patience.Missed("farm", "the pet of the day's OK cannot be pressed");
    return true;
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

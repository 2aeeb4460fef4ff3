#include "pets/pet_of_the_day.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"

namespace Pet {

IPetUpgradeData* PetOfTheDay::PickFor(const std::vector<IPetUpgradeData*>& owned, std::int64_t day) {
    if (owned.empty()) return nullptr;
    const auto count = static_cast<std::int64_t>(owned.size());
    // Day indexes are never negative, but a clock set far back must not index out of the list.
    return owned[static_cast<std::size_t>(((day % count) + count) % count)];
}

void PetOfTheDay::OnFarmSwitched(bool farmShowing) {
    if (farmShowing && _autoShow) ShowIfDue();
}

std::int32_t PetOfTheDay::ShownDay() const {
    DataManager::IDataStorage* store = dataStore.Value();
    if (!store) return 0;
    // A day after tomorrow is a clock that was ahead or a damaged save: trusting it would hide
    // the card for as many days, so it reads as never shown.
    const auto tomorrow =
        static_cast<std::int32_t>(std::min<std::int64_t>(Platform::Clock::TodayIndex() + 1, INT32_MAX));
    return store->GetCheckedData<std::int32_t>(kShownDayKey, 0, [&](std::int32_t day) {
        auto repair = DataManager::OutsideRange<std::int32_t>(day, 0, tomorrow);
        if (repair) repair->replacement = 0;
        return repair;
    });
}

void PetOfTheDay::CentreStars(int shown) {
    Platform::GameObject* row = petStarView ? petStarView->gameObject() : nullptr;
    auto* rect = row ? row->GetComponent<Platform::RectTransform>() : nullptr;
    if (!rect) return;
    if (!_starsX) _starsX = rect->anchoredPosition.x;
    const int slots = static_cast<int>(row->Children().size());
    rect->anchoredPosition.x = *_starsX + starStep * static_cast<float>(slots - std::min(shown, slots)) / 2;
}

bool PetOfTheDay::ShowIfDue() {
    DataManager::IDataStorage* store = dataStore.Value();
    PetDataStore* pets = petDataStore.Get();
    if (!store || !pets || Showing()) return false;
    const std::int64_t today = Platform::Clock::TodayIndex();
    if (ShownDay() >= today) return false;
    std::vector<IPetUpgradeData*> owned;
    for (IPetUpgradeData* kind : pets->Data())
        if (kind && kind->HaveOwned()) owned.push_back(kind);
    IPetUpgradeData* pick = PickFor(owned, today);
    if (!pick) return false;

    _shown = pick;
    if (Platform::Image* avatar = avatarView.Get()) avatar->sprite = pick->BigAvatar();
    if (Platform::Text* name = nameView.Get()) name->text = pick->NameView();
    if (Ui::PopupPet::PetStarView* stars = petStarView.Get()) {
        stars->Setup(pick->Star(), true);
        CentreStars(Ui::PopupPet::PetStarView::PetStarToInt(pick->Star()));
    }
    store->SetData(kShownDayKey, static_cast<std::int32_t>(std::min<std::int64_t>(today, INT32_MAX)));
    Open();
    return true;
}

}  // namespace Pet

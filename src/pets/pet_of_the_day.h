#pragma once
// The card that greets the player on the farm once a calendar day: one of the kinds of pet they
// own, the same one all day, with its picture, name and stars. It pays nothing; it is a reason to
// look at the farm, not a reward.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistence/data_storage.h"
#include "pets/i_pets.h"
#include "pets/pet_collection.h"
#include "pets/pet_data.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shell/popup.h"

namespace Pet {

class PetOfTheDay : public Ui::Popup {
    TM_COMPONENT(PetOfTheDay)
  public:
    // The day index of the last card shown, in the game's store.
    static constexpr const char* kShownDayKey = "PetOfTheDayShownDay";

    Platform::Ref<PetDataStore> petDataStore;
    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    Platform::Ref<Platform::Image> avatarView;
    Platform::Ref<Platform::Text> nameView;
    Platform::Ref<Ui::PopupPet::PetStarView> petStarView;
    Platform::Ref<Platform::Button> okButton;
    // The stars stand this far apart (canvas units); the row is moved so the stars shown are
    // centred under the name, as a row of one star would otherwise sit at the far left.
    float starStep = 0;

    // The kind of pet the card shows on `day`, among those owned (in catalogue order); the day
    // picks it, so it stays the same all day and tests can tell which. Null when none is owned.
    static IPetUpgradeData* PickFor(const std::vector<IPetUpgradeData*>& owned, std::int64_t day);

    // The farm came into view (true) or went (false): shows today's card when it is due.
    void OnFarmSwitched(bool farmShowing);
    // Whether the farm coming into view shows the card (on by default). Tests of other parts of
    // the farm switch it off so the card does not stand over what they tap; its own switch it on.
    static void SetAutoShowEnabled(bool enabled) { _autoShow = enabled; }
    // Opens today's card unless it was shown today or no pet is owned; true when it opened.
    bool ShowIfDue();
    // The day the card was last shown; 0 (logged) when the saved value is not a day.
    std::int32_t ShownDay() const;
    // What the card shows (null before it first opened).
    IPetUpgradeData* Shown() const { return _shown; }

  private:
    void CentreStars(int shown);
    IPetUpgradeData* _shown = nullptr;
    std::optional<float> _starsX;
    static inline bool _autoShow = true;
};

}  // namespace Pet

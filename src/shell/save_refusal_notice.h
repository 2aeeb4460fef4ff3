#pragma once
// Tells the player, as the scene starts, that this run will not save.
#include <vector>

#include "persistence/data_storage.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Ui {

// Tells the player once, as the scene starts, that this run will not save: another copy of the game
// holds the save files, or a save file exists but could not be read (it is then left as it is).
class SaveRefusalNotice : public Platform::Component {
    TM_COMPONENT(SaveRefusalNotice)
  public:
    // The stores to check: the ones the scene saves.
    std::vector<Platform::InterfaceObject<DataManager::IDataStorage>> stores;
    Platform::Ref<ToastEvent> toastEvent;
    Platform::Ref<Localization::TextLocalizeData> alreadyOpen;
    Platform::Ref<Localization::TextLocalizeData> cannotRead;

    // Reads the stores (their first read, if nothing read them yet) and shows the notice.
    void Start() override;
};

}  // namespace Ui

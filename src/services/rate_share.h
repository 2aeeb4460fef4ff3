#pragma once
// Asking for a rating and sharing the game. The rating prompt comes at a rhythm of levels, at
// most once per run and never again once the player pressed "rate", which opens the game's page
// with the desktop's link handler. Sharing has no share sheet on a desktop: the text and the
// link go on the clipboard and a toast says so.
#include <string>

#include "persistence/data_storage.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/popup.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Packs {

// The game's page: storeUrl, then "id" with the application identifier, then the referrer.
std::string GameLink(const std::string& storeUrl);

class RateConfig : public Platform::DataAsset {
  public:
    std::string storeUrl;  // the game's web page, set at design time
    Platform::EventSlot<> onOpenRateLink;

    std::string GetLink() const { return GameLink(storeUrl); }
    void OpenRateLink();
};

class ShareConfig : public Platform::DataAsset {
  public:
    static constexpr const char* kTarget = "clipboard";
    std::string subject;  // used when subjectText is not set
    Platform::Ref<Localization::TextLocalizeData> subjectText;
    std::string storeUrl;
    Platform::Ref<Ui::ToastEvent> toastEvent;
    Platform::Ref<Localization::TextLocalizeData> sharedToast;
    Platform::EventSlot<> onShared;

    std::string GetLink() const { return GameLink(storeUrl); }
    // What goes on the clipboard: the subject, a line break, the link.
    std::string ShareText() const;
    void Share();
};

}  // namespace Packs

namespace Ui {

class PopupRate : public Popup {
    TM_COMPONENT(PopupRate)
  public:
    static constexpr const char* kRatedKey = "Rated";
    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    bool openedInThisSession = false;

    bool Rated();
    void SetRated(bool rated);
    // Nothing when the player rated or the prompt was already shown in this run.
    void Open() override;
    void ClickRate();
};

}  // namespace Ui

namespace Packs {

class ShowRatePopupIfNeed : public Platform::Component {
    TM_COMPONENT(ShowRatePopupIfNeed)
  public:
    int stepLevel = 0;
    int startLevelIndex = 0;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<Ui::PopupEvent> popupEvent;

    // Whether level index n is one the prompt is offered at (never with a stepLevel of 0 or less).
    static bool IsPromptLevel(int n, int startLevelIndex, int stepLevel);
    void InvokeIt();

  private:
    bool _toldBadStep = false;
};

}  // namespace Packs

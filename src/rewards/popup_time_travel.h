#pragma once
// The time-travel popup, which skips a fixed wait of the egg on the farm after an advertisement.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "shell/popup.h"

namespace Ui {

class PopupTimeTravel : public Popup {
    TM_COMPONENT(PopupTimeTravel)
  public:
    std::int64_t skipSeconds = 3600;
    Platform::Ref<Platform::Text> secondView;
    // The farm's skip: seconds to skip and the label that flies up over the egg store.
    Platform::Event<std::int64_t, std::string> OnSkipTime;

    // Opens the offer; callBackSkip (when given) runs with the seconds and label once watched.
    void Open(std::function<void(std::int64_t, const std::string&)> callBackSkip);
    // The advertisement was watched: logs the skip, asks for it, closes. Once per opening.
    void OnWatchedAds();

  protected:
    void OnOpen() override { _answered = false; }
    void OnClose() override { _callBackSkip = nullptr; }

  private:
    using Popup::Open;
    std::function<void(std::int64_t, const std::string&)> _callBackSkip;
    bool _answered = true;
};

}  // namespace Ui

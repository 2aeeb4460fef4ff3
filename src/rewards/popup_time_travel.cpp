/*
 * Grants one time skip per opening once the advertisement was watched: _answered, reset in OnOpen,
 * blocks a repeat, and listeners of OnSkipTime hear of the skip before the opener's callback does.
 */
#include "rewards/popup_time_travel.h"

#include <utility>

#include "platform/log.h"
#include "services/analytic_controller.h"

namespace Ui {

void PopupTimeTravel::Open(std::function<void(std::int64_t, const std::string&)> callBackSkip) {
    Popup::Open();
    _callBackSkip = std::move(callBackSkip);
}

void PopupTimeTravel::OnWatchedAds() {
    if (_answered || !Showing()) {
        Platform::Log::WarningCtx(this, "Time Skip Already Taken");
        return;
    }
    // Set before the listeners run, so a call that comes back in from one of them is refused.
    _answered = true;
    Analytics::AnalyticControllerExtension::LogTimeSkipHatchEgg();
    const std::string label = secondView ? secondView->text : std::string();
    auto callBack = std::exchange(_callBackSkip, nullptr);
    OnSkipTime.Invoke(skipSeconds, label);
    if (callBack) callBack(skipSeconds, label);
    Close();
}

}  // namespace Ui

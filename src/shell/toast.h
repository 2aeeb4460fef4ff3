#pragma once
// Toasts: short messages shown at a fixed place that vanish by themselves. Any code raises one
// through the ToastEvent data asset; the ToastController in the scene (toast_controller.h) shows
// it with pooled views.
#include <string>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/text_localize.h"

namespace Ui {

class ToastEvent : public Platform::DataAsset {
  public:
    Platform::Event<std::string> EventShowToast;
    Platform::Ref<Localization::TextLocalizeData> rewardNotReady;

    // Shows the message when a controller listens; otherwise nothing happens.
    void InvokeEventShowToast(const std::string& message);
    // The "reward not ready" text in the device language; nothing is looked up without a listener.
    void InvokeEventShowToastRewardNotReady();
};

}  // namespace Ui

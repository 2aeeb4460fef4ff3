#pragma once
// Shows the toasts raised through the ToastEvent data asset.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/toast.h"
#include "shell/toast_view.h"

namespace Ui {

class ToastController : public Platform::Component {
    TM_COMPONENT(ToastController)
  public:
    Platform::Ref<ToastEvent> toastEvent;
    Platform::Ref<ToastView> toastView;

    void OnEnable() override;
    void OnDisable() override;

  private:
    Platform::Subscription _subscription;
};

}  // namespace Ui

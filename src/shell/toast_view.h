#pragma once
// The place toasts show at, with their pooled views.
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "shell/pooler.h"
#include "shell/toast_message_view.h"

namespace Ui {

class ToastView : public Platform::Component {
    TM_COMPONENT(ToastView)
  public:
    // The template: its parent and local position say where toasts appear.
    Platform::Ref<ToastMessageView> toastMessageView;

    ToastMessageView* ShowToast(const std::string& message);
    // The message views made so far (shown and hidden), in creation order.
    std::vector<ToastMessageView*> Views();

  private:
    std::optional<PoolerPack::Pooler> _pooler;
};

}  // namespace Ui

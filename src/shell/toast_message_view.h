#pragma once
// One toast on screen, which hides itself after a while.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/pooler.h"

namespace Ui {

class ToastMessageView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ToastMessageView)
  public:
    Platform::Ref<Platform::Text> textView;
    float showTime = 2;

    // Fills the label, shows the view and starts the auto-hide.
    void Setup(const std::string& message);
    const std::string& Message() const { return _message; }

  private:
    Platform::Task IeAutoHide();
    std::string _message;
};

}  // namespace Ui

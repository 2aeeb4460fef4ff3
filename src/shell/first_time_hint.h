#pragma once
// A hint bubble that shows once, the first time its object is on screen.
#include <functional>

#include "persistence/saved_data_object.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Ui {

// A hint bubble shown the first time its object is on screen: the saved flag is set as it shows,
// so it never shows again; it goes when dismissed (its button pressed) or after showSeconds.
// The bubble is a sibling of the object it explains (a greyed button must not grey it too) and
// stays beside it: above it in a row, before it in a column.
class FirstTimeHint : public Platform::Component {
    TM_COMPONENT(FirstTimeHint)
  public:
    Platform::Ref<DataManager::SavedDataBoolObject> seen;
    Platform::Ref<Platform::GameObject> view;
    float showSeconds = 6;
    float gap = 8;  // canvas units between the object and the bubble
    // Whether the screen is settled enough for a first look (a level still fading in may yet
    // hide the object); unset means always.
    std::function<bool()> ready;

    void Update() override;
    // Frames while the bubble shows or its first look waits for its moment; none once seen.
    double UpdateDueIn() const override;
    void Dismiss();
    bool Showing() const { return view && view->ActiveSelf(); }

  private:
    void Place();
    float _left = 0;
};

}  // namespace Ui

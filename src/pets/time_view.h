#pragma once
// The countdown label under an incubating egg.
#include <string>

#include "platform/datetime.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet {

class TimeView : public Platform::Component {
    TM_COMPONENT(TimeView)
  public:
    Platform::Ref<Platform::GameObject> groupStore;
    Platform::Ref<Platform::TextRenderer> textView;

    void Show(double seconds);
    void Hide();
    // "mm:ss" under an hour, "{0:00}:{1:00}:{2:00}" (total hours, minutes, seconds) from one hour up.
    static std::string GetString(Platform::TimeSpan ts);
    void TestShow() { Show(90); }
};

}  // namespace Pet

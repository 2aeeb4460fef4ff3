#pragma once
// One sector of the wheel and the prize it pays.
#include <functional>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "shell/text_localize.h"

namespace Ui::PopupSpin {

// One sector of the wheel.
class RewardStoreView : public Platform::Component {
    TM_COMPONENT(RewardStoreView)
  public:
    // On the wheel, at the edge where this sector begins.
    Platform::Ref<Platform::GameObject> mockPointView;
    // Grants the reward once.
    Platform::EventSlot<> receiveReward;
    int count = 0;
    Platform::Sprite avatar;
    Platform::Ref<Platform::Text> countView;
    Platform::Ref<Platform::Image> avatarView;
    // A prize that is no use at the moment it is won (the hourglass with no egg on the nest)
    // pays its stand-in instead, and the claim popup tells the player what it became.
    std::function<bool()> usableNow;
    Platform::Sprite insteadAvatar;
    int insteadCount = 0;
    Platform::Ref<Localization::TextLocalizeData> insteadNote;
    Platform::EventSlot<> receiveInstead;

    Platform::Vector2 MockPoint() const;
    bool UsableNow() const { return !usableNow || usableNow(); }
    void ReceiveInstead() { receiveInstead.Invoke(); }
    const Platform::Sprite& Avatar() const { return avatar; }
    int Count() const { return count; }
    void ReceiveReward() { receiveReward.Invoke(); }
    void OnEnable() override { Refresh(); }
    // "+count" and the picture.
    void Refresh();
};

}  // namespace Ui::PopupSpin

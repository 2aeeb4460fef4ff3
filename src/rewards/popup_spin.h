#pragma once
// The lucky wheel. A spin draws a total rotation, turns the wheel along an easing curve for a
// fixed time and pays whatever sector ends under the pointer, found by which sector edge the
// pointer's segment crosses; so a sector's chance is its angular width on the wheel. The payout
// goes through the double-reward gift, which pays exactly once whichever way it is closed.
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "rewards/button_spin.h"
#include "rewards/button_spin_group.h"
#include "rewards/reward_store_view.h"
#include "rewards/spin_arrow_view.h"
#include "rewards/spin_schedule.h"
#include "rewards/wheel_faces.h"
#include "rewards/wheel_geometry.h"
#include "shell/popup.h"

namespace Ui::PopupSpin {

class PopupSpin : public Popup {
    TM_COMPONENT(PopupSpin)
  public:
    static constexpr float kSpinTime = 7.5f;
    static constexpr float kPauseAfter = 0.5f;
    // How close to a divider the pointer may come to rest, as a share of the sector's width.
    static constexpr float kEdgeMarginShare = 0.15f;

    Platform::Ref<Platform::GameObject> circleView;
    Platform::AnimationCurve spinCurve;
    Platform::Ref<PopupEvent> popupEvent;
    Platform::Ref<ButtonSpinGroup> buttonSpinGroup;
    Platform::Ref<SpinArrowView> arrowView;
    Platform::Ref<DataManager::SavedDataIntObject> spinCountData;
    Platform::Ref<Rewards::SpinTimeDataStore> spinTimeDataStore;
    std::vector<Platform::Ref<RewardStoreView>> rewardStoreViews;
    // The upright faces over the sectors, placed with every turn in the same frame.
    Platform::Ref<WheelFaces> wheelFaces;
    // The wheel has stopped on a sector (the win sound, the autoplay's count).
    Platform::EventSlot<> onStopped;

    bool Spinning() const { return _spinning; }
    float Angle() const { return _angle; }
    void SetAngle(float degrees);

    // Starts one spin. Ignored while a spin runs (a second press must not start a second one)
    // or while the wheel is not showing.
    void Spin();
    // Refused while spinning.
    void Close() override;
    // The sector under the pointer; null only for a wheel without sectors.
    RewardStoreView* FindTargetRewardOfArrow() const;
    // Draws where the next spin ends: eight to nine whole turns and a random part, clockwise,
    // with the pointer kept off the dividers.
    float DrawStopAngle() const;
    // The pointer's direction from the wheel's centre and the sectors' edges on the wheel, in
    // degrees; false for a wheel without its pointer or sectors.
    bool Geometry(float& pointerDegrees, std::vector<float>& edgeDegrees) const;
    // The spins started, for the summary and tests.
    int SpinsStarted() const { return _spinsStarted; }
    // A wheel taken away mid-spin (its scene goes) must not stay locked as spinning.
    void OnDisable() override;

  protected:
    void OnStartSpin();
    void OnDoneSpin();

  private:
    Platform::Task IeSpin();
    // One step of the turn at progress p; ticks the pointer when a new sector comes under it.
    void Step(float p, float selectedAngle, RewardStoreView*& oldTarget);
    void Pay(RewardStoreView* reward);

    bool _spinning = false;
    float _angle = 0;
    int _spinsStarted = 0;
};

}  // namespace Ui::PopupSpin

#pragma once
// The lucky wheel. A spin draws a total rotation, turns the wheel along an easing curve for a
// fixed time and pays whatever sector ends under the pointer, found by which sector edge the
// pointer's segment crosses; so a sector's chance is its angular width on the wheel. The payout
// goes through the double-reward gift, which pays exactly once whichever way it is closed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "rewards/spin_schedule.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

namespace Ui::PopupSpin {

// The pointer's segment crosses the segment a–b (strictly; touching is not crossing).
bool SegmentsCross(Platform::Vector2 p1, Platform::Vector2 p2, Platform::Vector2 a, Platform::Vector2 b);

// The wheel angle that brings the pointer (at pointerDegrees) at least marginShare of its sector's
// width away from the sector's edges, moving it only within the sector it lands in: a sector's
// chance stays its width, and no stop leaves the player guessing which side of a divider won.
// edgeDegrees are where the sectors begin, in the wheel's own frame.
float KeepOffEdges(float wheelAngle, float pointerDegrees, std::vector<float> edgeDegrees, float marginShare);

class SpinArrowView;

// Where the wheel's sectors and pointer sit, in the wheel's own frame (degrees counter-clockwise
// from the right, world units from the centre). Sector i runs counter-clockwise from its edge; at
// rest sector 0 is the one under the pointer at the top, as the wheel art draws them.
struct WheelGeometry {
    int sectors = 8;
    float radius = 200;
    // The pointer's segment, as shares of the radius: from inside the rim to beyond it.
    float pointerInner = 0.85f;
    float pointerOuter = 1.05f;

    float EdgeDegrees(int i) const;
    float MiddleDegrees(int i) const;
    Platform::Vector3 EdgePoint(int i) const;
    // The marker of sector i's edge, riding on the wheel.
    Platform::GameObject* AddEdge(Platform::GameObject& wheel, int i) const;
    // The two ends of the pointer's segment under parent (which does not turn), given to arrow.
    void AddPointerSegment(Platform::GameObject& parent, SpinArrowView& arrow) const;
};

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

// The pointer: ticks once per sector edge that passes it, higher while the wheel is fast.
class SpinArrowView : public Platform::Component {
    TM_COMPONENT(SpinArrowView)
  public:
    static constexpr const char* kRotate0 = "Rotate0";
    static constexpr const char* kRotate1 = "Rotate1";

    Platform::Ref<Platform::GameObject> p0;
    Platform::Ref<Platform::GameObject> p1;
    // The tick sound's source.
    Platform::Ref<Platform::AudioSource> popSoundPlayer;
    float minPitch = 0.8f;
    float maxPitch = 1.4f;
    float maxTime = 0.3f;
    // The pointer's wobble on a tick, degrees; it settles back over wobbleSeconds.
    float wobbleDegrees = 14;
    float wobbleSeconds = 0.12f;

    Platform::Vector2 P1() const;
    Platform::Vector2 P2() const;
    // One tick: sign true while the wheel turns the negative (clockwise) way.
    void PlayAnimRotate(bool sign);
    void Update() override;

    int Ticks() const { return _ticks; }
    const std::string& LastTrigger() const { return _lastTrigger; }
    float LastPitch() const { return _lastPitch; }

  private:
    double lastTimeRotate = -1000;
    float _wobble = 0;
    int _ticks = 0;
    std::string _lastTrigger;
    float _lastPitch = 1;
};

// The spin button: free while free spins remain, otherwise after a rewarded advertisement.
class ButtonSpin : public Platform::Component {
    TM_COMPONENT(ButtonSpin)
  public:
    Platform::Ref<DataManager::SavedDataIntObject> spinCountData;
    Platform::Ref<Platform::GameObject> textView;
    Platform::Ref<Platform::GameObject> adsView;
    Platform::EventSlot<> spinAction;
    Platform::EventSlot<> watchRewardAndSpinAction;

    void OnEnable() override;
    void OnDisable() override { _subscription.Reset(); }
    void UpdateView();
    void OnClick();

  private:
    Platform::Subscription _subscription;
};

// The spin controls, shown while the time bank has a spin; the wait while it has none.
class ButtonSpinGroup : public Platform::Component {
    TM_COMPONENT(ButtonSpinGroup)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Ref<Platform::GameObject> groupActive;
    Platform::Ref<Platform::GameObject> groupInactive;
    // The spins ready, free ones and those an advertisement pays told apart ("Free spins: 1 ·
    // with an ad: 2"): a banked spin is free only while a free spin is left to go with it.
    Platform::EventSlot<std::string> availableSpinCountString;
    Platform::Ref<Rewards::SpinTimeDataStore> spinTimeDataStore;
    Platform::Ref<DataManager::SavedDataIntObject> spinCountData;
    std::string freeFormat = "{0}";
    std::string adFormat = "+{0}";

    static std::string SpinsReadyText(int free, int withAd, const std::string& freeFormat,
                                      const std::string& adFormat);

    void OnEnable() override;
    void OnDisable() override;
    void Show();
    void Hide();
    void UpdateView();

  private:
    Platform::Subscription _status;
    Platform::Subscription _time;
    Platform::Subscription _count;
    Platform::Subscription _free;
};

// Keeps upright faces (picture and amount) over their sectors as the wheel turns: each face sits
// on the circle at its sector's middle angle plus the wheel's angle.
class WheelFaces : public Platform::Component {
    TM_COMPONENT(WheelFaces)
  public:
    Platform::Ref<Platform::GameObject> circleView;
    std::vector<Platform::Ref<Platform::RectTransform>> faces;
    std::vector<float> middleDegrees;  // at wheel angle 0, one per face
    float radius = 170;
    void Update() override { Place(); }
    void Place();
};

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

/*
 * Runs a spin as a coroutine from the button press to the payout. The stop angle is drawn first,
 * each frame sets the wheel's angle from the elapsed time, and the prize is read from where the
 * sectors stand under the pointer after the stop, not chosen beforehand. _spinning is true from
 * OnStartSpin to OnDoneSpin, which covers the pause and a wait for another gift, and it blocks
 * both a new spin and closing. Pay then hands the grant to the double gift popup, or grants at
 * once without one.
 */
#include "rewards/popup_spin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "rewards/popup_gift_double.h"
#include "rewards/spin_account.h"

namespace Ui::PopupSpin {

void PopupSpin::SetAngle(float degrees) {
    _angle = degrees;
    if (Platform::GameObject* wheel = circleView.Get()) wheel->SetLocalRotation(degrees);
    if (WheelFaces* faces = wheelFaces.Get()) faces->Place();
}

void PopupSpin::Spin() {
    if (_spinning) {
        Platform::Log::WarningCtx(this, "Already Spinning");
        return;
    }
    if (!Showing()) {
        Platform::Log::WarningCtx(this, "Cannot Spin: the wheel is not showing");
        return;
    }
    StartCoroutine(IeSpin());
}

void PopupSpin::OnDisable() {
    // The coroutine clears the flag only in its last step, so without this a spin cut short would
    // leave Close refusing and the buttons hidden.
    if (_spinning) OnDoneSpin();
}

void PopupSpin::Close() {
    if (_spinning) return;
    Popup::Close();
}

RewardStoreView* PopupSpin::FindTargetRewardOfArrow() const {
    if (rewardStoreViews.empty()) return nullptr;
    const SpinArrowView* arrow = arrowView.Get();
    if (arrow) {
        const Platform::Vector2 p1 = arrow->P1(), p2 = arrow->P2();
        // With 8 sectors this tests the edge points 0-1 up to 6-7; a crossing of pair 2-3 gives
        // sector 2, and no crossing at all gives sector 7.
        for (std::size_t i = 0; i + 1 < rewardStoreViews.size(); ++i) {
            const RewardStoreView* a = rewardStoreViews[i].Get();
            const RewardStoreView* b = rewardStoreViews[i + 1].Get();
            if (a && b && SegmentsCross(p1, p2, a->MockPoint(), b->MockPoint()))
                return rewardStoreViews[i].Get();
        }
    }
    // The sector that closes the circle is never tested, nor a pointer right on an edge.
    return rewardStoreViews.back().Get();
}

bool PopupSpin::Geometry(float& pointerDegrees, std::vector<float>& edgeDegrees) const {
    const SpinArrowView* arrow = arrowView.Get();
    const Platform::GameObject* wheel = circleView.Get();
    if (!arrow || !wheel) return false;
    const float toDeg = 180.0f / std::numbers::pi_v<float>;
    const Platform::Vector2 centre = Flat(wheel->Position());
    const Platform::Vector2 p1 = arrow->P1(), p2 = arrow->P2();
    // The pointer counts as the middle of its segment: ends (0, 3) and (0, 1) with the centre at
    // (0, 0) give (0, 2), which is 90 degrees.
    const Platform::Vector2 mid{(p1.x + p2.x) / 2 - centre.x, (p1.y + p2.y) / 2 - centre.y};
    pointerDegrees = std::atan2(mid.y, mid.x) * toDeg;
    edgeDegrees.clear();
    for (const Platform::Ref<RewardStoreView>& view : rewardStoreViews) {
        const RewardStoreView* sector = view.Get();
        const Platform::GameObject* mock = sector ? sector->mockPointView.Get() : nullptr;
        if (!mock) continue;
        const Platform::Vector3 local = mock->LocalPosition();
        edgeDegrees.push_back(std::atan2(local.y, local.x) * toDeg);
    }
    return edgeDegrees.size() >= 2;
}

float PopupSpin::DrawStopAngle() const {
    const float r1 = Platform::Random::Range(0.0f, 360.0f);
    // 2880 is eight whole turns. With r1 = 90 and k = 180 the draw lies from 2970 to 3150 degrees,
    // negated to turn clockwise.
    const float m = 2880 + r1;
    const int k = Platform::Random::Range(0, 360);
    const float drawn = -Platform::Random::Range(m, m + static_cast<float>(k));
    // The wheel rests at the curve's last value times the drawn turn.
    const float last = spinCurve.Empty() ? 1.0f : spinCurve.Evaluate(1);
    float pointer = 0;
    std::vector<float> edges;
    // The margin applies to the resting angle, not to the draw: with a curve ending at 0.5, a draw
    // of -3000 rests at -1500, which is adjusted and then divided by 0.5 again. A curve ending
    // near zero skips this, as the division would blow up.
    if (std::abs(last) < 1e-4f || !Geometry(pointer, edges)) return drawn;
    return KeepOffEdges(drawn * last, pointer, std::move(edges), kEdgeMarginShare) / last;
}

void PopupSpin::OnStartSpin() {
    _spinning = true;
    ++_spinsStarted;
    Rewards::SpinAccount(spinCountData.Get(), spinTimeDataStore.Get()).UseSpin();
    if (ButtonSpinGroup* group = buttonSpinGroup.Get()) group->Hide();
}

void PopupSpin::OnDoneSpin() {
    _spinning = false;
    if (ButtonSpinGroup* group = buttonSpinGroup.Get()) group->Show();
}

void PopupSpin::Step(float p, float selectedAngle, RewardStoreView*& oldTarget) {
    const float before = _angle;
    const float f = spinCurve.Empty() ? p : spinCurve.Evaluate(p);
    // Set from the total, not added to the last angle, so uneven frames leave no error: half way
    // through, with no curve and a total of -3000, the wheel is at -1500.
    SetAngle(f * selectedAngle);
    RewardStoreView* now = FindTargetRewardOfArrow();
    if (now && now != oldTarget) {
        oldTarget = now;
        if (SpinArrowView* arrow = arrowView.Get()) arrow->PlayAnimRotate(_angle - before < 0);
    }
}

Platform::Task PopupSpin::IeSpin() {
    OnStartSpin();
    const float selectedAngle = DrawStopAngle();
    RewardStoreView* oldTarget = FindTargetRewardOfArrow();
    float t = 0;
    while (t < kSpinTime) {
        Step(t / kSpinTime, selectedAngle, oldTarget);
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    // The loop ends once t reaches 7.5, so its own last step is still short of 1; this one puts
    // the wheel exactly on the drawn rest.
    Step(1, selectedAngle, oldTarget);
    co_await Platform::WaitSeconds(kPauseAfter);
    RewardStoreView* reward = FindTargetRewardOfArrow();
    Platform::Log::InfoCtx(reward, "Stopped!");
    onStopped.Invoke();
    // Another gift on screen would lose its payout to this one's callbacks: wait for it.
    PopupGiftDouble* gift = popupEvent ? popupEvent->GetPopup<PopupGiftDouble>() : nullptr;
    if (gift && gift->Showing()) {
        // Named: a condition that owns a handle may not be written inside the await (task.h).
        auto giftShowing = [giftRef = Platform::Ref<PopupGiftDouble>(gift)] {
            return giftRef && giftRef->Showing();
        };
        co_await Platform::WaitWhile(giftShowing);
    }
    Pay(reward);
    OnDoneSpin();
}

void PopupSpin::Pay(RewardStoreView* reward) {
    if (!reward) return;
    PopupGiftDouble* gift = popupEvent ? popupEvent->GetPopup<PopupGiftDouble>() : nullptr;
    Platform::Ref<RewardStoreView> ref(reward);
    // Decided once, when the wheel stops: the popup shows what will be paid, and pays that.
    const bool instead = !reward->UsableNow();
    if (instead)
        Platform::Log::InfoCtx(reward, "Spin prize of no use now, paid as {0} x{1}",
                               reward->insteadAvatar.name, reward->insteadCount);
    // With a gift popup this runs when the gift closes, maybe after the sector is gone; the empty
    // ref then makes it do nothing.
    auto grant = [ref, instead] {
        if (!ref) return;
        if (instead)
            ref->ReceiveInstead();
        else
            ref->ReceiveReward();
    };
    auto twice = [grant] {
        grant();
        grant();
    };
    if (!gift) {
        // Without the gift popup the player still gets what the wheel shows.
        grant();
        return;
    }
    if (!instead) {
        gift->Open(reward->Avatar(), reward->Count(), grant, twice);
        return;
    }
    gift->Open(reward->insteadAvatar, reward->insteadCount, grant, twice);
    // Comes after Open, since Open clears the note.
    if (const Localization::TextLocalizeData* note = reward->insteadNote.Get()) gift->SetNote(note->Text());
}

}  // namespace Ui::PopupSpin

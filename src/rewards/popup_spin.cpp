#include "rewards/popup_spin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "rewards/gifts.h"
#include "rewards/spin_account.h"

namespace Ui::PopupSpin {

namespace {
float Cross(Platform::Vector2 a, Platform::Vector2 b, Platform::Vector2 m) {
    return (b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x);
}
Platform::Vector2 Flat(Platform::Vector3 v) {
    return {v.x, v.y};
}
}  // namespace

bool SegmentsCross(Platform::Vector2 p1, Platform::Vector2 p2, Platform::Vector2 a, Platform::Vector2 b) {
    return Cross(p1, p2, a) * Cross(p1, p2, b) < 0 && Cross(a, b, p1) * Cross(a, b, p2) < 0;
}

float KeepOffEdges(float wheelAngle, float pointerDegrees, std::vector<float> edgeDegrees,
                   float marginShare) {
    if (edgeDegrees.size() < 2) return wheelAngle;
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360.0f : a;
    };
    for (float& e : edgeDegrees) e = wrap(e);
    std::sort(edgeDegrees.begin(), edgeDegrees.end());
    const float q = wrap(pointerDegrees - wheelAngle);
    // The sector holding q: the last edge at or below it, or the one that wraps past 360.
    std::size_t i = edgeDegrees.size() - 1;
    for (std::size_t k = 0; k < edgeDegrees.size(); ++k)
        if (edgeDegrees[k] <= q) i = k;
    const float begin = edgeDegrees[i];
    const float end = i + 1 < edgeDegrees.size() ? edgeDegrees[i + 1] : edgeDegrees.front() + 360.0f;
    const float into = wrap(q - begin);
    const float width = end - begin;
    const float margin = width * std::clamp(marginShare, 0.0f, 0.5f);
    float moved = into;
    if (into < margin) moved = margin;
    if (into > width - margin) moved = width - margin;
    // The pointer's place on the wheel goes up as the wheel's angle goes down.
    return wheelAngle - (moved - into);
}

// --- RewardStoreView -------------------------------------------------------------------------

Platform::Vector2 RewardStoreView::MockPoint() const {
    const Platform::GameObject* point = mockPointView.Get();
    return point ? Flat(point->Position()) : Platform::Vector2{};
}

void RewardStoreView::Refresh() {
    if (Platform::Text* label = countView.Get()) label->text = "+" + std::to_string(count);
    if (Platform::Image* image = avatarView.Get()) image->sprite = avatar;
}

// --- SpinArrowView ---------------------------------------------------------------------------

Platform::Vector2 SpinArrowView::P1() const {
    return p0 ? Flat(p0->Position()) : Platform::Vector2{};
}
Platform::Vector2 SpinArrowView::P2() const {
    return p1 ? Flat(p1->Position()) : Platform::Vector2{};
}

void SpinArrowView::PlayAnimRotate(bool sign) {
    const double now = Platform::Time::GameTime();
    const float since = maxTime > 0 ? static_cast<float>((now - lastTimeRotate) / maxTime) : 1.0f;
    const float k = std::clamp(since, 0.0f, 1.0f);
    _lastPitch = maxPitch + (minPitch - maxPitch) * k;
    if (Platform::AudioSource* source = popSoundPlayer.Get()) {
        source->pitch = _lastPitch;
        source->Play();
    }
    lastTimeRotate = now;
    _lastTrigger = sign ? kRotate0 : kRotate1;
    ++_ticks;
    // The edge that passes pushes the pointer the way the wheel goes.
    _wobble = sign ? -wobbleDegrees : wobbleDegrees;
}

void SpinArrowView::Update() {
    if (_wobble == 0) return;
    const float step =
        wobbleSeconds > 0 ? wobbleDegrees * Platform::Time::DeltaTime() / wobbleSeconds : wobbleDegrees;
    _wobble = _wobble > 0 ? std::max(0.0f, _wobble - step) : std::min(0.0f, _wobble + step);
    gameObject()->SetLocalRotation(_wobble);
}

// --- ButtonSpin ------------------------------------------------------------------------------

void ButtonSpin::OnEnable() {
    if (spinCountData)
        _subscription = spinCountData->OnDataChanged.SubscribeScoped(this, [this](int) { UpdateView(); });
    UpdateView();
}

void ButtonSpin::UpdateView() {
    const bool free = Rewards::SpinAccount(spinCountData.Get(), nullptr).NextIsFree();
    if (Platform::GameObject* text = textView.Get()) text->SetActive(free);
    if (Platform::GameObject* ads = adsView.Get()) ads->SetActive(!free);
}

void ButtonSpin::OnClick() {
    if (!Rewards::SpinAccount(spinCountData.Get(), nullptr).NextIsFree())
        watchRewardAndSpinAction.Invoke();
    else
        spinAction.Invoke();
}

// --- ButtonSpinGroup -------------------------------------------------------------------------

void ButtonSpinGroup::OnEnable() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
    UpdateView();
    if (Rewards::SpinTimeDataStore* store = spinTimeDataStore.Get()) {
        auto update = [this] { UpdateView(); };
        _status = store->OnWaitStatusChanged.SubscribeScoped(this, update);
        _time = store->OnWaitTimeChanged.SubscribeScoped(this, update);
        _count = store->OnAvailableSpinCountChanged.SubscribeScoped(this, update);
    }
    if (DataManager::SavedDataIntObject* free = spinCountData.Get())
        _free = free->OnDataChanged.SubscribeScoped(this, [this](int) { UpdateView(); });
}

void ButtonSpinGroup::OnDisable() {
    _status.Reset();
    _time.Reset();
    _count.Reset();
    _free.Reset();
}

void ButtonSpinGroup::Show() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}
void ButtonSpinGroup::Hide() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

void ButtonSpinGroup::UpdateView() {
    Rewards::SpinTimeDataStore* store = spinTimeDataStore.Get();
    if (!store) return;
    const Rewards::SpinAccount account(spinCountData.Get(), store);
    availableSpinCountString.Invoke(
        SpinsReadyText(account.FreeReady(), account.WithAdReady(), freeFormat, adFormat));
    const bool wait = store->MustWait();
    if (Platform::GameObject* on = groupActive.Get()) on->SetActive(!wait);
    if (Platform::GameObject* off = groupInactive.Get()) off->SetActive(wait);
}

std::string ButtonSpinGroup::SpinsReadyText(int free, int withAd, const std::string& freeFormat,
                                            const std::string& adFormat) {
    auto fill = [](std::string format, int n) {
        const std::string value = std::to_string(n);
        for (std::size_t at = format.find("{0}"); at != std::string::npos;
             at = format.find("{0}", at + value.size()))
            format.replace(at, 3, value);
        return format;
    };
    std::string text = fill(freeFormat, free);
    if (withAd > 0 && !adFormat.empty()) text += " · " + fill(adFormat, withAd);
    return text;
}

// --- WheelGeometry ---------------------------------------------------------------------------

float WheelGeometry::EdgeDegrees(int i) const {
    return 90.0f - 180.0f / static_cast<float>(sectors) + 360.0f / static_cast<float>(sectors) * i;
}

float WheelGeometry::MiddleDegrees(int i) const {
    return EdgeDegrees(i) + 180.0f / static_cast<float>(sectors);
}

Platform::Vector3 WheelGeometry::EdgePoint(int i) const {
    const float pi = std::numbers::pi_v<float>;
    const float edge = EdgeDegrees(i);
    return {radius * std::cos(edge * pi / 180), radius * std::sin(edge * pi / 180), 0};
}

Platform::GameObject* WheelGeometry::AddEdge(Platform::GameObject& wheel, int i) const {
    Platform::GameObject* mock = wheel.CreateChild("Edge" + std::to_string(i));
    mock->SetLocalPosition(EdgePoint(i));
    return mock;
}

void WheelGeometry::AddPointerSegment(Platform::GameObject& parent, SpinArrowView& arrow) const {
    Platform::GameObject* p0 = parent.CreateChild("PointerInner");
    p0->SetLocalPosition({0, radius * pointerInner, 0});
    Platform::GameObject* p1 = parent.CreateChild("PointerOuter");
    p1->SetLocalPosition({0, radius * pointerOuter, 0});
    arrow.p0 = p0;
    arrow.p1 = p1;
}

// --- WheelFaces ------------------------------------------------------------------------------

void WheelFaces::Place() {
    const float angle = circleView ? circleView->LocalRotation() : 0;
    const float toRad = std::numbers::pi_v<float> / 180;
    for (std::size_t i = 0; i < faces.size() && i < middleDegrees.size(); ++i) {
        Platform::RectTransform* face = faces[i].Get();
        if (!face) continue;
        const float a = (middleDegrees[i] + angle) * toRad;
        face->anchoredPosition = {radius * std::cos(a), radius * std::sin(a)};
    }
}

// --- PopupSpin -------------------------------------------------------------------------------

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
    const float m = 2880 + r1;
    const int k = Platform::Random::Range(0, 360);
    const float drawn = -Platform::Random::Range(m, m + static_cast<float>(k));
    // The wheel rests at the curve's last value times the drawn turn.
    const float last = spinCurve.Empty() ? 1.0f : spinCurve.Evaluate(1);
    float pointer = 0;
    std::vector<float> edges;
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
    if (const Localization::TextLocalizeData* note = reward->insteadNote.Get()) gift->SetNote(note->Text());
}

}  // namespace Ui::PopupSpin

/*
 * Flies coins from a viewport point to a target and makes one payment call per coin. Generate
 * registers a release, whose coroutine spawns the coins one by one; each coin takes over one
 * payment and makes it on arrival. A payment is owed in one place at a time, either in the
 * release's remaining count or in the coin's stored callback. Disabling or destroying the
 * generator or a coin pays what that side still owes, and SettleAll pays early without stopping
 * the release.
 */
#include "shell/dollar_fly_up.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/wiring.h"

namespace Shell {

using Platform::Vector2;
using Platform::Vector3;

void DollarFlyUpController::SetGenerator(DollarFlyUpGenerator* generator) {
    _generator = generator;
}

// ------------------------------------------------------------------ coin

Vector2 DollarFlyUp::GetRandomDir() {
    // An angle of 90 degrees, for example, gives (-1, 0).
    const float degrees = Platform::Random::Value() * 360.0f;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    // (0, 1) turned counter-clockwise by the angle.
    return {-std::sin(radians), std::cos(radians)};
}

// Starts fast and slows towards the end: halfway through the time, 0.5 gives 1 - 0.125 = 0.875 of
// the way.
float DollarFlyUp::Easing(float x) {
    const float t = Platform::Clamp01(x);
    const float u = 1 - t;
    return 1 - u * u * u;
}

Vector3 DollarFlyUp::CurrentPosition() const {
    return gameObject()->LocalPosition();
}

void DollarFlyUp::SetCurrentPosition(Vector3 position) {
    gameObject()->SetLocalPosition(position);
    if (auto* rt = gameObject()->GetComponent<Platform::RectTransform>())
        rt->anchoredPosition = position.XY();
}

void DollarFlyUp::Setup(Vector3 targetPosition, std::function<void()> callback) {
    // A coin handed out again while still owing (it was never hidden) settles first.
    Pay();
    // Stored before the flight starts, so a disable at any later moment finds the debt and pays
    // it.
    _callback = std::move(callback);
    Active();
    StartCoroutine(IeFly(targetPosition));
}

Platform::Task DollarFlyUp::IeFly(Vector3 p2) {
    // The flight starts wherever the coin stands, so its position must be set before Setup.
    const Vector3 p0 = CurrentPosition();
    const Vector2 d = GetRandomDir();
    const float r = Platform::Random::Value() * radius;
    const Vector3 p1 = p0 + Vector3(d * r);
    // First leg: a burst to a random point within radius of the start. A time1 of 0 skips the
    // loop, so the division never sees a zero; the second leg works the same way with time2.
    for (float t = 0; t < time1; t += Platform::Time::DeltaTime()) {
        SetCurrentPosition(p0 + (p1 - p0) * Easing(t / time1));
        co_await Platform::NextFrame();
    }
    for (float t = 0; t < time2; t += Platform::Time::DeltaTime()) {
        SetCurrentPosition(p1 + (p2 - p1) * Easing(t / time2));
        co_await Platform::NextFrame();
    }
    // Paid before the coin goes inactive; the Pay in OnDisable then finds nothing left.
    Pay();
    Inactive();
}

void DollarFlyUp::Pay() {
    // The callback is taken out before it runs, so a payment that leads back here cannot be made
    // twice.
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
}

void DollarFlyUp::OnDisable() {
    Pay();
}
void DollarFlyUp::OnDestroy() {
    Pay();
}

// ------------------------------------------------------------------ spawner

void DollarFlyUpGenerator::Awake() {
    if (DollarFlyUpController* c = controller.Get()) c->SetGenerator(this);
}

void DollarFlyUpGenerator::OnDisable() {
    PayPending();
}
void DollarFlyUpGenerator::OnDestroy() {
    PayPending();
}

void DollarFlyUpGenerator::PayPending() {
    // The list is emptied first, so a payment that starts new coins adds to a fresh list and not
    // to the one being walked.
    auto list = std::move(_releases.list);
    _releases.list.clear();
    for (auto& release : list) {
        auto callback = release->callback;
        // Zeroing the count before paying also ends the coroutine's loop should it resume.
        const int n = std::exchange(release->remaining, 0);
        for (int i = 0; i < n; ++i)
            if (callback) callback();
    }
}

void DollarFlyUpGenerator::SettleAll() {
    // Copies: a payment may start more coins, which were promised after this save began.
    const auto releases = _releases.list;
    for (const auto& release : releases) {
        // Takes the callback but leaves the count: the remaining coins still appear, only without
        // a payment. Of 10 coins with 4 already spawned, 6 are paid here and the 4 are left to the
        // coins themselves.
        auto callback = std::exchange(release->callback, nullptr);
        if (!callback) continue;
        for (int i = 0; i < release->remaining; ++i) callback();
    }
    if (!gameObject()) return;
    for (DollarFlyUp* coin : gameObject()->GetComponentsInChildren<DollarFlyUp>(true)) coin->Settle();
}

int DollarFlyUpGenerator::PendingCoins() const {
    int n = 0;
    // Counts coins not yet spawned; those in flight are not included.
    for (const auto& r : _releases.list) n += r->remaining;
    return n;
}

Platform::RectTransform* DollarFlyUpGenerator::Rect() {
    if (!_rectTransform) _rectTransform = gameObject()->GetComponent<Platform::RectTransform>();
    return _rectTransform.Get();
}

// Converts a screen point to units of this rectangle, measured from its pivot. Yields nothing when
// there is no rectangle or canvas, or when a number is not finite.
std::optional<Vector2> DollarFlyUpGenerator::ScreenToLocal(Vector2 screen) {
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return std::nullopt;
    Platform::RectTransform* rt = Rect();
    if (!rt) return std::nullopt;
    Platform::Canvas* canvas = rt->GetCanvas();
    if (!canvas) return std::nullopt;
    const Vector2 canvasPoint = Platform::UiSystem::ScreenToCanvas(*canvas, screen);
    const Platform::Rect drawn = rt->GetDrawnRect();
    const Vector2 pivotPoint{drawn.x + drawn.width * rt->pivot.x, drawn.y + drawn.height * rt->pivot.y};
    // The rectangle's own scales make one canvas unit of it this many canvas units on screen.
    float sx = 1, sy = 1;
    // Multiplies the scales from this object upwards, stopping before the object that holds the
    // canvas.
    for (const Platform::GameObject* g = gameObject(); g && !g->GetComponent<Platform::Canvas>();
         g = g->Parent()) {
        sx *= g->LocalScale().x;
        sy *= g->LocalScale().y;
    }
    if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy)) return std::nullopt;
    // A point 50 canvas units right of the pivot under a scale of 2 becomes 25.
    const Vector2 local{(canvasPoint.x - pivotPoint.x) / sx, (canvasPoint.y - pivotPoint.y) / sy};
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return std::nullopt;
    return local;
}

std::optional<Vector2> DollarFlyUpGenerator::GetLocalPositionFromViewPort(Vector2 viewPort) {
    Platform::Camera* cam = uiCamera.Get();
    if (!cam) return std::nullopt;
    return ScreenToLocal(cam->ViewportToScreenPoint(Vector3(viewPort)).XY());
}

// The fallback is the coin's own start point, so without a usable target the coin bursts out and
// comes back.
Vector3 DollarFlyUpGenerator::TargetLocalPosition(Vector2 fallback) {
    Platform::GameObject* t = target.Get();
    if (!t) {
        Platform::MissingReference(this, "target");
        return Vector3(fallback);
    }
    std::optional<Vector2> local;
    if (auto* rt = t->GetComponent<Platform::RectTransform>()) {
        local = ScreenToLocal(rt->GetScreenRect().Center());
    } else if (Platform::Camera* cam = uiCamera.Get()) {
        local = ScreenToLocal(cam->WorldToScreenPoint(t->Position()).XY());
    }
    return Vector3(local.value_or(fallback));
}

void DollarFlyUpGenerator::Generate(Vector2 viewPort, int count, float deltaTime,
                                    std::function<void()> actionWhenGenerate,
                                    std::function<void()> callback) {
    if (count <= 0) return;
    // Reads callback by reference, so it may be used only before callback is moved into the
    // release below.
    const auto payAtOnce = [&] {
        for (int i = 0; i < count; ++i)
            if (callback) callback();
    };
    // An inactive generator spawns nothing, but the caller is still owed its count of payments.
    if (!gameObject() || !gameObject()->ActiveInHierarchy() || !Enabled()) {
        payAtOnce();
        return;
    }
    const std::optional<Vector2> local = GetLocalPositionFromViewPort(viewPort);
    if (!local) {
        Platform::Log::ErrorCtx(this, "Wrong!");
        payAtOnce();
        return;
    }
    auto release = std::make_shared<Release>(Release{count, std::move(callback)});
    // Listed before the coroutine starts, so a disable can find and pay it from the beginning.
    _releases.list.push_back(release);
    StartCoroutine(IeGenerate(*local, std::move(release), deltaTime, std::move(actionWhenGenerate)));
}

Platform::Task DollarFlyUpGenerator::IeGenerate(Vector2 local, std::shared_ptr<Release> release,
                                                float deltaTime, std::function<void()> actionWhenGenerate) {
    while (release->remaining > 0) {
        // Taken off the count before spawning: from here this payment belongs to the coin, or is
        // made at once when there is none.
        --release->remaining;
        DollarFlyUp* coin = template_ ? _pooler.GetObj(template_.Get(), gameObject()) : nullptr;
        if (!coin) {
            Platform::MissingReference(this, "template");
            if (release->callback) release->callback();
        } else {
            if (auto* rt = coin->gameObject()->GetComponent<Platform::RectTransform>(); rt && Rect()) {
                // Anchors at the parent's pivot make anchoredPosition use the same origin as the
                // local points computed above.
                rt->anchorMin = rt->anchorMax = Rect()->pivot;
            }
            coin->SetCurrentPosition(Vector3(local));
            coin->gameObject()->SetLocalScale({1, 1, 1});
            coin->gameObject()->SetLocalRotation(0);
            // Target and callback are read anew for each coin, so later coins follow a moved
            // target and carry no payment after SettleAll.
            coin->Setup(TargetLocalPosition(local), release->callback);
        }
        if (actionWhenGenerate) actionWhenGenerate();
        // No wait follows the last coin: three coins take two waits.
        if (release->remaining > 0) co_await Platform::WaitSeconds(deltaTime);
    }
    std::erase(_releases.list, release);
}

}  // namespace Shell

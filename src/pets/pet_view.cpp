/*
 * Runs one pet on the farm: walking, turning at the edges, sleeping, eating and dropping hearts.
 * The walk clip moves the animated object, PetAnimatorBridge hands that movement to PetView, and
 * the coroutine IeUpdate decides what the pet does next. Taps do not steer the loop directly:
 * OnClick and Feed change the awake time or the requested pause, and the loop notices on a later
 * pass. Init must supply the record and the species before the loop can run.
 */
#include "pets/pet_view.h"

#include "platform/random.h"
#include "platform/time.h"
#include "services/analytic_controller.h"

namespace Pet {

using Platform::Vector3;

void PetAnimatorBridge::OnEnable() {
    _defaultLocalPosition = gameObject()->LocalPosition();
    if (!_petView) _petView = gameObject()->GetComponentInParent<PetView>();
}

void PetAnimatorBridge::Update() {
    PetView* pet = _petView.Get();
    Platform::GameObject* parent = gameObject()->Parent();
    if (!pet || !parent) return;
    // The distance between the rest position and where the animation has put the object is this
    // frame's step. It is measured in world space before the local position is reset, since the
    // reset wipes it out.
    const Vector3 home = parent->TransformPoint(_defaultLocalPosition);
    const Vector3 now = gameObject()->Position();
    Vector3 delta{now.x - home.x, now.y - home.y, 0};
    gameObject()->SetLocalPosition(_defaultLocalPosition);
    // The animation moves forward in the picture's own direction: a mirrored pet walks the
    // other way.
    if (pet->gameObject()->LossyScale().x < 0) delta.x = -delta.x;
    if (delta.x != 0 || delta.y != 0) pet->OnPetMoved(delta);
}

// Builds two looping clips and the controller that switches between them by triggers named after
// the states. The walk clip carries the speed as root velocity: at speed 2, one half-second cycle
// covers 1 unit.
std::shared_ptr<const Platform::AnimatorController> MakePetAnimator(float speed, const std::string& body) {
    auto walk = std::make_shared<Platform::AnimationClip>();
    walk->name = PetView::kWalk;
    walk->length = 0.5f;
    walk->loop = true;
    walk->rootVelocity = {speed, 0};
    Platform::AnimationTrack hop{body, Platform::AnimProperty::PositionY, {}};
    hop.curve.AddKey(0, 0, Platform::Ease::OutQuad);
    hop.curve.AddKey(0.25f, 0.16f, Platform::Ease::InQuad);
    hop.curve.AddKey(0.5f, 0);
    walk->tracks.push_back(hop);
    Platform::AnimationTrack tilt{body, Platform::AnimProperty::Rotation, {}};
    tilt.curve.AddKey(0, -4, Platform::Ease::InOutSine);
    tilt.curve.AddKey(0.25f, 4, Platform::Ease::InOutSine);
    tilt.curve.AddKey(0.5f, -4);
    walk->tracks.push_back(tilt);

    auto idle = std::make_shared<Platform::AnimationClip>();
    idle->name = PetView::kIdle;
    idle->length = 1.6f;
    idle->loop = true;
    // Idle holds height and rotation at 0, so the body does not stay lifted or tilted when the
    // walk is cut off in mid hop.
    Platform::AnimationTrack still{body, Platform::AnimProperty::PositionY, {}};
    still.curve.AddKey(0, 0);
    still.curve.AddKey(1.6f, 0);
    idle->tracks.push_back(still);
    Platform::AnimationTrack level{body, Platform::AnimProperty::Rotation, {}};
    level.curve.AddKey(0, 0);
    level.curve.AddKey(1.6f, 0);
    idle->tracks.push_back(level);
    Platform::AnimationTrack breathe{body, Platform::AnimProperty::ScaleY, {}};
    breathe.curve.AddKey(0, 1, Platform::Ease::InOutSine);
    breathe.curve.AddKey(0.8f, 1.05f, Platform::Ease::InOutSine);
    breathe.curve.AddKey(1.6f, 1);
    idle->tracks.push_back(breathe);

    auto c = std::make_shared<Platform::AnimatorController>();
    c->states.push_back({PetView::kWalk, walk, 1, ""});
    c->states.push_back({PetView::kIdle, idle, 1, ""});
    c->transitions.push_back({"", PetView::kIdle, PetView::kIdle});
    c->transitions.push_back({"", PetView::kWalk, PetView::kWalk});
    return c;
}

// ---------------------------------------------------------------- PetView
void PetView::Init(IPetAreaView* petAreaView, std::shared_ptr<PetAliveData> aliveData,
                   IPetUpgradeData* petUpgradeData, float minX, float maxX, Vector3 defaultPosition) {
    _petAreaView = Platform::Ref<IPetAreaView>(dynamic_cast<Platform::Object*>(petAreaView), petAreaView);
    _aliveData = std::move(aliveData);
    _target = Platform::Ref<PetUpgradeData>(dynamic_cast<PetUpgradeData*>(petUpgradeData));
    _minX = minX;
    _maxX = maxX;
    // A pet that arrives with no awake time left ran out before it was shown; its first meal is
    // then reported as one eaten while away.
    _mealWhileAway = _aliveData && _aliveData->AwakeTimeRemain <= 0;
    gameObject()->SetPosition(defaultPosition);
    // An inactive pet starts no loop here. OnEnable starts it later, and does nothing itself until
    // Init has set the record and species.
    if (gameObject()->ActiveInHierarchy()) StartCoroutine(IeUpdate());
}

void PetView::OnEnable() {
    // The farm shown again: the pet goes on from where it was.
    if (_aliveData && _target) StartCoroutine(IeUpdate());
}

IWishBubbleView* PetView::WishBubbleView() {
    if (!_wishBubbleView) _wishBubbleView = gameObject()->GetComponentInChildren<Pet::WishBubbleView>(true);
    return _wishBubbleView.Get();
}

IPetAreaView* PetView::Area() const {
    return _petAreaView.Get();
}

Vector3 PetView::AnchorPosition() const {
    return generateAnchor ? generateAnchor->Position() : gameObject()->Position();
}

void PetView::SetIdle() {
    _walking = false;
    if (!anim) return;
    // Only the latest wish counts: a trigger left over would undo it a frame later.
    anim->ResetTrigger(kWalk);
    anim->SetTrigger(kIdle);
}

void PetView::SetWalk() {
    _walking = true;
    if (!anim) return;
    anim->ResetTrigger(kIdle);
    anim->SetTrigger(kWalk);
}

Platform::Task PetView::IeUpdate() {
    // First start only. The stack begins full, so an awake pet inside its range drops a heart at
    // once, and the base scale is taken before any turn can mirror it. A restarted loop keeps the
    // stack and the sleep state.
    if (!_initialised) {
        _initialised = true;
        awakeEvent.Invoke();
        _stack = _target ? _target->GoldValueToDrop() : 0;
        _baseScale = gameObject()->LocalScale();
        SetWalk();
    } else if (_asleep) {
        SetIdle();
    } else {
        SetWalk();
    }
    for (;;) {
        PetUpgradeData* data = _target.Get();
        if (!data || !_aliveData) co_return;
        const Vector3 p = gameObject()->Position();
        const Vector3 s = _baseScale;
        // The scale is set from the base scale rather than negated, so a pet that stays outside
        // for several frames does not flip back and forth. Sleeping and dropping hearts wait until
        // it is inside the range again.
        if (p.x > _maxX) {
            gameObject()->SetLocalScale({s.x * (defaultMoveRight ? -1.0f : 1.0f), s.y, s.z});
        } else if (p.x < _minX) {
            gameObject()->SetLocalScale({s.x * (defaultMoveRight ? 1.0f : -1.0f), s.y, s.z});
        } else {
            if (_asleep || _aliveData->AwakeTimeRemain <= 0) {
                bool ate = false;
                // A pet already asleep when the loop restarts makes no new wish, does not feed
                // itself and does not raise sleepEvent again.
                if (!_asleep) {
                    if (IWishBubbleView* wish = WishBubbleView()) wish->RandomWish();
                    ate = TryEatFood();
                }
                // Only the first check after the farm showed the pet answers for time away; a
                // pet fed later by a tap eats now.
                _mealWhileAway = false;
                if (!ate) {
                    if (!_asleep) {
                        _asleep = true;
                        sleepEvent.Invoke();
                    }
                    SetIdle();
                    if (tutorialView)
                        tutorialView->SetActive(!(completedTutorialFeed && completedTutorialFeed->Value()));
                    // The loop rests here until something raises the awake time, which TryEatFood
                    // does when a tap feeds the pet.
                    co_await Platform::WaitUntil(
                        [this] { return _aliveData && _aliveData->AwakeTimeRemain > 0; });
                    _asleep = false;
                    if (tutorialView) tutorialView->SetActive(false);
                    awakeEvent.Invoke();
                    SetWalk();
                }
            }
            // With the default speed of 0.5 a second and a drop value of 30, a heart comes about
            // every 60 seconds. During the idle wait neither the stack nor the awake time moves.
            if (_stack >= data->GoldValueToDrop()) {
                SetIdle();
                co_await Platform::WaitSeconds(idleTime);
                if (IPetAreaView* area = Area()) area->GenerateHeart(_stack, AnchorPosition());
                _stack = 0;
                SetWalk();
            }
        }
        // A tap asks for this pause, and another tap during it sets the time back to 1 second.
        // Gold goes on gathering while the pet stands, but its awake time does not run down.
        if (_userRequestIdleTime > 0) {
            SetIdle();
            while (_userRequestIdleTime >= 0) {
                _stack += data->PetGoldGenerateSpeed() * Platform::Time::DeltaTime();
                co_await Platform::NextFrame();
                _userRequestIdleTime -= Platform::Time::DeltaTime();
            }
            _userRequestIdleTime = 0;
            SetWalk();
            co_await Platform::NextFrame();
        }
        _stack += static_cast<float>(data->PetGoldGenerateSpeed() * Platform::Time::DeltaTime());
        // Counts down in the shared record itself, not in a copy. It may end slightly below zero,
        // which is why the checks use <= 0.
        _aliveData->AwakeTimeRemain -= Platform::Time::DeltaTime();
        co_await Platform::NextFrame();
    }
}

// Eats the wished food if one is owned; otherwise returns false and changes nothing. The awake
// time is set to the species' maximum, not added to, so any remainder is replaced.
bool PetView::TryEatFood() {
    IWishBubbleView* wish = WishBubbleView();
    IFoodData* food = wish ? wish->WishData() : nullptr;
    if (!food || food->Owned() <= 0 || !_aliveData || !_target) return false;
    food->Use();
    _aliveData->AwakeTimeRemain = _target->MaxAliveTime();
    if (IParticleFoodView* particles = particleFoodInstance ? particleFoodInstance->Instance() : nullptr)
        particles->Emit(food->Avatar(), 10, AnchorPosition() + Vector3{0, 0.5f, 0});
    eatEvent.Invoke();
    // The flag is copied and cleared before mealEvent, so a single meal at most is reported as
    // eaten while away.
    const bool away = _mealWhileAway;
    _mealWhileAway = false;
    mealEvent.Invoke(food, away);
    return true;
}

// The tap's way to feed: beyond the meal it marks the feeding tutorial as done, which a pet eating
// by itself in IeUpdate does not.
bool PetView::Feed() {
    if (!TryEatFood()) return false;
    if (completedTutorialFeed) completedTutorialFeed->SetValue(true);
    if (tutorialView) tutorialView->SetActive(false);
    Analytics::AnalyticControllerExtension::LogClickToFeedPet();
    return true;
}

void PetView::OnClick() {
    clickEvent.Invoke();
    if (!_aliveData) return;
    // Asleep at zero too: the sleep check sends a pet with no awake time left to sleep, and a
    // tap must be able to feed it.
    if (_aliveData->AwakeTimeRemain <= 0) {
        if (!Feed()) openFoodShop.Invoke(this);
        return;
    }
    // Only requests the pause; IeUpdate carries it out when it reaches that step. The gold appears
    // at once, up to 1 unit to either side of the anchor.
    _userRequestIdleTime = 1;
    if (IPetAreaView* area = Area()) {
        const Vector3 a = AnchorPosition();
        area->GenerateGold(1, {a.x + Platform::Random::Range(-1.0f, 1.0f), a.y, a.z});
    }
}

void PetView::OnPetMoved(Vector3 delta) {
    const Vector3 p = gameObject()->Position();
    gameObject()->SetPosition({p.x + delta.x, p.y + delta.y, p.z});
}

}  // namespace Pet

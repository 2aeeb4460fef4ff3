/*
 * Runs what moves and reacts on the farm: eggs, pets, their meals and wishes, and the gold and
 * texts that pop up. A pet's coroutine gathers value each frame, hands a full stack to the area as
 * a heart drop, and eats or sleeps when its awake time is gone; its walking comes from the
 * animation clip, passed on by a bridge object. Drops, floating texts, sleep marks and crumbs are
 * pooled copies of a template, so their setup must undo what the last use left behind. Coroutines
 * are started from Init on an active object and again from OnEnable, which is why the state they
 * resume from is kept in members.
 */
#include "pets/farm_views.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "services/analytic_controller.h"

namespace Pet {

using Platform::Vector3;

// ---------------------------------------------------------------- EggView
void EggView::Init(IEggData* data) {
    // Data that is not an EggData leaves _target empty, and IeUpdate then ends at once.
    _target = Platform::Ref<EggData>(dynamic_cast<EggData*>(data));
    _readyCue = false;
    if (gameObject()->ActiveInHierarchy()) StartCoroutine(IeUpdate());
}

void EggView::OnEnable() {
    // A copy is enabled before Init; a farm shown again restarts the wobble.
    if (_target) StartCoroutine(IeUpdate());
}

// A ready egg shakes every second and fires triggerCanOpen once per Init. An unready one shakes,
// then rests 8 to 15 seconds, but looks at CanOpen each frame so that ripening cuts the rest
// short.
Platform::Task EggView::IeUpdate() {
    for (;;) {
        // Read afresh each round, because the egg may have gone during the wait.
        EggData* egg = _target.Get();
        if (!egg) co_return;
        if (egg->CanOpen()) {
            if (!_readyCue) {
                _readyCue = true;
                triggerCanOpen.Invoke();
            }
            triggerVibrate.Invoke();
            co_await Platform::WaitSeconds(1);
        } else {
            triggerVibrate.Invoke();
            const float wait = Platform::Random::Range(8.0f, 15.0f);
            float t = 0;
            co_await Platform::NextFrame();
            t += Platform::Time::DeltaTime();
            while (t < wait && _target && !_target->CanOpen()) {
                co_await Platform::NextFrame();
                t += Platform::Time::DeltaTime();
            }
        }
    }
}

// A tap on an unready egg only offers the time skip. _hidden turns away further taps once the egg
// has been opened.
void EggView::OnClickToEgg() {
    IEggData* egg = TargetData();
    if (!egg || _hidden) return;
    if (!egg->CanOpen()) {
        onOpenPopupTimeSkip.Invoke();
        return;
    }
    egg->Open();
    onOpenEgg.Invoke();
    Hide();
}

void EggView::Hide() {
    if (_hidden) return;
    _hidden = true;
    _onEggOpened.Invoke();
    Platform::Destroy(gameObject());
}

// ---------------------------------------------------------------- TimeView
void TimeView::Show(double seconds) {
    // Rounding to whole milliseconds first keeps a tiny shortfall from costing a second: 59.9996
    // becomes 60000 ms and reads 01:00.
    const double ms = std::round(seconds * 1000.0);
    const Platform::TimeSpan span = Platform::TimeSpan::FromMilliseconds(ms);
    if (textView) textView->text = GetString(span);
    if (groupStore) groupStore->SetActive(true);
}

void TimeView::Hide() {
    if (groupStore) groupStore->SetActive(false);
}

std::string TimeView::GetString(Platform::TimeSpan ts) {
    // Never a negative countdown: a wait that is over reads as nothing left.
    if (ts < Platform::TimeSpan::Zero()) ts = Platform::TimeSpan::Zero();
    if (ts.TotalHours() < 1) return fmt::format("{:02}:{:02}", ts.Minutes(), ts.Seconds());
    // The hours are the total, not the hours within a day, so 25.5 hours reads 25:30:00.
    return fmt::format("{:02}:{:02}:{:02}", static_cast<long long>(ts.TotalHours()), ts.Minutes(),
                       ts.Seconds());
}

// ---------------------------------------------------------------- ButtonBuyEgg
void ButtonBuyEgg::EffectMouseDown() {
    if (spriteRenderer) spriteRenderer->color = colorMouseDown;
}
void ButtonBuyEgg::EffectMouseUp() {
    if (spriteRenderer) spriteRenderer->color = colorNormal;
}

// ---------------------------------------------------------------- food crumbs
void ItemParticleFoodView::Setup(const Platform::Sprite& sprite) {
    if (ps) ps->sprite = sprite;
    Active();
}

void ItemParticleFoodView::Emit(int count, Vector3 worldPosition) {
    gameObject()->SetPosition(worldPosition);
    if (ps) ps->Emit(count, worldPosition);
}

// Keeps one emitter per sprite name, so sprites that share a name share an emitter. An entry whose
// emitter is gone is replaced by a new copy placed beside the template.
ItemParticleFoodView* ParticleFoodView::GetParticleSystem(const Platform::Sprite& sprite) {
    if (auto it = _dict.find(sprite.name); it != _dict.end() && it->second) return it->second.Get();
    if (!template_) return nullptr;
    auto* item = _pooler.GetObj(template_.Get(), template_->gameObject()->Parent());
    if (!item) return nullptr;
    item->Setup(sprite);
    _dict[sprite.name] = item;
    return item;
}

void ParticleFoodView::Emit(const Platform::Sprite& sprite, int count, Vector3 worldPosition) {
    if (ItemParticleFoodView* item = GetParticleSystem(sprite)) item->Emit(count, worldPosition);
}

// The template is only a pattern to copy and stays hidden. PetView finds this object through the
// instance slot and skips the crumbs when the slot is empty.
void ParticleFoodView::OnEnable() {
    if (template_) template_->gameObject()->SetActive(false);
    if (instance) instance->SetInstance(this, this);
}
void ParticleFoodView::OnDisable() {
    if (instance) instance->Clear(this);
}
void ParticleFoodView::OnDestroy() {
    if (instance) instance->Clear(this);
}

// ---------------------------------------------------------------- meals
namespace {
// A sprite named "emoji:X" gives "X"; any other sprite gives the food's name, and no food gives an
// empty string.
std::string FoodIcon(const IFoodData* food) {
    const std::string name = food ? food->Avatar().name : std::string();
    const std::string emoji = "emoji:";
    return name.rfind(emoji, 0) == 0 ? name.substr(emoji.size()) : (food ? food->Name() : std::string());
}
}  // namespace

// Dropping the old subscriptions first lets this be called again without doubled callbacks. Foods
// added to the list later are not followed until the next call.
void MealsView::Listen() {
    _subscriptions.clear();
    Platform::Ref<MealsView> self(this);
    if (foods)
        for (const auto& food : foods->data)
            if (food)
                _subscriptions.push_back(food->OnChanged.SubscribeScoped(this, [self] {
                    if (self) self->RefreshCount();
                }));
    RefreshCount();
}

int MealsView::UnitsHeld() const {
    int n = 0;
    if (foods)
        for (const auto& food : foods->data)
            if (food) n += std::max(0, food->Owned());
    // A negative stock counts as zero and so cannot hide units of another food.
    return n;
}

void MealsView::RefreshCount() {
    if (countView) countView->text = std::to_string(UnitsHeld());
}

void MealsView::OnMeal(IFoodData* food, bool whileAway) {
    RefreshCount();
    const std::string icon = FoodIcon(food);
    if (!flyTexts.empty()) {
        if (_flies.size() != flyTexts.size()) {
            // The resting places are noted before Update moves any text, and again only if the
            // number of texts changes. Reading them at each meal would take a text in mid-flight
            // for one at rest.
            _flies.assign(flyTexts.size(), Fly{});
            for (std::size_t i = 0; i < flyTexts.size(); ++i)
                if (auto* rt = flyTexts[i]
                                   ? flyTexts[i]->gameObject()->GetComponent<Platform::RectTransform>()
                                   : nullptr)
                    _flies[i].from = rt->anchoredPosition;
        }
        // The texts take turns: with three of them, the fourth meal takes the first one again and
        // restarts its flight.
        const std::size_t i = _nextFly++ % flyTexts.size();
        if (Platform::Text* t = flyTexts[i].Get()) {
            t->text = "−1 " + icon;
            t->gameObject()->SetActive(true);
            _flies[i].age = 0;
        }
    }
    if (!whileAway) return;
    // Meals with the same icon share one entry, in the order the icons first came up.
    auto it = std::find_if(_away.begin(), _away.end(), [&](const auto& e) { return e.first == icon; });
    if (it == _away.end()) {
        _away.emplace_back(icon, 1);
    } else {
        ++it->second;
    }
    // Each further meal restarts the wait. Update raises this to 1 on its first pass and shows the
    // sum on its second.
    _awayFrames = 0;
}

std::string MealsView::AwayMeals() const {
    std::string out;
    for (const auto& [icon, count] : _away)
        out += (out.empty() ? "" : " ") + std::to_string(count) + " " + icon;
    return out;
}

// Due at once while a toast waits or a text flies; a negative age marks a text at rest. Without
// this the flight or the toast would have nothing to carry it on.
double MealsView::UpdateDueIn() const {
    if (!_away.empty()) return 0;
    for (const Fly& fly : _flies)
        if (fly.age >= 0) return 0;
    return kNotDue;
}

void MealsView::Update() {
    // The pets put on the farm eat in the same frame; the toast waits one frame to sum them.
    if (!_away.empty() && ++_awayFrames > 1) {
        const std::string meals = AwayMeals();
        Platform::Log::Info("Pets ate while away: {0}", meals);
        if (toastAwayMeals) toastAwayMeals(meals);
        _away.clear();
    }
    const float dt = Platform::Time::DeltaTime();
    for (std::size_t i = 0; i < _flies.size() && i < flyTexts.size(); ++i) {
        Fly& fly = _flies[i];
        Platform::Text* t = flyTexts[i].Get();
        if (fly.age < 0 || !t) continue;
        fly.age += dt;
        // Progress from 0 to 1; the lower bound on flySeconds prevents a division by zero.
        const float k = std::min(1.0f, fly.age / std::max(0.01f, flySeconds));
        if (auto* rt = t->gameObject()->GetComponent<Platform::RectTransform>())
            rt->anchoredPosition = {fly.from.x, fly.from.y + flyDistance * k};
        // Opaque for the first 60% of the flight, then fading evenly: at k = 0.8 the alpha is 0.5.
        t->color.a = k < 0.6f ? 1.0f : 1.0f - (k - 0.6f) / 0.4f;
        if (k >= 1) {
            fly.age = -1;
            t->gameObject()->SetActive(false);
        }
    }
}

// ---------------------------------------------------------------- floating texts
void TextFlyUpView::Setup(const std::string& s, Vector3 worldPosition) {
    // A pooled copy still has the faded alpha and the age of its last flight, so both are reset
    // before it shows.
    if (textView) {
        textView->text = s;
        textView->alpha = 1;
    }
    gameObject()->SetPosition(worldPosition);
    _age = 0;
    Active();
}

void TextFlyUpView::Update() {
    const float dt = Platform::Time::DeltaTime();
    _age += dt;
    const Vector3 p = gameObject()->Position();
    gameObject()->SetPosition({p.x, p.y + riseSpeed * dt, p.z});
    if (textView)
        textView->alpha = _age < fadeAfter ? 1.0f : std::max(0.0f, 1.0f - (_age - fadeAfter) / 1.2f);
    // The end of its life makes the text inactive rather than destroying it, so the pool can hand
    // it out again.
    if (_age >= kLife) Inactive();
}

void TextFlyUpGenerator::Generate(const std::string& s, Vector3 worldPosition) {
    if (!template_) return;
    auto* view = _pooler.GetObj(template_.Get(), gameObject());
    if (!view) return;
    view->gameObject()->SetLocalScale({1, 1, 1});
    view->Setup(s, worldPosition);
}

// ---------------------------------------------------------------- drops
void DropMotion::Start(Platform::GameObject* g, Vector3 from) {
    _from = from;
    // The landing spot is up to 0.9 to either side and 0.2 to 0.6 below the start, so drops from
    // one pet spread out.
    _to = {from.x + Platform::Random::Range(-0.9f, 0.9f), from.y - Platform::Random::Range(0.2f, 0.6f),
           from.z};
    _t = 0;
    g->SetPosition(from);
}

// The flight takes 0.45 seconds. Afterwards the position is left alone.
void DropMotion::Step(Platform::GameObject* g, float dt) {
    if (_t >= 1) return;
    _t = std::min(1.0f, _t + dt / 0.45f);
    // A parabola that is 0 at both ends and 0.9 at _t = 0.5, added to the straight line between
    // them.
    const float arc = 4 * _t * (1 - _t) * 0.9f;  // up and down again
    g->SetPosition({_from.x + (_to.x - _from.x) * _t, _from.y + (_to.y - _from.y) * _t + arc, _from.z});
}

void GoldView::Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Vector3 worldPosition) {
    _textFlyUpGenerator = textFlyUpGenerator;
    _motion.Start(gameObject(), worldPosition);
    _gold = gold;
    Active();
    _clicked = false;
    // Set after _gold, which Pay reads. From here the drop owes its gold, and whichever end comes
    // first pays it: the coroutine, Settle, OnDisable or OnDestroy.
    _owing = true;
    StartCoroutine(IeAutoHide());
}

Platform::Task GoldView::IeAutoHide() {
    float t = 0;
    // A tap only sets _clicked; this loop notices it and leads to the same payment as running out
    // of time.
    while (t < aliveTime && !_clicked) {
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    Pay();
    Inactive();
}

void GoldView::Update() {
    _motion.Step(gameObject(), Platform::Time::DeltaTime());
}

void GoldView::Pay() {
    if (!_owing) return;
    // Cleared before anything else, because several ends can follow each other: Inactive after Pay
    // may bring OnDisable, which calls Pay again and must add nothing.
    _owing = false;
    if (moneyStoreObject) moneyStoreObject->SetMoney(moneyStoreObject->Money() + _gold);
    // Whole amounts, a tie to the even neighbour, no grouping.
    const double shown = std::nearbyint(_gold);
    // The money is added in any case, the text only while its generator is showing. The balance
    // gets the exact amount: 2.5 adds 2.5 though the text says +2.
    if (TextFlyUpGenerator* text = _textFlyUpGenerator.Get(); text && text->gameObject()->ActiveInHierarchy())
        text->Generate(fmt::format("+{}", static_cast<long long>(shown)), gameObject()->Position());
    onPaid.Invoke();
}

// Pays now instead of at the end of the drop's life, and hides the drop if it is still out.
void GoldView::Settle() {
    Pay();
    if (PoolerStatus() == PoolerPack::ObjPoolerStatus::Active) Inactive();
}

void GoldView::OnDisable() {
    // Hidden with the farm or taken back by its pool before its life ended: it still pays.
    Pay();
}

void GoldView::OnDestroy() {
    Pay();
}

void AdsBonusGoldView::Setup(TextFlyUpGenerator*, double gold, Vector3 worldPosition) {
    _motion.Start(gameObject(), worldPosition);
    _gold = gold;
    Active();
    // This drop pays as it appears, unlike GoldView. A tap later only fires onClicked, and a drop
    // left alone loses the player nothing.
    if (moneyStoreObject) moneyStoreObject->SetMoney(moneyStoreObject->Money() + gold);
    _clicked = false;
    StartCoroutine(IeAutoHide());
}

Platform::Task AdsBonusGoldView::IeAutoHide() {
    float t = 0;
    while (t < aliveTime) {
        if (_clicked) {
            onClicked.Invoke();
            Inactive();
            co_return;
        }
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    // A tap during the last frame's wait ends up here, since the loop stops on time before it
    // looks at _clicked again.
    if (_clicked) onClicked.Invoke();
    Inactive();
}

void AdsBonusGoldView::Update() {
    _motion.Step(gameObject(), Platform::Time::DeltaTime());
}

void GoldGenerator::Generate(double gold, Vector3 position) {
    auto* drop = template_.Value();
    // The template is known by its drop interface, while the pool works on ObjPooler. A drop that
    // is not also an ObjPooler cannot be copied, and nothing is generated.
    auto* templateObject = drop ? dynamic_cast<PoolerPack::ObjPooler*>(drop) : nullptr;
    if (!templateObject) return;
    auto* copy = _pooler.GetObj(templateObject, gameObject());
    if (!copy) return;
    copy->gameObject()->SetLocalScale({1, 1, 1});
    copy->gameObject()->SetLocalRotation(0);
    if (auto* item = dynamic_cast<IDropItemView*>(copy))
        item->Setup(textFlyUpGenerator.Get(), gold, position);
}

std::vector<IDropItemView*> GoldGenerator::ActiveDrops() {
    std::vector<IDropItemView*> out;
    auto* drop = template_.TryValue();
    auto* templateObject = drop ? dynamic_cast<PoolerPack::ObjPooler*>(drop) : nullptr;
    if (!templateObject) return out;
    for (auto* obj : _pooler.GetPooler(templateObject).ListActive())
        if (auto* item = dynamic_cast<IDropItemView*>(obj)) out.push_back(item);
    return out;
}

void GoldGenerator::SettleAll() {
    // ActiveDrops returns a list of its own, so the loop is not disturbed when Settle makes the
    // drops inactive.
    for (IDropItemView* d : ActiveDrops()) d->Settle();
}

void TotalHeartFlagView::ShowLeaderboard() {
    if (showLeaderboard) {
        showLeaderboard();
        return;
    }
    onLeaderboardMissing.Invoke();
}

// ---------------------------------------------------------------- wish bubble, sleep marks
IFoodData* WishBubbleView::WishData() {
    if (!_wishData) RandomWish();
    return _wishData.Get();
}

void WishBubbleView::SetWishData(IFoodData* food) {
    // Null, or food that is not a FoodData, empties the wish; the next WishData call then draws a
    // random one.
    _wishData = Platform::Ref<FoodData>(dynamic_cast<FoodData*>(food));
    Refresh();
}

void WishBubbleView::RandomWish() {
    if (!foodsStore || foodsStore->data.empty()) {
        Platform::Log::Warning("No food for a pet to wish for");
        return;
    }
    // The indexing below relies on the upper bound being left out of the range.
    const int i = Platform::Random::Range(0, static_cast<int>(foodsStore->data.size()));
    _wishData = foodsStore->data[static_cast<std::size_t>(i)];
    Refresh();
}

void WishBubbleView::Refresh() {
    if (foodView && _wishData) foodView->sprite = _wishData->Avatar();
}

void ZMarkView::Active() {
    ObjPooler::Active();
    // Marks are reused, and one that kept its old age would vanish at once.
    _age = 0;
}

void ZMarkView::Update() {
    const float dt = Platform::Time::DeltaTime();
    _age += dt;
    const Vector3 p = gameObject()->LocalPosition();
    gameObject()->SetLocalPosition({p.x + 0.25f * dt, p.y + 0.55f * dt, p.z});
    // Over its life the mark grows from 0.6 to 1.1 while it fades from 1 to 0; halfway it has
    // scale 0.85 and alpha 0.5.
    const float s = 0.6f + 0.5f * (_age / aliveTime);
    gameObject()->SetLocalScale({s, s, 1});
    if (auto* r = gameObject()->GetComponent<Platform::Renderer>())
        r->alpha = std::max(0.0f, 1 - _age / aliveTime);
    if (_age >= aliveTime) Inactive();
}

void ZSleepViews::OnEnable() {
    if (!template_) return;
    template_->gameObject()->SetActive(false);
    // Clears marks left over from an earlier sleep before new ones start to rise.
    for (auto* z : _pooler.GetPooler(template_.Get()).All()) z->Inactive();
    StartCoroutine(IeAnimation());
}

// Sends up one mark every deltaTime seconds, the first after a full interval. With an aliveTime of
// 3 and a deltaTime of 1, about three are in view at a time.
Platform::Task ZSleepViews::IeAnimation() {
    for (;;) {
        co_await Platform::WaitSeconds(deltaTime);
        if (!template_) co_return;
        auto* z = _pooler.GetObj(template_.Get(), gameObject());
        if (!z) co_return;
        z->aliveTime = aliveTime;
        z->Active();
        z->gameObject()->SetLocalPosition({0, 0, 0});
        z->gameObject()->SetLocalScale({1, 1, 1});
    }
}

int ZSleepViews::ActiveMarks() const {
    if (!template_) return 0;
    // The pool lookup is not const, hence the cast; here it only serves to count.
    return static_cast<int>(
        const_cast<PoolerPack::Pooler&>(_pooler).GetPooler(template_.Get()).ListActive().size());
}

// Undoes a mirrored parent so that this object reads the right way round: a parent at -1 and a
// local 1 give world -1, so the local scale becomes -1 and the world scale 1. Once that is right,
// another call changes nothing.
void ResetScaleView::Fix() {
    const Vector3 world = gameObject()->LossyScale();
    if (world.x < 0) {
        const Vector3 s = gameObject()->LocalScale();
        gameObject()->SetLocalScale({-s.x, s.y, s.z});
    }
}

// ---------------------------------------------------------------- walking
void PetAnimatorBridge::OnEnable() {
    _defaultLocalPosition = gameObject()->LocalPosition();
    if (!_petView) _petView = gameObject()->GetComponentInParent<PetView>();
}

// The clip moves this object, not the pet. Each frame the distance from its resting place is
// measured, the object is put back, and the pet moves by that distance: from 2 to 2.03 gives the
// pet 0.03, or -0.03 when mirrored. Both positions must be read before the reset.
void PetAnimatorBridge::Update() {
    PetView* pet = _petView.Get();
    Platform::GameObject* parent = gameObject()->Parent();
    if (!pet || !parent) return;
    const Vector3 home = parent->TransformPoint(_defaultLocalPosition);
    const Vector3 now = gameObject()->Position();
    Vector3 delta{now.x - home.x, now.y - home.y, 0};
    gameObject()->SetLocalPosition(_defaultLocalPosition);
    // The animation moves forward in the picture's own direction: a mirrored pet walks the
    // other way.
    if (pet->gameObject()->LossyScale().x < 0) delta.x = -delta.x;
    if (delta.x != 0 || delta.y != 0) pet->OnPetMoved(delta);
}

std::shared_ptr<const Platform::AnimatorController> MakePetAnimator(float speed, const std::string& body) {
    auto walk = std::make_shared<Platform::AnimationClip>();
    walk->name = PetView::kWalk;
    walk->length = 0.5f;
    walk->loop = true;
    // This forward motion is what PetAnimatorBridge turns into the pet's steps; the idle clip sets
    // none, so an idle pet stays in place.
    walk->rootVelocity = {speed, 0};
    Platform::AnimationTrack hop{body, Platform::AnimProperty::PositionY, {}};
    hop.curve.AddKey(0, 0, Platform::Ease::OutQuad);
    hop.curve.AddKey(0.25f, 0.16f, Platform::Ease::InQuad);
    // The last key equals the first, here and in the tilt, so the loop repeats without a jump.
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
    // The flat height and rotation tracks bring the body back to the ground and level when idling
    // starts in the middle of a hop.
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
    // The trigger names are those PetView sets in SetIdle and SetWalk.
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
    // Decided before IeUpdate starts, since its first check for food uses the answer.
    _mealWhileAway = _aliveData && _aliveData->AwakeTimeRemain <= 0;
    gameObject()->SetPosition(defaultPosition);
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

// The pet's whole life as one loop: turn back at the edges, eat or sleep when awake time runs out,
// drop a full stack, stand still after a tap, then add this frame's earnings and take its time
// off. It ends when the data is gone.
Platform::Task PetView::IeUpdate() {
    if (!_initialised) {
        _initialised = true;
        awakeEvent.Invoke();
        // A new pet starts with a full stack, so its first drop does not have to be earned.
        _stack = _target ? _target->GoldValueToDrop() : 0;
        // Taken once, before any turn mirrors the pet. Taken again on a later start, a mirrored
        // scale would swap left and right.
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
        if (p.x > _maxX) {
            // Past the right edge the pet faces left, past the left edge right. The sign is
            // applied to _baseScale, not to the current scale, so several frames outside the range
            // do not flip it back and forth. Sleep and drops wait until the pet is inside again.
            gameObject()->SetLocalScale({s.x * (defaultMoveRight ? -1.0f : 1.0f), s.y, s.z});
        } else if (p.x < _minX) {
            gameObject()->SetLocalScale({s.x * (defaultMoveRight ? 1.0f : -1.0f), s.y, s.z});
        } else {
            // _asleep also brings a sleeping pet back here after the farm was hidden. It keeps its
            // wish and goes straight to the wait, which passes at once if it has been fed
            // meanwhile.
            if (_asleep || _aliveData->AwakeTimeRemain <= 0) {
                bool ate = false;
                if (!_asleep) {
                    // A new wish is drawn before eating, so the pet feeds itself only if the food
                    // just drawn is in stock. Otherwise it sleeps with that wish until fed.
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
                    // TryEatFood ends this wait by refilling AwakeTimeRemain.
                    co_await Platform::WaitUntil(
                        [this] { return _aliveData && _aliveData->AwakeTimeRemain > 0; });
                    _asleep = false;
                    if (tutorialView) tutorialView->SetActive(false);
                    awakeEvent.Invoke();
                    SetWalk();
                }
            }
            if (_stack >= data->GoldValueToDrop()) {
                SetIdle();
                co_await Platform::WaitSeconds(idleTime);
                // The whole stack goes, with whatever it holds above the threshold. During the
                // pause before it, the pet neither earns nor uses awake time.
                if (IPetAreaView* area = Area()) area->GenerateHeart(_stack, AnchorPosition());
                _stack = 0;
                SetWalk();
            }
        }
        if (_userRequestIdleTime > 0) {
            SetIdle();
            // The pet goes on earning while it stands, but its awake time does not run down.
            // Another tap sets the time back to 1 and prolongs the stop.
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
        _aliveData->AwakeTimeRemain -= Platform::Time::DeltaTime();
        co_await Platform::NextFrame();
    }
}

// Eats one unit of the wished food if it is in stock; on false no food is used and the awake time
// stays as it was. A meal sets the awake time to its maximum and does not add to what was left.
bool PetView::TryEatFood() {
    IWishBubbleView* wish = WishBubbleView();
    IFoodData* food = wish ? wish->WishData() : nullptr;
    if (!food || food->Owned() <= 0 || !_aliveData || !_target) return false;
    food->Use();
    _aliveData->AwakeTimeRemain = _target->MaxAliveTime();
    if (IParticleFoodView* particles = particleFoodInstance ? particleFoodInstance->Instance() : nullptr)
        particles->Emit(food->Avatar(), 10, AnchorPosition() + Vector3{0, 0.5f, 0});
    eatEvent.Invoke();
    const bool away = _mealWhileAway;
    // Cleared before the event goes out, so one absence marks at most one meal as eaten while
    // away.
    _mealWhileAway = false;
    mealEvent.Invoke(food, away);
    return true;
}

// A meal given by the player. Only this way completes the feeding tutorial, as the pet's own meals
// in IeUpdate call TryEatFood directly.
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
        // The wished food is not in stock, so the tap leads to the shop instead.
        if (!Feed()) openFoodShop.Invoke(this);
        return;
    }
    _userRequestIdleTime = 1;
    if (IPetAreaView* area = Area()) {
        const Vector3 a = AnchorPosition();
        // The tap's gold is extra: it leaves _stack as it is and lands within 1 unit to either
        // side of the anchor.
        area->GenerateGold(1, {a.x + Platform::Random::Range(-1.0f, 1.0f), a.y, a.z});
    }
}

// Moves without checking the range. IeUpdate turns the pet afterwards, so it can step slightly
// past an edge.
void PetView::OnPetMoved(Vector3 delta) {
    const Vector3 p = gameObject()->Position();
    gameObject()->SetPosition({p.x + delta.x, p.y + delta.y, p.z});
}

}  // namespace Pet

/*
 * Moves, pays out and retires the drops, and makes them from a pooled template. The generator
 * takes a copy and calls its Setup, which starts the motion and a coroutine that ends the drop's
 * life. Taps just set a flag, which that coroutine picks up on a later frame. A gold drop carries
 * a debt until Pay clears it, while the bonus drop adds its money during Setup and owes nothing
 * afterwards.
 */
#include "pets/drops.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/random.h"
#include "platform/time.h"

namespace Pet {
namespace Gold {

using Platform::Vector3;

void DropMotion::Start(Platform::GameObject* g, Vector3 from) {
    _from = from;
    _to = {from.x + Platform::Random::Range(-0.9f, 0.9f), from.y - Platform::Random::Range(0.2f, 0.6f),
           from.z};
    _t = 0;
    g->SetPosition(from);
}

void DropMotion::Step(Platform::GameObject* g, float dt) {
    if (_t >= 1) return;
    // The flight takes 0.45 seconds, and the clamp makes a long frame land exactly on the target.
    _t = std::min(1.0f, _t + dt / 0.45f);
    // The curve is zero at both ends and peaks halfway: at _t = 0.5 it is 4 * 0.5 * 0.5 * 0.9 =
    // 0.9 units.
    const float arc = 4 * _t * (1 - _t) * 0.9f;  // up and down again
    g->SetPosition({_from.x + (_to.x - _from.x) * _t, _from.y + (_to.y - _from.y) * _t + arc, _from.z});
}

void GoldView::Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Vector3 worldPosition) {
    _textFlyUpGenerator = textFlyUpGenerator;
    _motion.Start(gameObject(), worldPosition);
    _gold = gold;
    Active();
    _clicked = false;
    _owing = true;
    StartCoroutine(IeAutoHide());
}

Platform::Task GoldView::IeAutoHide() {
    float t = 0;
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
    // Cleared before the money and the event go out, so the later calls from Settle, OnDisable and
    // OnDestroy, or one made by a listener, cannot pay again.
    _owing = false;
    if (moneyStoreObject) moneyStoreObject->SetMoney(moneyStoreObject->Money() + _gold);
    // Whole amounts, a tie to the even neighbour, no grouping.
    const double shown = std::nearbyint(_gold);
    // The text is optional: the money is already added, so a hidden or missing generator costs the
    // player nothing.
    if (TextFlyUpGenerator* text = _textFlyUpGenerator.Get(); text && text->gameObject()->ActiveInHierarchy())
        text->Generate(fmt::format("+{}", static_cast<long long>(shown)), gameObject()->Position());
    onPaid.Invoke();
}

void GoldView::Settle() {
    Pay();
    // The check keeps a drop that is no longer active from being retired a second time.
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
    // A tap during the last awaited frame ends the loop before the test inside it runs, so it is
    // honoured here.
    if (_clicked) onClicked.Invoke();
    Inactive();
}

void AdsBonusGoldView::Update() {
    _motion.Step(gameObject(), Platform::Time::DeltaTime());
}

void GoldGenerator::Generate(double gold, Vector3 position) {
    auto* drop = template_.Value();
    auto* templateObject = drop ? dynamic_cast<PoolerPack::ObjPooler*>(drop) : nullptr;
    if (!templateObject) return;
    auto* copy = _pooler.GetObj(templateObject, gameObject());
    if (!copy) return;
    // A reused copy may still carry the scale and rotation of its last use.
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
    // ActiveDrops builds a separate vector, so drops leaving the pool's active list while they
    // settle do not disturb this loop.
    for (IDropItemView* d : ActiveDrops()) d->Settle();
}

}  // namespace Gold
}  // namespace Pet

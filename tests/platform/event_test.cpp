#include "platform/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

TEST(EventTest, RaisesInOrderDoubleSubscriptionDeliversTwiceUnsubscribeRemovesOne) {
    Event<int> ev;
    std::vector<std::string> got;
    auto a = ev.Subscribe([&](int v) { got.push_back("a" + std::to_string(v)); });
    auto b1 = ev.Subscribe([&](int v) { got.push_back("b" + std::to_string(v)); });
    ev.Subscribe([&](int v) { got.push_back("b" + std::to_string(v)); });
    ev.Invoke(1);
    ev.Unsubscribe(b1);
    ev.Unsubscribe(a);
    ev.Invoke(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b1", "b2"}));
}

TEST(EventTest, HandlersMayChangeSubscriptionsDuringARaise) {
    Event<> ev;
    int first = 0, second = 0, late = 0;
    SubscriptionId secondId = 0;
    ev.Subscribe([&] {
        ++first;
        ev.Unsubscribe(secondId);       // removed at once: not called in this raise
        ev.Subscribe([&] { ++late; });  // added: called from the next raise on
    });
    secondId = ev.Subscribe([&] { ++second; });
    ev.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(late, 0);
    ev.Invoke();
    EXPECT_EQ(late, 1);
}

TEST(EventTest, CopyOfAnEventHasNoSubscribers) {
    Event<> ev;
    ev.Subscribe([] {});
    Event<> copy = ev;
    EXPECT_FALSE(copy.HasSubscribers());
    EXPECT_TRUE(ev.HasSubscribers());
}

class EventOwnerTest : public TestSupport::WorldTest {};

class Listener : public Component {
    TM_COMPONENT(Listener)
  public:
    int calls = 0;
};

TEST_F(EventOwnerTest, SubscriptionOfADestroyedObjectIsDropped) {
    Event<> ev;
    auto* l = scene().CreateObject("l")->AddComponent<Listener>();
    ev.Subscribe(l, [l] { ++l->calls; });
    ev.Invoke();
    EXPECT_EQ(l->calls, 1);
    l->gameObject()->SetActive(false);
    ev.Invoke();
    EXPECT_EQ(l->calls, 2) << "an inactive object still listens; only destruction undoes it";
    Destroy(l->gameObject());
    Frames(1);
    ev.Invoke();  // would touch freed memory if the subscription had survived
    EXPECT_FALSE(ev.HasSubscribers());
}

// The scoped handle: ends with its scope, moves without duplicating, and forgets an event that
// went first.
TEST(SubscriptionTest, EndsWithItsScopeMovesOnceAndOutlivesItsEvent) {
    Event<int> ev;
    int calls = 0;
    {
        Subscription sub = ev.SubscribeScoped([&](int) { ++calls; });
        EXPECT_TRUE(sub.Active());
        ev.Invoke(1);
    }
    ev.Invoke(2);
    EXPECT_EQ(calls, 1) << "the scope ended the subscription";
    EXPECT_FALSE(ev.HasSubscribers());

    Subscription moved;
    {
        Subscription sub = ev.SubscribeScoped([&](int) { ++calls; });
        moved = std::move(sub);
        EXPECT_FALSE(sub.Active());  // NOLINT: a moved-from handle is empty
    }
    ev.Invoke(3);
    EXPECT_EQ(calls, 2) << "the moved handle keeps it when the old one goes";
    EXPECT_EQ(ev.SubscriberCount(), 1u);
    moved = ev.SubscribeScoped([&](int) { calls += 10; });
    ev.Invoke(4);
    EXPECT_EQ(calls, 12) << "a handle given another subscription ends its first";
    moved.Reset();
    EXPECT_FALSE(ev.HasSubscribers());

    Subscription survivor;
    {
        Event<> shortLived;
        survivor = shortLived.SubscribeScoped([] {});
        EXPECT_TRUE(survivor.Active());
    }
    EXPECT_FALSE(survivor.Active());
    survivor.Reset();  // must not touch the destroyed event
    {
        Event<> original;
        survivor = original.SubscribeScoped([&] { ++calls; });
        Event<> copy = original;  // a copied event has its own handles
        Subscription other = copy.SubscribeScoped([] {});
        other.Reset();
        original.Invoke();
    }
    EXPECT_EQ(calls, 13);
    EXPECT_FALSE(survivor.Active());
}

// A component that keeps its subscription as a member, as the views do.
class ScopedListener : public Component {
    TM_COMPONENT(ScopedListener)
  public:
    Event<>* source = nullptr;
    int calls = 0;
    Subscription sub;
    void OnEnable() override {
        if (source) sub = source->SubscribeScoped(this, [this] { ++calls; });
    }
    void OnDisable() override { sub.Reset(); }
};

TEST_F(EventOwnerTest, ACopiedComponentStartsUnsubscribedAndSubscribesOnItsOwn) {
    Event<> ev;
    GameObject* original = scene().CreateObject("Listener");
    original->SetActive(false);
    auto* l = original->AddComponent<ScopedListener>();
    l->source = &ev;
    original->SetActive(true);
    ASSERT_TRUE(l->sub.Active());

    // A direct copy of the component does not share the original's subscription.
    ScopedListener plain(*l);
    EXPECT_FALSE(plain.sub.Active());
    plain.sub = ev.SubscribeScoped([] {});
    plain.sub = l->sub;  // copy-assigning ends the target's own, takes nothing
    EXPECT_FALSE(plain.sub.Active());
    EXPECT_EQ(ev.SubscriberCount(), 1u);

    // A copy made from the template subscribes when it becomes active, once.
    GameObject* copy = Instantiate(*original);
    auto* c = copy->GetComponent<ScopedListener>();
    ev.Invoke();
    EXPECT_EQ(l->calls, 1);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(ev.SubscriberCount(), 2u);

    copy->SetActive(false);
    ev.Invoke();
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(l->calls, 2) << "the copy's unsubscribe leaves the original's alone";
    Destroy(original);
    Frames(1);
    EXPECT_EQ(ev.SubscriberCount(), 0u) << "the destroyed component's handle ended its subscription";
}

}  // namespace

namespace {

// Whether the registry knows the slot, and what it says about its wiring.
std::optional<bool> Registered(const void* slot) {
    std::optional<bool> found;
    EventSlotRegistry::ForEach([&](const void* s, bool wired) {
        if (s == slot) found = wired;
    });
    return found;
}
std::size_t LiveSlots() {
    std::size_t n = 0;
    EventSlotRegistry::ForEach([&](const void*, bool) { ++n; });
    return n;
}

TEST(EventSlotRegistryTest, KnowsEveryLiveSlotAndWhetherItIsWired) {
    const std::size_t before = LiveSlots();
    {
        EventSlot<int> slot;
        EXPECT_EQ(Registered(&slot), false);
        slot.AddListener(std::function<void(int)>([](int) {}));
        EXPECT_EQ(Registered(&slot), true);

        // A copy (as a template's copy gets) is a slot of its own, wired like its original.
        auto copy = std::make_unique<EventSlot<int>>(slot);
        EXPECT_EQ(Registered(copy.get()), true);
        EXPECT_EQ(LiveSlots(), before + 2);
        copy.reset();
        EXPECT_EQ(LiveSlots(), before + 1);

        EventSlot<int> assigned;
        assigned = slot;
        EXPECT_EQ(Registered(&assigned), true);
        slot.Clear();
        EXPECT_EQ(Registered(&slot), false);
        EXPECT_EQ(Registered(&assigned), true);
    }
    EXPECT_EQ(LiveSlots(), before);
}

}  // namespace

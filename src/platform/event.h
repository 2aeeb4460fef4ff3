#pragma once
// Multicast events and design-time event slots.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ref.h"

namespace Platform {

// Returned by Event::Subscribe; pass it back to Unsubscribe. Zero is never a valid handle.
using SubscriptionId = std::uint64_t;

namespace detail {
// What a Subscription holds of its event: the event's own link, which dies with the event.
class EventLink {
  public:
    virtual ~EventLink() = default;
    virtual void Unsubscribe(SubscriptionId id) = 0;
};
}  // namespace detail

// A subscription that ends when its handle goes away, is reset or is given another one, so a
// view keeps one as a member instead of pairing a subscribe with an unsubscribe by hand. It moves
// but is never duplicated: a copy starts unsubscribed, so a component copied from a template
// subscribes on its own and its original keeps what it had. The event may go first; the handle
// then only forgets.
class Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventLink> link, SubscriptionId id)
        : _link(std::move(link)), _id(id) {}
    ~Subscription() { Reset(); }

    Subscription(Subscription&& other) noexcept
        : _link(std::move(other._link)), _id(std::exchange(other._id, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _link = std::move(other._link);
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) noexcept {}
    Subscription& operator=(const Subscription& other) noexcept {
        if (this != &other) Reset();
        return *this;
    }

    // Ends the subscription now (nothing when there is none or the event is gone).
    void Reset() {
        if (_id != 0)
            if (auto link = _link.lock()) link->Unsubscribe(_id);
        _link.reset();
        _id = 0;
    }
    // Subscribed to an event that still exists.
    bool Active() const { return _id != 0 && !_link.expired(); }
    explicit operator bool() const { return Active(); }

  private:
    std::weak_ptr<detail::EventLink> _link;
    SubscriptionId _id = 0;
};

// A multicast callback list raised synchronously in subscription order. Subscribing twice
// delivers twice; unsubscribing removes one subscription. Handlers may subscribe or
// unsubscribe while the event is being raised: removals take effect at once, additions are
// not called in the raise that added them.
//
// Copying an Event yields an empty one: subscribers belong to the instance, so a copied
// template never inherits the listeners of its original.
template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) {
        Clear();
        return *this;
    }

    SubscriptionId Subscribe(Handler h) {
        const SubscriptionId id = ++_nextId;
        _entries.push_back(std::make_shared<Entry>(Entry{id, std::move(h), true, false, WeakRef()}));
        return id;
    }

    // Subscription tied to an object: undone automatically when the object is destroyed,
    // so no event ever reaches a destroyed object.
    SubscriptionId Subscribe(const Object* owner, Handler h) {
        const SubscriptionId id = Subscribe(std::move(h));
        _entries.back()->owner = WeakRef(owner);
        _entries.back()->hasOwner = true;
        return id;
    }

    // The same, ended when the returned handle goes away.
    [[nodiscard]] Subscription SubscribeScoped(Handler h) { return Scoped(Subscribe(std::move(h))); }
    [[nodiscard]] Subscription SubscribeScoped(const Object* owner, Handler h) {
        return Scoped(Subscribe(owner, std::move(h)));
    }

    void Unsubscribe(SubscriptionId id) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                _entries.erase(it);
                return;
            }
        }
    }

    void Clear() {
        for (auto& e : _entries) e->alive = false;
        _entries.clear();
    }

    bool HasSubscribers() const {
        for (auto& e : _entries)
            if (e->alive && (!e->hasOwner || e->owner.Alive())) return true;
        return false;
    }
    std::size_t SubscriberCount() const { return _entries.size(); }

    void Invoke(Args... args) {
        // Snapshot so handlers can change the list safely while we walk it.
        auto snapshot = _entries;
        for (auto& e : snapshot) {
            if (!e->alive) continue;
            if (e->hasOwner && !e->owner.Alive()) {
                Unsubscribe(e->id);
                continue;
            }
            e->handler(args...);
        }
    }
    void operator()(Args... args) { Invoke(args...); }

  private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
        bool alive;
        bool hasOwner = false;
        WeakRef owner;
    };
    struct Link final : detail::EventLink {
        explicit Link(Event* e) : event(e) {}
        void Unsubscribe(SubscriptionId id) override { event->Unsubscribe(id); }
        Event* event;
    };
    Subscription Scoped(SubscriptionId id) {
        // Made on first use and owned by this event alone: a copy of the event makes its own.
        if (!_link) _link = std::make_shared<Link>(this);
        return Subscription(_link, id);
    }

    std::vector<std::shared_ptr<Entry>> _entries;
    SubscriptionId _nextId = 0;
    std::shared_ptr<Link> _link;
};

// Every event slot alive, by address, with a way to ask whether anything is wired to it. The game
// never reads it: tests walk the assembled scenes with it to find slots that nothing was wired to.
class EventSlotRegistry {
  public:
    using IsWired = bool (*)(const void* slot);
    // Calls f(slot, wired) for every live slot, in no particular order.
    template <typename F>
    static void ForEach(F&& f) {
        std::lock_guard lock(Mutex());
        for (const auto& [slot, isWired] : Slots()) f(slot, isWired(slot));
    }

  private:
    template <typename...>
    friend class EventSlot;
    static void Add(const void* slot, IsWired isWired) {
        std::lock_guard lock(Mutex());
        Slots()[slot] = isWired;
    }
    static void Remove(const void* slot) {
        std::lock_guard lock(Mutex());
        Slots().erase(slot);
    }
    // Never freed: slots in static objects may go after the registry would have.
    static std::unordered_map<const void*, IsWired>& Slots() {
        static auto* slots = new std::unordered_map<const void*, IsWired>();
        return *slots;
    }
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex();
        return *mutex;
    }
};

// A list of handlers wired at design time (by scene assembly code) to target objects.
// Each entry names its target by reference, so copying a template remaps the targets to
// the copies, and a destroyed target is skipped.
template <typename... Args>
class EventSlot {
  public:
    EventSlot() { Register(); }
    EventSlot(const EventSlot& other) : _entries(other._entries) { Register(); }
    EventSlot& operator=(const EventSlot& other) {
        _entries = other._entries;
        return *this;
    }
    ~EventSlot() { EventSlotRegistry::Remove(this); }

    // Wire a member function of a target object.
    template <typename T, typename... MArgs>
    void AddListener(T* target, void (T::*method)(MArgs...)) {
        _entries.push_back(
            {Ref<Object>(target), [method](Object* o, Args... a) { (static_cast<T*>(o)->*method)(a...); }});
    }
    // Wire a call on a target object with a free-form adapter.
    template <typename T>
    void AddListener(T* target, std::function<void(T&, Args...)> fn) {
        _entries.push_back(
            {Ref<Object>(target), [fn](Object* o, Args... a) { fn(*static_cast<T*>(o), a...); }});
    }
    // Wire a plain function with no target (global actions such as quitting).
    void AddListener(std::function<void(Args...)> fn) {
        _entries.push_back({Ref<Object>(), [fn](Object*, Args... a) { fn(a...); }, true});
    }

    void Invoke(Args... args) const {
        auto snapshot = _entries;
        for (auto& e : snapshot) {
            Object* o = e.target.Get();
            if (!o && !e.targetless) continue;
            e.call(o, args...);
        }
    }
    bool Empty() const { return _entries.empty(); }
    std::size_t Count() const { return _entries.size(); }
    void Clear() { _entries.clear(); }

  private:
    void Register() {
        EventSlotRegistry::Add(
            this, [](const void* slot) { return !static_cast<const EventSlot*>(slot)->Empty(); });
    }

    struct Entry {
        Ref<Object> target;
        std::function<void(Object*, Args...)> call;
        bool targetless = false;
    };
    std::vector<Entry> _entries;
};

}  // namespace Platform

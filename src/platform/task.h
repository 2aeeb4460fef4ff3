#pragma once
// Resumable tasks as C++20 coroutines. A component starts them; the frame loop resumes
// each one once a frame when its wait is over:
//
//   Task Spinner::IeTick() {
//       for (;;) { Tick(); co_await WaitSeconds(0.25f); }
//   }
//   StartCoroutine(IeTick());
//
// A task may await another task (`co_await IeFlyTo(target);`) and goes on when it ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/datetime.h"

namespace Platform {

struct TaskRecord;

// What a suspended task waits for.
struct WaitSpec {
    enum class Kind { Frames, GameSeconds, RealSeconds, Until, Signal, ClockTime };
    Kind kind = Kind::Frames;
    long long frames = 1;             // Frames: how many frame boundaries to wait
    long long resumeFrame = 0;        // filled in at suspension
    double seconds = 0;               // GameSeconds / RealSeconds: how long
    double until = 0;                 // filled in at suspension
    std::function<bool()> condition;  // Until
    // Signal: the raise count it waits to see move, and the count when it began to wait.
    std::shared_ptr<const std::uint64_t> signal;
    std::uint64_t signalSeen = 0;
    // ClockTime, or a Signal that also gives up at an instant: the game clock's ticks
    // (Clock::Now, DateTime::Ticks) at which the wait ends. A clock moved by hand is seen at the next frame.
    bool hasClockDeadline = false;
    std::int64_t clockTicks = 0;
};

// Something a task can wait for without a frame polling it: whoever changes what it stands for
// raises it. A resting window loop then knows the task is not due until it is raised. A copy (a
// component instantiated from a template) starts a signal of its own.
class Signal {
  public:
    Signal() = default;
    Signal(const Signal&) {}
    Signal& operator=(const Signal&) { return *this; }
    // Wakes every task waiting for it, from the next frame on.
    void Raise() { ++*_raised; }
    std::uint64_t RaisedCount() const { return *_raised; }

  private:
    friend struct WaitAwaiter WaitFor(const Signal& signal);
    std::shared_ptr<std::uint64_t> _raised = std::make_shared<std::uint64_t>(0);
};

class [[nodiscard]] Task {
  public:
    struct promise_type {
        WaitSpec wait;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;
        TaskRecord* record = nullptr;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : _h(h) {}
    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(_h); }
    bool Done() const { return !_h || _h.done(); }
    Handle Release() { return std::exchange(_h, {}); }

    // Awaiting a task runs it as a child of the awaiting task.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    ChildAwaiter operator co_await() const& noexcept { return ChildAwaiter{_h}; }

  private:
    void Reset() {
        if (_h) _h.destroy();
        _h = {};
    }
    Handle _h;
};

// The awaitable that suspends a task until its wait is over.
struct WaitAwaiter {
    WaitSpec wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

// Waits until the next frame (n = 1) or n frames.
inline WaitAwaiter WaitFrames(long long n) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::Frames;
    s.frames = n < 1 ? 1 : n;
    return {std::move(s)};
}
inline WaitAwaiter NextFrame() {
    return WaitFrames(1);
}
// Waits this many seconds of scaled game time.
inline WaitAwaiter WaitSeconds(double seconds) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::GameSeconds;
    s.seconds = seconds;
    return {std::move(s)};
}
// Waits this many seconds of real (unscaled) time.
inline WaitAwaiter WaitRealSeconds(double seconds) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::RealSeconds;
    s.seconds = seconds;
    return {std::move(s)};
}
// What a wait may be handed. The task keeps its own copy of the condition until the wait ends,
// so a condition may own what it reads. GCC 12 releases a lambda written in place inside a
// `co_await` expression twice once the task suspends, whatever the callee does with it; so a
// condition that owns something (a Ref, a shared_ptr, a string) must be a named local, and only
// one that owns nothing (`[this]`, `[&]`) may be written in place:
//
//   auto shown = [gift = Ref<Popup>(p)] { return gift && gift->Showing(); };
//   co_await WaitWhile(shown);
template <typename F>
concept WaitCondition = std::is_invocable_r_v < bool,
        std::remove_cvref_t<F>
& > &&(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>);

// Waits until the condition holds, checked once a frame from the next frame on.
template <typename F>
requires WaitCondition<F>
inline WaitAwaiter WaitUntil(F&& condition) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::Until;
    s.condition = std::function<bool()>(std::forward<F>(condition));
    return {std::move(s)};
}
template <typename F>
requires WaitCondition<F>
inline WaitAwaiter WaitWhile(F&& condition) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::Until;
    s.condition = [c = std::function<bool()>(std::forward<F>(condition))] { return !c(); };
    return {std::move(s)};
}

// Waits until the signal is raised after this point; a raise before the wait does not count.
inline WaitAwaiter WaitFor(const Signal& signal) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::Signal;
    s.signal = signal._raised;
    s.signalSeen = *signal._raised;
    return {std::move(s)};
}

// Waits until the game's wall clock (Clock::Now) reads the instant or later: a real deadline a
// resting loop sleeps until, where a poll would wake it every so often. DateTime::MaxValue is
// no deadline at all.
inline WaitAwaiter WaitUntilClock(DateTime at) {
    WaitSpec s;
    s.kind = WaitSpec::Kind::ClockTime;
    s.hasClockDeadline = true;
    s.clockTicks = at.Ticks();
    return {std::move(s)};
}
// Waits until the signal is raised after this point or the wall clock reaches the instant,
// whichever comes first: for what changes both when someone acts and when a time comes.
inline WaitAwaiter WaitFor(const Signal& signal, DateTime until) {
    WaitAwaiter a = WaitFor(signal);
    a.wait.hasClockDeadline = true;
    a.wait.clockTicks = until.Ticks();
    return a;
}

// Identifies a started task so it can be stopped; empty when the task ended at once.
struct TaskHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace Platform

#pragma once
// Hands work from other threads to the main thread. Outside services (the ad network client)
// report on threads of their own; game state may only be touched on the main thread, so
// their notices are posted here and run during the next frame.
#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/object.h"

namespace Platform {

class MainThreadQueue {
  public:
    // Any thread. The action runs on the main thread in the dispatcher's next update.
    static void Post(std::function<void()> action);
    // Main thread: runs the actions that were posted before this call, oldest first. An
    // action posted while draining (a hand-off through the queue twice) waits for the next
    // drain, so it runs one frame later. An action that throws is logged and the rest run.
    static std::size_t Drain();
    static std::size_t Pending();
    // Blocks until at least `count` actions are pending or the timeout passes; true when
    // they are. Lets a test wait for a worker thread without sleeping a fixed time.
    static bool WaitForPending(std::size_t count, std::chrono::milliseconds timeout);
    // Drops everything pending (between tests).
    static void Clear();
    // Called on the posting thread after every Post, so a frame loop resting until the next
    // event hears of the notice (the window backend turns it into an event). Null: none.
    static void SetWakeHook(std::function<void()> wake);
    // Any thread: wakes a resting frame loop without posting anything (a request the loop looks
    // for itself, such as raising the window).
    static void Wake();
};

// Drains the queue once a frame. It lives in the persistent scene, so it survives scene
// loads, and it hosts the timed tasks of data assets (which have no scene of their own).
class MainThreadDispatcher : public Component {
    TM_COMPONENT(MainThreadDispatcher)
  public:
    // The dispatcher of the current world, created on first use; null without a world.
    static MainThreadDispatcher* Instance();
    void Update() override;
    // A notice wakes a resting loop by itself.
    double UpdateDueIn() const override { return kNotDue; }

  private:
    static inline Ref<MainThreadDispatcher> _instance;
};

}  // namespace Platform

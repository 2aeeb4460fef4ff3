/*
 * Carries actions from any thread to the main thread through one queue guarded by a mutex. Post
 * appends an action, signals WaitForPending and calls the wake hook; the dispatcher component's
 * Update then drains the queue. Actions and the hook both run with the mutex released, so they may
 * use the queue themselves.
 */
#include "platform/main_thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/log.h"
#include "platform/world.h"

namespace Platform {

namespace {
struct QueueState {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> actions;
    std::function<void()> wake;
};

// Never destroyed: a worker thread may still post while static objects are torn down.
QueueState& State() {
    static QueueState* state = new QueueState();
    return *state;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
    // An empty function would throw when Drain called it, so it is dropped here.
    if (!action) return;
    QueueState& s = State();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.actions.push_back(std::move(action));
        // Copied under the lock, since SetWakeHook may replace it meanwhile, and called after the
        // lock is gone.
        wake = s.wake;
    }
    s.posted.notify_all();
    if (wake) wake();
}

void MainThreadQueue::Wake() {
    QueueState& s = State();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        wake = s.wake;
    }
    if (wake) wake();
}

void MainThreadQueue::SetWakeHook(std::function<void()> wake) {
    QueueState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wake = std::move(wake);
}

std::size_t MainThreadQueue::Drain() {
    QueueState& s = State();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Takes the whole queue in one step. If one of 3 actions posts another, this call still
        // returns 3 and Pending then gives 1.
        batch.swap(s.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error("Exception in main-thread action: {0}", e.what());
        } catch (...) {
            Log::Error("Exception in main-thread action");
        }
    }
    // Includes the actions that threw.
    return batch.size();
}

std::size_t MainThreadQueue::Pending() {
    QueueState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.actions.size();
}

bool MainThreadQueue::WaitForPending(std::size_t count, std::chrono::milliseconds timeout) {
    QueueState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The condition is tested before waiting, so a count already reached, or a count of 0, returns
    // true at once.
    return s.posted.wait_for(lock, timeout, [&] { return s.actions.size() >= count; });
}

void MainThreadQueue::Clear() {
    QueueState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.actions.clear();
}

MainThreadDispatcher* MainThreadDispatcher::Instance() {
    // The Ref reads as null once its dispatcher is destroyed, and a new one is then made in the
    // current world.
    if (MainThreadDispatcher* d = _instance.Get()) return d;
    if (!World::HasCurrent()) return nullptr;
    auto* d = World::Current()
                  .PersistentScene()
                  .CreateObject("MainThreadDispatcher")
                  ->AddComponent<MainThreadDispatcher>();
    _instance = d;
    return d;
}

void MainThreadDispatcher::Update() {
    MainThreadQueue::Drain();
}

}  // namespace Platform

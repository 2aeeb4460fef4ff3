/*
 * Runs the scenes and the coroutine tasks frame by frame. Step keeps a fixed order: input, starts,
 * updates, tasks, animation, queued destroys, a noted scene load, drawing. A component passes
 * through Awake, OnEnable and the queue for Start before Update reaches it, and flags on the
 * component keep a stage from running twice. Stopping a task or queueing a destroy only leaves a
 * mark, and later passes free the memory, so hooks can ask for either while lists are being
 * walked. NextTaskWake and NextUpdateWake work out from the same waits and due times how long
 * nothing will be due.
 */
#include "platform/world.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unordered_map>

#include "platform/animation.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/perf_counters.h"
#include "platform/time.h"

namespace Platform {

// Owns one started task through its root coroutine. It sits behind a unique_ptr in the task list,
// so its address, which the promises of the chain hold, stays the same when the list grows.
struct TaskRecord {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    WeakRef ownerRef;
    Task::Handle root;
    // The innermost coroutine of the chain, the one that is suspended on a wait. Its promise, not
    // the root's, holds the wait to test.
    std::coroutine_handle<Task::promise_type> leaf;
    // True while the coroutine is on the call stack. The passes that erase records skip it then,
    // because a coroutine may be destroyed only while suspended.
    bool running = false;
    // Only a mark: the record stays in the list until a cleanup pass, so a task can stop itself
    // while it runs.
    bool stopped = false;
    ~TaskRecord() {
        if (root) root.destroy();
    }
};

// ---------------------------------------------------------------- task awaiters
std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A finished child hands control straight to the coroutine that awaited it, and the record's
    // leaf moves back up with it. A root has no continuation: control returns to whoever called
    // resume.
    auto& p = h.promise();
    if (p.continuation) {
        if (p.record) p.record->leaf = Task::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle parent) noexcept {
    // The child inherits the parent's record, so however deep the nesting goes, the innermost wait
    // is found through one leaf. Returning the child's handle starts it at once, without going
    // through the scheduler.
    child.promise().continuation = parent;
    child.promise().record = parent.promise().record;
    if (child.promise().record) child.promise().record->leaf = child;
    return child;
}

void WaitAwaiter::await_suspend(Task::Handle h) {
    // Turns a relative wait into an absolute one, kept in the promise where RunTasks reads it.
    // Waiting 3 frames at frame 10 gives resumeFrame 13.
    auto& w = h.promise().wait;
    w = std::move(wait);
    switch (w.kind) {
        case WaitSpec::Kind::Frames:
            w.resumeFrame = Time::FrameCount() + w.frames;
            break;
        case WaitSpec::Kind::GameSeconds:
            w.until = Time::GameTime() + w.seconds;
            // The earliest frame is the next one, so a wait of zero seconds still gives up one
            // frame and a loop around it cannot spin within a single frame.
            w.resumeFrame = Time::FrameCount() + 1;
            break;
        case WaitSpec::Kind::RealSeconds:
            w.until = Time::RealtimeSinceStartup() + w.seconds;
            w.resumeFrame = Time::FrameCount() + 1;
            break;
        case WaitSpec::Kind::Until:
        case WaitSpec::Kind::Signal:
        case WaitSpec::Kind::ClockTime:
            w.resumeFrame = Time::FrameCount() + 1;
            break;
    }
    if (h.promise().record) h.promise().record->leaf = h;
}

// ---------------------------------------------------------------- batches
LifecycleBatch::LifecycleBatch() {
    // Without a world a batch does nothing. Both ends look the world up anew, so the same one must
    // be current when the batch closes.
    if (World::HasCurrent()) World::Current().BeginBatch();
}
LifecycleBatch::~LifecycleBatch() {
    if (World::HasCurrent()) World::Current().EndBatch();
}

// ---------------------------------------------------------------- World
namespace {
// Top of a stack of worlds linked through _previous. Worlds must therefore be destroyed in the
// reverse order of their creation.
World* g_current = nullptr;
}

World::World() : _persistent(std::make_unique<Scene>(-1, "DontDestroyOnLoad")) {
    _previous = g_current;
    g_current = this;
    Time::Reset();
}

World::~World() {
    // Tasks first (their frames may refer to components), then the scenes.
    _tasks.clear();
    _active.reset();
    _persistent.reset();
    // Restored last, so that code running while the tasks and scenes are torn down still finds
    // this world as the current one.
    g_current = _previous;
}

// Needs a living world, since the pointer is not checked. Code that may run without one asks
// HasCurrent first.
World& World::Current() {
    return *g_current;
}
bool World::HasCurrent() {
    return g_current != nullptr;
}

// Registering an index again replaces the earlier name and builder.
void World::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    _builders[buildIndex] = {std::move(name), std::move(builder)};
}

Scene& World::CreateScene(std::string name) {
    // -2 stands for unloading only: DoLoadScene returns before it looks for a builder.
    if (_active) DoLoadScene(-2);  // drop the old one as a load does
    _active = std::make_unique<Scene>(-1, std::move(name));
    return *_active;
}

// Replaces the scene at once, even in the middle of a frame, so raw pointers to the old scene's
// components dangle afterwards. An unregistered index still leaves an empty scene, so the result
// is always valid.
Scene& World::LoadSceneNow(int buildIndex) {
    DoLoadScene(buildIndex);
    return *_active;
}

// Only noted here; Step does the load after the queued destroys. A second call in the same frame
// replaces the first, and -1 means that nothing is pending.
void World::LoadScene(int buildIndex) {
    _pendingSceneLoad = buildIndex;
}

void World::DoLoadScene(int buildIndex) {
    if (_active) {
        // Objects marked to live on move to the persistent scene; the rest go.
        std::vector<GameObject*> keep;
        // Collected first, because detaching a root changes the very list this loop walks.
        for (auto& r : _active->Roots())
            if (r->_dontDestroyOnLoad) keep.push_back(r.get());
        for (GameObject* g : keep) _persistent->AdoptRoot(_active->DetachRoot(g));
        // Moved out before it is freed, so _active is already empty while the old scene's objects
        // go.
        std::unique_ptr<Scene> old = std::move(_active);
        old.reset();
    }
    if (buildIndex == -2) return;
    auto it = _builders.find(buildIndex);
    if (it == _builders.end()) {
        Log::Error("Scene with build index {0} is not registered", buildIndex);
        _active = std::make_unique<Scene>(buildIndex, "Missing");
        return;
    }
    _active = std::make_unique<Scene>(buildIndex, it->second.first);
    // Holds back the activations until the function returns, so Awake of one component can find
    // the others the builder made. If the builder throws, what it had built by then stays and is
    // woken.
    LifecycleBatch batch;
    Guard(nullptr, "scene assembly", [&] { it->second.second(*_active); });
}

namespace {
// Guard without wrapping the call in a std::function: the frame loop calls hooks by the thousand.
template <typename F>
void Guarded(const Object* ctx, const char* what, F&& fn) {
    // An exception ends only this one call: it is logged with its context and the caller goes on
    // with the next hook.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::ErrorCtx(ctx, "Exception in {0}: {1}", what, e.what());
    } catch (...) {
        Log::ErrorCtx(ctx, "Exception in {0}", what);
    }
}
}  // namespace

void World::Guard(const Object* ctx, const char* what, const std::function<void()>& fn) {
    Guarded(ctx, what, fn);
}

void World::NotifyActivated(Component* c) {
    // A disabled component that has not awoken yet goes on, because Awake does not depend on being
    // enabled.
    if (!c->Enabled() && c->_awoken) return;
    if (_batchDepth > 0) {
        // The two lists run in parallel: the weak reference at an index tells whether the pointer
        // at that index may still be used.
        _pendingActivation.push_back(c);
        _pendingActivationRefs.emplace_back(c);
        return;
    }
    Activate(c);
}

void World::Activate(Component* c) {
    if (c->IsDestroyed() || !c->_gameObject || !c->_gameObject->ActiveInHierarchy()) return;
    if (!c->_awoken) {
        // Set before the call, so that a hook which activates the component again, or throws, does
        // not bring a second Awake.
        c->_awoken = true;
        Guard(c, "Awake", [c] { c->Awake(); });
        // Awake may have destroyed the component or switched its object off; then OnEnable must
        // not follow.
        if (c->IsDestroyed() || !c->_gameObject->ActiveInHierarchy()) return;
    }
    if (c->Enabled() && !c->_enableNotified) {
        c->_enableNotified = true;
        Guard(c, "OnEnable", [c] { c->OnEnable(); });
        // Disabling and enabling again before Start queues the component twice; RunStarts drops
        // the extra entry by its _started flag.
        if (!c->_started) _pendingStart.emplace_back(c);
    }
}

void World::NotifyDeactivated(Component* c) {
    // Tasks stop when the object goes inactive, not when only the component is disabled.
    if (!c->_gameObject || !c->_gameObject->ActiveInHierarchy()) StopTasksOf(c);
    // Keeps the hooks in pairs: without an OnEnable before it there is no OnDisable.
    if (c->_enableNotified) {
        c->_enableNotified = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
}

void World::EndBatch() {
    // Only the outermost batch wakes anything. The depth is already 0 during the loop, so an
    // activation outside a new batch takes effect directly instead of being queued.
    if (--_batchDepth > 0) return;
    // Index loop: waking components may queue more.
    for (std::size_t i = 0; i < _pendingActivation.size(); ++i) {
        if (!_pendingActivationRefs[i].Alive()) continue;
        Activate(_pendingActivation[i]);
    }
    _pendingActivation.clear();
    _pendingActivationRefs.clear();
}

// ---------------------------------------------------------------- frame
void World::Step(float dt) {
    PerfCounters::BeginFrame();
    Time::BeginFrame(dt);
    // Work that can change the picture marks the step; a notice waiting to run is such work.
    _stepChanged = MainThreadQueue::Pending() > 0 || !_pendingDestroy.empty() || _pendingSceneLoad != -1;
    {
        PhaseTimer timer(FramePhase::Update);
        Guard(nullptr, "input", [this] {
            OnInput.Invoke();
            Input::ProcessFrame();
        });
        // Before the updates, so a component gets Start and its first Update in the same frame,
        // and never an Update without a Start.
        RunStarts();
        RunUpdates();
    }
    {
        PhaseTimer timer(FramePhase::Tasks);
        // After the updates, so a task already waiting on a signal can go on in the frame whose
        // Update raised it.
        RunTasks();
    }
    {
        PhaseTimer timer(FramePhase::Animation);
        Guard(nullptr, "animation", [this] {
            // Asked before the tick: an animation that ends in this very tick still changes the
            // picture.
            if (!_stepChanged && Animator::AnyPlaying()) _stepChanged = true;
            Animator::TickAll(Time::DeltaTime());
            OnAnimate.Invoke();
        });
        // Destroys queued by the hooks above take effect only here, so those objects stay usable
        // through the earlier phases.
        FlushDestroys();
        if (_pendingSceneLoad != -1) {
            const int idx = _pendingSceneLoad;
            // Cleared before loading, so a LoadScene called while the new scene wakes is kept for
            // the next frame.
            _pendingSceneLoad = -1;
            DoLoadScene(idx);
        }
    }
    PhaseTimer timer(FramePhase::Render);
    Guard(nullptr, "render", [this] { OnRender.Invoke(); });
}

void World::RunFrames(int n, float dt) {
    for (int i = 0; i < n && !_quitRequested; ++i) Step(dt);
}

// The condition is tested before each step and once more after the last: with maxFrames 3 there
// are up to 3 steps and 4 tests, with 0 a single test.
bool World::RunUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(dt);
    }
    return done();
}

void World::RunStarts() {
    // Taken out of the member first: components queued while these start go to the fresh list and
    // get their Start at the next call.
    auto pending = std::move(_pendingStart);
    _pendingStart.clear();
    for (auto& ref : pending) {
        auto* c = static_cast<Component*>(ref.Get());
        if (!c || c->_started || !c->IsActiveAndEnabled()) {
            if (c && !c->_started) _pendingStart.push_back(ref);  // wakes again later
            continue;
        }
        // Set before the call, so a Start that throws is not tried again every frame.
        c->_started = true;
        _stepChanged = true;
        Guard(c, "Start", [c] { c->Start(); });
    }
}

void World::CollectFrom(const GameObject& g, bool includeInactive, std::vector<Component*>& out) {
    // An inactive object cuts off its whole subtree. Otherwise the order is an object's components
    // first, then its children.
    if (!includeInactive && !g._activeInHierarchy) return;
    for (auto& c : g._components) out.push_back(c.get());
    for (auto& ch : g._children) CollectFrom(*ch, includeInactive, out);
}

void World::CollectUpdatable(const GameObject& g, std::vector<Component*>& out) {
    if (!g._activeInHierarchy) return;
    for (auto& c : g._components)
        if (c->_hasUpdate) out.push_back(c.get());
    for (auto& ch : g._children) CollectUpdatable(*ch, out);
}

void World::CollectComponents(std::vector<Component*>& out, bool includeInactive) const {
    for (const Scene* s : {_persistent.get(), _active.get()})
        if (s)
            for (auto& r : s->Roots()) CollectFrom(*r, includeInactive, out);
}

void World::RunUpdates() {
    // The list is taken once, before any Update runs: components added during the phase wait for
    // the next frame. Nothing is freed during a frame except by an unusual Update (one that
    // replaces the scene at once), so instead of a weak reference per component the list is
    // checked against the live components, by address and identity, only once a component has
    // actually been freed.
    std::vector<Component*> all = std::move(_updateList);  // a nested frame gets a list of its own
    // Instance IDs parallel to the list. A new component can be given the address of a freed one,
    // and only the ID tells them apart.
    std::vector<int> ids = std::move(_updateIds);
    all.clear();
    ids.clear();
    // Components whose class has no Update of its own are left out: calling it would do nothing.
    for (const Scene* s : {_persistent.get(), _active.get()})
        if (s)
            for (auto& r : s->Roots()) CollectUpdatable(*r, all);
    ids.reserve(all.size());
    for (const Component* c : all) ids.push_back(c->GetInstanceID());
    // The small margin absorbs rounding: with a frame of 0.02 s an Update due in 0.0200005 s
    // counts as due, one due in 0.03 s does not.
    const double dueWithin = Time::UnscaledDeltaTime() + 1e-6;
    const std::uint64_t freedAtStart = Component::FreedCount();
    std::uint64_t liveBuiltAt = freedAtStart;
    std::unordered_map<const Component*, int> live;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint64_t freed = Component::FreedCount();
        if (freed != freedAtStart) {
            // The map is rebuilt only when the count has moved again. If it was 40 at the start
            // and 42 after a scene change, one rebuild serves until it reaches 43.
            if (freed != liveBuiltAt) {
                liveBuiltAt = freed;
                std::vector<Component*> alive;
                CollectComponents(alive, true);
                live.clear();
                for (const Component* c : alive) live.emplace(c, c->GetInstanceID());
            }
            const auto it = live.find(all[i]);
            if (it == live.end() || it->second != ids[i]) continue;
        }
        Component* c = all[i];
        // Tested right before the call, since an earlier Update in this phase may have disabled
        // this component.
        if (!c->_started || !c->IsActiveAndEnabled()) continue;
        // An Update due within this frame may change what is drawn; one that said it is not due
        // yet promised to change nothing.
        if (!_stepChanged && c->UpdateDueIn() <= dueWithin) _stepChanged = true;
        // Called whether due or not; UpdateDueIn only decides if the step counts as a change.
        Guarded(c, "Update", [c] { c->Update(); });
    }
    // Hands the storage back, so the next frame can fill it without allocating.
    _updateList = std::move(all);
    _updateIds = std::move(ids);
}

TaskHandle World::StartTask(Component* owner, Task task) {
    if (!task.Valid()) return {};
    auto rec = std::make_unique<TaskRecord>();
    rec->id = ++_nextTaskId;
    rec->owner = owner;
    rec->ownerRef = WeakRef(owner);
    rec->root = task.Release();
    rec->root.promise().record = rec.get();
    rec->leaf = rec->root;
    TaskRecord& r = *rec;
    // Listed before its first run, so a stop that comes during that run finds the record.
    _tasks.push_back(std::move(rec));
    // A started task runs at once up to its first wait.
    ResumeTask(r);
    const TaskHandle h{r.id};
    // Finished or stopped before its first wait: nothing is left to resume, so the record goes and
    // the caller gets an empty handle. Tasks it started may follow it in the list, hence the
    // search by address.
    if (r.root.done() || r.stopped) {
        auto it = std::find_if(_tasks.begin(), _tasks.end(), [&](auto& p) { return p.get() == &r; });
        if (it != _tasks.end()) _tasks.erase(it);
        return {};
    }
    return h;
}

void World::ResumeTask(TaskRecord& r) {
    r.running = true;
    _stepChanged = true;
    // Copied, because the awaiters change r.leaf while the coroutine runs.
    auto leaf = r.leaf;
    try {
        leaf.resume();
    } catch (...) {
        // Exceptions are captured by the promise; nothing escapes resume.
    }
    r.running = false;
    // Only an error that reached the root is logged; the task is then done and the next cleanup
    // drops it.
    if (r.root.done() && r.root.promise().error) {
        try {
            std::rethrow_exception(r.root.promise().error);
        } catch (const std::exception& e) {
            Log::ErrorCtx(r.ownerRef.Get(), "Exception in task: {0}", e.what());
        } catch (...) {
            Log::ErrorCtx(r.ownerRef.Get(), "Exception in task");
        }
    }
}

// The owner must match as well as the id, so a component cannot stop another's task with its
// handle.
void World::StopTask(Component* owner, TaskHandle h) {
    for (auto& r : _tasks)
        if (r->id == h.id && r->owner == owner) r->stopped = true;
}

void World::StopTasksOf(const Component* owner) {
    for (auto& r : _tasks)
        if (r->owner == owner) r->stopped = true;
}

std::size_t World::RunningTaskCount() const {
    return static_cast<std::size_t>(
        std::count_if(_tasks.begin(), _tasks.end(), [](auto& r) { return !r->stopped && !r->root.done(); }));
}

namespace {
// Real seconds until the game clock reads the instant; the clock runs with real time. The
// last instant a date can hold stands for "no deadline".
double ClockSecondsUntil(std::int64_t ticks) {
    if (ticks >= DateTime::MaxTicks) return std::numeric_limits<double>::infinity();
    // Subtracts whole ticks before converting, which keeps the precision. An instant 5 seconds
    // ahead gives 5, a past one a negative number that the caller raises to 0.
    return static_cast<double>(ticks - Clock::Now().Ticks()) / TimeSpan::TicksPerSecond;
}
}  // namespace

// Finds the earliest moment a waiting task can go on, in real seconds, infinity meaning none. Its
// cases have to agree with those in RunTasks: a wait judged too late here would be resumed late.
World::TaskWake World::NextTaskWake() const {
    TaskWake wake{false, std::numeric_limits<double>::infinity(), nullptr};
    for (auto& r : _tasks) {
        if (r->stopped || r->root.done() || !r->ownerRef.Alive()) continue;
        const WaitSpec& w = r->leaf.promise().wait;
        double seconds = 0;
        switch (w.kind) {
            case WaitSpec::Kind::Frames:
            // Nothing announces when a condition turns true, so it has to be asked every frame,
            // and no later deadline matters any more.
            case WaitSpec::Kind::Until:
                wake.everyFrame = true;
                wake.by = r->owner;
                return wake;
            case WaitSpec::Kind::Signal:
                // A signal not raised yet matters only through its clock deadline; without one the
                // task adds nothing to the result.
                if (w.signal && *w.signal == w.signalSeen) {
                    if (!w.hasClockDeadline) continue;
                    seconds = ClockSecondsUntil(w.clockTicks);
                    break;
                }
                wake.everyFrame = true;  // raised: due at the next frame
                wake.by = r->owner;
                return wake;
            case WaitSpec::Kind::ClockTime:
                seconds = ClockSecondsUntil(w.clockTicks);
                break;
            case WaitSpec::Kind::GameSeconds:
                // With the time scale at 0 the game clock stands still and the wait cannot run
                // out.
                if (Time::TimeScale() <= 0) continue;
                // Converts game time to real time: until 12, game time 10 and scale 0.5 give 4
                // real seconds.
                seconds = (w.until - Time::GameTime()) / Time::TimeScale();
                break;
            case WaitSpec::Kind::RealSeconds:
                seconds = w.until - Time::RealtimeSinceStartup();
                break;
        }
        seconds = std::max(seconds, 0.0);
        if (seconds < wake.seconds) {
            wake.seconds = seconds;
            wake.nearest = r->owner;
        }
    }
    return wake;
}

// Finds the soonest due Update among the started, enabled components, in real seconds, with
// infinity when there is none. The search ends at the first one due now, since nothing can be
// sooner.
World::UpdateWake World::NextUpdateWake() const {
    UpdateWake wake{std::numeric_limits<double>::infinity(), nullptr};
    std::vector<Component*> all;
    for (const Scene* s : {_persistent.get(), _active.get()})
        if (s)
            for (auto& r : s->Roots()) CollectUpdatable(*r, all);
    for (const Component* c : all) {
        if (!c->_started || !c->IsActiveAndEnabled()) continue;
        const double due = c->UpdateDueIn();
        if (due < wake.seconds) {
            wake = {std::max(due, 0.0), c};
            if (due <= 0) break;
        }
    }
    return wake;
}

void World::RunTasks() {
    const std::size_t n = _tasks.size();  // tasks started during this phase wait for the next frame
    // The second bound covers a list that became shorter during the phase, for instance when a
    // task steps the world itself.
    for (std::size_t i = 0; i < n && i < _tasks.size(); ++i) {
        TaskRecord& r = *_tasks[i];
        if (r.stopped || r.root.done() || !r.ownerRef.Alive()) continue;
        auto& w = r.leaf.promise().wait;
        // Keeps a timed or signalled wait from ending in the same frame it began.
        if (Time::FrameCount() < w.resumeFrame) continue;
        bool ready = false;
        switch (w.kind) {
            case WaitSpec::Kind::Frames:
                ready = true;
                break;
            case WaitSpec::Kind::GameSeconds:
                ready = Time::GameTime() >= w.until;
                break;
            case WaitSpec::Kind::RealSeconds:
                ready = Time::RealtimeSinceStartup() >= w.until;
                break;
            case WaitSpec::Kind::Until: {
                // A condition that throws leaves ready false: the error is logged and the
                // condition is asked again next frame. An empty condition never becomes true.
                Guard(r.ownerRef.Get(), "wait condition", [&] { ready = w.condition && w.condition(); });
                break;
            }
            case WaitSpec::Kind::Signal:
                // Compares the counter with the value the wait remembers: seen 4 and now 6 means
                // ready, and both raises together bring one wake. A wait without a signal is ready
                // at once.
                ready = !w.signal || *w.signal != w.signalSeen ||
                        (w.hasClockDeadline && Clock::Now().Ticks() >= w.clockTicks);
                break;
            case WaitSpec::Kind::ClockTime:
                ready = Clock::Now().Ticks() >= w.clockTicks;
                break;
        }
        if (ready) ResumeTask(r);
    }
    // Drop finished and stopped tasks (none is running here).
    std::erase_if(_tasks, [](auto& r) {
        return !r->running && (r->stopped || r->root.done() || !r->ownerRef.Alive());
    });
}

// Held as a weak reference, so an entry whose object is gone by the time of the flush is simply
// skipped.
void World::QueueDestroy(Object* o) {
    _pendingDestroy.emplace_back(o);
}

void World::FlushDestroys() {
    // Index loop: OnDestroy may destroy more.
    for (std::size_t i = 0; i < _pendingDestroy.size(); ++i) {
        Object* o = _pendingDestroy[i].Get();
        if (!o) continue;
        if (auto* g = dynamic_cast<GameObject*>(o)) {
            // A component destroyed on its own gets the same order as elsewhere: tasks stopped,
            // OnDisable if it was enabled, OnDestroy only if it ever awoke. The mark comes last,
            // and its memory stays until the sweep below.
            g->DestroyNow();
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            StopTasksOf(c);
            if (c->_enableNotified) {
                c->_enableNotified = false;
                Guard(c, "OnDisable", [c] { c->OnDisable(); });
            }
            if (c->_awoken) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
            c->MarkDestroyed();
        }
    }
    // Spares the walk through both scenes in the usual frame, where nothing was destroyed.
    if (_pendingDestroy.empty()) return;
    _pendingDestroy.clear();
    // Before the sweep, because a task's frame may refer to the components about to be freed.
    std::erase_if(_tasks, [](auto& r) { return !r->running && !r->ownerRef.Alive(); });
    // Free the storage of destroyed objects and components.
    auto sweep = [](auto&& self, std::vector<std::unique_ptr<GameObject>>& list) -> void {
        // Erasing an object takes its whole subtree along, so only the survivors are searched
        // further.
        std::erase_if(list, [](auto& g) { return g->IsDestroyed(); });
        for (auto& g : list) {
            std::erase_if(g->_components, [](auto& c) { return c->IsDestroyed(); });
            self(self, g->_children);
        }
    };
    if (_active) sweep(sweep, _active->_roots);
    sweep(sweep, _persistent->_roots);
}

void World::SendApplicationPause(bool paused) {
    std::vector<Component*> all;
    CollectComponents(all, false);
    // A hook may destroy components further down the list, so each is checked through its weak
    // reference before the raw pointer is touched.
    std::vector<WeakRef> refs(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!refs[i].Alive() || !all[i]->IsActiveAndEnabled()) continue;
        Component* c = all[i];
        Guard(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

}  // namespace Platform

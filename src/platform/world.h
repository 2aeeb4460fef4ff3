#pragma once
// The frame loop: runs one frame at a time over the loaded scenes.
//   input -> starts -> per-frame updates -> tasks -> animations -> deferred destroys and scene
//   loads -> render.
// Exactly one World is current; tests create their own to drive frames deterministically.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/task.h"

namespace Platform {

// While one of these lives, activation hooks (Awake, OnEnable) are queued and run when the
// outermost batch ends, in the order they were queued. Scene assembly uses it so components
// are fully wired before they wake up, as when a scene file is loaded.
class LifecycleBatch {
  public:
    LifecycleBatch();
    ~LifecycleBatch();
    LifecycleBatch(const LifecycleBatch&) = delete;
    LifecycleBatch& operator=(const LifecycleBatch&) = delete;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    // --- scenes ----------------------------------------------------------------------
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    // Loads a registered scene now (the first scene at start-up, or tests).
    Scene& LoadSceneNow(int buildIndex);
    // Loads a scene at the end of the current frame, replacing the active scene; objects
    // kept with DontDestroyOnLoad live on.
    void LoadScene(int buildIndex);
    // An empty scene for tests and tools that assemble objects by hand.
    Scene& CreateScene(std::string name = "Scene");
    Scene* ActiveScene() const { return _active.get(); }
    Scene& PersistentScene() { return *_persistent; }
    int SceneCount() const { return static_cast<int>(_builders.size()); }

    // --- frames ----------------------------------------------------------------------
    // Runs one frame of dt unscaled seconds.
    void Step(float dt);
    void RunFrames(int n, float dt);
    // Steps frames until the predicate holds or maxFrames have run; true if it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames, float dt);

    // Hooks of the platform layers (input, animation, rendering) into the frame.
    Event<> OnInput;
    Event<> OnAnimate;
    Event<> OnRender;

    // --- application lifecycle ---------------------------------------------------------
    // Tells every awake component that the app goes to (true) or returns from (false) the
    // background. The pause save happens inside this call.
    void SendApplicationPause(bool paused);
    void Quit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }
    // False when the last Step ran nothing that could change the picture: no Start, no Update
    // due within the frame (Component::UpdateDueIn), no task resumed, no animator playing, no
    // main-thread notice, destroy or scene load. A resting loop then keeps the picture it drew
    // without taking its fingerprint.
    bool LastStepMayHaveChanged() const { return _stepChanged; }
    // Raised when the game asks to quit (before the loop stops).
    Event<> OnQuitRequested;

    // --- internals used by the object model ------------------------------------------
    TaskHandle StartTask(Component* owner, Task task);
    void StopTask(Component* owner, TaskHandle h);
    void StopTasksOf(const Component* owner);
    std::size_t RunningTaskCount() const;
    // When a task can next go on, for a frame loop that rests while nothing is pending:
    // everyFrame when some task waits for frames or for a condition (which only a frame can
    // check), else the real seconds until the nearest timed wait ends (infinity: none; a
    // game-time wait while time is stopped never ends by itself).
    struct TaskWake {
        bool everyFrame = false;
        double seconds = 0;
        const Component* by = nullptr;  // the owner of a task due every frame
        // The owner of the task whose timed wait ends first (what a rest will wake for).
        const Component* nearest = nullptr;
    };
    TaskWake NextTaskWake() const;
    // The nearest UpdateDueIn of the components the last frame updated (infinity: none needs
    // time to pass), and the component that asked for it, for a log of what keeps a window awake.
    struct UpdateWake {
        double seconds = 0;
        const Component* by = nullptr;
    };
    UpdateWake NextUpdateWake() const;
    void QueueDestroy(Object* o);
    void NotifyActivated(Component* c);
    void NotifyDeactivated(Component* c);
    bool Batching() const { return _batchDepth > 0; }
    void BeginBatch() { ++_batchDepth; }
    void EndBatch();
    // Runs a callback, containing and logging any exception it throws.
    void Guard(const Object* ctx, const char* what, const std::function<void()>& fn);

  private:
    void RunStarts();
    void RunUpdates();
    void RunTasks();
    void ResumeTask(struct TaskRecord& r);
    void FlushDestroys();
    void DoLoadScene(int buildIndex);
    void CollectComponents(std::vector<Component*>& out, bool includeInactive) const;
    static void CollectFrom(const GameObject& g, bool includeInactive, std::vector<Component*>& out);
    static void CollectUpdatable(const GameObject& g, std::vector<Component*>& out);
    void Activate(Component* c);

    std::unique_ptr<Scene> _active;
    std::unique_ptr<Scene> _persistent;
    std::map<int, std::pair<std::string, SceneBuilder>> _builders;
    std::vector<std::unique_ptr<TaskRecord>> _tasks;
    std::uint64_t _nextTaskId = 0;
    std::vector<WeakRef> _pendingDestroy;
    std::vector<WeakRef> _pendingStart;
    std::vector<Component*> _pendingActivation;
    std::vector<WeakRef> _pendingActivationRefs;
    int _pendingSceneLoad = -1;
    int _batchDepth = 0;
    bool _quitRequested = false;
    bool _stepChanged = true;
    World* _previous = nullptr;
    // Storage reused by the update phase from frame to frame.
    std::vector<Component*> _updateList;
    std::vector<int> _updateIds;
};

}  // namespace Platform

#pragma once
// Coins that burst out of a screen point and fly to the gold counter. A coin pays its share when
// it lands; a coin whose flight is cut short (hidden or destroyed on the way) pays at that moment,
// and so do the coins a spawner had yet to release when it went away, so no gold is ever lost
// to an effect.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/pooler.h"

namespace Shell {

class DollarFlyUpGenerator;

// Lets scene objects and other assets reach the coin spawner of the current scene.
class DollarFlyUpController : public Platform::DataAsset {
  public:
    DollarFlyUpGenerator* Generator() const { return _generator.Get(); }
    void SetGenerator(DollarFlyUpGenerator* generator);

  private:
    Platform::Ref<DollarFlyUpGenerator> _generator;
};

// One coin. Its positions are points of the spawner's rectangle (canvas units from the
// spawner's pivot).
class DollarFlyUp : public PoolerPack::ObjPooler {
    TM_COMPONENT(DollarFlyUp)
  public:
    float radius = 60;
    float time1 = 0.25f;
    float time2 = 0.6f;

    // Starts the burst and the flight to targetPosition; callback runs once, when the coin lands
    // or when its flight is cut off.
    void Setup(Platform::Vector3 targetPosition, std::function<void()> callback);
    // A unit vector at a uniformly random angle: up, turned about the viewing axis.
    static Platform::Vector2 GetRandomDir();
    // Ease-out cubic, clamped to 0 ... 1.
    static float Easing(float x);

    Platform::Vector3 CurrentPosition() const;
    void SetCurrentPosition(Platform::Vector3 position);
    bool Flying() const { return static_cast<bool>(_callback); }
    // Pays now and flies on owing nothing (a save must not wait for the landing).
    void Settle() { Pay(); }

    void OnDisable() override;
    void OnDestroy() override;

  private:
    Platform::Task IeFly(Platform::Vector3 p2);
    void Pay();
    std::function<void()> _callback;
};

class DollarFlyUpGenerator : public Platform::Component {
    TM_COMPONENT(DollarFlyUpGenerator)
  public:
    Platform::Ref<DollarFlyUpController> controller;
    Platform::Ref<Platform::Camera> uiCamera;
    Platform::Ref<DollarFlyUp> template_;
    Platform::Ref<Platform::GameObject> target;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Spawns count coins at the viewport point, one every deltaTime seconds (at least one frame
    // apart); actionWhenGenerate runs as each appears, callback as each lands. An inactive
    // spawner, or a point that cannot be placed in its rectangle (logged), pays at once.
    // callback may also run when a coin is cut off, as late as the unloading of the scene, so it
    // must reach scene objects only through weak references (data assets are always there).
    void Generate(Platform::Vector2 viewPort, int count, float deltaTime,
                  std::function<void()> actionWhenGenerate, std::function<void()> callback);
    // The point of the spawner's rectangle under a viewport point, or nothing when it cannot be
    // converted (no interface camera, no rectangle on a canvas, a flattened rectangle).
    std::optional<Platform::Vector2> GetLocalPositionFromViewPort(Platform::Vector2 viewPort);

    // Coins spawned and not yet released, over all running spawns.
    int PendingCoins() const;
    // Pays every coin still owed, flying or not yet released, so a save right after holds all
    // the gold promised; the coins still show and land, paying nothing more. The save hook.
    void SettleAll();

  private:
    struct Release {
        int remaining = 0;
        std::function<void()> callback;
    };
    // A copied spawner owes nothing: its original's coins are the original's.
    struct Releases {
        std::vector<std::shared_ptr<Release>> list;
        Releases() = default;
        Releases(const Releases&) {}
        Releases& operator=(const Releases&) {
            list.clear();
            return *this;
        }
    };

    Platform::RectTransform* Rect();
    std::optional<Platform::Vector2> ScreenToLocal(Platform::Vector2 screen);
    Platform::Vector3 TargetLocalPosition(Platform::Vector2 fallback);
    Platform::Task IeGenerate(Platform::Vector2 local, std::shared_ptr<Release> release, float deltaTime,
                              std::function<void()> actionWhenGenerate);
    void PayPending();

    PoolerPack::Pooler _pooler;
    Platform::Ref<Platform::RectTransform> _rectTransform;
    Releases _releases;
};

}  // namespace Shell

#pragma once
// One tile of a level and the icon table that paints it. A tile's layer comes from its world z;
// its look lives in its renderer's shader values, so covered and locked tiles are a matter of
// "_Color" and "_Darkness" rather than of separate art.
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/input.h"
#include "platform/interface_object.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"

namespace GameComponents {

class IIconResources {
  public:
    virtual ~IIconResources() = default;
    virtual Platform::Texture GetTexture(int iconIndex) const = 0;
};

// The icon pictures. Indices beyond the table wrap to its start.
class IconResources : public Platform::DataAsset, public IIconResources {
  public:
    std::vector<Platform::Texture> textures;

    int IconCount() const { return static_cast<int>(textures.size()); }
    // An empty table has no picture to give (logged); any index wraps, negative ones too.
    Platform::Texture GetTexture(int iconIndex) const override;
};

class ICellView {
  public:
    virtual ~ICellView() = default;
    virtual void MakeGray() = 0;
    virtual void MakeLight() = 0;
    virtual void Hide() = 0;
    // Strict overlap of the two rectangles: shared edges and corners do not count.
    virtual bool CheckCollide(const ICellView& cellView) const = 0;
    virtual Platform::Vector2 Center() const = 0;
    virtual Platform::Vector2 Min() const = 0;
    virtual Platform::Vector2 Max() const = 0;
    virtual Platform::Vector2 Size() const = 0;
    // The layer: world z x 10 rounded half to even. Smaller is nearer the camera.
    virtual int GetDeep() const = 0;
    virtual Platform::SubscriptionId SubscribeOnCellClick(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnCellClick(Platform::SubscriptionId id) = 0;
    // Drops every click subscriber at once.
    virtual void ClearListener() = 0;
    // The tile's scene node (the tray and the controller re-parent and move it).
    virtual Platform::GameObject* Transform() const = 0;
    virtual int IconIndex() const = 0;
    virtual void SetIconIndex(int iconIndex) = 0;
    virtual void SetActiveClick(bool activeClick) = 0;
    virtual bool ActiveClick() const = 0;
};

// A weak reference to a tile seen through its interface.
Platform::Ref<ICellView> CellRef(ICellView* cell);

class CellView : public Platform::Component, public ICellView {
    TM_COMPONENT(CellView)
  public:
    static inline const std::string BrightnessPropertyId = "_Brightness";
    static inline const std::string DarknessPropertyId = "_Darkness";
    static inline const std::string ColorPropertyID = "_Color";
    static inline const std::string MainTex1NameID = "_MainTex1";

    Platform::Ref<Platform::Renderer> targetRenderer;
    Platform::Vector2 size{1, 1};
    Platform::InterfaceObject<IIconResources> iconResource;

    Platform::Event<> OnCellClick;
    // A press on a tile in play that cannot be picked (covered or locked): the tile shakes and
    // this plays the "blocked" sound.
    Platform::EventSlot<> onBlocked;

    // The refusal shake: a few side-to-side swings that die away, a share of the tile's width.
    static constexpr float kShakeSeconds = 0.32f;
    static constexpr float kShakeWidth = 0.12f;
    static constexpr int kShakeSwings = 3;

    void MakeGray() override {
        _covered = true;
        SetGray(0.4f);
    }
    void MakeLight() override {
        _covered = false;
        SetGray(1.0f);
    }
    void Hide() override;
    bool CheckCollide(const ICellView& cellView) const override;
    Platform::Vector2 Center() const override { return CenterOf(); }
    // Places the tile at (x, y, 0) in the world.
    void SetCenter(Platform::Vector2 center);
    Platform::Vector2 Min() const override { return CenterOf() - size / 2; }
    Platform::Vector2 Max() const override { return CenterOf() + size / 2; }
    Platform::Vector2 Size() const override { return size; }
    int GetDeep() const override { return DeepOf(); }
    // CheckCollide against a rectangle given by its corners, without virtual calls: the board
    // asks this of every pair of tiles after each pick.
    bool OverlapsRect(Platform::Vector2 otherMin, Platform::Vector2 otherMax) const {
        const Platform::Vector2 c = CenterOf();
        const Platform::Vector2 min = c - size / 2, max = c + size / 2;
        return min.x < otherMax.x && max.x > otherMin.x && min.y < otherMax.y && max.y > otherMin.y;
    }
    int DeepOf() const {
        const float z = gameObject() ? gameObject()->Position().z : 0.0f;
        // The layer only changes when the tile moves in depth, so the rounding is kept per z.
        if (z != _deepZ || !_deepKnown) {
            _deepZ = z;
            _deep = DeepOfZ(z);
            _deepKnown = true;
        }
        return _deep;
    }
    Platform::SubscriptionId SubscribeOnCellClick(std::function<void()> handler) override {
        return OnCellClick.Subscribe(std::move(handler));
    }
    void UnsubscribeOnCellClick(Platform::SubscriptionId id) override { OnCellClick.Unsubscribe(id); }
    void ClearListener() override { OnCellClick.Clear(); }
    Platform::GameObject* Transform() const override { return gameObject(); }
    int IconIndex() const override { return _iconIndex; }
    void SetIconIndex(int iconIndex) override;
    bool ActiveClick() const override { return _activeClick; }
    void SetActiveClick(bool activeClick) override;
    void SetBrightness(float brightness);

    // Bound to the tile's press input. Whether the tile is covered is the controller's call; a
    // tile shown covered or locked also shakes and raises onBlocked.
    void OnPress();
    // Painted as covered at the last board update (what the player sees).
    bool Covered() const { return _covered; }
    // Starts (or restarts) the refusal shake. The tile ends exactly where it was; while it
    // swings, its geometry stays that of its resting place, so it covers nothing new.
    void Shake();
    // Ends a shake at once, back on the resting place.
    void StopShake();
    bool Shaking() const { return _shaking; }
    // The horizontal swing now, in world units (0 at rest).
    float ShakeOffset() const { return _shakeOffset.x; }
    void OnDisable() override { StopShake(); }

    const Platform::MaterialPropertyBlock& PropertyBlock() const { return _mpb; }

  private:
    Platform::Vector2 CenterOf() const {
        return gameObject() ? gameObject()->Position().XY() - _shakeOffset : Platform::Vector2{};
    }
    Platform::Task IeShake();
    static int DeepOfZ(float z);
    // Mid grey at 0, white at 1.
    void SetGray(float f);
    void Apply();

    mutable float _deepZ = 0;
    mutable int _deep = 0;
    mutable bool _deepKnown = false;

    Platform::MaterialPropertyBlock _mpb;
    int _iconIndex = 0;
    bool _activeClick = true;
    bool _covered = false;

    bool _shaking = false;
    Platform::TaskHandle _shakeTask;
    Platform::Vector3 _shakeRest;  // local position the shake returns to
    Platform::GameObject* _shakeParent = nullptr;
    Platform::Vector2 _shakeOffset;  // world offset from the resting place
};

// The press input of a tile in the world: a click on its collider raises onTapped, which the
// level wiring binds to CellView::OnPress.
class CellPressButton : public Platform::Component, public Platform::IPointerClickHandler {
    TM_COMPONENT(CellPressButton)
  public:
    Platform::EventSlot<> onTapped;
    void OnPointerClick(const Platform::PointerEventData&) override {
        if (IsActiveAndEnabled()) onTapped.Invoke();
    }
};

}  // namespace GameComponents

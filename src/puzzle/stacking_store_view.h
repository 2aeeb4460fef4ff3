#pragma once
// The tray: picked tiles slide into its slots next to the tiles of their icon; three resting
// tiles of one icon clear and pay gold as coins; a full tray with nothing moving ends the level.
#include <functional>
#include <vector>

#include "persistence/money.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"
#include "puzzle/board_view.h"
#include "puzzle/cell_destroy_view.h"
#include "shell/dollar_fly_up.h"

namespace GameComponents {

class IStackingStoreView {
  public:
    virtual ~IStackingStoreView() = default;
    virtual void AddCell(ICellView* cellView) = 0;
    virtual Platform::SubscriptionId SubscribeOnFullStack(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnFullStack(Platform::SubscriptionId id) = 0;
    virtual Platform::SubscriptionId SubscribeOnTripleDestroyed(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnTripleDestroyed(Platform::SubscriptionId id) = 0;
    // Sliding tiles count.
    virtual bool StackFull() const = 0;
    virtual float StackPercent() const = 0;
    virtual CellList& Stack() = 0;
    virtual void RemoveCell(ICellView* cellView) = 0;
    virtual int MaxStackCount() const = 0;
    virtual void TryDestroyStack() = 0;
    virtual Platform::Bounds GetBounds() const = 0;
    virtual void SetWorldPosition(Platform::Vector3 position) = 0;
    // No tile is sliding.
    virtual bool AtRest() const = 0;
};

class StackingStoreView : public Platform::Component, public IStackingStoreView {
    TM_COMPONENT(StackingStoreView)
  public:
    // Gold paid for each cleared tile, as its coin lands.
    static constexpr int kGoldPerCell = 5;
    // Tray tiles sit in front of the tray picture.
    static constexpr float kCellLocalZ = -7;
    // The tray warns while this many free slots or fewer (but at least one) are left.
    static constexpr int kWarnFreeSlots = 2;
    // The warning glow sits between the tray picture and the tiles.
    static constexpr float kWarningLocalZ = -6.5f;

    int maxStackCount = 7;
    float cellMoveSpeed = 20;
    Platform::Ref<Platform::SpriteRenderer> spriteRenderer;
    Platform::Ref<CellDestroyViewGenerator> cellDestroyViewGenerator;
    Platform::Ref<Shell::DollarFlyUpController> dollarFlyUpController;
    Platform::Ref<Platform::Camera> cam;
    Platform::Ref<DataManager::MoneyStoreObject> goldStore;
    Platform::Ref<DataManager::MoneyStoreObject> goldInLevelStore;
    Platform::EventSlot<> eventPlaySoundDestroy;
    // The picture laid on every free slot while the tray is nearly full, and its tint.
    Platform::Sprite warningSprite;
    Platform::Color warningColor{1, 0.2f, 0.15f, 0.75f};
    // Raised with true when the tray becomes nearly full and with false when slots free up (and
    // with the tray's state whenever it is enabled, so listeners start from the truth).
    Platform::EventSlot<bool> onNearlyFullChanged;

    Platform::Event<> OnFullStack;
    Platform::Event<> OnTripleDestroyed;

    void OnEnable() override;
    void OnDisable() override;

    void AddCell(ICellView* cellView) override;
    Platform::SubscriptionId SubscribeOnFullStack(std::function<void()> handler) override {
        return OnFullStack.Subscribe(std::move(handler));
    }
    void UnsubscribeOnFullStack(Platform::SubscriptionId id) override { OnFullStack.Unsubscribe(id); }
    Platform::SubscriptionId SubscribeOnTripleDestroyed(std::function<void()> handler) override {
        return OnTripleDestroyed.Subscribe(std::move(handler));
    }
    void UnsubscribeOnTripleDestroyed(Platform::SubscriptionId id) override {
        OnTripleDestroyed.Unsubscribe(id);
    }
    bool StackFull() const override { return static_cast<int>(_stack.size()) >= maxStackCount; }
    float StackPercent() const override;
    CellList& Stack() override { return _stack; }
    const CellList& Stack() const { return _stack; }
    void RemoveCell(ICellView* cellView) override;
    int MaxStackCount() const override { return maxStackCount; }
    void TryDestroyStack() override;
    Platform::Bounds GetBounds() const override;
    Platform::Vector3 WorldPosition() const { return gameObject()->Position(); }
    void SetWorldPosition(Platform::Vector3 position) override { gameObject()->SetPosition(position); }

    Platform::Vector2 GetViewPort(Platform::Vector3 worldPos) const;
    // The local x of slot k with the tiles now in the tray.
    float SlotTarget(int k) const;
    // Every tile is on its slot (nothing slides and nothing would slide next frame).
    bool AtRest() const override;
    const CellList& MovingCells() const { return _movingCell; }
    int FreeSlots() const { return maxStackCount - static_cast<int>(_stack.size()); }
    // One or two free slots left (tiles still sliding in count as taken).
    bool NearlyFull() const { return _warning; }
    // The glow of slot k, made the first time the tray warns (null before).
    Platform::SpriteRenderer* WarningGlow(int k) const;

  private:
    Platform::Task IeUpdate();
    // One frame of sliding; true while some tile still slides.
    bool MoveStep(float dt);
    void CheckFullStack();
    void DestroyTriple(const std::vector<ICellView*>& triple);
    void PayCoin(const ICellView& cell);
    bool IsMoving(const ICellView* cell) const;
    // Shows the glow on the free slots while nearly full and tells listeners when that changes.
    void UpdateWarning();
    void PulseWarning(float seconds);

    CellList _stack;
    CellList _movingCell;
    // Tiles added since the last slide step. One that lands on its slot in its first step never
    // slid, yet its arrival must still clear triples and end a full tray.
    CellList _newCells;
    bool _warning = false;
    Platform::Signal _changed;
    std::vector<Platform::Ref<Platform::SpriteRenderer>> _glows;
};

}  // namespace GameComponents

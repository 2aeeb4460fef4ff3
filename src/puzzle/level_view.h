#pragma once
// The controller of one level: deals the icons, turns tile clicks into picks, keeps the undo
// history, runs the boosters and the revive, tells the booster buttons whether they can be used,
// and reports a cleared board and a failed level.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/camera.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "puzzle/board_view.h"
#include "puzzle/stacking_store_view.h"
#include "puzzle/viewport_padding_data.h"
#include "shell/pop_sound_player.h"

namespace GameComponents {

class ILevelView;

// Told once, when its level becomes playable (the level tutorial).
class ILevelEventListener {
  public:
    virtual ~ILevelEventListener() = default;
    virtual void OnLevelInitialized(ILevelView* levelView) = 0;
};

using CellGroup = std::vector<ICellView*>;

class ILevelView {
  public:
    virtual ~ILevelView() = default;
    virtual void Setup(const ViewportPaddingData& viewportPaddingData) = 0;
    virtual Platform::SubscriptionId SubscribeOnBoardCleared(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnBoardCleared(Platform::SubscriptionId id) = 0;
    virtual Platform::SubscriptionId SubscribeOnLevelFailed(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnLevelFailed(Platform::SubscriptionId id) = 0;
    virtual void Clean() = 0;
    virtual void SaveData() = 0;
    virtual IBoardView* BoardView() = 0;
    virtual Platform::Camera* CameraView() const = 0;
    virtual void ReviveBoard() = 0;
    // The tiles auto-pick would take, or nothing.
    virtual std::optional<CellGroup> GetGroupCellCanPick() = 0;
    virtual void SetupCameraAndLayout(const ViewportPaddingData& viewportPaddingData) = 0;

    // What the level's drivers (progression, booster buttons, bots) need beyond the above, so
    // none of them has to know the concrete level.
    virtual Platform::GameObject* Transform() const = 0;
    virtual IStackingStoreView* Tray() const = 0;
    // The fade-in has ended and the tiles listen to presses.
    virtual bool Playable() const = 0;
    // Tiles still on their way back to the board after an undo.
    virtual int ReturningCells() const = 0;
    virtual void Shuffle() = 0;
    virtual void Undo() = 0;
    virtual void AutoPick() = 0;
    // Whether each booster would change the board as it is now; a booster that would not is
    // neither applied nor paid for.
    virtual bool CanShuffle() = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanAutoPick() = 0;
    // Turns the three booster buttons off (a lost level); the level's own refresh turns them on.
    virtual void DisableBoosters() = 0;
};

class LevelView : public Platform::Component, public ILevelView {
    TM_COMPONENT(LevelView)
  public:
    // Duration of the slide of a tile back to the board on undo.
    static constexpr float kReturnTime = 0.25f;
    // The pick sound's pitch on an empty tray and on a full one.
    static constexpr float kMinPitch = 0.7f;
    static constexpr float kMaxPitch = 2.5f;

    Platform::Ref<Platform::Camera> cameraView;
    Platform::Ref<SoundManager::PopSoundPlayerEvent> popSoundPlayerEvent;
    Platform::InterfaceObject<IStackingStoreView> stackingStoreView;
    float repeatRate = 0;
    float shuffleRate = 0;
    Platform::EventSlot<bool> methodInteractableButtonShuffle;
    Platform::EventSlot<bool> methodInteractableButtonUndo;
    Platform::EventSlot<bool> methodInteractableButtonAutoPick;
    Platform::EventSlot<ViewportPaddingData> setupViewportPaddingData;
    float stackSpaceWithBoard = 1;
    float minCameraOrthoSize = 5;
    // Markers the layout moves: `bot` to the board's bottom edge (nothing to do with the
    // autoplay bots of bots.h), `top` to the tray's top edge.
    Platform::Ref<Platform::GameObject> bot;
    Platform::Ref<Platform::GameObject> top;
    float percentCamPosY = 0.5f;

    Platform::Event<> OnBoardCleared;
    Platform::Event<> OnLevelFailed;

    // --- ILevelView ---------------------------------------------------------------------
    void Setup(const ViewportPaddingData& viewportPaddingData) override;
    Platform::SubscriptionId SubscribeOnBoardCleared(std::function<void()> handler) override {
        return OnBoardCleared.Subscribe(std::move(handler));
    }
    void UnsubscribeOnBoardCleared(Platform::SubscriptionId id) override { OnBoardCleared.Unsubscribe(id); }
    Platform::SubscriptionId SubscribeOnLevelFailed(std::function<void()> handler) override {
        return OnLevelFailed.Subscribe(std::move(handler));
    }
    void UnsubscribeOnLevelFailed(Platform::SubscriptionId id) override { OnLevelFailed.Unsubscribe(id); }
    // A level keeps no state of its own beyond its object: nothing to clean or save.
    void Clean() override {}
    void SaveData() override {}
    IBoardView* BoardView() override;
    Platform::Camera* CameraView() const override { return cameraView.Get(); }
    void ReviveBoard() override;
    std::optional<CellGroup> GetGroupCellCanPick() override;
    void SetupCameraAndLayout(const ViewportPaddingData& viewportPaddingData) override;
    Platform::GameObject* Transform() const override { return gameObject(); }
    IStackingStoreView* Tray() const override { return stackingStoreView.Value(); }
    bool Playable() const override { return _playable; }
    int ReturningCells() const override { return static_cast<int>(_returning.size()); }

    // --- boosters (bound to the booster buttons) ----------------------------------------
    void Shuffle() override;
    void Undo() override;
    void AutoPick() override;
    // On a cleared board no booster acts: its last tiles may still slide into the tray, and an
    // undo would put one back on a board already reported cleared. A single tile has nothing to
    // trade icons with.
    bool CanShuffle() override;
    bool CanUndo() const override { return !_boardCleared && !_addedToStackHistory.empty(); }
    bool CanAutoPick() override { return !_boardCleared && GetGroupCellCanPick().has_value(); }
    void DisableBoosters() override;

    // A pick: refused (logged) when the tile is covered or the tray is full.
    void TransferCellToStack(ICellView* cellView);
    void OnCellClick(ICellView* cellView) { TransferCellToStack(cellView); }

    bool Initialized() const { return _initialized; }
    // The last tile has left the board (OnBoardCleared was raised).
    bool BoardCleared() const { return _boardCleared; }
    const std::vector<std::pair<Platform::Ref<ICellView>, Platform::Vector3>>& AddedToStackHistory() const {
        return _addedToStackHistory;
    }

  private:
    void FillTextures();
    void OnBoardChanged();
    void OnTripleDestroyed();
    void OnFullStack();
    void SubscribeClick(ICellView* cell);
    void OnFadeInFinished();
    void StopReturn(const ICellView* cell);
    Platform::Task IeReturnToBoard(Platform::Ref<ICellView> cell, Platform::Vector3 p1);

    Platform::Ref<IBoardView> _boardView;
    bool _initialized = false;
    bool _playable = false;
    bool _boardCleared = false;
    bool _boostersOff = false;
    std::vector<std::pair<Platform::Ref<ICellView>, Platform::Vector3>> _addedToStackHistory;
    struct Returning {
        Platform::Ref<ICellView> cell;
        Platform::TaskHandle task;
    };
    std::vector<Returning> _returning;
};

}  // namespace GameComponents

#pragma once
// The board of one level: the tiles still on it, which of them are free, and the layer-by-layer
// fade-in that opens a level.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/animation.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "puzzle/cell_view.h"

namespace GameComponents {

using CellList = std::vector<Platform::Ref<ICellView>>;

class IBoardView {
  public:
    virtual ~IBoardView() = default;
    // The live list: the level controller adds and removes tiles in it directly.
    virtual CellList& ActiveCells() = 0;
    virtual void Init() = 0;
    virtual bool IsTopCell(const ICellView& cellView) const = 0;
    virtual void UpdateCellStatus() = 0;
    virtual void PlayFadeInAnimation(std::function<void()> callBack) = 0;
    virtual Platform::GameObject* Transform() const = 0;
    // Minimum and maximum corners of the board's tiles, z = 0.
    virtual std::pair<Platform::Vector3, Platform::Vector3> GetBounds() const = 0;
};

// One layer of the template: the parent of that layer's tiles.
class DeepView : public Platform::Component {
    TM_COMPONENT(DeepView)
  public:
    int deepIndex = 0;
    int DeepIndex() const { return deepIndex; }
    bool HaveContent() const { return gameObject() && gameObject()->ChildCount() > 0; }
};

class BoardView : public Platform::Component, public IBoardView, public Platform::IAnimationEventReceiver {
    TM_COMPONENT(BoardView)
  public:
    static inline const std::string FadeInNameID = "FadeIn";
    // The animation event each layer's fade-in ends with.
    static inline const std::string DeepFadeFinishedEvent = "OnDeepFadeAnimFinished";

    Platform::Ref<Platform::Animator> anim;

    CellList& ActiveCells() override { return _activeCells; }
    const CellList& ActiveCells() const { return _activeCells; }
    void Init() override;
    bool IsTopCell(const ICellView& cellView) const override;
    void UpdateCellStatus() override;
    void PlayFadeInAnimation(std::function<void()> callBack) override;
    Platform::GameObject* Transform() const override { return gameObject(); }
    std::pair<Platform::Vector3, Platform::Vector3> GetBounds() const override;

    std::vector<DeepView*> Deeps() const;
    int DeepHaveContent() const { return _deepHaveContent; }
    void OnDeepFadeAnimFinished(int deep);
    void DebugLogCellCount() const;

    void OnAnimationEvent(const Platform::AnimationEvent& e) override;

  private:
    CellList _activeCells;
    int _deepHaveContent = 0;
    std::set<int> _deepFinishedAnimation;
    std::function<void()> _callBackFadeAnimFinished;
};

}  // namespace GameComponents

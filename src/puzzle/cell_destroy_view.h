#pragma once
// The short effect shown where a cleared tile stood: a look-alike of the tile that plays its
// animation and goes back to its pool after a while.
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "puzzle/cell_view.h"
#include "shell/pooler.h"

namespace GameComponents {

class CellDestroyedAnimView : public PoolerPack::ObjPooler {
    TM_COMPONENT(CellDestroyedAnimView)
  public:
    // The tile look-alike inside the effect.
    Platform::InterfaceObject<ICellView> view;
    float aliveTime = 0.5f;

    // Takes the tile's icon, place and rotation, shows itself and hides again after aliveTime.
    void Setup(const ICellView& template_);

  private:
    Platform::Task IeAutoHide();
};

class CellDestroyViewGenerator : public Platform::Component {
    TM_COMPONENT(CellDestroyViewGenerator)
  public:
    Platform::Ref<CellDestroyedAnimView> template_;

    // An effect from the pool, as a child of the generator, set up for the tile.
    void Generate(const ICellView& cellView);

  private:
    PoolerPack::Pooler _pooler;
};

}  // namespace GameComponents

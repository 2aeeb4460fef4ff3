/*
 * Pairs a self-animating pooled mark with the component that spawns it from a template.
 */
#pragma once
// The Zs that rise from a sleeping pet, pooled.
#include "platform/object.h"
#include "platform/render.h"
#include "platform/task.h"
#include "shell/pooler.h"

namespace Pet {

class ZMarkView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ZMarkView)
  public:
    float aliveTime = 1.6f;
    void Active() override;
    void Update() override;

  private:
    float _age = 0;
};

class ZSleepViews : public Platform::Component {
    TM_COMPONENT(ZSleepViews)
  public:
    Platform::Ref<ZMarkView> template_;
    // Seconds between spawns; with 0.6 here and a life of 1.6, two or three marks are up at once.
    float deltaTime = 0.6f;
    // Copied onto each mark before it is activated, replacing the mark's own value.
    float aliveTime = 1.6f;
    void OnEnable() override;
    int ActiveMarks() const;

  private:
    Platform::Task IeAnimation();
    PoolerPack::Pooler _pooler;
};

}  // namespace Pet

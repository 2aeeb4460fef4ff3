#pragma once
// Keeps a picture the right way round on a pet that is mirrored as it turns.
#include "platform/object.h"

namespace Pet {

class ResetScaleView : public Platform::Component {
    TM_COMPONENT(ResetScaleView)
  public:
    void OnEnable() override { Fix(); }
    void Update() override { Fix(); }

  private:
    void Fix();
};

}  // namespace Pet

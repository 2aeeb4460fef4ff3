#pragma once
// The wheel's geometry: where its sectors and pointer sit, and which sector the pointer is over.
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace Ui::PopupSpin {

// The pointer's segment crosses the segment a–b (strictly; touching is not crossing).
bool SegmentsCross(Platform::Vector2 p1, Platform::Vector2 p2, Platform::Vector2 a, Platform::Vector2 b);

// The wheel angle that brings the pointer (at pointerDegrees) at least marginShare of its sector's
// width away from the sector's edges, moving it only within the sector it lands in: a sector's
// chance stays its width, and no stop leaves the player guessing which side of a divider won.
// edgeDegrees are where the sectors begin, in the wheel's own frame.
float KeepOffEdges(float wheelAngle, float pointerDegrees, std::vector<float> edgeDegrees, float marginShare);

// A point on the wheel's plane: the wheel turns about the z axis.
inline Platform::Vector2 Flat(Platform::Vector3 v) {
    return {v.x, v.y};
}

class SpinArrowView;

// Where the wheel's sectors and pointer sit, in the wheel's own frame (degrees counter-clockwise
// from the right, world units from the centre). Sector i runs counter-clockwise from its edge; at
// rest sector 0 is the one under the pointer at the top, as the wheel art draws them.
struct WheelGeometry {
    int sectors = 8;
    float radius = 200;
    // The pointer's segment, as shares of the radius: from inside the rim to beyond it.
    float pointerInner = 0.85f;
    float pointerOuter = 1.05f;

    float EdgeDegrees(int i) const;
    float MiddleDegrees(int i) const;
    Platform::Vector3 EdgePoint(int i) const;
    // The marker of sector i's edge, riding on the wheel.
    Platform::GameObject* AddEdge(Platform::GameObject& wheel, int i) const;
    // The two ends of the pointer's segment under parent (which does not turn), given to arrow.
    void AddPointerSegment(Platform::GameObject& parent, SpinArrowView& arrow) const;
};

}  // namespace Ui::PopupSpin

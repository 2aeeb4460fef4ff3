#pragma once
// Which side of a line a point lies on, and whether two segments cross.
#include <utility>

#include "platform/math.h"

namespace GameComponents {

using Line2D = std::pair<Platform::Vector2, Platform::Vector2>;

class Line2DIntersectUtility {
  public:
    // +1 or -1: the sign of the cross product of (b - a) and (m - a); a point on the line is +1.
    static int SignOfPointWithLine(Platform::Vector2 a, Platform::Vector2 b, Platform::Vector2 m);
    // Each segment's end points lie strictly on opposite sides of the other's line, with the
    // on-the-line case counted as +1.
    static bool CheckSegmentIntersect(const Line2D& line1, const Line2D& line2);
};

}  // namespace GameComponents

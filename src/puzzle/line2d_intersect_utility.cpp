/*
 * Decides whether two segments cross purely from side-of-line signs, two per segment, without
 * computing an intersection point.
 */
#include "puzzle/line2d_intersect_utility.h"

namespace GameComponents {

int Line2DIntersectUtility::SignOfPointWithLine(Platform::Vector2 a, Platform::Vector2 b,
                                                Platform::Vector2 m) {
    const float cross = (b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x);
    // Zero becomes +1, so overlapping segments on one line, with all four products zero, do not
    // count as crossing.
    return cross < 0 ? -1 : 1;
}

bool Line2DIntersectUtility::CheckSegmentIntersect(const Line2D& line1, const Line2D& line2) {
    const int s1 = SignOfPointWithLine(line1.first, line1.second, line2.first) *
                   SignOfPointWithLine(line1.first, line1.second, line2.second);
    const int s2 = SignOfPointWithLine(line2.first, line2.second, line1.first) *
                   SignOfPointWithLine(line2.first, line2.second, line1.second);
    // s1 alone would also accept a line2 that passes beyond the ends of line1.
    return s1 < 0 && s2 < 0;
}

}  // namespace GameComponents

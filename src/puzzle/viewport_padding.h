#pragma once
// How much of the viewport the interface covers at each side: the level's content must fit in
// what is left. Fractions of the viewport's width (left, right) or height (bottom, top).
#include <string>

namespace GameComponents {

class ViewportPaddingData {
  public:
    float paddingLeft = 0;
    float paddingBottom = 0;
    float paddingRight = 0;
    float paddingTop = 0;

    ViewportPaddingData() = default;
    ViewportPaddingData(float left, float bottom, float right, float top)
        : paddingLeft(left), paddingBottom(bottom), paddingRight(right), paddingTop(top) {}

    // "Left:{0}; Bot:{1}; Right:{2}; Top:{3}"
    std::string ToString() const;
    bool operator==(const ViewportPaddingData&) const = default;
};

}  // namespace GameComponents

#pragma once
// The parts of the viewport that the interface covers at each side, as fractions of its width
// or height. The level is laid out in what is left.
#include <fmt/format.h>

#include <string>

namespace GameComponents {

struct ViewportPaddingData {
    float paddingLeft = 0;
    float paddingBottom = 0;
    float paddingRight = 0;
    float paddingTop = 0;

    std::string ToString() const {
        return fmt::format("Left:{0}; Bot:{1}; Right:{2}; Top:{3}", paddingLeft, paddingBottom, paddingRight,
                           paddingTop);
    }
};

}  // namespace GameComponents

// The stops of a built-in gradient, as the ramp and style tests take them.
#pragma once

#include <cstdint>

#include "fill/gradient_ramp.h"

namespace tessary::test {

struct Stops {
    uint32_t Colours[kMaxGradientStops] = {};
    float Positions[kMaxGradientStops] = {};
    int32_t Count = 0;
};

inline Stops PresetStops(int32_t Preset) {
    Stops s;
    BuildGradientStops(Preset, s.Colours, s.Positions, s.Count);
    return s;
}

}  // namespace tessary::test

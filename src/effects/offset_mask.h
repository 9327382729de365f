// The shift shared by the shadow and gloss masks: a copy of the shape mask
// moved away from the light.
#pragma once

#include <cstdint>

#include "parallel.h"

namespace tessary {

struct MaskOffset {
    int32_t dx, dy;
};

// Angle in degrees (0 from the right, 90 from the top, counter-clockwise) and
// Distance in pixels to the offset read by OffsetMask. The angle is taken to
// radians in single precision; each component is rounded by +0.499999 and
// truncation, so a negative component comes out one short of the nearest.
MaskOffset LightOffset(float Angle, int32_t Distance);

// EffectMask(x, y) = Alpha(x + dx, y + dy), or 0 where that lies outside the
// plane. Both planes are Width x Height with packed rows; every byte of
// EffectMask is written, each row as one copied run and zero runs. Par
// spreads the rows over threads (the planes must not overlap).
void OffsetMask(const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height, int32_t dx,
                int32_t dy, const Parallel& Par = Serial());
// Row y of the same: Width bytes to Row.
void OffsetMaskRow(const uint8_t* Alpha, uint8_t* Row, int32_t Width, int32_t Height, int32_t dx, int32_t dy,
                   int32_t y);

}  // namespace tessary

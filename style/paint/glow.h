// The glows' own steps: the range applied to a contour, and the
// shadow-behind arithmetic with a colour per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composite/level_behind.h"
#include "paint.h"

namespace tessary::paint::detail {

// Entry k = T[255 - ((255 - k) x 100) / r], 0 where that is negative; r the
// range clamped to 1..100.
ContourTable RangeTable(const ContourTable& T, int32_t Range);

// The outer glow's paint per level m: the colour of Ramp8 entry 255 - m (m
// when mirrored) and the coverage Div255(m x GA) x op, GA that entry's alpha
// and op the opacity's level; with the shadow-behind compositor of levels
// this is the library's shadow-behind arithmetic with a colour per pixel.
void GlowLevelPaint(const uint8_t* Ramp8, bool Mirror, int32_t Opacity, LevelPaint* Out);

// The inner glow's fill per level e of the glow: ramp entry 255 - e (e
// mirrored), its B, G, R, A bytes; laid within Div255(e x Mask).
void GlowLevelColours(const uint8_t* Ramp8, bool Mirror, uint32_t Colours[256]);

}  // namespace tessary::paint::detail

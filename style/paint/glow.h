// The glows' own steps: the range applied to a contour, and the
// shadow-behind arithmetic with a colour per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// Entry k = T[255 - ((255 - k) x 100) / r], 0 where that is negative; r the
// range clamped to 1..100.
ContourTable RangeTable(const ContourTable& T, int32_t Range);

// Lays the glow under the canvas image: level m = byte 3 of Levels (packed
// BGRA, Width x Height), colour = Ramp8 entry 255 - m (m when mirrored), with
// the library's shadow-behind arithmetic (header text).
void CompositeBehindPerPixel(const Canvas& C, const uint8_t* Levels, const uint8_t* Ramp8, bool Mirror,
                             int32_t Opacity);

// The inner glow's fill image and clipped level from the glow's levels e
// (byte 3 of Fill, packed BGRA): Clip = Div255(e x Mask), and where it is
// above 0 the pixel of Fill becomes ramp entry 255 - e (e mirrored); where
// it is 0 the compositor does not read the fill and the pixel is left.
void GlowFillAndClip(uint8_t* Fill, uint8_t* Clip, const uint8_t* Mask, std::size_t Pixels, const uint8_t* Ramp8,
                     bool Mirror);

}  // namespace tessary::paint::detail

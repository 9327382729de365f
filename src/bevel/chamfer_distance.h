// Binary-mask test and the 5x5 chamfer distance transform (steps 32 to an
// edge neighbour, 45 to a corner, 72 to a knight's move) in 16-bit values.
#pragma once

#include <cstdint>

#include "bevel/bevel_groups.h"
#include "tessary.h"

namespace tessary {

// True when Mask holds Width x Height bytes (rows Stride apart, one byte per
// pixel) that are all 0 or 255. False for a null mask, sizes below 1 or a
// Stride that is not one byte per pixel.
bool IsBinaryMask(const uint8_t* Mask, int32_t Width, int32_t Height, int32_t Stride);

// Distance of every 255 pixel of Src to the nearest 0 pixel, in 1/32 pixel,
// written to Dest (Width x Height values, rows packed); 0 pixels get 0. Exact
// below 16352 when the plane's outer ring is background; farther pixels get
// 16352. Statuses: 3 null pointer, 1 bad size, stride or a byte other than 0
// and 255, 2 no scratch; Dest is untouched on every failure.
VX_Status ChamferDistance(const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height, int32_t Stride);
VX_Status ChamferDistanceIn(GroupForm Form, const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride);

// Value given to every pixel at or beyond 511 pixels from the background,
// and to the samples beyond the plane's edges.
inline constexpr uint16_t kChamferFar = 16352;

}  // namespace tessary

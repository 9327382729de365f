// Paint images: the gradient's fill image of the canvas size, and the checks
// of a gradient paint.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// 1 for a style outside 0..4 (0..5 with ShapeBurst allowed) or an invalid
// gradient.
VX_Status CheckPaint(const GradientPaint& P, bool AllowShapeBurst);

// The layout's fill image (not shape-burst): Width x Height BGRA, rows 4 x
// Width bytes. 2 when the ramp's scratch cannot be had.
VX_Status RenderGradientFill(const Canvas& C, const GradientPaint& P, uint8_t* Fill, const Allocator* With);

// The ramp of a paint's stops (Reverse as the header text says): Ramp16 of 4
// x N values, Ramp8 of 4 x N bytes; Mirror tells whether positions mirror.
VX_Status PaintRamp(const Gradient& Stops, bool Reverse, int32_t N, uint16_t* Ramp16, uint8_t* Ramp8, bool* Mirror);

}  // namespace tessary::paint::detail

// Paint images: the gradient's fill image of the canvas size, and the checks
// of a gradient paint.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// 1 for a style outside 0..4 (0..5 with ShapeBurst allowed) or an invalid
// gradient.
VX_Status CheckPaint(const GradientPaint& P, bool AllowShapeBurst);

// The size of a layout's fill image: the canvas's, or, for a linear or
// reflected layout whose direction is exactly horizontal or vertical (its
// Ay or Ax 0 in single precision, so every column, or row, has the same
// colours up to the dither's period of 8), 64 columns of the canvas's
// height or 8 rows of its width, which the pattern fill repeats from the
// top-left into exactly the whole image.
struct FillSize {
    int32_t Width = 0, Height = 0;
    bool Whole = true;  // the canvas's size
};
FillSize GradientFillSize(const Canvas& C, const GradientPaint& P);

// The layout's fill image (not shape-burst) of that size, rows 4 x Width
// bytes; of the canvas's size, pixels whose Skip level is 0 written as 0
// (RenderLayout). 2 when the ramp's scratch cannot be had.
VX_Status RenderGradientFill(const Canvas& C, const GradientPaint& P, const FillSize& Size, uint8_t* Fill,
                             const uint8_t* Skip, const Allocator* With);

// The ramp of a paint's stops (Reverse as the header text says): Ramp16 of 4
// x N values, Ramp8 of 4 x N bytes; Mirror tells whether positions mirror.
VX_Status PaintRamp(const Gradient& Stops, bool Reverse, int32_t N, uint16_t* Ramp16, uint8_t* Ramp8, bool* Mirror);

}  // namespace tessary::paint::detail

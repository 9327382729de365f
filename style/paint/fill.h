// Paint images: the gradient's fill image of the canvas size, and the checks
// of a gradient paint.
#pragma once

#include <cstdint>

#include "layout.h"
#include "paint.h"
#include "planes.h"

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

// The layout's fill image (not shape-burst) a row at a time: row y of the
// RenderLayout image of the canvas's size, or of the GradientFillSize strip
// of an axis layout repeated from the top-left (the same bytes), pixels
// whose Skip level is 0 left to hold anything (the compositor does not read
// them).
class GradientRows {
public:
    GradientRows(const Canvas& C, const GradientPaint& P, const Allocator* With);
    // False when the ramps or the strip could not be had (2).
    bool ok() const { return ramp16_.ok() && ramp8_.ok() && (size_.Whole || strip_.ok()); }
    // Row y of the fill, drawn into Buffer (4 x Width bytes) or found in the
    // strip; SkipRow is row y of the skip levels.
    // Only pixels First .. End - 1 need be drawn (the rest may be left).
    const uint8_t* Row(int32_t y, const uint8_t* SkipRow, uint8_t* Buffer, int32_t First = 0,
                       int32_t End = -1) const;

private:
    Block ramp16_, ramp8_;
    FillSize size_;
    Block strip_;
    Layout layout_;
    bool dither_;
    int32_t width_;
};

// Out(x) = Row(x mod Period) for x = First .. End - 1.
void TileSpan(const uint8_t* Row, int32_t Period, uint8_t* Out, int32_t First, int32_t End);

// The ramp of a paint's stops (Reverse as the header text says): Ramp16 of 4
// x N values, Ramp8 of 4 x N bytes; Mirror tells whether positions mirror.
VX_Status PaintRamp(const Gradient& Stops, bool Reverse, int32_t N, uint16_t* Ramp16, uint8_t* Ramp8, bool* Mirror);

}  // namespace tessary::paint::detail

/*
 * Validates gradient paints and supplies their fill image one row at a time. Constructing
 * GradientRows builds the colour ramps, then the layout, and for a large enough axis-aligned
 * linear or reflected gradient also renders a small strip. Row then draws from the layout or
 * repeats that strip. Check ok() before calling Row, since construction stops early when memory
 * could not be had.
 */
#include "fill.h"

#include "layout.h"
#include "planes.h"
#include "ramp.h"
#include <algorithm>
#include <cstring>

namespace tessary::paint::detail {

VX_Status CheckPaint(const GradientPaint& P, bool AllowShapeBurst) {
    const int32_t last = AllowShapeBurst ? kStyleShapeBurst : kStyleDiamond;
    if (P.Style < 0 || P.Style > last) return VX_STATUS_INVALID_PARAMETER;
    if (!CheckGradient(P.Stops)) return VX_STATUS_INVALID_PARAMETER;
    return VX_STATUS_OK;
}

VX_Status PaintRamp(const Gradient& Stops, bool Reverse, int32_t N, uint16_t* Ramp16, uint8_t* Ramp8, bool* Mirror) {
    Gradient preset;
    const Gradient& stops = PaintStops(Stops, Reverse, &preset, Mirror);
    BuildRamp(stops, N, Ramp16);
    RampBytes(Ramp16, N, Ramp8);
    return VX_STATUS_OK;
}

FillSize GradientFillSize(const Canvas& C, const GradientPaint& P) {
    FillSize size{C.Width, C.Height, true};
    if (P.Style != kStyleLinear && P.Style != kStyleReflected) return size;
    const Layout L = MakeLayout(C, P, false);  // the direction alone: Mirror does not change it
    // Only a canvas larger than the strip gains from it. Since 64 is a multiple of the dither's
    // period of 8, the repeats join without a break: a 1000 x 300 canvas needs 64 x 300 pixels.
    if (L.Ax == 0.0f && C.Width > 64) {
        size.Width = 64;
        size.Whole = false;
    } else if (L.Ay == 0.0f && C.Height > 8) {
        size.Height = 8;
        size.Whole = false;
    }
    return size;
}

GradientRows::GradientRows(const Canvas& C, const GradientPaint& P, const Allocator* With)
    : ramp16_(With, 4 * sizeof(uint16_t) * kLayoutRampSize),
      ramp8_(With, 4 * kLayoutRampSize),
      size_(GradientFillSize(C, P)),
      strip_(With, size_.Whole ? 0 : 4 * static_cast<std::size_t>(size_.Width) * size_.Height),
      dither_(P.Dither),
      width_(C.Width) {
    if (!ok()) return;
    bool mirror = false;
    // Has to precede the final layout, which needs the mirror flag set here.
    PaintRamp(P.Stops, P.Reverse, kLayoutRampSize, ramp16_.as<uint16_t>(), ramp8_.data(), &mirror);
    layout_ = MakeLayout(C, P, mirror);
    if (!size_.Whole)
        RenderLayout(layout_, ramp16_.as<uint16_t>(), ramp8_.data(), dither_, strip_.data(), size_.Width,
                     size_.Height);
}

// Each copy stops at a period boundary. With Period 64, First 60 and End 200 the runs are 4, 64,
// 64 and 8 pixels.
void TileSpan(const uint8_t* Row, int32_t Period, uint8_t* Out, int32_t First, int32_t End) {
    int32_t x = First;
    while (x < End) {
        const int32_t at = x % Period, run = std::min(Period - at, End - x);
        std::memcpy(Out + 4 * static_cast<std::size_t>(x), Row + 4 * static_cast<std::size_t>(at),
                    4 * static_cast<std::size_t>(run));
        x += run;
    }
}

// Use the returned pointer, not Buffer: when whole strip rows repeat, Buffer is left untouched.
const uint8_t* GradientRows::Row(int32_t y, const uint8_t* SkipRow, uint8_t* Buffer, int32_t First,
                                 int32_t End) const {
    if (size_.Whole) {
        RenderLayout(layout_, ramp16_.as<uint16_t>(), ramp8_.data(), dither_, Buffer, width_, 1, SkipRow, y);
        return Buffer;
    }
    if (size_.Width == width_)  // rows of the strip, repeated down the canvas
        return strip_.data() + static_cast<std::size_t>(y % size_.Height) * 4 * static_cast<std::size_t>(width_);
    // Columns of the strip, repeated across the row.
    TileSpan(strip_.data() + static_cast<std::size_t>(y) * 4 * static_cast<std::size_t>(size_.Width), size_.Width,
             Buffer, First, End < 0 ? width_ : End);
    return Buffer;
}

}  // namespace tessary::paint::detail

// Gradient overlay: the preset fill itself where the library can draw the
// layout, else the layout's fill image through the pattern fill at equal size.
#include <new>

#include "fill.h"
#include "layout.h"
#include "planes.h"
#include "effects/effect_calls.h"
#include "rows.h"
#include "float_env.h"

namespace tessary::paint {

namespace {

bool LibraryDraws(const Canvas& C, const GradientPaint& P) {
    if (P.Stops.Preset < 0 || P.Style > kStyleReflected || P.Dither) return false;
    if (P.OffsetX != 0 || P.OffsetY != 0) return false;
    const Rect f = detail::PaintFrame(C, P);
    return f.X == 0 && f.Y == 0 && f.Width == C.Width && f.Height == C.Height;
}

}  // namespace

VX_Status DrawGradientOverlay(const Canvas& C, const GradientOverlay& S, const Allocator* With) try {
    if (VX_Status s = detail::CheckCanvas(C)) return s;
    if (S.BlendMode < 0 || S.BlendMode > VX_BLEND_DIVIDE) return VX_STATUS_INVALID_PARAMETER;
    if (VX_Status s = detail::CheckPaint(S.Paint, false)) return s;
    const GradientPaint& P = S.Paint;
    if (LibraryDraws(C, P))
        return RunFillWithGradient(detail::Threads(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride,
                                   S.BlendMode, S.Opacity,
                                   static_cast<float>(P.Angle), P.Scale, P.Reverse ? 1 : 0, 0, 0, P.Style,
                                   P.Stops.Preset);
    const DefaultFloatEnv floatEnv;  // round to nearest for the call, as the library's functions do
    detail::GradientRows rows(C, P, With);
    if (!rows.ok()) return VX_STATUS_OUT_OF_MEMORY;
    return detail::CompositeRows(RunGroupForm(), C, S.BlendMode, S.Opacity, With,
                                 [&](int32_t y, uint8_t* Buffer, uint8_t*, uint8_t*) {
                                     const uint8_t* mask = C.Mask + static_cast<std::size_t>(y) * C.Width;
                                     return detail::PaintedRow{rows.Row(y, mask, Buffer), mask};
                                 });
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint

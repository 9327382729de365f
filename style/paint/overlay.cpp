// Gradient overlay: the preset fill itself where the library can draw the
// layout, else the layout's fill image through the pattern fill at equal size.
#include <new>

#include "effects/effect_calls.h"
#include "fill.h"
#include "layout.h"
#include "planes.h"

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
        return tessary::RunFillWithGradient(ParallelOf(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride,
                                            S.BlendMode, S.Opacity, static_cast<float>(P.Angle), P.Scale,
                                            P.Reverse ? 1 : 0, 0, 0, P.Style, P.Stops.Preset);
    const detail::FillSize size = detail::GradientFillSize(C, P);
    detail::Block fill(With, detail::PlaneBytes(static_cast<int64_t>(size.Width) * size.Height, 4));
    if (!fill.ok()) return VX_STATUS_OUT_OF_MEMORY;
    if (VX_Status s = detail::RenderGradientFill(C, P, size, fill.data(), C.Mask, With)) return s;
    return tessary::RunFillWithPattern(ParallelOf(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride, S.BlendMode,
                                       S.Opacity, fill.data(), size.Width, size.Height, 4 * size.Width, 100);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint

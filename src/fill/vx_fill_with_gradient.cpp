#include <algorithm>
#include <cstddef>

#include "float_env.h"
#include "effects/effect_calls.h"
#include "alloc.h"
#include "composite/fill_image.h"
#include "composite/row_bands.h"
#include "fill/gradient_ramp.h"
#include "fill/gradient_render.h"
#include "fmath.h"
#include "status.h"

using namespace tessary;

namespace {

struct Points {
    int32_t ax, ay, bx, by;
};

// A and B from the centre of the image and the gradient vector D: Q =
// (Width + Height) / 4 scaled by Scale percent along Angle degrees,
// counter-clockwise on the screen. The linear style runs from M - D to
// M + D; the others are centred on M with B = M + D.
Points GradientPoints(int32_t Width, int32_t Height, int32_t Angle, int32_t Scale, int32_t Style) {
    const float rad =
        static_cast<float>(static_cast<double>(static_cast<float>(Angle) * 0.0055555557f) * 3.141592502593994);
    const float s = SinF(rad), c = CosF(rad);
    const float q = static_cast<float>((static_cast<int64_t>(Width) + Height) / 4);
    const float scale = static_cast<float>(Scale);
    const float dys = ((q * -s) * scale) * 0.01f;
    const float dxs = ((q * c) * scale) * 0.01f;
    const int32_t cx = Width / 2, cy = Height / 2;
    const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
    if (Style == VX_GRADIENT_LINEAR)
        return {TruncateToInt(fx - dxs), TruncateToInt(fy - dys), TruncateToInt(fx + dxs), TruncateToInt(fy + dys)};
    return {cx, cy, TruncateToInt(dxs + fx), TruncateToInt(dys + fy)};
}

}  // namespace

// Renders the gradient a row at a time into one row of scratch and
// composites each row as soon as it is rendered: the same bytes as a whole
// rendered image, with scratch of one row. Pixels whose mask level is 0 are
// not rendered (the fill cannot show there); the row starts zeroed, so what
// the compositor reads there is always written memory.
VX_Status tessary::RunFillWithGradient(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                       int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode,
                                       int32_t Opacity, float Angle, int32_t Scale, int32_t Reverse,
                                       int32_t SuppressRamp, int32_t Smooth, int32_t GradientStyle, int32_t Preset) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    Opacity = std::clamp(Opacity, 0, 100);
    const int32_t angle = std::clamp(TruncateToInt(Angle), -180, 180);  // not a number gives -180
    Scale = std::clamp(Scale, 10, 500);
    if (GradientStyle < VX_GRADIENT_LINEAR || GradientStyle > VX_GRADIENT_REFLECTED) return VX_STATUS_INVALID_PARAMETER;
    if (Preset < 0 || Preset > VX_GRADIENT_PRESET_TRANSPARENT_RAINBOW) return VX_STATUS_INVALID_PARAMETER;

    uint32_t colours[kMaxGradientStops];
    float positions[kMaxGradientStops];
    int32_t count = 0;
    // One row of the fill per thread, rendered just before it is composited.
    const bool split = SplitsRows(Par, Width, Height);
    Scratch<uint8_t> row = split ? nullptr : AllocScratchZeroed<uint8_t>(4 * static_cast<int64_t>(Width));
    SlotBlocks slotRows;
    if (split ? !slotRows.Allocate(Par.Threads(), 4 * static_cast<int64_t>(Width), true) : !row)
        return VX_STATUS_OUT_OF_MEMORY;
    BuildGradientStops(Preset, colours, positions, count);

    const Points p = GradientPoints(Width, Height, angle, Scale, GradientStyle);
    GradientRows rows;
    if (VX_Status s = rows.Prepare(GradientStyle, Width, p.ax, p.ay, p.bx, p.by, colours, positions, count, Reverse,
                                   SuppressRamp, Smooth))
        return s;
    FillImageCompositor compositor;
    if (VX_Status s = compositor.Begin(form, Src, split ? slotRows[0] : row.get(), Dest, Alpha, Width, Height, Stride,
                                       BlendMode, Opacity))
        return s;
    // A row's pixels under mask level 0 keep whatever the row buffer held
    // (they are not composited), so each thread's buffer serves its rows.
    compositor.PaintRows(Par, [&](int32_t y, int32_t Slot) {
        uint8_t* fill = split ? slotRows[Slot] : row.get();
        rows.RenderRow(y, fill, Alpha + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width), form);
        return static_cast<const uint8_t*>(fill);
    });
    return VX_STATUS_OK;
}

extern "C" VX_Status VX_CALL VX_FillWithGradient(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                                 int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                                 float Angle, int32_t Scale, int32_t Reverse, int32_t SuppressRamp,
                                                 int32_t Smooth, int32_t GradientStyle, int32_t Preset) {
    return tessary::RunFillWithGradient(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity,
                                        Angle, Scale, Reverse, SuppressRamp, Smooth, GradientStyle, Preset);
}

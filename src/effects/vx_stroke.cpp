/*
 * Draws a stroke along the edge of a shape, outside, inside or centred on it. Position picks both
 * the mask builder and whether the colour is clipped to the shape, so the two lambdas given to
 * RunMaskEffect have to agree on it. The first writes the mask from Alpha, the second composites
 * the colour through it, and both share one GroupForm and one Parallel. The exported C entry runs
 * the same code with Serial().
 */
#include "float_env.h"
#include "effects/effect_calls.h"
#include "composite/solid_color.h"
#include "effects/effect_entry.h"
#include "effects/effect_masks.h"

using namespace tessary;

VX_Status tessary::RunStroke(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                             int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                             int32_t Blue, int32_t Green, int32_t Red, int32_t Size, int32_t Position, int32_t Soften,
                             int32_t InvertStroke, int32_t Noise, const uint8_t* CurveTable) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    // Only the inside stroke is clipped to the shape.
    const int32_t insideFlag = Position == VX_STROKE_INSIDE ? 1 : 0;
    return RunMaskEffect(
        Src, Dest, Width, Height, Stride,
        [&](uint8_t* mask) -> VX_Status {
            // Position is checked here and nowhere earlier, so an unknown value surfaces as the
            // status of the mask step. The lambda names its return type so that the builders'
            // results and the plain status constant need not deduce to the same type.
            switch (Position) {
                case VX_STROKE_OUTSIDE:
                    return BuildOutsideStrokeMask(form, Alpha, mask, Width, Height, Size, Soften, Noise, CurveTable,
                                                  Par);
                case VX_STROKE_INSIDE:
                    // InvertStroke reaches this builder alone; for the outside and centre strokes
                    // it has no effect.
                    return BuildInsideStrokeMask(form, Alpha, mask, Width, Height, Size, Soften, InvertStroke, Noise,
                                                 CurveTable, Par);
                case VX_STROKE_CENTER:
                    return BuildCenterStrokeMask(form, Alpha, mask, Width, Height, Size, Soften, Noise, CurveTable,
                                                 Par);
                default:
                    return VX_STATUS_INVALID_PARAMETER;
            }
        },
        [&](const uint8_t* mask) {
            return CompositeMaskedColor(form, Src, Dest, mask, Alpha, Width, Height, Stride, BlendMode, Opacity, Blue,
                                        Green, Red, insideFlag, Par);
        });
}

extern "C" VX_Status VX_CALL VX_Stroke(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                       int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                                       int32_t Green, int32_t Red, int32_t Size, int32_t Position, int32_t Soften,
                                       int32_t InvertStroke, int32_t Noise, const uint8_t* CurveTable) {
    return tessary::RunStroke(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity, Blue,
                              Green, Red, Size, Position, Soften, InvertStroke, Noise, CurveTable);
}

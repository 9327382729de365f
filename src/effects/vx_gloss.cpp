/*
 * Lays a gloss colour over a shape, with RunMaskEffect given one lambda that writes a mask from
 * Alpha and one that composites the colour through it with the chosen blend mode. Both lambdas use
 * the same GroupForm and the same Parallel, which the exported C entry sets to Serial().
 */
#include "float_env.h"
#include "effects/effect_calls.h"
#include "composite/solid_color.h"
#include "effects/effect_entry.h"
#include "effects/effect_masks.h"

using namespace tessary;

VX_Status tessary::RunGloss(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                            int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                            int32_t Green, int32_t Red, float Angle, int32_t Distance, int32_t Size, int32_t Invert,
                            const uint8_t* CurveTable) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    // Must come before the composite lambda runs: the lambda captures Opacity by reference and so
    // sees the limited value. A setting of 150 is composited as 100, and -5 as 0.
    Opacity = ClampSetting(Opacity, 0, 100);
    return RunMaskEffect(
        Src, Dest, Width, Height, Stride,
        [&](uint8_t* mask) {
            return BuildGlossMask(form, Alpha, mask, Width, Height, Angle, Distance, Size, Invert, CurveTable, Par);
        },
        [&](const uint8_t* mask) {
            // The 1 sits where RunStroke passes its inside flag, so the gloss is clipped to the
            // shape just as an inside stroke is.
            return CompositeMaskedColor(form, Src, Dest, mask, Alpha, Width, Height, Stride, BlendMode, Opacity, Blue,
                                        Green, Red, 1, Par);
        });
}

extern "C" VX_Status VX_CALL VX_Gloss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                      int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                                      int32_t Green, int32_t Red, float Angle, int32_t Distance, int32_t Size,
                                      int32_t Invert, const uint8_t* CurveTable) {
    return tessary::RunGloss(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity, Blue,
                             Green, Red, Angle, Distance, Size, Invert, CurveTable);
}

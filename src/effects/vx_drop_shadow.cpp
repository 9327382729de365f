/*
 * Makes a drop shadow from a shape's alpha in two steps that it hands to RunMaskEffect as lambdas.
 * One writes a mask from Alpha and the angle, distance, spread, size, noise and curve settings;
 * the other reads a mask and composites the shadow colour behind the image from Src into Dest.
 * Both share one GroupForm and one Parallel, and each returns a VX_Status. The exported C function
 * is a thin wrapper over the C++ one.
 */
#include "float_env.h"
#include "effects/effect_calls.h"
#include "composite/behind.h"
#include "effects/effect_entry.h"
#include "effects/effect_masks.h"

using namespace tessary;

// BlendMode is accepted and ignored: the shadow always lies behind the image.
VX_Status tessary::RunDropShadow(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                 int32_t Width, int32_t Height, int32_t Stride, int32_t /*BlendMode*/, int32_t Opacity,
                                 int32_t Blue, int32_t Green, int32_t Red, float Angle, int32_t Distance,
                                 int32_t Spread, int32_t Size, int32_t Noise, const uint8_t* CurveTable) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    return RunMaskEffect(
        Src, Dest, Width, Height, Stride,
        [&](uint8_t* mask) {
            return BuildDropShadowMask(form, Alpha, mask, Width, Height, Angle, Distance, Spread, Size, Noise,
                                       CurveTable, Par);
        },
        [&](const uint8_t* mask) {
            return CompositeBehindIn(form, Src, Dest, mask, Width, Height, Stride, Opacity, Blue, Green, Red, Par);
        });
}

// Passes Serial() as the Parallel of both steps; a caller with its own Parallel uses RunDropShadow
// directly.
extern "C" VX_Status VX_CALL VX_DropShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                           int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                           int32_t Blue, int32_t Green, int32_t Red, float Angle, int32_t Distance,
                                           int32_t Spread, int32_t Size, int32_t Noise, const uint8_t* CurveTable) {
    return tessary::RunDropShadow(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity, Blue,
                                  Green, Red, Angle, Distance, Spread, Size, Noise, CurveTable);
}

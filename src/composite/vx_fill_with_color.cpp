/*
 * Fills a shape with one colour, both for callers of the exported C function and for callers that
 * bring their own Parallel. The exported entry only forwards with Serial(), so both share one body
 * and give the same status and bytes.
 */
#include "float_env.h"
#include "effects/effect_calls.h"
#include "composite/solid_color.h"

VX_Status tessary::RunFillWithColor(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                    int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                    int32_t Blue, int32_t Green, int32_t Red) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    // Arguments go on unchecked because FillColor makes the checks. The call finishes before
    // floatEnv is destroyed, so all its arithmetic runs in that mode.
    return tessary::FillColor(tessary::RunGroupForm(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity,
                              Blue, Green, Red, Par);
}

extern "C" VX_Status VX_CALL VX_FillWithColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                              int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                              int32_t Blue, int32_t Green, int32_t Red) {
    return tessary::RunFillWithColor(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity,
                                     Blue, Green, Red);
}

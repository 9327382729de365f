/*
 * Holds the in-place stages shared by the mask builders: a two-pass blur, and the contour followed
 * by optional noise.
 */
#include "effects/mask_steps.h"

#include "effects/noise.h"
#include "effects/plane_ops.h"
#include "mask/blur.h"

namespace tessary {

void FinishMask(GroupForm Form, uint8_t* EffectMask, int32_t Width, int32_t Height, const uint8_t* CurveTable, int32_t Noise,
                int16_t* NoiseTable, const Parallel& Par) {
    // The contour goes first because noise scales with the level it finds, so a level the curve
    // maps to 0 stays 0.
    ApplyContour(EffectMask, PlaneBytes(Width, Height), CurveTable, Par);
    // Returning here draws nothing from the random generator and leaves NoiseTable untouched.
    if (Noise <= 0) return;
    // The row starts lie after the table (AllocNoiseTable), 4-byte aligned.
    int32_t* starts = NoiseSplits(Width, Height, Par)
                          ? reinterpret_cast<int32_t*>(NoiseTable + 2 * static_cast<std::size_t>(Width))
                          : nullptr;
    ApplyNoise(Form, EffectMask, Width, Height, NoiseAmplitude(Noise), NoiseTable, Par, starts);
}

VX_Status BlurInPlace(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, int32_t Radius,
                      const Parallel& Par) {
    if (VX_Status s = ExpBlurHorizontalIn(Form, Plane, Plane, Width, Height, Width, Radius, Par)) return s;
    return ExpBlurVerticalIn(Form, Plane, Plane, Width, Height, Width, Radius, Par);
}

}  // namespace tessary

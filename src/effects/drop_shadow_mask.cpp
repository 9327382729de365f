/*
 * Shifts the shape into EffectMask, then dilates, blurs, contours and noises it there, each stage
 * working in place on the last one's result. A stage that fails ends the build at once, with
 * EffectMask left half made.
 */
#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "mask/morphology.h"

namespace tessary {

VX_Status BuildDropShadowMask(const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                              float Angle, int32_t Distance, int32_t Spread, int32_t Size, int32_t Noise,
                              const uint8_t* CurveTable) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, 0, 250);
    Spread = ClampSetting(Spread, 0, 100);
    Noise = ClampSetting(Noise, 0, 100);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    const MaskOffset offset = LightOffset(Angle, Distance);
    OffsetMask(Alpha, EffectMask, Width, Height, offset.dx, offset.dy);
    const int32_t grow = GrowthRadius(Spread, Size);
    if (grow > 0)
        if (VX_Status s = DilateMask(EffectMask, EffectMask, Width, Height, Width, grow)) return s;
    // Spread is at most 100, so grow never exceeds Size: Spread 50 and Size 5 give (250 + 49) /
    // 100 = 2 and a blur of 3, while Spread 100 leaves nothing to blur.
    if (Size != 0 && Size != grow)
        if (VX_Status s = BlurInPlace(EffectMask, Width, Height, Size - grow)) return s;
    FinishMask(EffectMask, Width, Height, CurveTable, Noise, noiseTable.get());
    return VX_STATUS_OK;
}

}  // namespace tessary

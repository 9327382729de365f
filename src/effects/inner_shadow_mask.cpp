/*
 * Makes a shadow inside the shape by inverting a shifted copy of it, then growing, blurring,
 * contouring and noising the result in place. The inversion must precede the dilation, which would
 * otherwise grow the shape and shrink the shadow.
 */
#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"
#include "mask/morphology.h"

namespace tessary {

VX_Status BuildInnerShadowMask(const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                               float Angle, int32_t Distance, int32_t Choke, int32_t Size, int32_t Noise,
                               const uint8_t* CurveTable) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, 1, 250);
    Choke = ClampSetting(Choke, 0, 100);
    // Beyond 100 the amplitude would leave the noise table's 16-bit range.
    Noise = ClampSetting(Noise, 0, 100);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    const MaskOffset offset = LightOffset(Angle, Distance);
    // Pixels whose source lies outside the plane become 0 here, so the inversion counts everything
    // beyond the image edge as full shadow.
    OffsetMask(Alpha, EffectMask, Width, Height, offset.dx, offset.dy);
    // The shadow is where the shifted shape is absent.
    InvertPlane(EffectMask, PlaneBytes(Width, Height));
    // A small Choke can round away: 1 with Size 50 gives 99 / 100 = 0, and the whole Size is
    // blurred.
    const int32_t grow = GrowthRadius(Choke, Size);
    if (grow > 0)
        if (VX_Status s = DilateMask(EffectMask, EffectMask, Width, Height, Width, grow)) return s;
    if (Size - grow > 0)
        if (VX_Status s = BlurInPlace(EffectMask, Width, Height, Size - grow)) return s;
    FinishMask(EffectMask, Width, Height, CurveTable, Noise, noiseTable.get());
    return VX_STATUS_OK;
}

}  // namespace tessary

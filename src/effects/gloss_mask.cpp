#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"

namespace tessary {

VX_Status BuildGlossMask(const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                         float Angle, int32_t Distance, int32_t Size, int32_t Invert,
                         const uint8_t* CurveTable) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, 1, 250);
    const std::size_t bytes = PlaneBytes(Width, Height);
    Scratch<uint8_t> forward = AllocScratch<uint8_t>(static_cast<int64_t>(bytes));
    Scratch<uint8_t> back = AllocScratch<uint8_t>(static_cast<int64_t>(bytes));
    if (!forward || !back) return VX_STATUS_OUT_OF_MEMORY;

    // The second copy takes the exact negative offset, not one short of it.
    const MaskOffset offset = LightOffset(Angle, Distance);
    OffsetMask(Alpha, forward.get(), Width, Height, offset.dx, offset.dy);
    OffsetMask(Alpha, back.get(), Width, Height, -offset.dx, -offset.dy);
    XorPlanes(forward.get(), back.get(), EffectMask, bytes);
    if (Size > 0)
        if (VX_Status s = BlurInPlace(EffectMask, Width, Height, Size)) return s;
    ApplyContour(EffectMask, bytes, CurveTable);
    if (Invert == 1) InvertPlane(EffectMask, bytes);
    return VX_STATUS_OK;
}

}  // namespace tessary

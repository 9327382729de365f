#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"

namespace tessary {

VX_Status BuildGlossMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                         float Angle, int32_t Distance, int32_t Size, int32_t Invert,
                         const uint8_t* CurveTable) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, 1, 250);
    const std::size_t bytes = PlaneBytes(Width, Height);
    // The two shifted copies are made a row at a time: two rows of scratch
    // instead of two planes.
    Scratch<uint8_t> rows = AllocScratch<uint8_t>(2 * static_cast<int64_t>(Width));
    if (!rows) return VX_STATUS_OUT_OF_MEMORY;
    uint8_t* const forward = rows.get();
    uint8_t* const back = forward + Width;

    // The second copy takes the exact negative offset, not one short of it.
    const MaskOffset offset = LightOffset(Angle, Distance);
    for (int32_t y = 0; y < Height; ++y) {
        OffsetMaskRow(Alpha, forward, Width, Height, offset.dx, offset.dy, y);
        OffsetMaskRow(Alpha, back, Width, Height, -offset.dx, -offset.dy, y);
        XorPlanes(Form, forward, back, EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width),
                  static_cast<std::size_t>(Width));
    }
    if (Size > 0)
        if (VX_Status s = BlurInPlace(Form, EffectMask, Width, Height, Size)) return s;
    ApplyContour(EffectMask, bytes, CurveTable);
    if (Invert == 1) InvertPlane(Form, EffectMask, bytes);
    return VX_STATUS_OK;
}

}  // namespace tessary

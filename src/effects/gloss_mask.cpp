#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"
#include "mask/slot_scratch.h"

namespace tessary {

namespace {

// Rows Y0 .. Y1 - 1 of the two shifted copies combined, on two rows of
// scratch at Rows.
void GlossRows(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
               const MaskOffset& Offset, int64_t Y0, int64_t Y1, uint8_t* Rows) {
    uint8_t* const forward = Rows;
    uint8_t* const back = forward + Width;
    // The second copy takes the exact negative offset, not one short of it.
    for (int64_t y = Y0; y < Y1; ++y) {
        const int32_t row = static_cast<int32_t>(y);
        OffsetMaskRow(Alpha, forward, Width, Height, Offset.dx, Offset.dy, row);
        OffsetMaskRow(Alpha, back, Width, Height, -Offset.dx, -Offset.dy, row);
        XorPlanes(Form, forward, back, EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width),
                  static_cast<std::size_t>(Width));
    }
}

}  // namespace

VX_Status BuildGlossMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                         float Angle, int32_t Distance, int32_t Size, int32_t Invert,
                         const uint8_t* CurveTable, const Parallel& Par) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, 1, 250);
    const std::size_t bytes = PlaneBytes(Width, Height);
    const MaskOffset offset = LightOffset(Angle, Distance);
    // The two shifted copies are made a row at a time: two rows of scratch
    // (for each thread) instead of two planes.
    const int64_t rowBytes = 2 * static_cast<int64_t>(Width);
    if (!SplitsPass(Par, static_cast<int64_t>(bytes), kPlaneSplitBytes)) {
        Scratch<uint8_t> rows = AllocScratch<uint8_t>(rowBytes);
        if (!rows) return VX_STATUS_OUT_OF_MEMORY;
        GlossRows(Form, Alpha, EffectMask, Width, Height, offset, 0, Height, rows.get());
    } else {
        SlotScratch<uint8_t> rows(Par, rowBytes);
        if (!rows.ok()) return VX_STATUS_OUT_OF_MEMORY;
        Par.ForRanges(Height, 1, [&](int64_t Begin, int64_t End, int32_t Slot) {
            GlossRows(Form, Alpha, EffectMask, Width, Height, offset, Begin, End, rows[Slot]);
        });
    }
    if (Size > 0)
        if (VX_Status s = BlurInPlace(Form, EffectMask, Width, Height, Size, Par)) return s;
    ApplyContour(EffectMask, bytes, CurveTable, Par);
    if (Invert == 1) InvertPlane(Form, EffectMask, bytes, Par);
    return VX_STATUS_OK;
}

}  // namespace tessary

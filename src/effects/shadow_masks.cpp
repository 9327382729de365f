#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "mask/slot_scratch.h"

namespace tessary {

namespace {

// The drop and inner shadow differ only in the nearest offset they allow and
// in the inversion that turns the shifted shape into the part it uncovers.
struct ShadowKind {
    int32_t MinDistance;
    bool Invert;
};

// A row of the shifted shape, inverted for the inner shadow.
struct ShiftedRows {
    GroupForm Form;
    const uint8_t* Alpha;
    int32_t Width, Height;
    MaskOffset Offset;
    bool Invert;
    static void Make(const void* Context, int32_t Row, uint8_t* Out) {
        const ShiftedRows& r = *static_cast<const ShiftedRows*>(Context);
        OffsetMaskRow(r.Alpha, Out, r.Width, r.Height, r.Offset.dx, r.Offset.dy, Row);
        if (r.Invert) InvertPlane(r.Form, Out, static_cast<std::size_t>(r.Width));
    }
};

// The row blur of each band of the plane as the dilation finishes it.
struct RowBlur {
    GroupForm Form;
    uint8_t* Plane;
    int32_t Width, Height, Radius;
    const SlotScratch<int16_t>* Scratch;
    static void Then(const void* Context, int32_t First, int32_t End, int32_t Slot) {
        const RowBlur& r = *static_cast<const RowBlur*>(Context);
        BlurPlaneRows(r.Form, r.Plane, r.Width, r.Height, r.Width, r.Radius, First, End, (*r.Scratch)[Slot]);
    }
};

VX_Status BuildShadowMask(GroupForm Form, const ShadowKind& Kind, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width,
                          int32_t Height, float Angle, int32_t Distance, int32_t Growth, int32_t Size, int32_t Noise,
                          const uint8_t* CurveTable, const Parallel& Par) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    Size = ClampSetting(Size, 0, 100);
    Distance = ClampSetting(Distance, Kind.MinDistance, 250);
    Growth = ClampSetting(Growth, 0, 100);
    // Beyond 100 the amplitude would leave the noise table's 16-bit range.
    Noise = ClampSetting(Noise, 0, 100);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width, Height, Par);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    const MaskOffset offset = LightOffset(Angle, Distance);
    // Spread or choke: part of Size grows the mask, the rest blurs it.
    const int32_t grow = GrowthRadius(Growth, Size);
    const int32_t blur = Size - grow;
    if (grow > 0 && Par.Threads() > 1) {
        // On threads the memory is the limit: the dilation makes the shifted
        // (and inverted) rows as it reads them, so the plane is written once,
        // and each band of it goes through the row blur while in cache.
        const ShiftedRows rows{Form, Alpha, Width, Height, offset, Kind.Invert};
        SlotScratch<int16_t> blurRows(Par, blur > 0 ? BlurRowScratch(Form, Width, Height) : 0);
        if (blur > 0 && !blurRows.ok()) return VX_STATUS_OUT_OF_MEMORY;
        const RowBlur rowBlur{Form, EffectMask, Width, Height, blur, &blurRows};
        if (VX_Status s = DilateMadeRows(Form, &ShiftedRows::Make, &rows, EffectMask, Width, Height, grow, Par,
                                         blur > 0 ? &RowBlur::Then : nullptr, &rowBlur))
            return s;
        if (blur > 0)
            if (VX_Status s = ExpBlurVerticalIn(Form, EffectMask, EffectMask, Width, Height, Width, blur, Par))
                return s;
        FinishMask(Form, EffectMask, Width, Height, CurveTable, Noise, noiseTable.get(), Par);
        return VX_STATUS_OK;
    } else {
        OffsetMask(Alpha, EffectMask, Width, Height, offset.dx, offset.dy, Par);
        if (Kind.Invert) InvertPlane(Form, EffectMask, PlaneBytes(Width, Height), Par);
        if (grow > 0)
            if (VX_Status s = DilateMaskIn(Form, EffectMask, EffectMask, Width, Height, Width, grow, Par)) return s;
    }
    if (blur > 0)
        if (VX_Status s = BlurInPlace(Form, EffectMask, Width, Height, blur, Par)) return s;
    FinishMask(Form, EffectMask, Width, Height, CurveTable, Noise, noiseTable.get(), Par);
    return VX_STATUS_OK;
}

}  // namespace

VX_Status BuildDropShadowMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                              float Angle, int32_t Distance, int32_t Spread, int32_t Size, int32_t Noise,
                              const uint8_t* CurveTable, const Parallel& Par) {
    return BuildShadowMask(Form, {0, false}, Alpha, EffectMask, Width, Height, Angle, Distance, Spread, Size, Noise,
                           CurveTable, Par);
}

VX_Status BuildInnerShadowMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                               float Angle, int32_t Distance, int32_t Choke, int32_t Size, int32_t Noise,
                               const uint8_t* CurveTable, const Parallel& Par) {
    return BuildShadowMask(Form, {1, true}, Alpha, EffectMask, Width, Height, Angle, Distance, Choke, Size, Noise,
                           CurveTable, Par);
}

}  // namespace tessary

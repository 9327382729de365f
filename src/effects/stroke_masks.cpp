#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/plane_ops.h"
#include "mask/morphology.h"

namespace tessary {

namespace {

// The settings every stroke builder clamps the same way.
struct StrokeSettings {
    int32_t Size, Soften, Noise;
};

inline StrokeSettings ClampStroke(int32_t Size, int32_t Soften, int32_t Noise) {
    // Noise beyond 100 would leave the noise table's 16-bit range.
    return {ClampSetting(Size, 1, 250), ClampSetting(Soften, 0, 100), ClampSetting(Noise, 0, 100)};
}

// The common ending once the band is in EffectMask: soften, contour, noise.
VX_Status FinishStroke(GroupForm Form, uint8_t* EffectMask, int32_t Width, int32_t Height, const StrokeSettings& Settings,
                       const uint8_t* CurveTable, int16_t* NoiseTable, const Parallel& Par) {
    if (Settings.Soften > 0)
        if (VX_Status s = BlurInPlace(Form, EffectMask, Width, Height, Settings.Soften, Par)) return s;
    FinishMask(Form, EffectMask, Width, Height, CurveTable, Settings.Noise, NoiseTable, Par);
    return VX_STATUS_OK;
}

}  // namespace

VX_Status BuildOutsideStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                 int32_t Size, int32_t Soften, int32_t Noise, const uint8_t* CurveTable, const Parallel& Par) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    const StrokeSettings set = ClampStroke(Size, Soften, Noise);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width, Height, Par);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    // Dilated minus the shape, taken as the filter walks it.
    if (VX_Status s = DilateAndCombine(Form, Alpha, EffectMask, Width, Height, Width, set.Size, SubtractPlanes, Par)) return s;
    return FinishStroke(Form, EffectMask, Width, Height, set, CurveTable, noiseTable.get(), Par);
}

VX_Status BuildInsideStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                int32_t Size, int32_t Soften, int32_t InvertStroke, int32_t Noise,
                                const uint8_t* CurveTable, const Parallel& Par) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    const StrokeSettings set = ClampStroke(Size, Soften, Noise);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width, Height, Par);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    // Softened before the band is taken from the eroded core; unsoftened, the
    // band is taken as the filter walks.
    if (set.Soften == 0 && InvertStroke == 0) {
        if (VX_Status s = ErodeAndCombine(Form, Alpha, EffectMask, Width, Height, Width, set.Size, InvertPlaneInto, Par))
            return s;
    } else {
        if (VX_Status s = ErodeMaskIn(Form, Alpha, EffectMask, Width, Height, Width, set.Size, Par)) return s;
        if (set.Soften > 0)
            if (VX_Status s = BlurInPlace(Form, EffectMask, Width, Height, set.Soften, Par)) return s;
        if (InvertStroke == 0) InvertPlane(Form, EffectMask, PlaneBytes(Width, Height), Par);
    }
    FinishMask(Form, EffectMask, Width, Height, CurveTable, set.Noise, noiseTable.get(), Par);
    return VX_STATUS_OK;
}

VX_Status BuildCenterStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                int32_t Size, int32_t Soften, int32_t Noise, const uint8_t* CurveTable, const Parallel& Par) {
    if (VX_Status s = CheckMaskBuilder(Alpha, EffectMask, CurveTable, Width, Height)) return s;
    const StrokeSettings set = ClampStroke(Size, Soften, Noise);
    Scratch<int16_t> noiseTable = AllocNoiseTable(Width, Height, Par);
    if (!noiseTable) return VX_STATUS_OUT_OF_MEMORY;

    // Dilated minus eroded, taken as the two filters walk the shape together.
    if (VX_Status s = FilterDiscPairIn(Form, Alpha, EffectMask, Width, Height, Width, set.Size, Par)) return s;
    return FinishStroke(Form, EffectMask, Width, Height, set, CurveTable, noiseTable.get(), Par);
}

}  // namespace tessary

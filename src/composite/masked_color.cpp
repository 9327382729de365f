#include "composite/masked_color.h"

#include "status.h"

namespace tessary {

// Not built yet: runs the entry checks, then refuses.
VX_Status CompositeMaskedColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                               const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                               int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    return VX_STATUS_INVALID_PARAMETER;
}

}  // namespace tessary

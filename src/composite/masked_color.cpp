#include "composite/masked_color.h"

#include "composite/solid_color.h"
#include "status.h"

namespace tessary {

VX_Status CompositeMaskedColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, const uint8_t* Alpha,
                               int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                               int32_t Blue, int32_t Green, int32_t Red, int32_t InsideFlag) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    // Inside: clipped to the shape, alpha kept. Outside: the effect's own
    // weight, and the alpha grows to cover it.
    const bool inside = InsideFlag != 0;
    const SolidColorTarget target{Src, Dest, EffectMask, inside ? Alpha : nullptr, Width, Height, Stride, !inside};
    return CompositeSolidColor(target, BlendMode, Opacity, Blue, Green, Red);
}

}  // namespace tessary

/*
 * Validates pointers, then geometry, and leaves the blend mode check, scratch allocation and
 * painting to CompositeSolidColor.
 */
#include "composite/fill_color.h"

#include "composite/solid_color.h"
#include "status.h"

namespace tessary {

VX_Status FillColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green, int32_t Red) {
    if (VX_Status s = CheckPointers(Src, Dest, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    // Alpha is the only mask, so the second mask slot stays null; the final false keeps the
    // image's alpha rather than letting it grow.
    const SolidColorTarget target{Src, Dest, Alpha, nullptr, Width, Height, Stride, false};
    return CompositeSolidColor(target, BlendMode, Opacity, Blue, Green, Red);
}

}  // namespace tessary

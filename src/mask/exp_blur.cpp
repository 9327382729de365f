/*
 * Blurs the rows from Src into Dest, then Dest's columns in place, returning early on a nonzero
 * status.
 */
#include "blur.h"

namespace tessary {

VX_Status ExpBlur(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                  int32_t Radius) {
    if (VX_Status s = ExpBlurHorizontal(Src, Dest, Width, Height, Stride, Radius)) return s;
    return ExpBlurVertical(Dest, Dest, Width, Height, Stride, Radius);
}

}  // namespace tessary

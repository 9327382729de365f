/*
 * Dilates a mask by running the shared disc filter with its maximum-level operation.
 */
#include "disc_filter.h"
#include "morphology.h"

namespace tessary {

VX_Status DilateMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    return FilterDisc<MaxLevel>(Src, Dest, Width, Height, Stride, Radius);
}

}  // namespace tessary

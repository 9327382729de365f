#include "status.h"

using namespace tessary;

// Not built yet: runs the entry checks, then refuses.
extern "C" VX_Status VX_CALL VX_DropShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride, int32_t, int32_t, int32_t, int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, const uint8_t*) {
    (void)Alpha;
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    return VX_STATUS_INVALID_PARAMETER;
}

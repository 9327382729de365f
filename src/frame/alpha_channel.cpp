#include <cstddef>

#include "float_env.h"
#include "status.h"
#include "tessary.h"

using namespace tessary;

// Row y of the image starts y x Stride bytes in; with Stride == 4 x Width this
// is the packed run of pixels, and for a padded stride it reads the pixels the
// caller laid out rather than the padding.
extern "C" VX_Status VX_CALL VX_GetAlphaChannel(const uint8_t* Src, uint8_t* Alpha, int32_t Width,
                                                int32_t Height, int32_t Stride) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    if (VX_Status s = CheckPointers(Src, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* row = Src + static_cast<std::ptrdiff_t>(y) * Stride;
        uint8_t* out = Alpha + static_cast<std::ptrdiff_t>(y) * Width;
        for (int32_t x = 0; x < Width; ++x) out[x] = row[4 * static_cast<std::ptrdiff_t>(x) + 3];
    }
    return VX_STATUS_OK;
}

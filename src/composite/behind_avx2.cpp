// The shadow-behind compositor's grouped rows with AVX2 code generation; run
// only where RunGroupForm chose the AVX2 form.
#include "composite/behind.h"

#include "composite/pixel_core.h"

#if TESSARY_HAVE_AVX2
TESSARY_AVX2_REGION_BEGIN
#include "composite/behind_rows.h"

namespace tessary {

int32_t BehindGroupsAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                         const int32_t Color[3], bool Stream) {
    return Stream ? BehindRow<true, true>(Src, Dest, Mask, GroupEnd, Op, Color)
                  : BehindRow<true, false>(Src, Dest, Mask, GroupEnd, Op, Color);
}

}  // namespace tessary
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

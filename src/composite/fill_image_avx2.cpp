// The fill-image compositor's grouped rows with AVX2 code generation; run
// only where RunGroupForm chose the AVX2 form.
#include "composite/fill_image.h"

#include "composite/blend_lanes.h"
#include "composite/pixel_core.h"

#if TESSARY_HAVE_AVX2
TESSARY_AVX2_REGION_BEGIN
#include "composite/fill_image_rows.h"

namespace tessary {

void FillImageGroupsAvx2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd) {
    GroupedRowFor<true>(Pass.Mode)(Pass, Src, Fill, Dest, Mask, GroupEnd);
}

}  // namespace tessary
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

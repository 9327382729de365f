// The solid-colour compositor's grouped rows with AVX2 code generation; run
// only where RunGroupForm chose the AVX2 form.
#include "composite/solid_color.h"

#include "composite/blend_lanes.h"
#include "composite/pixel_core.h"

#if TESSARY_HAVE_AVX2
TESSARY_AVX2_REGION_BEGIN
#include "composite/solid_color_rows.h"

namespace tessary {

void SolidColorGroupsAvx2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                          const uint8_t* Clip, int32_t GroupEnd) {
    GroupedRowFor<true>(Pass)(Pass, Src, Dest, Mask, Pass.HasClip ? Clip : nullptr, GroupEnd);
}

SolidColorRowFn SolidColorRowAvx2(const SolidColorPass& Pass) { return GroupedRowFor<true>(Pass); }

}  // namespace tessary
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

// The fill-image compositor's grouped rows with AVX2 code generation; run
// only where RunGroupForm chose the AVX2 form.
#include <cstdint>
#include <cstring>
#include <utility>

#include "arithmetic.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/fill_image.h"
#include "composite/pixel_core.h"
#include "sse2.h"
#include "vec_sse2.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

// From here on everything is compiled for AVX2 and lives in the AVX2 form's
// namespace; every header the rows use is included above, so nothing of
// another namespace is compiled for AVX2 here.
TESSARY_AVX2_REGION_BEGIN
#include "vec_avx2.h"
#define TESSARY_TARGET avx2
#include "composite/fill_image_rows.h"

namespace tessary::avx2 {

void FillImageGroupsAvx2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd) {
    GroupedRowFor<true, ImageFill>(Pass.Mode)(Pass, ImageFill{Fill, Mask}, Src, Dest, GroupEnd);
}

void LevelFillGroupsAvx2(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                         const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd) {
    GroupedRowFor<true, LevelFill>(Pass.Mode)(Pass, LevelFill{Colours, Levels, Shape}, Src, Dest, GroupEnd);
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

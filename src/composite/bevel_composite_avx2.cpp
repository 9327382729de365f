// The bevel compositor's grouped rows with AVX2 code generation; run only
// where RunGroupForm chose the AVX2 form.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/bevel_composite.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "composite/solid_color.h"
#include "simd.h"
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
#include "composite/bevel_composite_rows.h"

namespace tessary::avx2 {

void BevelGroupsAvx2(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                     const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths, int32_t StreamFrom) {
    BevelGroupsVector<true>(Layers, Cache, Src, Dest, Row, GroupEnd, Strengths, StreamFrom);
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

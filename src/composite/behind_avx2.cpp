// The shadow-behind compositor's grouped rows with AVX2 code generation; run
// only where RunGroupForm chose the AVX2 form.
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/behind.h"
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
#include "composite/behind_rows.h"

namespace tessary::avx2 {

int32_t BehindGroupsAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                         const int32_t Color[3], bool Stream) {
    return Stream ? BehindRow<true>(Src, Dest, Mask, GroupEnd, Op, Color)
                  : BehindRow<false>(Src, Dest, Mask, GroupEnd, Op, Color);
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

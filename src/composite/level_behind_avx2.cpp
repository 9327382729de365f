// The level-coloured shadow-behind rows with AVX2 code generation; run only
// where RunGroupForm chose the AVX2 form.
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/level_behind.h"
#include "composite/pixel_core.h"
#include "sse2.h"
#include "vec_sse2.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

TESSARY_AVX2_REGION_BEGIN
#include "vec_avx2.h"
#define TESSARY_TARGET avx2
#include "composite/level_behind_rows.h"

namespace tessary::avx2 {

void BehindLevelGroupsAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels, int32_t GroupEnd,
                           const LevelPaint& Paint, bool Stream) {
    if (Stream)
        LevelBehindRow<true>(Src, Dest, Levels, GroupEnd, Paint);
    else
        LevelBehindRow<false>(Src, Dest, Levels, GroupEnd, Paint);
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

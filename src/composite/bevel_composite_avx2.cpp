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

namespace tessary::avx2 {
// Eight opaque pixels at a time from X on, while there are eight before End
// and all of them are opaque, written from prepared levels (three gathers);
// returns the first pixel not written.
inline int32_t UniformLevels(const uint32_t (&Levels)[3][256], const uint8_t* In, uint8_t* Out,
                             int32_t X, int32_t End) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const int* table[3] = {reinterpret_cast<const int*>(Levels[0]), reinterpret_cast<const int*>(Levels[1]),
                           reinterpret_cast<const int*>(Levels[2])};
    for (; X + 8 <= End; X += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + 4 * X));
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(px, 24), byte);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(opaque)) != 0xFF) break;
        const __m256i b = _mm256_i32gather_epi32(table[0], _mm256_and_si256(px, byte), 4);
        const __m256i g = _mm256_i32gather_epi32(table[1], _mm256_and_si256(_mm256_srli_epi32(px, 8), byte), 4);
        const __m256i r = _mm256_i32gather_epi32(table[2], _mm256_and_si256(_mm256_srli_epi32(px, 16), byte), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 4 * X), _mm256_or_si256(_mm256_or_si256(b, g), r));
    }
    return X;
}
}  // namespace tessary::avx2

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

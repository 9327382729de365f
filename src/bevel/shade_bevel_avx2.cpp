// The bevel fade on 32 bytes at a time, run only where RunGroupForm chose the
// AVX2 form: the arithmetic of the 16-byte group in each half.
#include "bevel/shade_bevel.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

namespace tessary {
namespace {

// v x w / 255 floored, for 16-bit lanes of products below 65536.
TESSARY_AVX2 inline __m256i Div255Product(__m256i v, __m256i w) {
    const __m256i x = _mm256_mullo_epi16(v, w);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), _mm256_set1_epi16(1)), 8);
}

}  // namespace

TESSARY_AVX2 void FadeGroupsAvx2(uint8_t* Plane, const uint8_t* Heights, std::size_t Count) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi8(-1);
    for (std::size_t x = 0; x < Count; x += 32) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Heights + x));
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Plane + x));
        // Outside the shape (height 0) and at level 0 the bytes stay.
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(h, zero), _mm256_cmpeq_epi8(p, zero))) == -1)
            continue;
        const __m256i t = _mm256_sub_epi8(full, h);
        const __m256i r = _mm256_packus_epi16(Div255Product(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(t, zero)),
                                              Div255Product(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(t, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Plane + x), r);
    }
}

}  // namespace tessary
#endif  // TESSARY_HAVE_AVX2

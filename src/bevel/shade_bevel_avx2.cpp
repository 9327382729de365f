// The bevel shading's AVX2 kernels, run only where RunGroupForm chose the
// AVX2 form: the fade and the upward column steps (the kernel source on 32
// columns at a time), and the lit spans of 32 pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bevel/shade_bevel.h"
#include "mask/blur.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

// From here on everything is compiled for AVX2 and lives in the AVX2 form's
// namespace; every header is included above.
TESSARY_AVX2_REGION_BEGIN
#include "vec_avx2.h"

namespace tessary::avx2 {

#include "mask/blur_kernels.h"
#include "bevel/shade_kernels.h"

// A last 16 columns go to the SSE2 kernels.
const ShadeKernels kShadeKernels = {FadeGroups, UpAndFadeGroups, &sse2::kShadeKernels};

namespace {

TESSARY_AVX2 inline __m256i Load32(const uint8_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
TESSARY_AVX2 inline __m256i Widen16(const uint8_t* P) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
}

// The group arithmetic of eight pixels on four lanes at a time, the estimate
// taken on 128-bit halves (the instruction the SSE2 groups use).
TESSARY_AVX2 inline __m256i LitLevels(__m256i Gx32, __m256i Gy32, const BevelLight& L) {
    const __m256 gx = _mm256_cvtepi32_ps(Gx32), gy = _mm256_cvtepi32_ps(Gy32);
    const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gy, _mm256_set1_ps(L.Ly)), _mm256_mul_ps(gx, _mm256_set1_ps(L.Lx))),
                                     _mm256_set1_ps(L.Lz));
    const __m256 len2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gy, gy), _mm256_mul_ps(gx, gx)), _mm256_set1_ps(1.0f));
    const __m256 r = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_rsqrt_ps(_mm256_castps256_ps128(len2))),
                                          _mm_rsqrt_ps(_mm256_extractf128_ps(len2, 1)), 1);
    return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(r, dot), _mm256_set1_ps(255.0f)));
}

// Sixteen pixels (two groups of eight) from Top's column on; a group whose
// pixels all sit outside the shape or on the full height is dark.
TESSARY_AVX2 inline void ShadeSixteen(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t* Highlight,
                                      uint8_t* Shadow) {
    const uint8_t* m = Top + Stride;
    const uint8_t* b = Top + 2 * Stride;
    const __m256i t0 = Widen16(Top), t1 = Widen16(Top + 1), t2 = Widen16(Top + 2);
    const __m256i b0 = Widen16(b), b1 = Widen16(b + 1), b2 = Widen16(b + 2);
    const __m256i gx16 = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(t0, Widen16(m)), b0),
                                          _mm256_add_epi16(_mm256_add_epi16(t2, Widen16(m + 2)), b2));
    const __m256i gy16 = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(t0, t1), t2),
                                          _mm256_add_epi16(_mm256_add_epi16(b0, b1), b2));
    const __m256i lo = LitLevels(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(gx16)),
                                 _mm256_cvtepi16_epi32(_mm256_castsi256_si128(gy16)), L);
    const __m256i hi = LitLevels(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(gx16, 1)),
                                 _mm256_cvtepi16_epi32(_mm256_extracti128_si256(gy16, 1)), L);
    // Signed 16-bit saturation; the lane-wise pack interleaves the quarters.
    __m256i v = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
    // The dark groups: centre samples all 0 or 255.
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 1));
    const __m128i flat = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_setzero_si128()), _mm_cmpeq_epi8(c, _mm_set1_epi8(-1)));
    const int mask = _mm_movemask_epi8(flat);
    const __m256i keep = _mm256_setr_epi64x((mask & 0xFF) == 0xFF ? 0 : -1, (mask & 0xFF) == 0xFF ? 0 : -1,
                                            (mask >> 8) == 0xFF ? 0 : -1, (mask >> 8) == 0xFF ? 0 : -1);
    v = _mm256_and_si256(v, keep);
    const __m256i neg = _mm256_subs_epi16(_mm256_setzero_si256(), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Highlight),
                     _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Shadow),
                     _mm_packus_epi16(_mm256_castsi256_si128(neg), _mm256_extracti128_si256(neg, 1)));
}

}  // namespace

TESSARY_AVX2 void ShadeSpansAvx2(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t FlatHighlight,
                                 uint8_t FlatShadow, uint8_t* Highlight, uint8_t* Shadow, std::size_t Count,
                                 const RowsAhead* Ahead) {
    for (std::size_t x = 0; x < Count; x += 32) {
        if (Ahead && x % 64 == 0) {
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Shadow + x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Highlight + x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Heights + x), _MM_HINT_T0);
        }
        const uint8_t* top = Top + x;
        // The three rows of 34 samples hold one level: no slope anywhere.
        const __m256i level = _mm256_set1_epi8(static_cast<char>(top[0]));
        __m256i same = _mm256_set1_epi8(-1);
        for (int r = 0; r < 3; ++r) {
            const uint8_t* row = top + r * Stride;
            same = _mm256_and_si256(same, _mm256_and_si256(_mm256_cmpeq_epi8(Load32(row), level),
                                                           _mm256_cmpeq_epi8(Load32(row + 2), level)));
        }
        if (_mm256_movemask_epi8(same) == -1) {
            const bool flat = top[0] == 0 || top[0] == 255;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Highlight + x),
                                _mm256_set1_epi8(static_cast<char>(flat ? 0 : FlatHighlight)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Shadow + x),
                                _mm256_set1_epi8(static_cast<char>(flat ? 0 : FlatShadow)));
            continue;
        }
        ShadeSixteen(top, Stride, L, Highlight + x, Shadow + x);
        ShadeSixteen(top + 16, Stride, L, Highlight + x + 16, Shadow + x + 16);
    }
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

// The column step of the recursive blur on 32 byte columns at a time (two
// 16-byte mask groups per wide register); run only where RunGroupForm chose
// the AVX2 form.
#include "mask/blur.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

namespace tessary {
namespace {

// BlurStep8 on sixteen 16-bit lanes.
TESSARY_AVX2 inline __m256i BlurStep16Avx2(__m256i State, __m256i Level, __m256i Weight) {
    const __m256i d = _mm256_sub_epi16(_mm256_slli_epi16(Level, 7), State);
    return _mm256_add_epi16(State, _mm256_mulhi_epi16(d, Weight));
}

}  // namespace

TESSARY_AVX2 void BlurColumnsAvx2(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count,
                                  int32_t Weight) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(Weight));
    const int32_t pairs = Count / 32 * 32;
    for (int32_t j = 0; j < pairs; j += 32) {
        const __m128i* in = reinterpret_cast<const __m128i*>(In + j);
        __m256i* s = reinterpret_cast<__m256i*>(State + j);
        const __m256i lo = BlurStep16Avx2(_mm256_loadu_si256(s), _mm256_cvtepu8_epi16(_mm_loadu_si128(in)), a);
        const __m256i hi =
            BlurStep16Avx2(_mm256_loadu_si256(s + 1), _mm256_cvtepu8_epi16(_mm_loadu_si128(in + 1)), a);
        _mm256_storeu_si256(s, lo);
        _mm256_storeu_si256(s + 1, hi);
        // The lane-wise pack interleaves the halves: put the 8-byte quarters back in order.
        const __m256i out = _mm256_packus_epi16(_mm256_srai_epi16(lo, 7), _mm256_srai_epi16(hi, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + j), _mm256_permute4x64_epi64(out, 0xD8));
    }
    if (pairs < Count) BlurColumnsSse2(In + pairs, Out + pairs, State + pairs, Count - pairs, Weight);
}

}  // namespace tessary
#endif  // TESSARY_HAVE_AVX2

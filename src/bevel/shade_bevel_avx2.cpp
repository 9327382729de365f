// The bevel fade on 32 bytes at a time, run only where RunGroupForm chose the
// AVX2 form: the arithmetic of the 16-byte group in each half; and the upward
// column steps of both planes' rows with the fade of their results.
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

namespace {

// The column step of 16 columns (states S, levels In, 16 bits each) and the
// fade of the new levels by the heights T' = 255 - h under them.
TESSARY_AVX2 inline __m256i StepAndFade(__m256i* S, __m256i In, __m256i Faded, __m256i Weight) {
    const __m256i d = _mm256_sub_epi16(_mm256_slli_epi16(In, 7), _mm256_loadu_si256(S));
    const __m256i s = _mm256_add_epi16(_mm256_loadu_si256(S), _mm256_mulhi_epi16(d, Weight));
    _mm256_storeu_si256(S, s);
    return Div255Product(_mm256_srai_epi16(s, 7), Faded);
}

// One plane's 32 columns at X: stepped up and faded, or left alone where the
// states and levels are all 0 (they stay 0, and a fade keeps 0).
TESSARY_AVX2 inline void UpAndFade32(uint8_t* Plane, int16_t* State, std::size_t X, __m256i FadeLo, __m256i FadeHi,
                                     __m256i Weight) {
    __m256i* s = reinterpret_cast<__m256i*>(State + X);
    const __m256i levels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Plane + X));
    const __m256i any = _mm256_or_si256(levels, _mm256_or_si256(_mm256_loadu_si256(s), _mm256_loadu_si256(s + 1)));
    if (_mm256_testz_si256(any, any)) return;
    const __m256i lo = StepAndFade(s, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(levels)), FadeLo, Weight);
    const __m256i hi = StepAndFade(s + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(levels, 1)), FadeHi, Weight);
    // The lane-wise pack interleaves the halves: put the 8-byte quarters back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Plane + X),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
}

}  // namespace

TESSARY_AVX2 void UpAndFadeGroupsAvx2(uint8_t* Shadow, int16_t* ShadowState, uint8_t* Highlight,
                                      int16_t* HighlightState, const uint8_t* Heights, std::size_t Count,
                                      int32_t Weight) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(Weight)), full = _mm256_set1_epi16(255);
    for (std::size_t x = 0; x < Count; x += 32) {
        const __m128i* h = reinterpret_cast<const __m128i*>(Heights + x);
        const __m256i fadeLo = _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(_mm_loadu_si128(h)));
        const __m256i fadeHi = _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(_mm_loadu_si128(h + 1)));
        UpAndFade32(Shadow, ShadowState, x, fadeLo, fadeHi, a);
        UpAndFade32(Highlight, HighlightState, x, fadeLo, fadeHi, a);
    }
}

}  // namespace tessary
#endif  // TESSARY_HAVE_AVX2

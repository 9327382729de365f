// The bevel fade on 32 bytes at a time, run only where RunGroupForm chose the
// AVX2 form: the arithmetic of the 16-byte group in each half; and the upward
// column steps of both planes' rows with the fade of their results.
#include "bevel/shade_bevel.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

namespace tessary::avx2 {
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
                                      int32_t Weight, const RowsAhead* Ahead) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(Weight)), full = _mm256_set1_epi16(255);
    for (std::size_t x = 0; x < Count; x += 32) {
        if (Ahead && x % 64 == 0) {
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Shadow + x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Highlight + x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(Ahead->Heights + x), _MM_HINT_T0);
        }
        const __m128i* h = reinterpret_cast<const __m128i*>(Heights + x);
        const __m256i fadeLo = _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(_mm_loadu_si128(h)));
        const __m256i fadeHi = _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(_mm_loadu_si128(h + 1)));
        UpAndFade32(Shadow, ShadowState, x, fadeLo, fadeHi, a);
        UpAndFade32(Highlight, HighlightState, x, fadeLo, fadeHi, a);
    }
}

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
#endif  // TESSARY_HAVE_AVX2

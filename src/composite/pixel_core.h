// The per-pixel compositing arithmetic shared by every blending compositor.
// For one pixel with image alpha As, image level Cs, effect level Ce, blend
// value Bl and coverage cov (0..65025):
//   P = As x cov / 255 (the usual shift approximation), D = 255 As + cov - P,
//   N = 255 As Cs + cov Ce - P (Cs + Ce - Bl).
// One-at-a-time pixels write floor(N / D); grouped pixels divide in single
// precision and round to the nearest integer, halves to even.
//
// The scalar functions serve the tail pixels and the plain statement of the
// grouped arithmetic; the Sse2 functions compute four (or eight) pixels in
// lanes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/blend_modes.h"
#include "sse2.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>
#endif

namespace tessary {

struct CompositeWeights {
    int32_t P;  // the part of the pixel both image and effect cover
    int32_t D;  // the combined coverage, 255 x the output weight
};

inline CompositeWeights WeightsFor(int32_t As, int32_t Cov) {
    const int32_t P = Div255(As * Cov);
    return {P, 255 * As + Cov - P};
}

inline int32_t CompositeNumerator(int32_t As, int32_t Cov, CompositeWeights W, int32_t Cs, int32_t Ce,
                                  int32_t Bl) {
    return 255 * As * Cs + Cov * Ce - W.P * (Cs + Ce - Bl);
}

// One-at-a-time pixels: the quotient truncated.
inline int32_t TailLevel(int32_t N, int32_t D) { return N / D; }

// Grouped pixels: single-precision quotient rounded half to even, before the
// limit to 0..255 (the bevel keeps it unlimited between its two layers).
inline int32_t GroupedQuotient(int32_t N, int32_t D) {
    return RoundHalfEven(static_cast<float>(N) / static_cast<float>(D));
}

// Output alpha of a compositor whose effect may paint outside the image.
inline int32_t CoveredAlpha(int32_t D) { return Div255(D); }

// One pixel's four bytes to Dest, streamed past the caches (a pass that
// streams its rows, see StreamsDest) or copied.
inline void StorePixel(uint8_t* Dest, const uint8_t Pixel[4], bool Stream) {
#if TESSARY_HAVE_SSE2
    if (Stream) {
        int32_t v;
        std::memcpy(&v, Pixel, 4);
        _mm_stream_si32(reinterpret_cast<int32_t*>(Dest), v);
        return;
    }
#endif
    (void)Stream;
    std::memcpy(Dest, Pixel, 4);
}

#if TESSARY_HAVE_SSE2
// ---- four pixels in lanes -------------------------------------------------

// 32-bit lanes: the product of two lanes whose values are below 65536 and
// whose product is below 2^32 (here a level times a coverage).
inline __m128i MulU16x16Sse2(__m128i a, __m128i b) {
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i hi = _mm_mulhi_epu16(a, b);
    return _mm_or_si128(_mm_and_si128(lo, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(hi, 16));
}

// Product of lanes whose values are both below 256.
inline __m128i MulBytesSse2(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }

inline __m128i Div255Sse2(__m128i x) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), _mm_set1_epi32(1)), 8);
}

// Four BGRA pixels split into channel lanes (lane i = pixel i).
struct PixelLanes {
    __m128i c[3];
    __m128i alpha;
};

inline PixelLanes SplitPixelsSse2(__m128i px) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    return {{_mm_and_si128(px, byte), _mm_and_si128(_mm_srli_epi32(px, 8), byte),
             _mm_and_si128(_mm_srli_epi32(px, 16), byte)},
            _mm_srli_epi32(px, 24)};
}

// Three level lanes and an alpha lane, each limited to 0..255, back to four
// BGRA pixels.
inline __m128i PackPixelsSse2(const __m128i Level[3], __m128i Alpha) {
    const __m128i v = _mm_packus_epi16(_mm_packs_epi32(Level[0], Level[1]), _mm_packs_epi32(Level[2], Alpha));
    // v = b0..b3 g0..g3 r0..r3 a0..a3: transpose to b0 g0 r0 a0 b1 ...
    const __m128i br = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));  // b0 r0 b1 r1 .. g0 a0 g1 a1 ..
    return _mm_unpacklo_epi8(br, _mm_srli_si128(br, 8));
}

// Compositing weights of four pixels in 32-bit lanes. Image holds 255 As - P,
// or 1 where D = 0 (no coverage over a transparent pixel): N then comes out as
// Cs and D as 1, the copy of the colour bytes, with a covered alpha of 0.
struct WeightLanes {
    __m128i P;
    __m128i Image;
    __m128 FImage, FCov, FD;  // Image, Cov and D = Image + Cov in single precision
};

// From the alpha and coverage lanes, their product X = As x Cov, and the
// lanes where both are 0 (all ones there).
inline WeightLanes WeightLanesSse2(__m128i As, __m128i Cov, __m128i X, __m128i Void) {
    const __m128i P = Div255Sse2(X);
    const __m128i image = _mm_sub_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_slli_epi32(As, 8), As), P), Void);
    const __m128 fImage = _mm_cvtepi32_ps(image), fCov = _mm_cvtepi32_ps(Cov);
    return {P, image, fImage, fCov, _mm_add_ps(fImage, fCov)};
}

inline WeightLanes WeightLanesSse2(__m128i As, __m128i Cov) {
    const __m128i Void = _mm_cmpeq_epi32(_mm_or_si128(As, Cov), _mm_setzero_si128());
    return WeightLanesSse2(As, Cov, MulU16x16Sse2(As, Cov), Void);
}

// What the blend value Bl of a group's channel is known to be.
enum class BlendLanes {
    Given,   // any value, passed in Bl
    Effect,  // the effect's level (normal mode): Bl = Ce
    Image,   // the image's level (the shadow behind): Bl = Cs
};

constexpr BlendLanes BlendLanesOf(int32_t Mode) {
    return GroupedBlendOf(Mode) == GroupedBlend::Effect ? BlendLanes::Effect : BlendLanes::Given;
}

// The grouped quotient of one channel for four pixels, rounded half to even
// and not yet limited. N is formed in single precision as
// ((255 As - P) Cs + P (Bl - Ce)) + Cov Ce: every product and partial sum is an
// integer of magnitude below 2^24, so it is exactly the integer N. With
// Bl = Ce the middle term drops; with Bl = Cs it is folded into the two
// weights, N = (255 As) Cs + (Cov - P) Ce (the same exact integer).
template <BlendLanes Known = BlendLanes::Given>
inline __m128i CompositeChannelSse2(const WeightLanes& W, __m128i Cs, __m128i Ce, __m128 CeF, __m128i Bl) {
    if constexpr (Known == BlendLanes::Image) {
        const __m128 fP = _mm_cvtepi32_ps(W.P);
        const __m128 n = _mm_add_ps(_mm_mul_ps(_mm_add_ps(W.FImage, fP), _mm_cvtepi32_ps(Cs)),
                                    _mm_mul_ps(_mm_sub_ps(W.FCov, fP), CeF));
        return _mm_cvtps_epi32(_mm_div_ps(n, W.FD));
    }
    __m128 n = _mm_mul_ps(W.FImage, _mm_cvtepi32_ps(Cs));
    if constexpr (Known == BlendLanes::Given)
        n = _mm_add_ps(n, _mm_mul_ps(_mm_cvtepi32_ps(W.P), _mm_cvtepi32_ps(_mm_sub_epi32(Bl, Ce))));
    n = _mm_add_ps(n, _mm_mul_ps(W.FCov, CeF));
    return _mm_cvtps_epi32(_mm_div_ps(n, W.FD));  // nearest, halves to even
}

// ---- writing Dest ------------------------------------------------------------

// Whether a compositor writes Dest past the caches: an image larger than
// them, apart from Src, with 16-byte aligned rows. Such a pass streams every
// store of its rows (a cache line written partly by streaming stores and
// partly by ordinary ones costs many times a whole line) and fences once at
// the end.
inline bool StreamsDest(const uint8_t* Src, const uint8_t* Dest, int32_t Height, int32_t Stride) {
    const uint64_t imageBytes = static_cast<uint64_t>(Height) * static_cast<uint64_t>(Stride);
    return Src != Dest && imageBytes >= StreamThresholdBytes() && Stride % 16 == 0 &&
           reinterpret_cast<std::uintptr_t>(Dest) % 16 == 0;
}

// Sixteen bytes of Dest, streamed (Dest 16-byte aligned) or stored.
inline void StoreGroupSse2(uint8_t* Dest, __m128i V, bool Stream) {
    if (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(Dest), V);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), V);
}

// Pixels pixels (a multiple of 4) of Src to Dest: streamed sixteen bytes at a
// time when Stream (see StreamsDest), else one copy; nothing when Dest is Src.
inline void CopyGroups(const uint8_t* Src, uint8_t* Dest, int32_t Pixels, bool Stream) {
    if (!Stream) {
        if (Src != Dest) std::memmove(Dest, Src, 4 * static_cast<std::size_t>(Pixels));
        return;
    }
    const auto copy = [&](int32_t i) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 4 * i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * i)));
    };
    int32_t i = 0;
    for (; i + 16 <= Pixels; i += 16) {
        copy(i);
        copy(i + 4);
        copy(i + 8);
        copy(i + 12);
    }
    for (; i < Pixels; i += 4) copy(i);
}

// ---- eight pixels: two groups side by side ---------------------------------

// Four mask bytes of each group widened to eight 16-bit lanes (group 0 low).
inline __m128i LoadLevelPairSse2(const uint8_t* First, const uint8_t* Second) {
    int32_t a, b;
    std::memcpy(&a, First, 4);
    std::memcpy(&b, Second, 4);
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), _mm_setzero_si128());
}

// x / 255 rounded down on 16-bit lanes, x up to 65025 (no lane overflows).
inline __m128i Div255x16Sse2(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), _mm_set1_epi16(1)), 8);
}

// Weights of two groups from their alphas and coverages in eight 16-bit lanes
// (group 0 low), As32 holding each group's alphas in 32-bit lanes; Cov
// receives each group's coverage lanes in 32 bits.
inline void WeightLanePairSse2(const __m128i As32[2], __m128i As16, __m128i Cov16, WeightLanes W[2],
                               __m128i Cov[2]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i xLo = _mm_mullo_epi16(As16, Cov16), xHi = _mm_mulhi_epu16(As16, Cov16);
    const __m128i void16 = _mm_cmpeq_epi16(_mm_or_si128(As16, Cov16), zero);  // D = 0
    for (int g = 0; g < 2; ++g) {
        const __m128i x = g == 0 ? _mm_unpacklo_epi16(xLo, xHi) : _mm_unpackhi_epi16(xLo, xHi);
        const __m128i voidLanes = g == 0 ? _mm_unpacklo_epi16(void16, void16) : _mm_unpackhi_epi16(void16, void16);
        Cov[g] = g == 0 ? _mm_unpacklo_epi16(Cov16, zero) : _mm_unpackhi_epi16(Cov16, zero);
        W[g] = WeightLanesSse2(As32[g], Cov[g], x, voidLanes);
    }
}

// Level lanes of two groups (Level[c][g], 32-bit, limited to 0..255 here) and
// eight 16-bit alpha lanes back to two groups of BGRA pixels.
inline void PackPixelPairSse2(const __m128i Level[3][2], __m128i Alpha16, __m128i Out[2]) {
    const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(Level[0][0], Level[0][1]),
                                        _mm_packs_epi32(Level[1][0], Level[1][1]));  // b0..b7 g0..g7
    const __m128i ra = _mm_packus_epi16(_mm_packs_epi32(Level[2][0], Level[2][1]), Alpha16);  // r0..r7 a0..a7
    const __m128i br = _mm_unpacklo_epi8(bg, ra);  // b0 r0 b1 r1 .. b7 r7
    const __m128i ga = _mm_unpackhi_epi8(bg, ra);  // g0 a0 g1 a1 .. g7 a7
    Out[0] = _mm_unpacklo_epi8(br, ga);
    Out[1] = _mm_unpackhi_epi8(br, ga);
}

#endif  // TESSARY_HAVE_SSE2

#if TESSARY_HAVE_AVX2
// ---- two groups in one wide register (group 0 in the low half) --------------
// The same operations in the same order as the four-lane forms, so every
// lane gives the bytes of its group's four-lane result. Only the AVX2 forms
// call them: they live in that form's namespace.
namespace avx2 {

TESSARY_AVX2 inline __m256i JoinGroupsAvx2(__m128i Group0, __m128i Group1) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Group0), Group1, 1);
}

TESSARY_AVX2 inline __m256 JoinGroupsAvx2(__m128 Group0, __m128 Group1) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(Group0), Group1, 1);
}

// The weights of two groups side by side: P and Image in 32-bit lanes, the
// single-precision forms beside them.
struct WideWeightLanes {
    __m256i P, Image;
    __m256 FImage, FCov, FD;
};

TESSARY_AVX2 inline __m256i Div255Avx2(__m256i x) {
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), _mm256_set1_epi32(1)), 8);
}

// Div255x16Sse2 on sixteen 16-bit lanes.
TESSARY_AVX2 inline __m256i Div255x16Avx2(__m256i x) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), _mm256_set1_epi16(1)),
                             8);
}

// Four level bytes at First and four at Second in 32-bit lanes.
TESSARY_AVX2 inline __m256i LoadLevelsAvx2(const uint8_t* First, const uint8_t* Second) {
    int32_t a, b;
    std::memcpy(&a, First, 4);
    std::memcpy(&b, Second, 4);
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)));
}

// WeightLanesSse2 on eight lanes: As and Cov below 65536, their product
// below 2^24.
TESSARY_AVX2 inline WideWeightLanes WeightLanesAvx2(__m256i As, __m256i Cov) {
    const __m256i voidLanes = _mm256_cmpeq_epi32(_mm256_or_si256(As, Cov), _mm256_setzero_si256());
    const __m256i P = Div255Avx2(_mm256_mullo_epi32(As, Cov));
    const __m256i image = _mm256_sub_epi32(
        _mm256_sub_epi32(_mm256_sub_epi32(_mm256_slli_epi32(As, 8), As), P), voidLanes);
    const __m256 fImage = _mm256_cvtepi32_ps(image), fCov = _mm256_cvtepi32_ps(Cov);
    return {P, image, fImage, fCov, _mm256_add_ps(fImage, fCov)};
}

// SplitPixelsSse2 on eight pixels.
TESSARY_AVX2 inline void SplitPixelsAvx2(__m256i Px, __m256i Level[3]) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    Level[0] = _mm256_and_si256(Px, byte);
    Level[1] = _mm256_and_si256(_mm256_srli_epi32(Px, 8), byte);
    Level[2] = _mm256_and_si256(_mm256_srli_epi32(Px, 16), byte);
}

// CompositeChannelSse2 on eight lanes.
template <BlendLanes Known = BlendLanes::Given>
TESSARY_AVX2 inline __m256i CompositeChannelAvx2(const WideWeightLanes& W, __m256i Cs, __m256i Ce, __m256 CeF,
                                                 __m256i Bl) {
    if constexpr (Known == BlendLanes::Image) {
        const __m256 fP = _mm256_cvtepi32_ps(W.P);
        const __m256 n = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(W.FImage, fP), _mm256_cvtepi32_ps(Cs)),
                                       _mm256_mul_ps(_mm256_sub_ps(W.FCov, fP), CeF));
        return _mm256_cvtps_epi32(_mm256_div_ps(n, W.FD));
    }
    __m256 n = _mm256_mul_ps(W.FImage, _mm256_cvtepi32_ps(Cs));
    if constexpr (Known == BlendLanes::Given)
        n = _mm256_add_ps(n, _mm256_mul_ps(_mm256_cvtepi32_ps(W.P), _mm256_cvtepi32_ps(_mm256_sub_epi32(Bl, Ce))));
    n = _mm256_add_ps(n, _mm256_mul_ps(W.FCov, CeF));
    return _mm256_cvtps_epi32(_mm256_div_ps(n, W.FD));  // nearest, halves to even
}

// PackPixelsSse2 on both halves: eight BGRA pixels, group 0 in the low half.
TESSARY_AVX2 inline __m256i PackPixelsAvx2(const __m256i Level[3], __m256i Alpha) {
    const __m256i v =
        _mm256_packus_epi16(_mm256_packs_epi32(Level[0], Level[1]), _mm256_packs_epi32(Level[2], Alpha));
    const __m256i br = _mm256_unpacklo_epi8(v, _mm256_srli_si256(v, 8));
    return _mm256_unpacklo_epi8(br, _mm256_srli_si256(br, 8));
}
}  // namespace avx2
#endif  // TESSARY_HAVE_AVX2

}  // namespace tessary

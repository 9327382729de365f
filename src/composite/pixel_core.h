// The per-pixel compositing arithmetic shared by every blending compositor.
// For one pixel with image alpha As, image level Cs, effect level Ce, blend
// value Bl and coverage cov (0..65025):
//   P = As x cov / 255 (the usual shift approximation), D = 255 As + cov - P,
//   N = 255 As Cs + cov Ce - P (Cs + Ce - Bl).
// One-at-a-time pixels write floor(N / D); grouped pixels divide in single
// precision and round to the nearest integer, halves to even.
//
// The scalar functions serve the tail pixels and the plain statement of the
// grouped arithmetic; the grouped lanes of every vector form are
// composite/pixel_lanes.h and the pair operations of the vector type
// (frame/vec_sse2.h); the SSE2 helpers here serve the blend of the groups,
// the stores of Dest and the narrow images' settled groups.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/blend_modes.h"
#include "sse2.h"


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

// One pixel's four bytes to Dest, with a non-temporal store (a pass that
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

// What the blend value Bl of a group's channel is known to be.
enum class BlendLanes {
    Given,   // any value, passed in Bl
    Effect,  // the effect's level (normal mode): Bl = Ce
    Image,   // the image's level (the shadow behind): Bl = Cs
};

constexpr BlendLanes BlendLanesOf(int32_t Mode) {
    return GroupedBlendOf(Mode) == GroupedBlend::Effect ? BlendLanes::Effect : BlendLanes::Given;
}

// ---- writing Dest ------------------------------------------------------------

// Whether a compositor writes Dest with non-temporal (streaming) stores,
// past the caches: an image larger than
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

#endif  // TESSARY_HAVE_SSE2


}  // namespace tessary

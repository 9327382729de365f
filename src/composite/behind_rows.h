// The grouped rows of the shadow-behind compositor. behind.cpp includes this
// as it is; behind_avx2.cpp includes it with AVX2 code generation on, where
// the wide form computes two groups side by side. Everything here has
// internal linkage, so each file keeps its own code.
#pragma once

#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/pixel_core.h"
#include "sse2.h"

namespace tessary {
namespace {

enum class GroupShortcut { None, Copy };

// Groups whose result is known to be the source itself: four transparent
// pixels under no colour, or four opaque pixels (the colour's visible weight
// is then 0 or 1 of 65026, which moves no quotient off the image's level and
// leaves the alpha at 255).
inline GroupShortcut ClassifyGroup(const uint8_t* Src, const uint8_t* Mask, int32_t Op) {
    uint64_t lo, hi;
    uint32_t mask4;
    std::memcpy(&lo, Src, 8);
    std::memcpy(&hi, Src + 8, 8);
    std::memcpy(&mask4, Mask, 4);
    const uint64_t alphaBytes = 0xFF000000FF000000ull;
    const uint64_t aLo = lo & alphaBytes, aHi = hi & alphaBytes;
    if (aLo == alphaBytes && aHi == alphaBytes) return GroupShortcut::Copy;
    if ((aLo | aHi) == 0 && (mask4 == 0 || Op == 0)) return GroupShortcut::Copy;
    return GroupShortcut::None;
}

#if TESSARY_HAVE_SSE2
// The lanes of one group: its pixels split, its coverage and its weights.
struct BehindLanes {
    PixelLanes Px;
    __m128i Cov;
    WeightLanes W;
};

inline BehindLanes BehindLanesOf(const uint8_t* Src, const uint8_t* Mask, int32_t Op) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    int32_t m4;
    std::memcpy(&m4, Mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
    const PixelLanes lanes = SplitPixelsSse2(px);
    const __m128i cov = MulBytesSse2(m, _mm_set1_epi32(Op));  // below 65536: exact in 16 bits
    return {lanes, cov, WeightLanesSse2(lanes.alpha, cov)};
}

// The covered alpha of a group.
inline __m128i BehindAlpha(const BehindLanes& L) { return Div255Sse2(_mm_add_epi32(L.W.Image, L.Cov)); }

inline void BehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                            const int32_t Color[3]) {
    const BehindLanes l = BehindLanesOf(Src, Mask, Op);
    __m128i level[3];
    for (int c = 0; c < 3; ++c) {
        const __m128i ce = _mm_set1_epi32(Color[c]);
        level[c] = CompositeChannelSse2<BlendLanes::Image>(l.W, l.Px.c[c], ce, _mm_cvtepi32_ps(ce), l.Px.c[c]);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), PackPixelsSse2(level, BehindAlpha(l)));
}

#if TESSARY_HAVE_AVX2
// Two neighbouring groups (eight pixels) in one wide register.
TESSARY_AVX2 inline void BehindPairAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                                        const int32_t Color[3]) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src));
    const __m256i cov = _mm256_mullo_epi16(LoadLevelsAvx2(Mask, Mask + 4), _mm256_set1_epi32(Op));  // below 65536
    const __m256i as = _mm256_srli_epi32(px, 24);
    const WideWeightLanes w = WeightLanesAvx2(as, cov);
    __m256i cs[3], level[3];
    SplitPixelsAvx2(px, cs);
    for (int c = 0; c < 3; ++c) {
        const __m256i ce = _mm256_set1_epi32(Color[c]);
        level[c] = CompositeChannelAvx2<BlendLanes::Image>(w, cs[c], ce, _mm256_cvtepi32_ps(ce), cs[c]);
    }
    const __m256i alpha = Div255Avx2(_mm256_add_epi32(w.Image, cov));  // the covered alpha
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), PackPixelsAvx2(level, alpha));
}
#endif

// The grouped pixels of a row, x from 0 to GroupEnd - 1; returns GroupEnd.
// Groups known to come out as they went in are copied; with Wide, two
// neighbouring groups that both divide go together.
template <bool Wide>
int32_t BehindRow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                  const int32_t Color[3]) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        if (ClassifyGroup(Src + 4 * x, Mask + x, Op) == GroupShortcut::Copy) {
            std::memmove(Dest + 4 * x, Src + 4 * x, 16);
            continue;
        }
#if TESSARY_HAVE_AVX2
        if constexpr (Wide) {
            if (x + kPixelGroup < GroupEnd &&
                ClassifyGroup(Src + 4 * (x + 4), Mask + x + 4, Op) == GroupShortcut::None) {
                BehindPairAvx2(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
                x += kPixelGroup;
                continue;
            }
        }
#endif
        BehindGroupSse2(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
    }
    return GroupEnd;
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary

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

#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {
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

// The coverage of four pixels: their mask levels times Op in 32-bit lanes.
inline __m128i CoverageLanesSse2(const uint8_t* Mask, __m128i Op) {
    int32_t m4;
    std::memcpy(&m4, Mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
    return MulBytesSse2(m, Op);  // below 65536: exact in 16 bits
}

inline BehindLanes BehindLanesOf(const uint8_t* Src, const uint8_t* Mask, int32_t Op) {
    const PixelLanes lanes = SplitPixelsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Src)));
    const __m128i cov = CoverageLanesSse2(Mask, _mm_set1_epi32(Op));
    return {lanes, cov, WeightLanesSse2(lanes.alpha, cov)};
}

// The covered alpha of a group.
inline __m128i BehindAlpha(const BehindLanes& L) { return Div255Sse2(_mm_add_epi32(L.W.Image, L.Cov)); }

template <bool Stream = false>
inline void BehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                            const int32_t Color[3]) {
    const BehindLanes l = BehindLanesOf(Src, Mask, Op);
    __m128i level[3];
    for (int c = 0; c < 3; ++c) {
        const __m128i ce = _mm_set1_epi32(Color[c]);
        level[c] = CompositeChannelSse2<BlendLanes::Image>(l.W, l.Px.c[c], ce, _mm_cvtepi32_ps(ce), l.Px.c[c]);
    }
    StoreGroupSse2(Dest, PackPixelsSse2(level, BehindAlpha(l)), Stream);
}

// Pixels whose image is fully transparent or fully opaque need no division:
// an opaque pixel keeps its bytes (see ClassifyGroup), a transparent one
// under coverage w > 0 takes the colour itself (N = C W over D = W) with the
// covered alpha of w, and a transparent one without coverage is copied.
// Whether the four pixels of Px are all such pixels.
inline bool SettledSse2(__m128i Px) {
    const __m128i clear = _mm_cmpeq_epi8(Px, _mm_setzero_si128()), solid = _mm_cmpeq_epi8(Px, _mm_set1_epi8(-1));
    return (_mm_movemask_epi8(_mm_or_si128(clear, solid)) & 0x8888) == 0x8888;
}

// The result of four such pixels under coverage lanes Cov; ColourWord holds
// the colour in bytes 0..2 of every lane.
inline __m128i SettledGroupSse2(__m128i Px, __m128i Cov, __m128i ColourWord) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(Px, 24), zero);
    const __m128i paint = _mm_andnot_si128(_mm_cmpeq_epi32(Cov, zero), clear);
    const __m128i colour = _mm_or_si128(ColourWord, _mm_slli_epi32(Div255Sse2(Cov), 24));
    return _mm_or_si128(_mm_and_si128(paint, colour), _mm_andnot_si128(paint, Px));
}

inline int32_t ColourWordOf(const int32_t Color[3]) { return Color[0] | Color[1] << 8 | Color[2] << 16; }

#if TESSARY_HAVE_AVX2
// Eight pixels to Dest, streamed in two halves (Dest 16-byte aligned) or
// stored.
TESSARY_AVX2 inline void StorePairAvx2(uint8_t* Dest, __m256i V, bool Stream) {
    if (Stream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(Dest), _mm256_castsi256_si128(V));
        _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 16), _mm256_extracti128_si256(V, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), V);
    }
}

// Two neighbouring groups (eight pixels) in one wide register.
template <bool Stream>
TESSARY_AVX2 inline void BehindPairAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                                        const int32_t Color[3]) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src));
    const __m256i cov = _mm256_mullo_epi16(avx2::LoadLevelsAvx2(Mask, Mask + 4), _mm256_set1_epi32(Op));  // below 65536
    const __m256i as = _mm256_srli_epi32(px, 24);
    const avx2::WideWeightLanes w = avx2::WeightLanesAvx2(as, cov);
    __m256i cs[3], level[3];
    avx2::SplitPixelsAvx2(px, cs);
    for (int c = 0; c < 3; ++c) {
        const __m256i ce = _mm256_set1_epi32(Color[c]);
        level[c] = avx2::CompositeChannelAvx2<BlendLanes::Image>(w, cs[c], ce, _mm256_cvtepi32_ps(ce), cs[c]);
    }
    const __m256i alpha = avx2::Div255Avx2(_mm256_add_epi32(w.Image, cov));  // the covered alpha
    StorePairAvx2(Dest, avx2::PackPixelsAvx2(level, alpha), Stream);
}

// SettledSse2 and SettledGroupSse2 on eight pixels.
TESSARY_AVX2 inline bool SettledAvx2(__m256i Px) {
    const __m256i clear = _mm256_cmpeq_epi8(Px, _mm256_setzero_si256());
    const __m256i solid = _mm256_cmpeq_epi8(Px, _mm256_set1_epi8(-1));
    return (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(clear, solid))) & 0x88888888u) == 0x88888888u;
}

TESSARY_AVX2 inline __m256i SettledPairAvx2(__m256i Px, __m256i Cov, __m256i ColourWord) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(Px, 24), zero);
    const __m256i paint = _mm256_andnot_si256(_mm256_cmpeq_epi32(Cov, zero), clear);
    const __m256i colour = _mm256_or_si256(ColourWord, _mm256_slli_epi32(avx2::Div255Avx2(Cov), 24));
    return _mm256_blendv_epi8(Px, colour, paint);
}

// The grouped pixels of a row eight at a time: eight settled pixels take
// their known results, any others divide all eight (every lane of the
// division gives the same bytes as its settled result).
template <bool Stream>
TESSARY_AVX2 inline int32_t BehindRowAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd,
                                          int32_t Op, const int32_t Color[3]) {
    const __m256i op = _mm256_set1_epi32(Op), colourWord = _mm256_set1_epi32(ColourWordOf(Color));
    int32_t x = 0;
    for (; x + 2 * kPixelGroup <= GroupEnd; x += 2 * kPixelGroup) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + 4 * x));
        if (!SettledAvx2(px)) {
            BehindPairAvx2<Stream>(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
            continue;
        }
        const __m256i cov = _mm256_mullo_epi16(avx2::LoadLevelsAvx2(Mask + x, Mask + x + 4), op);  // below 65536
        StorePairAvx2(Dest + 4 * x, SettledPairAvx2(px, cov, colourWord), Stream);
    }
    if (x < GroupEnd) {  // one group left
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * x));
        if (SettledSse2(px))
            StoreGroupSse2(Dest + 4 * x,
                           SettledGroupSse2(px, CoverageLanesSse2(Mask + x, _mm_set1_epi32(Op)),
                                            _mm256_castsi256_si128(colourWord)),
                           Stream);
        else
            BehindGroupSse2<Stream>(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
    }
    return GroupEnd;
}
#endif

// The grouped pixels of a row, x from 0 to GroupEnd - 1; returns GroupEnd.
// Groups of settled pixels take their known results, the others divide; with
// Wide, eight pixels at a time. Stream writes Dest past the caches.
template <bool Wide, bool Stream>
int32_t BehindRow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                  const int32_t Color[3]) {
#if TESSARY_HAVE_AVX2
    if constexpr (Wide) return BehindRowAvx2<Stream>(Src, Dest, Mask, GroupEnd, Op, Color);
#endif
    const __m128i op = _mm_set1_epi32(Op), colourWord = _mm_set1_epi32(ColourWordOf(Color));
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * x));
        if (SettledSse2(px))
            StoreGroupSse2(Dest + 4 * x, SettledGroupSse2(px, CoverageLanesSse2(Mask + x, op), colourWord), Stream);
        else
            BehindGroupSse2<Stream>(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
    }
    return GroupEnd;
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary::TESSARY_TARGET

// The grouped rows of the bevel compositor in their two vector forms: SSE2
// (Wide false) and AVX2 (Wide true: strengths 32 pixels at a time, the
// layers through the colour fill's AVX2 rows, two groups per wide register).
// bevel_composite.cpp includes this as it is, bevel_composite_avx2.cpp with
// AVX2 code generation on; everything here has internal linkage, so each file
// keeps its own code.
#pragma once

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

#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {
namespace {

inline const SolidColorPass& LayerOf(const BevelLayers& Layers, int i) {
    return i == 0 ? Layers.Shadow : Layers.Highlight;
}

inline const uint8_t* PlaneOf(const BevelRow& Row, int i) { return i == 0 ? Row.Shadow : Row.Highlight; }

// Strengths of the two layers (shadow first) for the groups of pixels x to
// x + Count - 1, Count a multiple of 4, 0 throughout a group whose four
// heights are all flat: the plain statement.
void GroupStrengthsScalar(const BevelRow& Row, int32_t Depth, int32_t X, int32_t Count, uint8_t* Shadow,
                          uint8_t* Highlight) {
    for (int32_t g = 0; g < Count; g += 4) {
        bool flat = true;
        for (int i = 0; i < 4; ++i) flat = flat && IsFlatHeight(Row.Heights[X + g + i]);
        for (int i = 0; i < 4; ++i) {
            const int32_t x = X + g + i, a = Row.Alpha[x];
            Shadow[g + i] = static_cast<uint8_t>(flat ? 0 : BevelStrength(Row.Shadow[x], a, Depth));
            Highlight[g + i] = static_cast<uint8_t>(flat ? 0 : BevelStrength(Row.Highlight[x], a, Depth));
        }
    }
}

#if TESSARY_HAVE_SSE2
// Eight strengths on 16-bit lanes from plane and mask levels (0..255):
// p x a / 255, then x Depth / 64 limited to 255. Depth is at most 16320 here,
// where every k >= 1 already reaches 255, so the product k x Depth stays below
// 2^22: its high half is non-zero only where the result saturates.
inline __m128i StrengthLanesSse2(__m128i P16, __m128i A16, __m128i Depth16, bool Unit) {
    const __m128i k = Div255x16Sse2(_mm_mullo_epi16(P16, A16));
    if (Unit) return k;
    const __m128i lo = _mm_mullo_epi16(k, Depth16), hi = _mm_mulhi_epu16(k, Depth16);
    const __m128i big = _mm_andnot_si128(_mm_cmpeq_epi16(hi, _mm_setzero_si128()), _mm_set1_epi16(0x0FFF));
    return _mm_or_si128(_mm_srli_epi16(lo, 6), big);  // above 255 where it saturates
}

#if TESSARY_HAVE_AVX2
// StrengthLanesSse2 on sixteen lanes.
TESSARY_AVX2 inline __m256i StrengthLanesAvx2(__m256i P16, __m256i A16, __m256i Depth16, bool Unit) {
    const __m256i k = avx2::Div255x16Avx2(_mm256_mullo_epi16(P16, A16));
    if (Unit) return k;
    const __m256i lo = _mm256_mullo_epi16(k, Depth16), hi = _mm256_mulhi_epu16(k, Depth16);
    const __m256i big =
        _mm256_andnot_si256(_mm256_cmpeq_epi16(hi, _mm256_setzero_si256()), _mm256_set1_epi16(0x0FFF));
    return _mm256_or_si256(_mm256_srli_epi16(lo, 6), big);
}
#endif

// The same strengths sixteen (Wide: thirty-two) pixels at a time, the last
// groups of the range by the plain statement; RowEnd: the row's grouped
// pixels.
// The planes are asked for this many pixels ahead, a line at a time: they
// are read only beside sloped heights, a pattern the hardware does not follow.
constexpr int32_t kPlanesAhead = 512;

inline void AskForPlanes(const BevelRow& Row, int32_t X, int32_t RowEnd) {
    if (X + kPlanesAhead >= RowEnd) return;
    _mm_prefetch(reinterpret_cast<const char*>(Row.Alpha + X + kPlanesAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(Row.Highlight + X + kPlanesAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(Row.Shadow + X + kPlanesAhead), _MM_HINT_T0);
}

template <bool Wide>
void GroupStrengthsVector(const BevelRow& Row, int32_t Depth, int32_t X, int32_t Count, int32_t RowEnd,
                          uint8_t* Shadow, uint8_t* Highlight, bool (&Any)[2]) {
    const bool unit = Depth == 64;
    const int16_t depth = static_cast<int16_t>(std::min(Depth, 64 * 255));
    int32_t g = 0;
    __m128i any[2] = {_mm_setzero_si128(), _mm_setzero_si128()};  // every strength written, or-ed
#if TESSARY_HAVE_AVX2
    if constexpr (Wide) {
        __m256i anyWide[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        const __m256i depth16 = _mm256_set1_epi16(depth);
        const __m256i zero = _mm256_setzero_si256(), ones = _mm256_cmpeq_epi8(zero, zero);
        for (; g + 32 <= Count; g += 32) {
            const int32_t x = X + g;
            AskForPlanes(Row, x, RowEnd);
            const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row.Heights + x));
            const __m256i flatBytes = _mm256_or_si256(_mm256_cmpeq_epi8(h, zero), _mm256_cmpeq_epi8(h, ones));
            if (_mm256_movemask_epi8(flatBytes) == -1) {  // eight flat groups: the planes are not needed
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(Shadow + g), zero);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(Highlight + g), zero);
                continue;
            }
            const __m256i keep = _mm256_andnot_si256(_mm256_cmpeq_epi32(flatBytes, ones), ones);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row.Alpha + x));
            const bool planeIsStrength = unit && _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ones)) == -1;
            // The in-lane unpacks and the in-lane pack undo each other.
            const __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
            uint8_t* out[2] = {Shadow + g, Highlight + g};
            for (int i = 0; i < 2; ++i) {
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PlaneOf(Row, i) + x));
                __m256i k = p;
                if (!planeIsStrength) {
                    const __m256i kLo = StrengthLanesAvx2(_mm256_unpacklo_epi8(p, zero), aLo, depth16, unit);
                    const __m256i kHi = StrengthLanesAvx2(_mm256_unpackhi_epi8(p, zero), aHi, depth16, unit);
                    k = _mm256_packus_epi16(kLo, kHi);
                }
                k = _mm256_and_si256(k, keep);
                anyWide[i] = _mm256_or_si256(anyWide[i], k);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i]), k);
            }
        }
        for (int i = 0; i < 2; ++i)
            any[i] = _mm_or_si128(_mm256_castsi256_si128(anyWide[i]), _mm256_extracti128_si256(anyWide[i], 1));
    }
#endif
    const __m128i depth16 = _mm_set1_epi16(depth);
    const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi8(zero, zero);
    for (; g + 16 <= Count; g += 16) {
        const int32_t x = X + g;
        AskForPlanes(Row, x, RowEnd);
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row.Heights + x));
        const __m128i flatBytes = _mm_or_si128(_mm_cmpeq_epi8(h, zero), _mm_cmpeq_epi8(h, ones));
        if (_mm_movemask_epi8(flatBytes) == 0xFFFF) {  // four flat groups: the planes are not needed
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Shadow + g), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Highlight + g), zero);
            continue;
        }
        const __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi32(flatBytes, ones), ones);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row.Alpha + x));
        // Inside the shape (mask 255) at Depth 64 the strength is the plane byte.
        const bool planeIsStrength = unit && _mm_movemask_epi8(_mm_cmpeq_epi8(a, ones)) == 0xFFFF;
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        uint8_t* out[2] = {Shadow + g, Highlight + g};
        for (int i = 0; i < 2; ++i) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PlaneOf(Row, i) + x));
            __m128i k = p;
            if (!planeIsStrength) {
                const __m128i kLo = StrengthLanesSse2(_mm_unpacklo_epi8(p, zero), aLo, depth16, unit);
                const __m128i kHi = StrengthLanesSse2(_mm_unpackhi_epi8(p, zero), aHi, depth16, unit);
                k = _mm_packus_epi16(kLo, kHi);
            }
            k = _mm_and_si128(k, keep);
            any[i] = _mm_or_si128(any[i], k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i]), k);
        }
    }
    if (g < Count) GroupStrengthsScalar(Row, Depth, X + g, Count - g, Shadow + g, Highlight + g);
    uint8_t* strengths[2] = {Shadow, Highlight};
    for (int i = 0; i < 2; ++i) {
        bool tail = false;
        for (int32_t t = g; t < Count; ++t) tail = tail || strengths[i][t] != 0;
        Any[i] = tail || _mm_movemask_epi8(_mm_cmpeq_epi8(any[i], _mm_setzero_si128())) != 0xFFFF;
    }
}
#endif  // TESSARY_HAVE_SSE2

inline bool NoCoverage(const SolidColorPass& Pass, const uint8_t* K) {
    return Pass.Op == 0 || (K[0] | K[1] | K[2] | K[3]) == 0;
}

#if TESSARY_HAVE_SSE2
// Strengths are prepared for this many pixels at a time.
constexpr int32_t kChunk = 1024;

// Levels are prepared for a new uniform strength only ahead of a run of at
// least this many pixels sharing it (preparing costs 64 groups and the
// search for the steps).
constexpr int32_t kUniformRun = 128;

// Stretches without coverage at least this long are copied here rather than
// by the fill.
constexpr int32_t kZeroRun = 32;

inline bool ZeroBytes16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

inline uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

#if TESSARY_HAVE_AVX2
// Eight opaque pixels at a time from X on, while there are eight before End
// and all of them are opaque, written from prepared levels (three gathers);
// returns the first pixel not written.
TESSARY_AVX2 inline int32_t UniformLevelsAvx2(const uint32_t (&Levels)[3][256], const uint8_t* In, uint8_t* Out,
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
#endif

// Opaque groups from X on, while they are opaque and before End, written
// from the layer's level steps (Wide: two groups at a time); returns the
// first pixel not written.
template <bool Wide>
int32_t SteppedLevels(const BevelLevelCache& Cache, int Layer, const uint8_t* In, uint8_t* Out, int32_t X,
                      int32_t End) {
    const int32_t steps = Cache.Steps[Layer];
    const auto pattern = [&](const uint8_t* P) { return _mm_load_si128(reinterpret_cast<const __m128i*>(P)); };
#if TESSARY_HAVE_AVX2
    if constexpr (Wide) {
        const auto wide = [&](const uint8_t* P) { return _mm256_broadcastsi128_si256(pattern(P)); };
        const __m256i base = wide(Cache.Base[Layer]), flip = _mm256_set1_epi8(-128);
        const __m256i full = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        __m256i above[BevelLevelCache::kMaxSteps], step[BevelLevelCache::kMaxSteps];
        for (int32_t j = 0; j < steps; ++j) {
            above[j] = wide(Cache.Above[Layer][j]);
            step[j] = wide(Cache.Step[Layer][j]);
        }
        for (; X + 8 <= End; X += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + 4 * X));
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, full), full)) != -1) break;
            const __m256i signedV = _mm256_xor_si256(v, flip);
            __m256i out = _mm256_add_epi8(v, base);
            for (int32_t j = 0; j < steps; ++j)
                out = _mm256_add_epi8(out, _mm256_and_si256(_mm256_cmpgt_epi8(signedV, above[j]), step[j]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 4 * X), out);
        }
        return X;
    }
#endif
    const __m128i base = pattern(Cache.Base[Layer]), flip = _mm_set1_epi8(-128);
    const __m128i full = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    __m128i above[BevelLevelCache::kMaxSteps], step[BevelLevelCache::kMaxSteps];
    for (int32_t j = 0; j < steps; ++j) {
        above[j] = pattern(Cache.Above[Layer][j]);
        step[j] = pattern(Cache.Step[Layer][j]);
    }
    for (; X + 4 <= End; X += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + 4 * X));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, full), full)) != 0xFFFF) break;
        const __m128i signedV = _mm_xor_si128(v, flip);
        __m128i out = _mm_add_epi8(v, base);
        for (int32_t j = 0; j < steps; ++j)
            out = _mm_add_epi8(out, _mm_and_si128(_mm_cmpgt_epi8(signedV, above[j]), step[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4 * X), out);
    }
    return X;
}

// The layer's grouped results of an opaque pixel under strength K per level,
// laid out as PrepareUniformLevels lays them, from the vector rows (the same
// bytes as its plain statement, in a fraction of the time: the strengths of a
// broad slope change often).
template <bool Wide>
void PrepareLevelsVector(const SolidColorPass& Pass, uint8_t K, uint32_t (&Levels)[3][256]) {
    alignas(16) uint8_t src[4 * 256], out[4 * 256], mask[256];
    for (int32_t v = 0; v < 256; ++v) {
        src[4 * v] = src[4 * v + 1] = src[4 * v + 2] = static_cast<uint8_t>(v);
        src[4 * v + 3] = 255;
        mask[v] = K;
    }
#if TESSARY_HAVE_AVX2
    if constexpr (Wide) avx2::SolidColorGroupsAvx2(Pass, src, out, mask, nullptr, 256);
#endif
    if constexpr (!Wide) SolidColorGroupsSse2(Pass, src, out, mask, nullptr, 256);
    for (int32_t v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            Levels[c][v] = static_cast<uint32_t>(out[4 * v + c]) << (8 * c) |
                           (c == 0 ? static_cast<uint32_t>(out[4 * v + 3]) << 24 : 0);
}

// One layer over N grouped pixels (In may be Out). Long stretches without
// coverage are copied (or left alone in place); opaque groups whose four
// strengths are one level K (not 255, which the fill looks up itself) take
// the prepared levels; the rest go to the fill's rows.
template <bool Wide>
void LayerRowVector(const SolidColorPass& Pass, BevelLevelCache& Cache, int Layer, const uint8_t* In, uint8_t* Out,
                    const uint8_t* K, int32_t N) {
    int32_t& CachedK = Cache.K[Layer];
    const uint32_t(&Levels)[3][256] = Cache.Levels[Layer];
    const auto fill = [&](int32_t From, int32_t To) {
        if (From >= To) return;
#if TESSARY_HAVE_AVX2
        if constexpr (Wide) return avx2::SolidColorGroupsAvx2(Pass, In + 4 * From, Out + 4 * From, K + From, nullptr, To - From);
#endif
        SolidColorGroupsSse2(Pass, In + 4 * From, Out + 4 * From, K + From, nullptr, To - From);
    };
    const bool uniformLevels = !IsWholePixelMode(Pass.Mode);
    int32_t pending = 0;  // first group not yet written
    for (int32_t x = 0; x < N;) {
        const uint32_t w = Word(K + x), k = w & 0xFF;
        if (w == 0) {  // a stretch without coverage: copied, or left alone in place
            int32_t end = x + 4;
            while (end + 16 <= N && ZeroBytes16(K + end)) end += 16;
            while (end < N && Word(K + end) == 0) end += 4;
            if (end - x >= kZeroRun) {
                fill(pending, x);
                if (In != Out) std::memcpy(Out + 4 * x, In + 4 * x, 4 * static_cast<std::size_t>(end - x));
                pending = end;
            }
            x = end;
            continue;
        }
        if (!uniformLevels || k == 255 || w != k * 0x01010101u) {
            x += 4;
            continue;
        }
        int32_t end = x + 4;
        const __m128i word = _mm_set1_epi32(static_cast<int32_t>(w));
        while (end + 16 <= N && _mm_movemask_epi8(_mm_cmpeq_epi32(
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + end)), word)) == 0xFFFF)
            end += 16;
        while (end < N && Word(K + end) == w) end += 4;
        if (static_cast<int32_t>(k) != CachedK) {
            if (end - x < kUniformRun) {  // too short to prepare for: left to the fill
                x = end;
                continue;
            }
            PrepareLevelsVector<Wide>(Pass, static_cast<uint8_t>(k), Cache.Levels[Layer]);
            PrepareLevelSteps(Cache, Layer);
            CachedK = static_cast<int32_t>(k);
        }
        fill(pending, x);
        while (x < end) {
            if (Cache.Steps[Layer] >= 0) x = SteppedLevels<Wide>(Cache, Layer, In, Out, x, end);
#if TESSARY_HAVE_AVX2
            else if constexpr (Wide) x = UniformLevelsAvx2(Levels, In, Out, x, end);
#endif
            if (x == end) break;
            // A group the wide steps did not take, opaque or not.
            uint32_t p[4];
            std::memcpy(p, In + 4 * x, 16);
            if ((p[0] & p[1] & p[2] & p[3]) >= 0xFF000000u)
                WriteUniformLevels(Levels, p, Out + 4 * x);
            else
                fill(x, x + 4);  // not opaque throughout
            x += 4;
        }
        pending = end;
    }
    fill(pending, N);
}

// Whether any of the N bytes at K (N a multiple of 4) is non-zero.
inline bool AnyBytes(const uint8_t* K, int32_t N) {
    int32_t x = 0;
    __m128i any = _mm_setzero_si128();
    for (; x + 16 <= N; x += 16) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + x)));
    uint32_t tail = 0;
    for (; x < N; x += 4) tail |= Word(K + x);
    return tail != 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
}

// The two layers over N grouped pixels from their strengths K[0] (shadow)
// and K[1], Src to Out (a buffer, or Dest). A layer without coverage in the
// stretch is skipped (the next layer then reads Src); within a layer, groups
// without coverage are left alone in place and copied otherwise. Returns
// where the result lies (Src when neither layer painted).
template <bool Wide>
const uint8_t* LayersVector(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Out,
                            const uint8_t* const (&K)[2], int32_t N, const bool (&Any)[2]) {
    const uint8_t* in = Src;
    for (int i = 0; i < 2; ++i) {
        if (LayerOf(Layers, i).Op == 0 || !Any[i]) continue;
        LayerRowVector<Wide>(LayerOf(Layers, i), Cache, i, in, Out, K[i], N);
        in = Out;
    }
    return in;
}

// N grouped pixels (at most kChunk) painted from their strengths. Without
// StreamDest the layers write Dest itself. With it, every line of Dest from
// pixel StreamFrom on (a multiple of 4 at a line's start, or 0) is written
// once and never read: stretches without coverage in either layer go from
// Src to Dest past the caches, the rest is painted into Painted and then sent
// on past the caches. The pixels before StreamFrom, whose lines the inputs
// read just before, are written as the stretch is without StreamDest.
template <bool Wide>
void PaintGroupsVector(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                       const uint8_t* const (&K)[2], int32_t N, uint8_t* Painted, int32_t StreamFrom = 0) {
    // The next stretch of the image is asked for while this one is painted.
    for (int32_t x = 0; x < N; x += 16)
        _mm_prefetch(reinterpret_cast<const char*>(Src + 4 * (N + x)), _MM_HINT_NTA);
    const int32_t stored = Layers.StreamDest ? std::clamp(StreamFrom, 0, N) : N;
    if (stored > 0) {
        const bool any[2] = {AnyBytes(K[0], stored), AnyBytes(K[1], stored)};
        const uint8_t* in = LayersVector<Wide>(Layers, Cache, Src, Dest, K, stored, any);
        if (in != Dest) CopyGroups(in, Dest, stored, false);
    }
    if (stored == N) return;
    const auto piece = [&](int32_t From, int32_t To) {
        if (From >= To) return;
        const uint8_t* const k[2] = {K[0] + From, K[1] + From};
        const bool any[2] = {AnyBytes(k[0], To - From), AnyBytes(k[1], To - From)};
        const uint8_t* in = LayersVector<Wide>(Layers, Cache, Src + 4 * From, Painted + 4 * From, k, To - From, any);
        CopyGroups(in, Dest + 4 * From, To - From, true);
    };
    // Long stretches without shadow (a bevel's top) are painted apart, so
    // that the highlight reads them from Src itself.
    const auto paint = [&](int32_t From, int32_t To) {
        int32_t pending = From;
        for (int32_t x = From; x < To;) {
            if (x + 16 <= To) {  // four groups at a time up to the first without shadow
                const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(K[0] + x));
                const unsigned bare =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(k, _mm_setzero_si128())));
                if (bare == 0) {
                    x += 16;
                    continue;
                }
                x += std::countr_zero(bare);  // a strength byte per pixel
            } else if (Word(K[0] + x) != 0) {
                x += 4;
                continue;
            }
            int32_t end = x + 4;
            while (end + 16 <= To && ZeroBytes16(K[0] + end)) end += 16;
            while (end < To && Word(K[0] + end) == 0) end += 4;
            if (end - x >= kZeroRun) {
                piece(pending, x);
                piece(x, end);
                pending = end;
            }
            x = end;
        }
        piece(pending, To);
    };
    const auto bare = [&](int32_t X) { return (Word(K[0] + X) | Word(K[1] + X)) == 0; };
    int32_t pending = stored;  // first pixel not yet written
    for (int32_t x = stored; x < N;) {
        if (!bare(x)) {
            x += 4;
            continue;
        }
        int32_t end = x + 4;
        while (end + 16 <= N && ZeroBytes16(K[0] + end) && ZeroBytes16(K[1] + end)) end += 16;
        while (end < N && bare(end)) end += 4;
        if (end - x >= kZeroRun) {
            paint(pending, x);
            CopyGroups(Src + 4 * x, Dest + 4 * x, end - x, true);
            pending = end;
        }
        x = end;
    }
    paint(pending, N);
}

// The grouped pixels of a row: strengths prepared a stretch at a time, then
// the stretch painted. With Strengths (room for 2 x GroupEnd bytes) the
// strengths of the whole row are worked out first, so that the row's inputs
// may lie in the row of Dest that is painted; StreamFrom as above, for the row.
template <bool Wide>
void BevelGroupsVector(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                       const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths, int32_t StreamFrom) {
    alignas(32) uint8_t k[2][kChunk];
    alignas(32) uint8_t painted[4 * kChunk];
    bool any[2];
    if (Strengths != nullptr) {
        uint8_t* const rows[2] = {Strengths, Strengths + GroupEnd};
        for (int32_t x = 0; x < GroupEnd; x += kChunk)
            GroupStrengthsVector<Wide>(Row, Layers.Depth, x, std::min(kChunk, GroupEnd - x), GroupEnd, rows[0] + x,
                                       rows[1] + x, any);
        for (int32_t x = 0; x < GroupEnd; x += kChunk) {
            const uint8_t* const chunk[2] = {rows[0] + x, rows[1] + x};
            PaintGroupsVector<Wide>(Layers, Cache, Src + 4 * x, Dest + 4 * x, chunk, std::min(kChunk, GroupEnd - x),
                                    painted, StreamFrom - x);
        }
        return;
    }
    for (int32_t x = 0; x < GroupEnd; x += kChunk) {
        const int32_t n = std::min(kChunk, GroupEnd - x);
        GroupStrengthsVector<Wide>(Row, Layers.Depth, x, n, GroupEnd, k[0], k[1], any);
        const uint8_t* const chunk[2] = {k[0], k[1]};
        // With StreamDest the layers paint the stretch into a buffer that then
        // goes to Dest past the caches.
        uint8_t* out = Layers.StreamDest ? painted : Dest + 4 * x;
        const uint8_t* in = LayersVector<Wide>(Layers, Cache, Src + 4 * x, out, chunk, n, any);
        if (Layers.StreamDest || in != out) CopyGroups(in, Dest + 4 * x, n, Layers.StreamDest);
    }
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary::TESSARY_TARGET

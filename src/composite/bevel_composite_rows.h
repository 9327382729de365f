// The grouped rows of the bevel compositor, written once over a target's
// vector type (frame/vec_sse2.h): SSE2 (Wide false) and AVX2 (Wide true:
// strengths 32 pixels at a time, the layers through the colour fill's AVX2
// rows, two groups per wide register). bevel_composite.cpp includes this
// after vec_sse2.h, bevel_composite_avx2.cpp inside its AVX2 region after
// vec_avx2.h; everything here lives in the target's namespace with internal
// linkage, so each file keeps its own code. Each file defines UniformLevels
// in its target's namespace before: the wide form looks opaque pixels up with
// gathers, the SSE2 form leaves them to the groups.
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
// Strengths on 16-bit lanes from plane and mask levels (0..255): p x a / 255,
// then x Depth / 64 limited to 255. Depth is at most 16320 here, where every
// k >= 1 already reaches 255, so the product k x Depth stays below 2^22: its
// high half is non-zero only where the result saturates.
template <typename W>
[[gnu::always_inline]] inline W StrengthLanes(const W& P16, const W& A16, const W& Depth16, bool Unit) {
    const W x = MulLow(P16, A16);
    const W k = ShiftRightLogical<8>(x + ShiftRightLogical<8>(x) + W::Filled(1));  // x / 255, floored
    if (Unit) return k;
    const W lo = MulLow(k, Depth16), hi = MulHighUnsigned(k, Depth16);
    const W big = AndNot(Equal(hi, W::Filled(0)), W::Filled(0x0FFF));
    return ShiftRightLogical<6>(lo) | big;  // above 255 where it saturates
}

// The planes are prefetched this many pixels ahead, a line at a time: they
// are read only beside sloped heights, a pattern the hardware does not follow.
constexpr int32_t kPlanesAhead = 512;

inline void AskForPlanes(const BevelRow& Row, int32_t X, int32_t RowEnd) {
    if (X + kPlanesAhead >= RowEnd) return;
    Prefetch(Row.Alpha + X + kPlanesAhead);
    Prefetch(Row.Highlight + X + kPlanesAhead);
    Prefetch(Row.Shadow + X + kPlanesAhead);
}

// The strengths of the groups from G on, B::kLanes pixels at a time while
// they fit in Count (B, W: a target's bytes and words; the wide form then
// takes what is left in the SSE2 form's). Any[i] is raised where layer i
// has a strength other than 0. Returns the first pixel not done.
template <typename B, typename W>
[[gnu::always_inline]] inline int32_t StrengthSpans(const BevelRow& Row, int32_t X, int32_t G, int32_t Count,
                                                    int32_t RowEnd, int16_t Depth, bool Unit, uint8_t* Shadow,
                                                    uint8_t* Highlight, bool (&Any)[2]) {
    const W depth16 = W::Filled(Depth);
    const B zero = B::Filled(0), ones = B::Filled(255);
    B any[2] = {zero, zero};  // every strength written, or-ed
    for (; G + B::kLanes <= Count; G += B::kLanes) {
        const int32_t x = X + G;
        AskForPlanes(Row, x, RowEnd);
        const B h = B::LoadFrom(Row.Heights + x);
        const B flatBytes = Or(Equal(h, zero), Equal(h, ones));
        if (AllSet(flatBytes)) {  // flat groups only: the planes are not needed
            Store(Shadow + G, zero);
            Store(Highlight + G, zero);
            continue;
        }
        const B keep = AndNot(EqualPixels(flatBytes, ones), ones);
        const B a = B::LoadFrom(Row.Alpha + x);
        // Inside the shape (mask 255) at Depth 64 the strength is the plane byte.
        const bool planeIsStrength = Unit && AllSet(Equal(a, ones));
        // The unpacks and the pack work within each 16 bytes, so they undo each other.
        const W aLo = UnpackLow(a), aHi = UnpackHigh(a);
        uint8_t* out[2] = {Shadow + G, Highlight + G};
        for (int i = 0; i < 2; ++i) {
            const B p = B::LoadFrom(PlaneOf(Row, i) + x);
            B k = p;
            if (!planeIsStrength)
                k = PackSaturated(StrengthLanes(UnpackLow(p), aLo, depth16, Unit),
                                  StrengthLanes(UnpackHigh(p), aHi, depth16, Unit));
            k = And(k, keep);
            any[i] = Or(any[i], k);
            Store(out[i], k);
        }
    }
    for (int i = 0; i < 2; ++i) Any[i] = Any[i] || AnyNonZero(any[i]);
    return G;
}

// The strengths of the two layers (shadow first) for the groups of pixels x
// to x + Count - 1, Count a multiple of 4, 0 throughout a group whose four
// heights are all flat, the target's vectors at a time, then the SSE2 form's,
// the last groups of the range by the plain statement; RowEnd: the row's
// grouped pixels.
inline void GroupStrengthsVector(const BevelRow& Row, int32_t Depth, int32_t X, int32_t Count, int32_t RowEnd,
                                 uint8_t* Shadow, uint8_t* Highlight, bool (&Any)[2]) {
    const bool unit = Depth == 64;
    const int16_t depth = static_cast<int16_t>(std::min(Depth, 64 * 255));
    Any[0] = Any[1] = false;
    int32_t g = StrengthSpans<Bytes, Words>(Row, X, 0, Count, RowEnd, depth, unit, Shadow, Highlight, Any);
    if constexpr (Bytes::kLanes > 16)
        g = StrengthSpans<sse2::Bytes, sse2::Words>(Row, X, g, Count, RowEnd, depth, unit, Shadow, Highlight, Any);
    if (g < Count) GroupStrengthsScalar(Row, Depth, X + g, Count - g, Shadow + g, Highlight + g);
    uint8_t* strengths[2] = {Shadow, Highlight};
    for (int i = 0; i < 2; ++i)
        for (int32_t t = g; t < Count && !Any[i]; ++t) Any[i] = strengths[i][t] != 0;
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


// Opaque groups from X on, while they are opaque and before End, written
// from the layer's level steps, the target's vectors at a time (two groups
// in the wide form); returns the first pixel not written.
inline int32_t SteppedLevels(const BevelLevelCache& Cache, int Layer, const uint8_t* In, uint8_t* Out, int32_t X,
                             int32_t End) {
    constexpr int32_t kPixels = Bytes::kLanes / 4;
    const int32_t steps = Cache.Steps[Layer];
    const Bytes base = Broadcast16(Cache.Base[Layer]), flip = Splat(0x80), full = SplatPixel(0xFF000000u);
    Bytes above[BevelLevelCache::kMaxSteps], step[BevelLevelCache::kMaxSteps];
    for (int32_t j = 0; j < steps; ++j) {
        above[j] = Broadcast16(Cache.Above[Layer][j]);
        step[j] = Broadcast16(Cache.Step[Layer][j]);
    }
    for (; X + kPixels <= End; X += kPixels) {
        const Bytes v = Load(In + 4 * X);
        if (!AllSet(EqualPixels(And(v, full), full))) break;
        const Bytes signedV = Xor(v, flip);
        Bytes out = AddWrapping(v, base);
        for (int32_t j = 0; j < steps; ++j) out = AddWrapping(out, And(GreaterSigned(signedV, above[j]), step[j]));
        Store(Out + 4 * X, out);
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
            if (Cache.Steps[Layer] >= 0) x = SteppedLevels(Cache, Layer, In, Out, x, end);
            else x = UniformLevels(Levels, In, Out, x, end);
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
    // The next stretch of the image is prefetched (non-temporal hint) while this one is painted.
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
            GroupStrengthsVector(Row, Layers.Depth, x, std::min(kChunk, GroupEnd - x), GroupEnd, rows[0] + x,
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
        GroupStrengthsVector(Row, Layers.Depth, x, n, GroupEnd, k[0], k[1], any);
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

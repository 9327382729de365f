// The grouped rows of the solid-colour compositor in its two vector forms:
// SSE2 (Wide false) and AVX2 (Wide true: the two groups of a pair share one
// wide register for the single-precision division). solid_color.cpp includes
// this as it is; solid_color_avx2.cpp includes it with AVX2 code generation
// on. Everything here has internal linkage, so each file keeps its own code
// and no SSE2-only caller can reach an AVX2 copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "arithmetic.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "composite/solid_color.h"
#include "sse2.h"

#if TESSARY_HAVE_SSE2
#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {

#include "composite/pixel_lanes.h"

namespace {

// Table rows at each pixel's own levels: the blend values of the modes whose
// grouped pixels read the table.
inline void RowLookupsSse2(const SolidColorPass& Pass, const uint8_t* Src, __m128i Bl[3]) {
    for (int c = 0; c < 3; ++c) {
        const uint8_t* row = Pass.Row[c];
        Bl[c] = _mm_setr_epi32(row[Src[c]], row[Src[4 + c]], row[Src[8 + c]], row[Src[12 + c]]);
    }
}

inline bool WordIsZero(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

// The colour levels in bytes 0..2 of a pixel word, alpha 0.
inline int32_t ColourWordOf(const SolidColorPass& Pass) { return Pass.Ce[0] | Pass.Ce[1] << 8 | Pass.Ce[2] << 16; }

// Per-call lanes of the grouped kernel: the target's, and the SSE2 ones the
// blend of the groups and the narrow images' settled groups take.
struct GroupConstants {
    __m128i Op16;    // opacity level in eight 16-bit lanes
    __m128i Ce[3];   // colour levels, 32-bit lanes
    __m128i Colour;  // the colour levels in bytes 0..2 of every pixel, alpha 0
    PairLevels OpPair;  // the opacity level in a pair's lanes
    Ints CeLanes[3], ColourLanes;
    Floats CeFloats[3];
    explicit GroupConstants(const SolidColorPass& Pass)
        : Op16(_mm_set1_epi16(static_cast<int16_t>(Pass.Op))), Colour(_mm_set1_epi32(ColourWordOf(Pass))),
          OpPair(PairLevels::Filled(Pass.Op)), ColourLanes(Ints::Filled(ColourWordOf(Pass))) {
        for (int c = 0; c < 3; ++c) {
            Ce[c] = _mm_set1_epi32(Pass.Ce[c]);
            CeLanes[c] = Ints::Filled(Pass.Ce[c]);
            CeFloats[c] = Floats::Filled(static_cast<float>(Pass.Ce[c]));
        }
    }
};

// Pixels that need no division, in every mode and at every opacity: without
// coverage N / D = Cs exactly and the covered alpha of D = 255 As is As (the
// pixel is copied); a transparent pixel (As 0) under coverage w > 0 has P = 0,
// so N = w Ce over D = w is the colour exactly, with the covered alpha of w,
// (w + (w >> 8) + 1) >> 8, or the image's 0. A group of such pixels is
// "settled".
//
// Two settled groups from their pixels, their alphas and coverages in eight
// 16-bit lanes (group 0 low): written and true, or left alone and false.
template <bool GrowAlpha>
inline bool SettledPairSse2(const GroupConstants& K, bool Stream, const __m128i Src[2], __m128i As16, __m128i Cov16,
                            uint8_t* Dest0, uint8_t* Dest1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i clear = _mm_cmpeq_epi16(As16, zero), bare = _mm_cmpeq_epi16(Cov16, zero);
    if (_mm_movemask_epi8(_mm_or_si128(clear, bare)) != 0xFFFF) return false;
    const __m128i paint = _mm_andnot_si128(bare, clear);
    const __m128i alpha = GrowAlpha ? Div255x16Sse2(Cov16) : zero;
    uint8_t* dest[2] = {Dest0, Dest1};
    for (int g = 0; g < 2; ++g) {
        const __m128i p = g == 0 ? _mm_unpacklo_epi16(paint, paint) : _mm_unpackhi_epi16(paint, paint);
        const __m128i a = g == 0 ? _mm_unpacklo_epi16(alpha, zero) : _mm_unpackhi_epi16(alpha, zero);
        const __m128i colour = _mm_or_si128(K.Colour, _mm_slli_epi32(a, 24));
        StoreGroupSse2(dest[g], _mm_or_si128(_mm_and_si128(p, colour), _mm_andnot_si128(p, Src[g])), Stream);
    }
    return true;
}

// Two groups of four pixels (they may be the same group, which is then
// written twice with the same bytes), in the target's registers (one or two
// groups each): the coverages, the alpha products and the tests of both
// groups in the pair's lanes, the rest in each register's. Every pixel is
// read before any is written. Settled pairs (see SettledPairSse2) are looked
// for where the colour grows the alpha (an effect painting outside the
// image, over its transparent pixels); elsewhere they are rare enough that
// the test would cost more than it saves. The blend values of the modes that
// blend are taken a group at a time in SSE2.
template <bool Wide, int32_t Mode, bool HasClip, bool GrowAlpha>
inline __attribute__((always_inline)) void GroupPair(const SolidColorPass& Pass, const GroupConstants& K, bool Stream,
                                                     const uint8_t* Src0, const uint8_t* Src1, uint8_t* Dest0,
                                                     uint8_t* Dest1, const uint8_t* Mask0, const uint8_t* Mask1,
                                                     const uint8_t* Clip0, const uint8_t* Clip1) {
    constexpr int kRegisters = kPairRegisters;
    const uint8_t* const src[2] = {Src0, Src1};
    uint8_t* const dest[2] = {Dest0, Dest1};
    const uint8_t* const mask[2] = {Mask0, Mask1};
    const uint8_t* const clip[2] = {Clip0, Clip1};
    const PairLevels zero = PairLevels::Filled(0);
    PairLevels level = LoadPairLevels(mask);
    if constexpr (HasClip) level = Div255(MulLow(level, LoadPairLevels(clip)));
    const PairLevels cov = MulLow(level, K.OpPair);  // at most 65025: exact in 16 bits
    Bytes px[kRegisters], out[kRegisters];
    for (int r = 0; r < kRegisters; ++r) px[r] = LoadGroups(src + r * kGroupsPerRegister);
    const PairLevels as = PairAlpha(px);
    if constexpr (GrowAlpha) {
        const PairLevels clear = Equal(as, zero), bare = Equal(cov, zero);
        if (AllSet(clear | bare)) {
            Ints paint[kRegisters], alpha[kRegisters];
            WidenMask(AndNot(bare, clear), paint);
            Widen(Div255(cov), alpha);
            for (int r = 0; r < kRegisters; ++r) {
                const Ints colour = K.ColourLanes | ShiftLeft<24>(alpha[r]);
                StoreGroups(dest + r * kGroupsPerRegister, Select(AsBytes(paint[r]), AsBytes(colour), px[r]), Stream);
            }
            return;
        }
    }
    Ints covs[kRegisters], products[kRegisters], voids[kRegisters], alpha[kRegisters];
    Widen(cov, covs);
    Products(as, cov, products);
    WidenMask(Equal(as | cov, zero), voids);  // D = 0
    Weights weights[kRegisters];  // both groups' before either's channels, as the divisions overlap best
    for (int r = 0; r < kRegisters; ++r) weights[r] = WeightsOf(PixelByte<3>(px[r]), covs[r], products[r], voids[r]);
    Ints q[3][kRegisters];
    for (int r = 0; r < kRegisters; ++r) {
        const int g = r * kGroupsPerRegister;
        const Weights& w = weights[r];
        const Ints cs[3] = {PixelByte<0>(px[r]), PixelByte<1>(px[r]), PixelByte<2>(px[r])};
        Ints bl[3] = {cs[0], cs[1], cs[2]};  // read only by the modes that blend
        if constexpr (BlendLanesOf(Mode) == BlendLanes::Given) {
            __m128i half[3][kGroupsPerRegister];
            for (int h = 0; h < kGroupsPerRegister; ++h) {
                // From memory: cheaper than taking a half of a wide register.
                const PixelLanes image = SplitPixelsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[g + h])));
                __m128i b[3];
                GroupBlendSse2<Mode>(image.c, K.Ce, [&](__m128i* Bl) { RowLookupsSse2(Pass, src[g + h], Bl); }, b);
                for (int c = 0; c < 3; ++c) half[c][h] = b[c];
            }
            for (int c = 0; c < 3; ++c) bl[c] = JoinGroups(half[c]);
        }
        for (int c = 0; c < 3; ++c)
            q[c][r] = CompositeChannelLanes<BlendLanesOf(Mode)>(w, cs[c], K.CeLanes[c], K.CeFloats[c], bl[c]);
        if constexpr (GrowAlpha) alpha[r] = Div255Lanes(w.Image + covs[r]);
    }
    PackPair(q, GrowAlpha ? Narrow(alpha) : as, out);
    for (int r = 0; r < kRegisters; ++r) StoreGroups(dest + r * kGroupsPerRegister, out[r], Stream);
}

// A group of four pixels fully covered (mask and clip 255) over an opaque
// image: written from the prepared levels (one word for every pixel where the
// levels are uniform) and true, or left alone and false.
template <bool HasClip>
inline bool OpaqueGroup(const SolidColorPass& Pass, bool Stream, const uint8_t* Src, uint8_t* Dest,
                        const uint8_t* Mask, const uint8_t* Clip) {
    uint32_t m, c = ~0u, p[4];
    std::memcpy(&m, Mask, 4);
    if constexpr (HasClip) std::memcpy(&c, Clip, 4);
    if ((m & c) != ~0u) return false;
    std::memcpy(p, Src, 16);
    if ((p[0] & p[1] & p[2] & p[3]) < 0xFF000000u) return false;
    if (Pass.OpaqueUniform) {
        StoreGroupSse2(Dest, _mm_set1_epi32(static_cast<int32_t>(Pass.OpaqueWord)), Stream);
    } else {
        uint8_t out[16];
        WriteUniformLevels(Pass.OpaqueLevels, p, out);
        StoreGroupSse2(Dest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(out)), Stream);
    }
    return true;
}

// The coverage bytes of four groups (mask, or mask and clip), 16 at x.
template <bool HasClip>
inline __m128i FourGroupLevels(const uint8_t* Mask, const uint8_t* Clip, int32_t x) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + x));
    if constexpr (!HasClip) return m;
    // Only 0 and 255 are asked of these: the lesser of the two planes
    // answers both (the coverage is 0 where either is, full where both are).
    return _mm_min_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Clip + x)));
}

// Four fully covered groups at Src: the word all sixteen results are, when
// every pixel is opaque and UniformOpaque (Opaque), or every pixel is
// transparent (Clear), to Out and true; else false.
inline bool FourCoveredGroupsKnown(const uint8_t* Src, bool UniformOpaque, __m128i Clear, __m128i Opaque,
                                   __m128i& Out) {
    const __m128i* p = reinterpret_cast<const __m128i*>(Src);
    const __m128i v[4] = {_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2),
                          _mm_loadu_si128(p + 3)};
    const __m128i all = _mm_and_si128(_mm_and_si128(v[0], v[1]), _mm_and_si128(v[2], v[3]));
    if (UniformOpaque &&
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(all, 24), _mm_set1_epi32(255))) == 0xFFFF) {
        Out = Opaque;
        return true;
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    Out = Clear;
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 24), _mm_setzero_si128())) == 0xFFFF;
}

// The grouped pixels of one row. Runs of groups without mask (or clip) are
// copied in one piece (a pixel without coverage comes out as it went in);
// fully covered groups of transparent pixels take the colour, and fully
// covered opaque groups the prepared levels, sixteen pixels at a time where
// they can; the other groups go two at a time (settled pairs without the
// division where the alpha grows), or alone before a run or at the end.
template <bool Wide, int32_t Mode, bool HasClip, bool GrowAlpha>
void GroupedRow(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                const uint8_t* Clip, int32_t GroupEnd) {
    const GroupConstants k(Pass);
    const auto uncovered = [&](int32_t x) { return WordIsZero(Mask + x) || (HasClip && WordIsZero(Clip + x)); };
    const uint8_t* clip = HasClip ? Clip : Mask;  // read only with a clip plane
    const bool uniform = Pass.HasOpaqueLevels && Pass.OpaqueUniform;
    const bool stream = Pass.StreamDest;  // kept apart from Pass, which the stores may alias
    const __m128i word = _mm_set1_epi32(static_cast<int32_t>(Pass.OpaqueWord));
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    // A fully covered transparent pixel: the colour with the covered alpha of
    // 255 Op (see SettledPairSse2). Without opacity nothing is covered.
    const int32_t fullCov = 255 * Pass.Op;
    const __m128i clearWord = _mm_or_si128(
        k.Colour, _mm_set1_epi32(static_cast<int32_t>(GrowAlpha ? static_cast<uint32_t>(::tessary::Div255(fullCov)) << 24 : 0u)));
    const bool painted = Pass.Op > 0;
    for (int32_t x = 0; x < GroupEnd;) {
        // Four fully covered groups at a time, all of transparent pixels or
        // all of opaque pixels with a uniform result.
        if (painted && (uniform || Src[4 * x + 3] == 0)) {
            __m128i out;
            while (x + 16 <= GroupEnd &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(FourGroupLevels<HasClip>(Mask, Clip, x), full)) == 0xFFFF &&
                   FourCoveredGroupsKnown(Src + 4 * x, uniform, clearWord, word, out)) {
                for (int i = 0; i < 4; ++i) StoreGroupSse2(Dest + 4 * (x + 4 * i), out, stream);
                x += 16;
            }
            if (x >= GroupEnd) break;
        }
        if (uncovered(x)) {
            int32_t end = x + 4;
            while (end + 16 <= GroupEnd &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(FourGroupLevels<HasClip>(Mask, Clip, end), zero)) == 0xFFFF)
                end += 16;
            while (end < GroupEnd && uncovered(end)) end += 4;
            CopyGroups(Src + 4 * x, Dest + 4 * x, end - x, stream);
            x = end;
            continue;
        }
        // The prepared levels are twelve lookups a group: the wide form
        // computes the normal mode's groups faster unless one word serves
        // them all; for the other modes, whose lanes take the blend of each
        // pixel, the lookups are faster in both forms.
        if (Pass.HasOpaqueLevels && (!Wide || uniform || BlendLanesOf(Mode) != BlendLanes::Effect) &&
            OpaqueGroup<HasClip>(Pass, stream, Src + 4 * x, Dest + 4 * x, Mask + x, clip + x)) {
            x += 4;
            continue;
        }
        const int32_t x1 = x + 4 < GroupEnd && !uncovered(x + 4) ? x + 4 : x;
        GroupPair<Wide, Mode, HasClip, GrowAlpha>(Pass, k, stream, Src + 4 * x, Src + 4 * x1, Dest + 4 * x, Dest + 4 * x1,
                                                  Mask + x, Mask + x1, clip + x, clip + x1);
        x = x1 + 4;
    }
}

using GroupedRowFn = void (*)(const SolidColorPass&, const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int32_t);

template <bool Wide, int32_t Mode>
GroupedRowFn GroupedRowOf(bool HasClip, bool GrowAlpha) {
    if (HasClip) return GrowAlpha ? &GroupedRow<Wide, Mode, true, true> : &GroupedRow<Wide, Mode, true, false>;
    return GrowAlpha ? &GroupedRow<Wide, Mode, false, true> : &GroupedRow<Wide, Mode, false, false>;
}

template <bool Wide, int32_t... Modes>
GroupedRowFn PickGroupedRow(const SolidColorPass& Pass, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn fn = nullptr;
    ((fn = Pass.Mode == Modes ? GroupedRowOf<Wide, Modes>(Pass.HasClip, Pass.GrowAlpha) : fn), ...);
    return fn;
}

template <bool Wide>
GroupedRowFn GroupedRowFor(const SolidColorPass& Pass) {
    return PickGroupedRow<Wide>(Pass, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace
}  // namespace tessary::TESSARY_TARGET
#endif  // TESSARY_HAVE_SSE2

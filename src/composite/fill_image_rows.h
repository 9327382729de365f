// The grouped rows of the fill-image compositor in its two vector forms:
// SSE2 (Wide false) and AVX2 (Wide true: the two groups of a pair share one
// wide register for the coverage, the weights and the single-precision
// division). fill_image.cpp includes this as it is; fill_image_avx2.cpp
// includes it with AVX2 code generation on. Everything here has internal
// linkage, so each file keeps its own code and no SSE2-only caller can reach
// an AVX2 copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "arithmetic.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/fill_image.h"
#include "composite/pixel_core.h"
#include "sse2.h"

#if TESSARY_HAVE_SSE2
#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {

#include "composite/pixel_lanes.h"

namespace {

inline bool WordIsZero(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

// Table cells (Ce, Cs) of four pixels, channel by channel.
inline void TableLookupsSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, __m128i Bl[3]) {
    const uint8_t* t = Pass.Table;
    for (int c = 0; c < 3; ++c)
        Bl[c] = _mm_setr_epi32(t[Fill[c] * 256 + Src[c]], t[Fill[4 + c] * 256 + Src[4 + c]],
                               t[Fill[8 + c] * 256 + Src[8 + c]], t[Fill[12 + c] * 256 + Src[12 + c]]);
}

// Where a row's fill pixels and mask levels come from. The fill image's own
// row and its mask (ImageFill), or a row of levels e with the shape under it
// (LevelFill): the fill pixel is Colours[e] and the mask level Div255(e x
// Shape). Each gives, for the rows below: whether a group surely has no
// coverage (Bare, Bare16 for sixteen pixels), whether its mask levels are all
// 255 (Full, Full16), its four fill pixels (FillGroup, FillAt for sixteen
// pixels in memory), and for a pair of groups the fill pixels in the target's
// registers with the mask levels scaled by the fill alpha (Pair).
struct ImageFill {
    // Whether the pairs stream their stores where Dest is streamed: not
    // here, where a partly covered image is mostly pairs.
    static constexpr bool kStreamPairs = false;
    const uint8_t* Fill;
    const uint8_t* Mask;
    bool Bare(int32_t x) const { return WordIsZero(Mask + x); }
    bool Bare16(int32_t x) const {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + x)),
                                                _mm_setzero_si128())) == 0xFFFF;
    }
    bool Full(int32_t x) const {
        uint32_t m;
        std::memcpy(&m, Mask + x, 4);
        return m == ~0u;
    }
    bool Full16(int32_t x) const {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + x)),
                                                _mm_set1_epi8(-1))) == 0xFFFF;
    }
    __m128i FillGroup(int32_t x) const { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Fill + 4 * x)); }
    const uint8_t* FillAt(int32_t x, uint8_t (&)[64]) const { return Fill + 4 * x; }
    // Held: room for the groups' bytes where they are not in memory (unused
    // here); Groups: the groups in SSE2 registers where the source has them.
    template <bool NeedBytes>
    [[gnu::always_inline]] void Pair(const int32_t (&X)[2], Bytes (&Fe)[kPairRegisters], PairLevels& Level,
                                     const uint8_t* (&At)[2], uint8_t (&)[2][16], __m128i (&)[2]) const {
        const uint8_t* const mask[2] = {Mask + X[0], Mask + X[1]};
        for (int g = 0; g < 2; ++g) At[g] = Fill + 4 * X[g];
        for (int r = 0; r < kPairRegisters; ++r) Fe[r] = LoadGroups(At + r * kGroupsPerRegister);
        // The fill alpha scales the mask level (products below 65536).
        Level = Div255(MulLow(LoadPairLevels(mask), PairAlpha(Fe)));
    }
    // Group G of the pair for the blend: from memory, cheaper than taking a
    // half of a wide register.
    __m128i Group(const uint8_t* const (&At)[2], const __m128i (&)[2], int G) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At[G]));
    }
};

struct LevelFill {
    // A glow's level band is narrow between long copied runs: its pairs
    // stream too, rather than read each line in and mix both stores on it.
    static constexpr bool kStreamPairs = true;
    const uint32_t* Colours;  // 256 fill pixels, by level
    const uint8_t* Levels;
    const uint8_t* Shape;
    // No coverage where the level or the shape is 0 (others may have none
    // too, Div255(e x Shape) = 0: the pair's lanes copy those exactly).
    bool Bare(int32_t x) const {
        uint32_t e, m;
        std::memcpy(&e, Levels + x, 4);
        std::memcpy(&m, Shape + x, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_min_epu8(_mm_cvtsi32_si128(static_cast<int32_t>(e)), _mm_cvtsi32_si128(static_cast<int32_t>(m)));
        return (_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)) & 0xF) == 0xF;
    }
    bool Bare16(int32_t x) const {
        const __m128i low = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Levels + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(Shape + x)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) == 0xFFFF;
    }
    // Div255(e x Shape) is 255 only where both are.
    bool Full(int32_t x) const {
        uint32_t e, m;
        std::memcpy(&e, Levels + x, 4);
        std::memcpy(&m, Shape + x, 4);
        return (e & m) == ~0u;
    }
    bool Full16(int32_t x) const {
        const __m128i both = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Levels + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(Shape + x)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_set1_epi8(-1))) == 0xFFFF;
    }
    __m128i FillGroup(int32_t x) const {
        const uint8_t* e = Levels + x;
        return _mm_setr_epi32(static_cast<int32_t>(Colours[e[0]]), static_cast<int32_t>(Colours[e[1]]),
                              static_cast<int32_t>(Colours[e[2]]), static_cast<int32_t>(Colours[e[3]]));
    }
    const uint8_t* FillAt(int32_t x, uint8_t (&Held)[64]) const {
        for (int32_t i = 0; i < 16; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Held + 4 * i), FillGroup(x + i));
        return Held;
    }
    // The groups' bytes are written to Held only where NeedBytes (the modes
    // whose groups read the blend table).
    template <bool NeedBytes>
    [[gnu::always_inline]] void Pair(const int32_t (&X)[2], Bytes (&Fe)[kPairRegisters], PairLevels& Level,
                                     const uint8_t* (&At)[2], uint8_t (&Held)[2][16], __m128i (&group)[2]) const {
        for (int g = 0; g < 2; ++g) {
            group[g] = FillGroup(X[g]);
            if constexpr (NeedBytes) _mm_store_si128(reinterpret_cast<__m128i*>(Held[g]), group[g]);
            At[g] = Held[g];
        }
        for (int r = 0; r < kPairRegisters; ++r) Fe[r] = AsBytes(JoinGroups(group + r * kGroupsPerRegister));
        const uint8_t* const levels[2] = {Levels + X[0], Levels + X[1]};
        const uint8_t* const shape[2] = {Shape + X[0], Shape + X[1]};
        const PairLevels clip = Div255(MulLow(LoadPairLevels(levels), LoadPairLevels(shape)));
        Level = Div255(MulLow(clip, PairAlpha(Fe)));
    }
    __m128i Group(const uint8_t* const (&)[2], const __m128i (&Groups)[2], int G) const { return Groups[G]; }
};

// Two groups of four pixels (they may be the same group, which is then
// written twice with the same bytes), in the target's registers; every pixel
// is read before any is written. The coverage and the alpha products of both
// groups are formed in the pair's lanes at once, the rest in each register's.
// Lanes without coverage need no shortcut: P = 0 and D = 255 As give N / D =
// Cs exactly, and the lanes where As = 0 too come out as copies. The blend
// values of the modes that blend are taken a group at a time in SSE2.
template <bool Wide, int32_t Mode, typename Source>
inline __attribute__((always_inline)) void GroupPair(const FillImagePass& Pass, PairLevels Op, const Source& From,
                                                     int32_t X0, int32_t X1, const uint8_t* Src, uint8_t* Dest) {
    constexpr int kRegisters = kPairRegisters;
    constexpr bool kGiven = BlendLanesOf(Mode) == BlendLanes::Given;
    constexpr bool kTable = kGiven && GroupsReadTable(Mode);  // the fill's bytes read from memory
    const uint8_t* const src[2] = {Src + 4 * X0, Src + 4 * X1};
    uint8_t* const dest[2] = {Dest + 4 * X0, Dest + 4 * X1};
    const int32_t at[2] = {X0, X1};
    const uint8_t* fill[2];
    alignas(16) uint8_t held[2][16];
    __m128i groups[2];
    Bytes px[kRegisters], fe[kRegisters], out[kRegisters];
    for (int r = 0; r < kRegisters; ++r) px[r] = LoadGroups(src + r * kGroupsPerRegister);
    PairLevels level;
    From.template Pair<kTable>(at, fe, level, fill, held, groups);
    const PairLevels cov = MulLow(level, Op);  // at most 65025
    const PairLevels as = PairAlpha(px);
    Ints covs[kRegisters], products[kRegisters], voids[kRegisters];
    Widen(cov, covs);
    Products(as, cov, products);
    WidenMask(Equal(as | cov, PairLevels::Filled(0)), voids);  // D = 0
    Weights weights[kRegisters];  // both groups' before either's channels, as the divisions overlap best
    for (int r = 0; r < kRegisters; ++r) weights[r] = WeightsOf(PixelByte<3>(px[r]), covs[r], products[r], voids[r]);
    Ints q[3][kRegisters];
    for (int r = 0; r < kRegisters; ++r) {
        const int g = r * kGroupsPerRegister;
        const Ints cs[3] = {PixelByte<0>(px[r]), PixelByte<1>(px[r]), PixelByte<2>(px[r])};
        const Ints ce[3] = {PixelByte<0>(fe[r]), PixelByte<1>(fe[r]), PixelByte<2>(fe[r])};
        Ints bl[3] = {cs[0], cs[1], cs[2]};  // read only by the modes that blend
        if constexpr (kGiven) {
            __m128i half[3][kGroupsPerRegister];
            for (int h = 0; h < kGroupsPerRegister; ++h) {
                // From memory: cheaper than taking a half of a wide register.
                const PixelLanes image = SplitPixelsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[g + h])));
                // The source's own: from memory, or the registers it formed.
                const PixelLanes effect = SplitPixelsSse2(From.Group(fill, groups, g + h));
                __m128i b[3];
                GroupBlendSse2<Mode>(image.c, effect.c,
                                     [&](__m128i* Bl) { TableLookupsSse2(Pass, src[g + h], fill[g + h], Bl); }, b);
                for (int c = 0; c < 3; ++c) half[c][h] = b[c];
            }
            for (int c = 0; c < 3; ++c) bl[c] = JoinGroups(half[c]);
        }
        for (int c = 0; c < 3; ++c)
            q[c][r] = CompositeChannelLanes<BlendLanesOf(Mode)>(weights[r], cs[c], ce[c], ToFloats(ce[c]), bl[c]);
    }
    PackPair(q, as, out);
    for (int r = 0; r < kRegisters; ++r) StoreGroups(dest + r * kGroupsPerRegister, out[r], Source::kStreamPairs && Pass.StreamDest);
}

// A fully covered opaque group from the prepared results: each channel's
// (Ce, Cs) pair, side by side as Cs + 256 Ce in 16-bit lanes, indexes them.
// The pixels are stored one by one (the group was read before).
inline void OpaqueGroupSse2(const uint8_t* Results, __m128i Src, __m128i Fill, uint8_t* Dest) {
    alignas(16) uint16_t index[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(Src, Fill));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(Src, Fill));
    for (int i = 0; i < 4; ++i) {
        const uint32_t out = Results[index[4 * i]] | static_cast<uint32_t>(Results[index[4 * i + 1]]) << 8 |
                             static_cast<uint32_t>(Results[index[4 * i + 2]]) << 16 | 0xFF000000u;
        std::memcpy(Dest + 4 * i, &out, 4);
    }
}

// Whether the 16 pixels at p are all opaque.
inline bool FourGroupsOpaque(const uint8_t* p) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    const __m128i a = _mm_and_si128(_mm_and_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                    _mm_and_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi32(a, 24), _mm_set1_epi32(255))) == 0xFFFF;
}

// The grouped pixels of one row: runs of groups without coverage are copied
// in one piece, fully covered opaque groups take the prepared results
// (sixteen pixels at a time, streamed, where the result is the fill's
// colour), the other groups go through the lanes two at a time (a last one
// alone). The groups are disjoint, so the order in which they are written
// does not matter.
template <bool Wide, int32_t Mode, typename Source>
void GroupedRow(const FillImagePass& Pass, const Source& From, const uint8_t* Src, uint8_t* Dest, int32_t GroupEnd) {
    const PairLevels op = PairLevels::Filled(Pass.Op);
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const auto pair = [&](int32_t x0, int32_t x1) { GroupPair<Wide, Mode>(Pass, op, From, x0, x1, Src, Dest); };
    const bool streamFill = Pass.StreamDest && Pass.Opaque && Pass.OpaqueIsFill;
    alignas(16) uint8_t held[64];
    int32_t pending = -1;  // a group waiting for a partner
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        if (streamFill) {
            while (x + 16 <= GroupEnd && From.Full16(x) && FourGroupsOpaque(Src + 4 * x)) {
                const uint8_t* fill = From.FillAt(x, held);
                if (!FourGroupsOpaque(fill)) break;
                for (int32_t i = 0; i < 16; i += 4)
                    _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 4 * (x + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(fill + 4 * i)));
                x += 16;
            }
            if (x >= GroupEnd) break;
        }
        if (From.Bare(x)) {
            int32_t end = x + 4;
            while (end + 16 <= GroupEnd && From.Bare16(end)) end += 16;
            while (end < GroupEnd && From.Bare(end)) end += 4;
            CopyGroups(Src + 4 * x, Dest + 4 * x, end - x, Pass.StreamDest);
            x = end - 4;
            continue;
        }
        if (Pass.Opaque && From.Full(x)) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * x));
            const __m128i fill = From.FillGroup(x);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(src, fill), alpha), alpha)) == 0xFFFF) {
                if (Pass.OpaqueIsFill)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + 4 * x), _mm_or_si128(fill, alpha));
                else
                    OpaqueGroupSse2(Pass.Opaque, src, fill, Dest + 4 * x);
                continue;
            }
        }
        if (pending < 0) {
            pending = x;
        } else {
            pair(pending, x);
            pending = -1;
        }
    }
    if (pending >= 0) pair(pending, pending);
}

template <typename Source>
using GroupedRowFn = void (*)(const FillImagePass&, const Source&, const uint8_t*, uint8_t*, int32_t);

template <bool Wide, typename Source, int32_t... Modes>
GroupedRowFn<Source> PickGroupedRow(int32_t Mode, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn<Source> fn = nullptr;
    ((fn = Mode == Modes ? &GroupedRow<Wide, Modes, Source> : fn), ...);
    return fn;
}

// The row of a mode, chosen once per call or row.
template <bool Wide, typename Source>
GroupedRowFn<Source> GroupedRowFor(int32_t Mode) {
    return PickGroupedRow<Wide, Source>(Mode, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace
}  // namespace tessary::TESSARY_TARGET
#endif  // TESSARY_HAVE_SSE2

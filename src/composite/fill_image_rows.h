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

// Two groups of four pixels (they may be the same group, which is then
// written twice with the same bytes), in the target's registers; every pixel
// is read before any is written. The coverage and the alpha products of both
// groups are formed in the pair's lanes at once, the rest in each register's.
// Lanes without coverage need no shortcut: P = 0 and D = 255 As give N / D =
// Cs exactly, and the lanes where As = 0 too come out as copies. The blend
// values of the modes that blend are taken a group at a time in SSE2.
template <bool Wide, int32_t Mode>
inline __attribute__((always_inline)) void GroupPair(const FillImagePass& Pass, PairLevels Op, const uint8_t* Src0,
                                                     const uint8_t* Src1, const uint8_t* Fill0, const uint8_t* Fill1,
                                                     uint8_t* Dest0, uint8_t* Dest1, const uint8_t* Mask0,
                                                     const uint8_t* Mask1) {
    constexpr int kRegisters = kPairRegisters;
    const uint8_t* const src[2] = {Src0, Src1};
    const uint8_t* const fill[2] = {Fill0, Fill1};
    uint8_t* const dest[2] = {Dest0, Dest1};
    const uint8_t* const mask[2] = {Mask0, Mask1};
    Bytes px[kRegisters], fe[kRegisters], out[kRegisters];
    for (int r = 0; r < kRegisters; ++r) {
        px[r] = LoadGroups(src + r * kGroupsPerRegister);
        fe[r] = LoadGroups(fill + r * kGroupsPerRegister);
    }
    // The fill alpha scales the mask level (products below 65536).
    const PairLevels level = Div255(MulLow(LoadPairLevels(mask), PairAlpha(fe)));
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
        if constexpr (BlendLanesOf(Mode) == BlendLanes::Given) {
            __m128i half[3][kGroupsPerRegister];
            for (int h = 0; h < kGroupsPerRegister; ++h) {
                // From memory: cheaper than taking a half of a wide register.
                const PixelLanes image = SplitPixelsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[g + h])));
                const PixelLanes effect = SplitPixelsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fill[g + h])));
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
    for (int r = 0; r < kRegisters; ++r) StoreGroups(dest + r * kGroupsPerRegister, out[r], false);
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

// The grouped pixels of one row: runs of groups without mask are copied in
// one piece, fully covered opaque groups take the prepared results (sixteen
// pixels at a time, streamed, where the result is the fill's colour), the
// other groups go through the lanes two at a time (a last one alone). The
// groups are disjoint, so the order in which they are written does not
// matter.
template <bool Wide, int32_t Mode>
void GroupedRow(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                const uint8_t* Mask, int32_t GroupEnd) {
    const PairLevels op = PairLevels::Filled(Pass.Op);
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const auto pair = [&](int32_t x0, int32_t x1) {
        GroupPair<Wide, Mode>(Pass, op, Src + 4 * x0, Src + 4 * x1, Fill + 4 * x0, Fill + 4 * x1, Dest + 4 * x0,
                              Dest + 4 * x1, Mask + x0, Mask + x1);
    };
    const bool streamFill = Pass.StreamDest && Pass.Opaque && Pass.OpaqueIsFill;
    const __m128i full = _mm_set1_epi8(-1);
    int32_t pending = -1;  // a group waiting for a partner
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        if (streamFill) {
            while (x + 16 <= GroupEnd &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + x)),
                                                    full)) == 0xFFFF &&
                   FourGroupsOpaque(Src + 4 * x) && FourGroupsOpaque(Fill + 4 * x)) {
                for (int32_t i = 0; i < 16; i += 4)
                    _mm_stream_si128(reinterpret_cast<__m128i*>(Dest + 4 * (x + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(Fill + 4 * (x + i))));
                x += 16;
            }
            if (x >= GroupEnd) break;
        }
        uint32_t m;
        std::memcpy(&m, Mask + x, 4);
        if (m == 0) {
            int32_t end = x + 4;
            while (end < GroupEnd && WordIsZero(Mask + end)) end += 4;
            CopyGroups(Src + 4 * x, Dest + 4 * x, end - x, Pass.StreamDest);
            x = end - 4;
            continue;
        }
        if (Pass.Opaque && m == ~0u) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * x));
            const __m128i fill = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Fill + 4 * x));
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

using GroupedRowFn = void (*)(const FillImagePass&, const uint8_t*, const uint8_t*, uint8_t*, const uint8_t*,
                              int32_t);

template <bool Wide, int32_t... Modes>
GroupedRowFn PickGroupedRow(int32_t Mode, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn fn = nullptr;
    ((fn = Mode == Modes ? &GroupedRow<Wide, Modes> : fn), ...);
    return fn;
}

template <bool Wide>
GroupedRowFn GroupedRowFor(int32_t Mode) {
    return PickGroupedRow<Wide>(Mode, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace
}  // namespace tessary::TESSARY_TARGET
#endif  // TESSARY_HAVE_SSE2

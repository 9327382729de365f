#include "composite/fill_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {
namespace {

// The fill alpha FA scales the mask level a: FA x a / 255 rounded down.
inline int32_t CoverageOf(const FillImagePass& Pass, int32_t FillAlpha, int32_t Mask) {
    return Div255(FillAlpha * Mask) * Pass.Op;
}

// Blend values of one pixel against its own fill pixel. Grouped pixels take
// the direct form and break whole-pixel ties towards the image; pixels alone
// read the table cell (Ce, Cs) and break ties towards the fill.
inline void BlendPixel(const FillImagePass& Pass, const int32_t Cs[3], const int32_t Ce[3], bool Grouped,
                       int32_t Bl[3]) {
    if (IsWholePixelMode(Pass.Mode)) {
        const bool effect = WholePixelTakesEffect(Pass.Mode, Cs, Ce, !Grouped);
        for (int c = 0; c < 3; ++c) Bl[c] = effect ? Ce[c] : Cs[c];
    } else if (!Grouped || GroupsReadTable(Pass.Mode)) {
        for (int c = 0; c < 3; ++c) Bl[c] = Pass.Table[Ce[c] * 256 + Cs[c]];
    } else {
        for (int c = 0; c < 3; ++c) Bl[c] = BlendDirect(Pass.Mode, Ce[c], Cs[c]);
    }
}

// Writes one pixel; Grouped picks the blend form and the rounding. The source
// and fill pixels are read completely before Dest is written.
inline void PaintPixel(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                       int32_t Mask, bool Grouped) {
    const int32_t Cov = CoverageOf(Pass, Fill[3], Mask);
    const int32_t As = Src[3];
    if (Cov == 0 && As == 0) {
        std::memmove(Dest, Src, 4);
        return;
    }
    const int32_t Cs[3] = {Src[0], Src[1], Src[2]};
    const int32_t Ce[3] = {Fill[0], Fill[1], Fill[2]};
    int32_t Bl[3];
    BlendPixel(Pass, Cs, Ce, Grouped, Bl);
    const CompositeWeights w = WeightsFor(As, Cov);
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
        const int32_t N = CompositeNumerator(As, Cov, w, Cs[c], Ce[c], Bl[c]);
        out[c] = static_cast<uint8_t>(Grouped ? ClampLevel(GroupedQuotient(N, w.D)) : TailLevel(N, w.D));
    }
    out[3] = static_cast<uint8_t>(As);
    std::memcpy(Dest, out, 4);
}

// The plain statement of one group: copied whole when no pixel has coverage
// or image alpha, otherwise pixel by pixel.
void GroupScalar(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                 const uint8_t* Mask) {
    uint8_t in[16], fill[16];
    std::memcpy(in, Src, 16);  // the whole group is read before any of it is written
    std::memcpy(fill, Fill, 16);
    bool allClear = true;
    for (int i = 0; i < kPixelGroup; ++i)
        allClear = allClear && CoverageOf(Pass, fill[4 * i + 3], Mask[i]) == 0 && in[4 * i + 3] == 0;
    if (allClear) {
        std::memcpy(Dest, in, 16);
        return;
    }
    for (int i = 0; i < kPixelGroup; ++i) PaintPixel(Pass, in + 4 * i, fill + 4 * i, Dest + 4 * i, Mask[i], true);
}

inline bool WordIsZero(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

#if TESSARY_HAVE_SSE2
// Table cells (Ce, Cs) of four pixels, channel by channel.
inline void TableLookupsSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, __m128i Bl[3]) {
    const uint8_t* t = Pass.Table;
    for (int c = 0; c < 3; ++c)
        Bl[c] = _mm_setr_epi32(t[Fill[c] * 256 + Src[c]], t[Fill[4 + c] * 256 + Src[4 + c]],
                               t[Fill[8 + c] * 256 + Src[8 + c]], t[Fill[12 + c] * 256 + Src[12 + c]]);
}

// Two groups of four pixels (they may be the same group, which is then
// written twice with the same bytes); every pixel is read before any is
// written. The coverage and the alpha products of both groups are formed on
// 16-bit lanes at once, the rest by the shared lane arithmetic. Lanes without
// coverage need no shortcut: P = 0 and D = 255 As give N / D = Cs exactly, and
// the lanes where As = 0 too come out as copies.
template <int32_t Mode>
inline __attribute__((always_inline)) void GroupPairSse2(const FillImagePass& Pass, __m128i Op16,
                                                         const uint8_t* Src0, const uint8_t* Src1,
                                                         const uint8_t* Fill0, const uint8_t* Fill1, uint8_t* Dest0,
                                                         uint8_t* Dest1, const uint8_t* Mask0, const uint8_t* Mask1) {
    const uint8_t* srcBytes[2] = {Src0, Src1};
    const uint8_t* fillBytes[2] = {Fill0, Fill1};
    const __m128i src[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(Src0)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src1))};
    const __m128i fill[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(Fill0)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(Fill1))};
    const __m128i fa16 = _mm_packs_epi32(_mm_srli_epi32(fill[0], 24), _mm_srli_epi32(fill[1], 24));
    const __m128i level16 = Div255x16Sse2(_mm_mullo_epi16(LoadLevelPairSse2(Mask0, Mask1), fa16));
    const __m128i cov16 = _mm_mullo_epi16(level16, Op16);  // at most 65025: exact in 16 bits
    const __m128i as32[2] = {_mm_srli_epi32(src[0], 24), _mm_srli_epi32(src[1], 24)};
    const __m128i as16 = _mm_packs_epi32(as32[0], as32[1]);
    WeightLanes weights[2];
    __m128i cov[2];
    WeightLanePairSse2(as32, as16, cov16, weights, cov);

    __m128i q[3][2];
    for (int g = 0; g < 2; ++g) {
        const WeightLanes& w = weights[g];
        const PixelLanes px = SplitPixelsSse2(src[g]);
        const PixelLanes fe = SplitPixelsSse2(fill[g]);
        __m128i bl[3];
        GroupBlendSse2<Mode>(px.c, fe.c, [&](__m128i* Bl) { TableLookupsSse2(Pass, srcBytes[g], fillBytes[g], Bl); },
                             bl);
        for (int c = 0; c < 3; ++c)
            q[c][g] = CompositeChannelSse2<BlendLanesOf(Mode)>(w, px.c[c], fe.c[c], _mm_cvtepi32_ps(fe.c[c]), bl[c]);
    }
    __m128i out[2];
    PackPixelPairSse2(q, as16, out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest1), out[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest0), out[0]);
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

// The grouped pixels of one row: runs of groups without mask are copied in
// one piece, fully covered opaque groups take the prepared results, the other
// groups go through the lanes two at a time (a last one alone). The groups
// are disjoint, so the order in which they are written does not matter.
template <int32_t Mode>
void GroupedRowSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                    const uint8_t* Mask, int32_t GroupEnd) {
    const __m128i op16 = _mm_set1_epi16(static_cast<int16_t>(Pass.Op));
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const auto pair = [&](int32_t x0, int32_t x1) {
        GroupPairSse2<Mode>(Pass, op16, Src + 4 * x0, Src + 4 * x1, Fill + 4 * x0, Fill + 4 * x1, Dest + 4 * x0,
                            Dest + 4 * x1, Mask + x0, Mask + x1);
    };
    int32_t pending = -1;  // a group waiting for a partner
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        uint32_t m;
        std::memcpy(&m, Mask + x, 4);
        if (m == 0) {
            int32_t end = x + 4;
            while (end < GroupEnd && WordIsZero(Mask + end)) end += 4;
            if (Src != Dest) std::memmove(Dest + 4 * x, Src + 4 * x, 4 * static_cast<std::size_t>(end - x));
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

template <int32_t... Modes>
GroupedRowFn PickGroupedRow(int32_t Mode, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn fn = nullptr;
    ((fn = Mode == Modes ? &GroupedRowSse2<Modes> : fn), ...);
    return fn;
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace

#if TESSARY_HAVE_SSE2
void FillImageGroupsSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd) {
    PickGroupedRow(Pass.Mode, std::make_integer_sequence<int32_t, kBlendModeCount>{})(Pass, Src, Fill, Dest, Mask,
                                                                                      GroupEnd);
}
#endif  // TESSARY_HAVE_SSE2

void FillImageGroupsScalar(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                           const uint8_t* Mask, int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) GroupScalar(Pass, Src + 4 * x, Fill + 4 * x, Dest + 4 * x, Mask + x);
}

void FillImagePixel(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                    int32_t Mask) {
    PaintPixel(Pass, Src, Fill, Dest, Mask, false);
}

#if TESSARY_HAVE_SSE2
void PrepareOpaqueResults(FillImagePass& Pass, uint8_t* Results) {
    if (IsWholePixelMode(Pass.Mode)) return;  // the choice depends on all three levels
    // One row per fill level Ce: 88 fully covered opaque pixels whose twelve
    // image levels per group run through 0..255 (the last ones repeat 255).
    constexpr int32_t kPixels = 88;
    FillImagePass plain = Pass;
    plain.Opaque = nullptr;
    uint8_t src[4 * kPixels], fill[4 * kPixels], out[4 * kPixels], mask[kPixels];
    std::memset(mask, 255, sizeof mask);
    for (int32_t k = 0; k < 3 * kPixels; ++k) src[4 * (k / 3) + k % 3] = static_cast<uint8_t>(std::min(255, k));
    for (int32_t i = 0; i < kPixels; ++i) src[4 * i + 3] = 255;
    for (int32_t ce = 0; ce < 256; ++ce) {
        for (int32_t i = 0; i < kPixels; ++i) {
            std::memset(fill + 4 * i, ce, 3);
            fill[4 * i + 3] = 255;
        }
        FillImageGroupsSse2(plain, src, fill, out, mask, kPixels);
        for (int32_t k = 0; k < 3 * kPixels; ++k)
            Results[ce * 256 + src[4 * (k / 3) + k % 3]] = out[4 * (k / 3) + k % 3];
    }
    bool isFill = true;
    for (int32_t k = 0; k < kBlendTableSize; ++k) isFill = isFill && Results[k] == (k >> 8);
    Pass.Opaque = Results;
    Pass.OpaqueIsFill = isFill;
}
#endif  // TESSARY_HAVE_SSE2

VX_Status FillImageCompositor::Begin(const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest,
                                     const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                                     int32_t BlendMode, int32_t Opacity) {
    if (VX_Status s = CheckPointers(Src, FillImage, Dest, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    if (!IsBlendMode(BlendMode)) return VX_STATUS_INVALID_PARAMETER;
    Opacity = std::clamp(Opacity, 0, 100);
    table_ = AllocScratch<uint8_t>(kBlendTableSize);
    if constexpr (kUseSse2Groups) opaque_ = AllocScratch<uint8_t>(kBlendTableSize);
    if (!table_ || (kUseSse2Groups && !opaque_)) return VX_STATUS_OUT_OF_MEMORY;
    BuildBlendTable(BlendMode, table_.get());
    pass_ = {BlendMode, PercentToByte(Opacity), table_.get()};
    TESSARY_GROUP_KERNEL(PrepareOpaqueResults(pass_, opaque_.get()), (void)0);
    src_ = Src;
    dest_ = Dest;
    alpha_ = Alpha;
    width_ = Width;
    stride_ = Stride;
    return VX_STATUS_OK;
}

void FillImageCompositor::PaintRow(int32_t y, const uint8_t* FillRow) const {
    const std::size_t imageRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    const uint8_t* src = src_ + imageRow;
    uint8_t* dest = dest_ + imageRow;
    const uint8_t* mask = alpha_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    const int32_t groupEnd = GroupedEnd(width_, kPixelGroup);
    TESSARY_GROUP_KERNEL(FillImageGroupsSse2(pass_, src, FillRow, dest, mask, groupEnd),
                         FillImageGroupsScalar(pass_, src, FillRow, dest, mask, groupEnd));
    for (int32_t x = groupEnd; x < width_; ++x) FillImagePixel(pass_, src + 4 * x, FillRow + 4 * x, dest + 4 * x, mask[x]);
}

VX_Status FillImageComposite(const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest, const uint8_t* Alpha,
                             int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity) {
    FillImageCompositor compositor;
    if (VX_Status s = compositor.Begin(Src, FillImage, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity))
        return s;
    for (int32_t y = 0; y < Height; ++y)
        compositor.PaintRow(y, FillImage + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride));
    return VX_STATUS_OK;
}

}  // namespace tessary

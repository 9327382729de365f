#include "composite/solid_color.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "alloc.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {
namespace {

inline int32_t CoverageOf(const SolidColorPass& Pass, int32_t Mask, int32_t Clip) {
    return (Pass.HasClip ? Div255(Mask * Clip) : Mask) * Pass.Op;
}

// Blend values of one pixel. Grouped pixels take the direct form and break
// whole-pixel ties towards the image; pixels alone take the table rows and
// break ties towards the colour.
inline void BlendPixel(const SolidColorPass& Pass, const int32_t Cs[3], bool Grouped, int32_t Bl[3]) {
    if (IsWholePixelMode(Pass.Mode)) {
        const bool effect = WholePixelTakesEffect(Pass.Mode, Cs, Pass.Ce, !Grouped);
        for (int c = 0; c < 3; ++c) Bl[c] = effect ? Pass.Ce[c] : Cs[c];
    } else if (!Grouped || GroupsReadTable(Pass.Mode)) {
        for (int c = 0; c < 3; ++c) Bl[c] = Pass.Row[c][Cs[c]];
    } else {
        for (int c = 0; c < 3; ++c) Bl[c] = BlendDirect(Pass.Mode, Pass.Ce[c], Cs[c]);
    }
}

// Writes one pixel of coverage Cov; Grouped picks the blend form and rounding.
inline void PaintPixel(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, int32_t Cov, bool Grouped) {
    const int32_t As = Src[3];
    if (Cov == 0 && As == 0) {
        std::memmove(Dest, Src, 4);
        return;
    }
    const int32_t Cs[3] = {Src[0], Src[1], Src[2]};
    int32_t Bl[3];
    BlendPixel(Pass, Cs, Grouped, Bl);
    const CompositeWeights w = WeightsFor(As, Cov);
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
        const int32_t N = CompositeNumerator(As, Cov, w, Cs[c], Pass.Ce[c], Bl[c]);
        out[c] = static_cast<uint8_t>(Grouped ? ClampLevel(GroupedQuotient(N, w.D)) : TailLevel(N, w.D));
    }
    out[3] = static_cast<uint8_t>(Pass.GrowAlpha ? CoveredAlpha(w.D) : As);
    std::memcpy(Dest, out, 4);
}

inline void CopyGroup(const uint8_t* Src, uint8_t* Dest) {
    if (Src != Dest) std::memcpy(Dest, Src, 16);
}

#if TESSARY_HAVE_SSE2
// Table rows at each pixel's own levels: the blend values of the modes whose
// grouped pixels read the table.
inline void RowLookupsSse2(const SolidColorPass& Pass, const uint8_t* Src, __m128i Bl[3]) {
    for (int c = 0; c < 3; ++c) {
        const uint8_t* row = Pass.Row[c];
        Bl[c] = _mm_setr_epi32(row[Src[c]], row[Src[4 + c]], row[Src[8 + c]], row[Src[12 + c]]);
    }
}
#endif  // TESSARY_HAVE_SSE2

inline bool WordIsZero(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

}  // namespace

void SolidColorGroupScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                           const uint8_t* Clip) {
    int32_t cov[4];
    bool allClear = true;
    for (int i = 0; i < kPixelGroup; ++i) {
        cov[i] = CoverageOf(Pass, Mask[i], Pass.HasClip ? Clip[i] : 0);
        allClear = allClear && cov[i] == 0 && Src[4 * i + 3] == 0;
    }
    if (allClear) {
        CopyGroup(Src, Dest);
        return;
    }
    uint8_t in[16];
    std::memcpy(in, Src, 16);  // the whole group is read before any of it is written
    for (int i = 0; i < kPixelGroup; ++i) PaintPixel(Pass, in + 4 * i, Dest + 4 * i, cov[i], true);
}

#if TESSARY_HAVE_SSE2
namespace {

// Per-call lanes of the grouped kernel.
struct GroupConstants {
    __m128i Op16;    // opacity level in eight 16-bit lanes
    __m128i Ce[3];   // colour levels, 32-bit lanes
    __m128 CeF[3];   // the same in single precision
    explicit GroupConstants(const SolidColorPass& Pass) : Op16(_mm_set1_epi16(static_cast<int16_t>(Pass.Op))) {
        for (int c = 0; c < 3; ++c) {
            Ce[c] = _mm_set1_epi32(Pass.Ce[c]);
            CeF[c] = _mm_set1_ps(static_cast<float>(Pass.Ce[c]));
        }
    }
};

// Two groups of four pixels (they may be the same group, which is then
// written twice with the same bytes). Every pixel is read before any is
// written. The coverage and the alpha products are formed on 16-bit lanes for
// both groups at once, the rest by the shared lane arithmetic.
template <int32_t Mode, bool HasClip, bool GrowAlpha>
inline __attribute__((always_inline)) void GroupPairSse2(const SolidColorPass& Pass, const GroupConstants& K,
                                                         const uint8_t* Src0, const uint8_t* Src1, uint8_t* Dest0,
                                                         uint8_t* Dest1, const uint8_t* Mask0, const uint8_t* Mask1,
                                                         const uint8_t* Clip0, const uint8_t* Clip1) {
    __m128i level = LoadLevelPairSse2(Mask0, Mask1);
    if constexpr (HasClip) level = Div255x16Sse2(_mm_mullo_epi16(level, LoadLevelPairSse2(Clip0, Clip1)));
    const __m128i cov16 = _mm_mullo_epi16(level, K.Op16);  // at most 65025: exact in 16 bits
    const __m128i src[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(Src0)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src1))};
    const uint8_t* srcBytes[2] = {Src0, Src1};
    const __m128i as32[2] = {_mm_srli_epi32(src[0], 24), _mm_srli_epi32(src[1], 24)};
    const __m128i as16 = _mm_packs_epi32(as32[0], as32[1]);
    WeightLanes weights[2];
    __m128i covs[2];
    WeightLanePairSse2(as32, as16, cov16, weights, covs);

    __m128i q[3][2], alpha[2];
    for (int g = 0; g < 2; ++g) {
        const WeightLanes& w = weights[g];
        const __m128i cov = covs[g];
        const PixelLanes px = SplitPixelsSse2(src[g]);
        __m128i bl[3];
        GroupBlendSse2<Mode>(px.c, K.Ce, [&](__m128i* Bl) { RowLookupsSse2(Pass, srcBytes[g], Bl); }, bl);
        for (int c = 0; c < 3; ++c)
            q[c][g] = CompositeChannelSse2<BlendLanesOf(Mode)>(w, px.c[c], K.Ce[c], K.CeF[c], bl[c]);
        if constexpr (GrowAlpha) alpha[g] = Div255Sse2(_mm_add_epi32(w.Image, cov));
    }
    __m128i out[2];
    PackPixelPairSse2(q, GrowAlpha ? _mm_packs_epi32(alpha[0], alpha[1]) : as16, out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest1), out[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest0), out[0]);
}

// A group of four pixels fully covered (mask and clip 255) over an opaque
// image: written from the prepared levels and true, or left alone and false.
template <bool HasClip>
inline bool OpaqueGroup(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                        const uint8_t* Clip) {
    uint32_t m, c = ~0u, p[4];
    std::memcpy(&m, Mask, 4);
    if constexpr (HasClip) std::memcpy(&c, Clip, 4);
    if ((m & c) != ~0u) return false;
    std::memcpy(p, Src, 16);
    if ((p[0] & p[1] & p[2] & p[3]) < 0xFF000000u) return false;
    WriteUniformLevels(Pass.OpaqueLevels, p, Dest);
    return true;
}

// The grouped pixels of one row. Runs of groups without mask (or clip) are
// copied in one piece (a pixel without coverage comes out as it went in:
// N / D = Cs exactly, and the covered alpha of D = 255 As is As); fully
// covered opaque groups take the prepared levels; the other groups go two at
// a time, or alone before a run or at the end.
template <int32_t Mode, bool HasClip, bool GrowAlpha>
void GroupedRowSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                    const uint8_t* Clip, int32_t GroupEnd) {
    const GroupConstants k(Pass);
    const auto uncovered = [&](int32_t x) { return WordIsZero(Mask + x) || (HasClip && WordIsZero(Clip + x)); };
    const uint8_t* clip = HasClip ? Clip : Mask;  // read only with a clip plane
    for (int32_t x = 0; x < GroupEnd;) {
        if (uncovered(x)) {
            int32_t end = x + 4;
            while (end < GroupEnd && uncovered(end)) end += 4;
            if (Src != Dest) std::memcpy(Dest + 4 * x, Src + 4 * x, 4 * static_cast<std::size_t>(end - x));
            x = end;
            continue;
        }
        if (Pass.HasOpaqueLevels && OpaqueGroup<HasClip>(Pass, Src + 4 * x, Dest + 4 * x, Mask + x, clip + x)) {
            x += 4;
            continue;
        }
        const int32_t x1 = x + 4 < GroupEnd && !uncovered(x + 4) ? x + 4 : x;
        GroupPairSse2<Mode, HasClip, GrowAlpha>(Pass, k, Src + 4 * x, Src + 4 * x1, Dest + 4 * x, Dest + 4 * x1,
                                                Mask + x, Mask + x1, clip + x, clip + x1);
        x = x1 + 4;
    }
}

using GroupedRowFn = void (*)(const SolidColorPass&, const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int32_t);

template <int32_t Mode>
GroupedRowFn GroupedRowOf(bool HasClip, bool GrowAlpha) {
    if (HasClip) return GrowAlpha ? &GroupedRowSse2<Mode, true, true> : &GroupedRowSse2<Mode, true, false>;
    return GrowAlpha ? &GroupedRowSse2<Mode, false, true> : &GroupedRowSse2<Mode, false, false>;
}

template <int32_t... Modes>
GroupedRowFn PickGroupedRow(const SolidColorPass& Pass, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn fn = nullptr;
    ((fn = Pass.Mode == Modes ? GroupedRowOf<Modes>(Pass.HasClip, Pass.GrowAlpha) : fn), ...);
    return fn;
}

GroupedRowFn GroupedRowFor(const SolidColorPass& Pass) {
    return PickGroupedRow(Pass, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace

void SolidColorGroupsSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                          const uint8_t* Clip, int32_t GroupEnd) {
    GroupedRowFor(Pass)(Pass, Src, Dest, Mask, Pass.HasClip ? Clip : nullptr, GroupEnd);
}

void SolidColorGroupSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                         const uint8_t* Clip) {
    SolidColorGroupsSse2(Pass, Src, Dest, Mask, Clip, 4);
}
#endif  // TESSARY_HAVE_SSE2

void SolidColorGroupsScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                            const uint8_t* Clip, int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup)
        SolidColorGroupScalar(Pass, Src + 4 * x, Dest + 4 * x, Mask + x, Pass.HasClip ? Clip + x : nullptr);
}

void PrepareUniformLevels(const SolidColorPass& Pass, uint8_t Level, uint32_t (&Levels)[3][256]) {
    const uint8_t mask[4] = {Level, Level, Level, Level}, full[4] = {255, 255, 255, 255};
    for (int32_t v = 0; v < 256; v += 4) {
        uint8_t src[16], out[16];
        for (int i = 0; i < 4; ++i) {
            src[4 * i] = src[4 * i + 1] = src[4 * i + 2] = static_cast<uint8_t>(v + i);
            src[4 * i + 3] = 255;
        }
        SolidColorGroupScalar(Pass, src, out, mask, full);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c)
                Levels[c][v + i] = static_cast<uint32_t>(out[4 * i + c]) << (8 * c) |
                                   (c == 0 ? static_cast<uint32_t>(out[4 * i + 3]) << 24 : 0);
    }
}

void PrepareOpaqueLevels(SolidColorPass& Pass) {
    Pass.HasOpaqueLevels = false;
    if (IsWholePixelMode(Pass.Mode)) return;  // the choice depends on all three levels
    PrepareUniformLevels(Pass, 255, Pass.OpaqueLevels);
    Pass.HasOpaqueLevels = true;
}

void SolidColorPixel(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, int32_t Mask, int32_t Clip) {
    PaintPixel(Pass, Src, Dest, CoverageOf(Pass, Mask, Clip), false);
}

VX_Status CompositeSolidColor(const SolidColorTarget& Target, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                              int32_t Green, int32_t Red) {
    if (!IsBlendMode(BlendMode)) return VX_STATUS_INVALID_PARAMETER;
    Opacity = std::clamp(Opacity, 0, 100);
    Scratch<uint8_t> table = AllocScratch<uint8_t>(kBlendTableSize);
    Scratch<uint8_t> rows[3] = {AllocScratch<uint8_t>(256), AllocScratch<uint8_t>(256), AllocScratch<uint8_t>(256)};
    if (!table || !rows[0] || !rows[1] || !rows[2]) return VX_STATUS_OUT_OF_MEMORY;

    SolidColorPass pass{};
    pass.Mode = BlendMode;
    pass.Op = PercentToByte(Opacity);
    pass.Ce[0] = ClampLevel(Blue);  // they index table rows
    pass.Ce[1] = ClampLevel(Green);
    pass.Ce[2] = ClampLevel(Red);
    pass.HasClip = Target.Clip != nullptr;
    pass.GrowAlpha = Target.GrowAlpha;
    BuildBlendTable(BlendMode, table.get());
    if (!IsWholePixelMode(BlendMode))
        for (int c = 0; c < 3; ++c) std::memcpy(rows[c].get(), table.get() + pass.Ce[c] * 256, 256);
    for (int c = 0; c < 3; ++c) pass.Row[c] = rows[c].get();
    if constexpr (kUseSse2Groups) PrepareOpaqueLevels(pass);

    const int32_t groupEnd = GroupedEnd(Target.Width, kPixelGroup);

    for (int32_t y = 0; y < Target.Height; ++y) {
        const std::size_t imageRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Stride);
        const std::size_t maskRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Width);
        const uint8_t* src = Target.Src + imageRow;
        uint8_t* dest = Target.Dest + imageRow;
        const uint8_t* mask = Target.Mask + maskRow;
        const uint8_t* clip = pass.HasClip ? Target.Clip + maskRow : nullptr;
        TESSARY_GROUP_KERNEL(SolidColorGroupsSse2(pass, src, dest, mask, clip, groupEnd),
                             SolidColorGroupsScalar(pass, src, dest, mask, clip, groupEnd));
        for (int32_t x = groupEnd; x < Target.Width; ++x)
            SolidColorPixel(pass, src + 4 * x, dest + 4 * x, mask[x], clip ? clip[x] : 0);
    }
    return VX_STATUS_OK;
}

// ---- the two targets ----

VX_Status FillColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green, int32_t Red) {
    if (VX_Status s = CheckPointers(Src, Dest, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const SolidColorTarget target{Src, Dest, Alpha, nullptr, Width, Height, Stride, false};
    return CompositeSolidColor(target, BlendMode, Opacity, Blue, Green, Red);
}

VX_Status CompositeMaskedColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, const uint8_t* Alpha,
                               int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                               int32_t Blue, int32_t Green, int32_t Red, int32_t InsideFlag) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    // Inside: clipped to the shape, alpha kept. Outside: the effect's own
    // weight, and the alpha grows to cover it.
    const bool inside = InsideFlag != 0;
    const SolidColorTarget target{Src, Dest, EffectMask, inside ? Alpha : nullptr, Width, Height, Stride, !inside};
    return CompositeSolidColor(target, BlendMode, Opacity, Blue, Green, Red);
}

}  // namespace tessary

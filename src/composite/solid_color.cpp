#include "composite/solid_color.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "alloc.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "percent.h"
#include "simd.h"

namespace tessary {
namespace {

inline int32_t CoverageOf(const SolidColorPass& Pass, int32_t Mask, int32_t Clip) {
    return (Pass.HasClip ? MulDiv255(Mask * Clip) : Mask) * Pass.Op;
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
        out[c] = static_cast<uint8_t>(Grouped ? LimitLevel(GroupedQuotient(N, w.D)) : TailLevel(N, w.D));
    }
    out[3] = static_cast<uint8_t>(Pass.GrowAlpha ? CoveredAlpha(w.D) : As);
    std::memcpy(Dest, out, 4);
}

inline void CopyGroup(const uint8_t* Src, uint8_t* Dest) {
    if (Src != Dest) std::memcpy(Dest, Src, 16);
}

// Table rows at each pixel's own levels: the blend values of the modes whose
// grouped pixels read the table.
inline void RowLookupsSse2(const SolidColorPass& Pass, const uint8_t* Src, __m128i Bl[3]) {
    for (int c = 0; c < 3; ++c) {
        const uint8_t* row = Pass.Row[c];
        Bl[c] = _mm_setr_epi32(row[Src[c]], row[Src[4 + c]], row[Src[8 + c]], row[Src[12 + c]]);
    }
}

}  // namespace

void SolidColorGroupScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                           const uint8_t* Clip) {
    int32_t cov[4];
    bool allClear = true;
    for (int i = 0; i < 4; ++i) {
        cov[i] = CoverageOf(Pass, Mask[i], Pass.HasClip ? Clip[i] : 0);
        allClear = allClear && cov[i] == 0 && Src[4 * i + 3] == 0;
    }
    if (allClear) {
        CopyGroup(Src, Dest);
        return;
    }
    uint8_t in[16];
    std::memcpy(in, Src, 16);  // the whole group is read before any of it is written
    for (int i = 0; i < 4; ++i) PaintPixel(Pass, in + 4 * i, Dest + 4 * i, cov[i], true);
}

namespace {

// The grouped kernel with the mode fixed at compile time; Ce holds the colour
// in lanes.
template <int32_t Mode>
inline __attribute__((always_inline)) void GroupSse2(const SolidColorPass& Pass, const __m128i Ce[3], __m128i Op,
                                                     const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                                                     const uint8_t* Clip) {
    // A pixel without coverage comes out as it went in (N / D = Cs exactly and
    // the covered alpha of D = 255 As is As), so such groups are copied.
    uint32_t maskWord, clipWord = 1;
    std::memcpy(&maskWord, Mask, 4);
    if (Pass.HasClip) std::memcpy(&clipWord, Clip, 4);
    if (maskWord == 0 || clipWord == 0) {
        CopyGroup(Src, Dest);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i level = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(maskWord)), zero), zero);
    if (Pass.HasClip) {
        const __m128i clip = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(clipWord)), zero), zero);
        level = MulDiv255Sse2(MulBytesSse2(level, clip));
    }
    const __m128i cov = MulBytesSse2(level, Op);
    const __m128i clear = _mm_cmpeq_epi32(cov, zero);
    if (_mm_movemask_epi8(clear) == 0xFFFF) {
        CopyGroup(Src, Dest);
        return;
    }

    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    const PixelLanes image = SplitPixelsSse2(px);
    __m128i bl[3];
    if constexpr (Mode == kBlendDarkerColor || Mode == kBlendLighterColor) {
        WholePixelGroupSse2(Mode, image.c, Ce, bl);
    } else if constexpr (Mode == kBlendDissolve || Mode == kBlendSoftLight || Mode == kBlendVividLight ||
                         Mode == kBlendPinLight) {
        RowLookupsSse2(Pass, Src, bl);
    } else {
        for (int c = 0; c < 3; ++c) bl[c] = BlendDirectLanes<Mode>(Ce[c], image.c[c]);
    }

    WeightLanes w = WeightsForSse2(image.alpha, cov);
    w.D = _mm_or_si128(w.D, _mm_and_si128(clear, _mm_set1_epi32(1)));  // uncovered lanes are replaced below
    __m128i q[3];
    GroupedQuotientsSse2(image.alpha, cov, w, image.c, Ce, bl, q);
    const __m128i alpha = Pass.GrowAlpha ? MulDiv255Sse2(w.D) : image.alpha;
    __m128i out = PackPixelsSse2(q, alpha);
    out = _mm_or_si128(_mm_and_si128(clear, px), _mm_andnot_si128(clear, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), out);
}

inline bool WordIsZero(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}

// The grouped pixels of one row. Runs of groups without mask (or clip) are
// copied in one piece.
template <int32_t Mode>
void GroupedRowSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                    const uint8_t* Clip, int32_t GroupEnd) {
    const __m128i ce[3] = {_mm_set1_epi32(Pass.Ce[0]), _mm_set1_epi32(Pass.Ce[1]), _mm_set1_epi32(Pass.Ce[2])};
    const __m128i op = _mm_set1_epi32(Pass.Op);
    for (int32_t x = 0; x < GroupEnd;) {
        if (WordIsZero(Mask + x) || (Clip && WordIsZero(Clip + x))) {
            int32_t end = x + 4;
            while (end < GroupEnd && (WordIsZero(Mask + end) || (Clip && WordIsZero(Clip + end)))) end += 4;
            if (Src != Dest) std::memcpy(Dest + 4 * x, Src + 4 * x, 4 * static_cast<std::size_t>(end - x));
            x = end;
            continue;
        }
        GroupSse2<Mode>(Pass, ce, op, Src + 4 * x, Dest + 4 * x, Mask + x, Clip ? Clip + x : nullptr);
        x += 4;
    }
}

using GroupedRowFn = void (*)(const SolidColorPass&, const uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int32_t);

template <int32_t... Modes>
constexpr GroupedRowFn PickGroupedRow(int32_t Mode, std::integer_sequence<int32_t, Modes...>) {
    GroupedRowFn fn = nullptr;
    ((fn = Mode == Modes ? &GroupedRowSse2<Modes> : fn), ...);
    return fn;
}

GroupedRowFn GroupedRowFor(int32_t Mode) {
    return PickGroupedRow(Mode, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace

void SolidColorGroupSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                         const uint8_t* Clip) {
    // One group is a row of four.
    GroupedRowFor(Pass.Mode)(Pass, Src, Dest, Mask, Pass.HasClip ? Clip : nullptr, 4);
}

void GroupedRowScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                      const uint8_t* Clip, int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += 4)
        SolidColorGroupScalar(Pass, Src + 4 * x, Dest + 4 * x, Mask + x, Clip ? Clip + x : nullptr);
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
    pass.Ce[0] = std::clamp(Blue, 0, 255);  // they index table rows
    pass.Ce[1] = std::clamp(Green, 0, 255);
    pass.Ce[2] = std::clamp(Red, 0, 255);
    pass.HasClip = Target.Clip != nullptr;
    pass.GrowAlpha = Target.GrowAlpha;
    BuildBlendTable(BlendMode, table.get());
    if (!IsWholePixelMode(BlendMode))
        for (int c = 0; c < 3; ++c) std::memcpy(rows[c].get(), table.get() + pass.Ce[c] * 256, 256);
    for (int c = 0; c < 3; ++c) pass.Row[c] = rows[c].get();

    const int32_t groupEnd = Target.Width & ~3;
    const GroupedRowFn groupedRow = GroupedRowFor(BlendMode);
    for (int32_t y = 0; y < Target.Height; ++y) {
        const std::size_t imageRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Stride);
        const std::size_t maskRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Width);
        const uint8_t* src = Target.Src + imageRow;
        uint8_t* dest = Target.Dest + imageRow;
        const uint8_t* mask = Target.Mask + maskRow;
        const uint8_t* clip = pass.HasClip ? Target.Clip + maskRow : nullptr;
        if constexpr (kUseSse2Groups)
            groupedRow(pass, src, dest, mask, clip, groupEnd);
        else
            GroupedRowScalar(pass, src, dest, mask, clip, groupEnd);
        for (int32_t x = groupEnd; x < Target.Width; ++x)
            SolidColorPixel(pass, src + 4 * x, dest + 4 * x, mask[x], clip ? clip[x] : 0);
    }
    return VX_STATUS_OK;
}

}  // namespace tessary

#include "composite/solid_color.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "alloc.h"
#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "composite/row_bands.h"
#include "vec_sse2.h"
#define TESSARY_TARGET sse2
#include "composite/solid_color_rows.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {
#if TESSARY_HAVE_SSE2
using namespace sse2;  // the rows' SSE2 form
#endif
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
// Pixels without coverage, and transparent ones, need no division in either
// rounding: without coverage N / D = Cs exactly and the covered alpha of
// D = 255 As is As (a copy); a transparent pixel under coverage w > 0 has
// P = 0, so N = w Ce over D = w gives the colour, with the covered alpha of w.
inline void PaintPixel(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, int32_t Cov, bool Grouped) {
    const int32_t As = Src[3];
    if (Cov == 0) {
        std::memmove(Dest, Src, 4);
        return;
    }
    if (As == 0) {
        const uint8_t out[4] = {static_cast<uint8_t>(Pass.Ce[0]), static_cast<uint8_t>(Pass.Ce[1]),
                                static_cast<uint8_t>(Pass.Ce[2]),
                                static_cast<uint8_t>(Pass.GrowAlpha ? CoveredAlpha(Cov) : 0)};
        std::memcpy(Dest, out, 4);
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
// Any four pixels in a row of pixels, grouped or not: written and true when
// all four are settled (see SettledPairSse2), whose results are the same in
// both roundings; else left alone and false. Clip nullptr: no clip plane.
bool SettledFourSse2(const SolidColorPass& Pass, const GroupConstants& K, const uint8_t* Src, uint8_t* Dest,
                     const uint8_t* Mask, const uint8_t* Clip) {
    __m128i level = LoadLevelPairSse2(Mask, Mask);
    if (Clip) level = Div255x16Sse2(_mm_mullo_epi16(level, LoadLevelPairSse2(Clip, Clip)));
    const __m128i cov16 = _mm_mullo_epi16(level, K.Op16);  // at most 65025: exact in 16 bits
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    const __m128i src[2] = {px, px};
    const __m128i as32 = _mm_srli_epi32(px, 24), as16 = _mm_packs_epi32(as32, as32);
    return Pass.GrowAlpha ? SettledPairSse2<true>(K, false, src, as16, cov16, Dest, Dest)
                          : SettledPairSse2<false>(K, false, src, as16, cov16, Dest, Dest);
}
#endif  // TESSARY_HAVE_SSE2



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
void SolidColorGroupsSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                          const uint8_t* Clip, int32_t GroupEnd) {
    GroupedRowFor<false>(Pass)(Pass, Src, Dest, Mask, Pass.HasClip ? Clip : nullptr, GroupEnd);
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

SolidColorRowFn SolidColorRowFor(GroupForm Form, const SolidColorPass& Pass) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::SolidColorRowAvx2(Pass);
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return GroupedRowFor<false>(Pass);
#endif
    (void)Form;
    (void)Pass;
    return &SolidColorGroupsScalar;
}

void SolidColorGroups(GroupForm Form, const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest,
                      const uint8_t* Mask, const uint8_t* Clip, int32_t GroupEnd) {
    SolidColorRowFor(Form, Pass)(Pass, Src, Dest, Mask, Pass.HasClip ? Clip : nullptr, GroupEnd);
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
    // The normal mode at full opacity, for one: every level gives the colour.
    Pass.OpaqueWord = Pass.OpaqueLevels[0][0] | Pass.OpaqueLevels[1][0] | Pass.OpaqueLevels[2][0];
    Pass.OpaqueUniform = true;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) Pass.OpaqueUniform = Pass.OpaqueUniform && Pass.OpaqueLevels[c][v] == Pass.OpaqueLevels[c][0];
}

void SolidColorPixel(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, int32_t Mask, int32_t Clip) {
    PaintPixel(Pass, Src, Dest, CoverageOf(Pass, Mask, Clip), false);
}

VX_Status CompositeSolidColor(const SolidColorTarget& Target, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                              int32_t Green, int32_t Red) {
    return CompositeSolidColorIn(RunGroupForm(), Target, BlendMode, Opacity, Blue, Green, Red);
}

VX_Status CompositeSolidColorIn(GroupForm Form, const SolidColorTarget& Target, int32_t BlendMode, int32_t Opacity,
                                int32_t Blue, int32_t Green, int32_t Red, const Parallel& Par) {
    if (!IsBlendMode(BlendMode)) return VX_STATUS_INVALID_PARAMETER;
    Opacity = std::clamp(Opacity, 0, 100);
    Scratch<uint8_t> rows[3] = {AllocScratch<uint8_t>(256), AllocScratch<uint8_t>(256), AllocScratch<uint8_t>(256)};
    if (!rows[0] || !rows[1] || !rows[2]) return VX_STATUS_OUT_OF_MEMORY;

    SolidColorPass pass{};
    pass.Mode = BlendMode;
    pass.Op = PercentToByte(Opacity);
    pass.Ce[0] = ClampLevel(Blue);  // they index table rows
    pass.Ce[1] = ClampLevel(Green);
    pass.Ce[2] = ClampLevel(Red);
    pass.HasClip = Target.Clip != nullptr;
    pass.GrowAlpha = Target.GrowAlpha;
    // Only the colour's three rows of the blend table are ever read.
    BuildBlendRows(BlendMode, pass.Ce, {rows[0].get(), rows[1].get(), rows[2].get()});
    for (int c = 0; c < 3; ++c) pass.Row[c] = rows[c].get();
    if (Form != GroupForm::Scalar) PrepareOpaqueLevels(pass);
#if TESSARY_HAVE_SSE2
    pass.StreamDest = Form != GroupForm::Scalar && StreamsDest(Target.Src, Target.Dest, Target.Height, Target.Stride);
#endif

    const int32_t groupEnd = GroupedEnd(Target.Width, kPixelGroup);
    const SolidColorRowFn groups = SolidColorRowFor(Form, pass);
    const auto tail = [&](const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, const uint8_t* Clip,
                          std::size_t Begin, std::size_t End) {
        for (std::size_t x = Begin; x < End; ++x) {
            uint8_t out[4];
            SolidColorPixel(pass, Src + 4 * x, out, Mask[x], Clip ? Clip[x] : 0);
            StorePixel(Dest + 4 * x, out, pass.StreamDest);  // streamed like the rest of the row
        }
    };

    if (groupEnd == 0 && Target.Stride == 4 * Target.Width) {
        // Rows narrower than a group, without padding (never streamed): all
        // pixels are tail pixels, one run through the image, four settled
        // ones at a time where the form has vectors.
        const std::size_t count = static_cast<std::size_t>(Target.Width) * static_cast<std::size_t>(Target.Height);
        const uint8_t* clip = pass.HasClip ? Target.Clip : nullptr;
        std::size_t i = 0;
#if TESSARY_HAVE_SSE2
        if (Form != GroupForm::Scalar) {
            const GroupConstants k(pass);
            for (; i + 4 <= count; i += 4)
                if (!SettledFourSse2(pass, k, Target.Src + 4 * i, Target.Dest + 4 * i, Target.Mask + i,
                                     clip ? clip + i : nullptr))
                    tail(Target.Src, Target.Dest, Target.Mask, clip, i, i + 4);
        }
#endif
        tail(Target.Src, Target.Dest, Target.Mask, clip, i, count);
        return VX_STATUS_OK;
    }
    ForRowBands(Par, Target.Width, Target.Height, [&](int32_t First, int32_t End, int32_t) {
        for (int32_t y = First; y < End; ++y) {
            const std::size_t imageRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Stride);
            const std::size_t maskRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(Target.Width);
            const uint8_t* src = Target.Src + imageRow;
            uint8_t* dest = Target.Dest + imageRow;
            const uint8_t* mask = Target.Mask + maskRow;
            const uint8_t* clip = pass.HasClip ? Target.Clip + maskRow : nullptr;
            if (groupEnd > 0) groups(pass, src, dest, mask, clip, groupEnd);
            tail(src, dest, mask, clip, static_cast<std::size_t>(groupEnd), static_cast<std::size_t>(Target.Width));
        }
#if TESSARY_HAVE_SSE2
        if (pass.StreamDest) _mm_sfence();  // each band's streamed stores ordered before it returns
#endif
    });
    return VX_STATUS_OK;
}

// ---- the two targets ----

VX_Status FillColor(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                    int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                    int32_t Red, const Parallel& Par) {
    if (VX_Status s = CheckPointers(Src, Dest, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const SolidColorTarget target{Src, Dest, Alpha, nullptr, Width, Height, Stride, false};
    return CompositeSolidColorIn(Form, target, BlendMode, Opacity, Blue, Green, Red, Par);
}

VX_Status CompositeMaskedColor(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, const uint8_t* Alpha,
                               int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                               int32_t Blue, int32_t Green, int32_t Red, int32_t InsideFlag, const Parallel& Par) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    // Inside: clipped to the shape, alpha kept. Outside: the effect's own
    // weight, and the alpha grows to cover it.
    const bool inside = InsideFlag != 0;
    const SolidColorTarget target{Src, Dest, EffectMask, inside ? Alpha : nullptr, Width, Height, Stride, !inside};
    return CompositeSolidColorIn(Form, target, BlendMode, Opacity, Blue, Green, Red, Par);
}

}  // namespace tessary

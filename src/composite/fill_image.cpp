#include "composite/fill_image.h"
#include "vec_sse2.h"
#define TESSARY_TARGET sse2
#include "composite/fill_image_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
#if TESSARY_HAVE_SSE2
using namespace sse2;  // the rows' SSE2 form
#endif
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

}  // namespace

#if TESSARY_HAVE_SSE2
void FillImageGroupsSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd) {
    GroupedRowFor<false, ImageFill>(Pass.Mode)(Pass, ImageFill{Fill, Mask}, Src, Dest, GroupEnd);
}

void LevelFillGroupsSse2(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                         const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd) {
    GroupedRowFor<false, LevelFill>(Pass.Mode)(Pass, LevelFill{Colours, Levels, Shape}, Src, Dest, GroupEnd);
}
#endif  // TESSARY_HAVE_SSE2

void FillImageGroupsScalar(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                           const uint8_t* Mask, int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) GroupScalar(Pass, Src + 4 * x, Fill + 4 * x, Dest + 4 * x, Mask + x);
}

namespace {

// The fill pixel and mask level of the pixel at level E over shape level M.
inline int32_t LevelFillPixelOf(const uint32_t* Colours, int32_t E, int32_t M, uint8_t Fill[4]) {
    std::memcpy(Fill, Colours + E, 4);
    return Div255(E * M);
}

}  // namespace

void LevelFillGroupsScalar(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                           const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        uint8_t fill[16], mask[4];
        for (int32_t i = 0; i < kPixelGroup; ++i)
            mask[i] = static_cast<uint8_t>(LevelFillPixelOf(Colours, Levels[x + i], Shape[x + i], fill + 4 * i));
        GroupScalar(Pass, Src + 4 * x, fill, Dest + 4 * x, mask);
    }
}

void LevelFillRow(GroupForm Form, const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src,
                  uint8_t* Dest, const uint8_t* Levels, const uint8_t* Shape, int32_t Width) {
    const int32_t groupEnd = GroupedEnd(Width, kPixelGroup);
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) {
        avx2::LevelFillGroupsAvx2(Pass, Colours, Src, Dest, Levels, Shape, groupEnd);
    } else
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) {
        LevelFillGroupsSse2(Pass, Colours, Src, Dest, Levels, Shape, groupEnd);
    } else
#endif
    {
        (void)Form;
        LevelFillGroupsScalar(Pass, Colours, Src, Dest, Levels, Shape, groupEnd);
    }
    for (int32_t x = groupEnd; x < Width; ++x) {
        uint8_t fill[4];
        const int32_t mask = LevelFillPixelOf(Colours, Levels[x], Shape[x], fill);
        PaintPixel(Pass, Src + 4 * x, fill, Dest + 4 * x, mask, false);
    }
}

void FillImageGroups(GroupForm Form, const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill,
                     uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::FillImageGroupsAvx2(Pass, Src, Fill, Dest, Mask, GroupEnd);
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return FillImageGroupsSse2(Pass, Src, Fill, Dest, Mask, GroupEnd);
#endif
    (void)Form;
    FillImageGroupsScalar(Pass, Src, Fill, Dest, Mask, GroupEnd);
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

VX_Status FillImageCompositor::Begin(GroupForm Form, const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest,
                                     const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                                     int32_t BlendMode, int32_t Opacity) {
    if (VX_Status s = CheckPointers(Src, FillImage, Dest, Alpha)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    if (!IsBlendMode(BlendMode)) return VX_STATUS_INVALID_PARAMETER;
    Opacity = std::clamp(Opacity, 0, 100);
    // The vector forms look fully covered opaque groups up in a second table.
    const bool vector = kHaveSse2 && Form != GroupForm::Scalar;
    table_ = AllocScratch<uint8_t>(kBlendTableSize);
    if (vector) opaque_ = AllocScratch<uint8_t>(kBlendTableSize);
    if (!table_ || (vector && !opaque_)) return VX_STATUS_OUT_OF_MEMORY;
    BuildBlendTable(BlendMode, table_.get());
    pass_ = {BlendMode, PercentToByte(Opacity), table_.get()};
#if TESSARY_HAVE_SSE2
    if (vector) PrepareOpaqueResults(pass_, opaque_.get());
#endif
    form_ = Form;
    // Images larger than the caches: the copied and fill-coloured runs go
    // straight to memory instead of reading Dest's lines in first.
#if TESSARY_HAVE_SSE2
    pass_.StreamDest = form_ != GroupForm::Scalar && StreamsDest(Src, Dest, Height, Stride);
#endif
    src_ = Src;
    dest_ = Dest;
    alpha_ = Alpha;
    width_ = Width;
    height_ = Height;
    stride_ = Stride;
    return VX_STATUS_OK;
}

FillImageCompositor::~FillImageCompositor() {
#if TESSARY_HAVE_SSE2
    if (pass_.StreamDest) _mm_sfence();  // the streamed stores ordered before the call returns
#endif
}

void FillImageCompositor::FenceBand() const {
#if TESSARY_HAVE_SSE2
    if (pass_.StreamDest) _mm_sfence();
#endif
}

void FillImageCompositor::PaintRow(int32_t y, const uint8_t* FillRow) const {
    const std::size_t imageRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    const uint8_t* src = src_ + imageRow;
    uint8_t* dest = dest_ + imageRow;
    const uint8_t* mask = alpha_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    const int32_t groupEnd = GroupedEnd(width_, kPixelGroup);
    FillImageGroups(form_, pass_, src, FillRow, dest, mask, groupEnd);
    for (int32_t x = groupEnd; x < width_; ++x) FillImagePixel(pass_, src + 4 * x, FillRow + 4 * x, dest + 4 * x, mask[x]);
}

VX_Status FillImageComposite(const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest, const uint8_t* Alpha,
                             int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                             const Parallel& Par) {
    FillImageCompositor compositor;
    if (VX_Status s = compositor.Begin(RunGroupForm(), Src, FillImage, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity))
        return s;
    compositor.PaintRows(Par, [&](int32_t y, int32_t) {
        return FillImage + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
    });
    return VX_STATUS_OK;
}

}  // namespace tessary

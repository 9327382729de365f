// Fill-image compositor: paints a fill image, whose colour and alpha change
// from pixel to pixel, over Src within the shape mask, with a blend mode and
// an opacity; the image's alpha is kept. The gradient and pattern fills hand
// their rendered images to it.
//
// Per pixel the arithmetic is the colour fill's, with the effect level Ce of
// channel c taken from byte c of the fill pixel and the coverage
// ((FA a + (FA a >> 8) + 1) >> 8) x Op, FA being the fill pixel's alpha and a
// its mask level.
#pragma once

#include <cstdint>

#include "alloc.h"
#include "composite/row_bands.h"
#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Checks, in order: Src, FillImage, Dest or Alpha null -> 3; Width or Height
// below 1 -> 1; Stride / Width != 4 -> 1; BlendMode outside 0..22 -> 1; blend
// table allocation failure -> 2. Dest is untouched on every failure. FillImage
// has the geometry of Src (rows Stride bytes apart). Opacity is clamped to
// 0..100. Dest may equal Src (and FillImage may equal either). The rows go
// in bands over Par.
VX_Status FillImageComposite(const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest, const uint8_t* Alpha,
                             int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                             const Parallel& Par = Serial());

// The per-call constants the pixel kernels read.
struct FillImagePass {
    int32_t Mode;
    int32_t Op;            // opacity level 0..255
    const uint8_t* Table;  // the BlendTable of Mode, row t = effect level
    // Grouped results of a fully covered opaque pixel (mask, fill alpha and
    // image alpha 255), which for the channel-wise modes depend on the pair
    // (Ce, Cs) of each channel alone: cell Ce x 256 + Cs, or nullptr. Filled
    // by PrepareOpaqueResults; the SSE2 rows then look such groups up, or
    // copy the fill's colour when every cell is Ce (OpaqueIsFill).
    const uint8_t* Opaque = nullptr;
    bool OpaqueIsFill = false;
    // Whether the vector rows write their copied runs and their runs of the
    // fill's own colour past the caches (a large Dest apart from Src, its
    // rows 16-byte aligned); the compositor orders those stores before it
    // is done.
    bool StreamDest = false;
};

// Fills Results (65536 bytes) from the SSE2 grouped kernel and points
// Pass.Opaque at it; leaves Pass alone for modes 6 and 11.
#if TESSARY_HAVE_SSE2
void PrepareOpaqueResults(FillImagePass& Pass, uint8_t* Results);
#endif

// The grouped pixels of a row, x from 0 to GroupEnd - 1 (a multiple of 4):
// Src, Fill and Dest hold 4-byte pixels, Mask one byte per pixel. Every form
// gives identical bytes.
#if TESSARY_HAVE_SSE2
void FillImageGroupsSse2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd);
#endif
void FillImageGroupsScalar(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                           const uint8_t* Mask, int32_t GroupEnd);
// Only where the processor runs AVX2 (RunGroupForm): two groups per wide
// register, the bytes of the SSE2 rows.
#if TESSARY_HAVE_AVX2
namespace avx2 {
void FillImageGroupsAvx2(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                         const uint8_t* Mask, int32_t GroupEnd);
}  // namespace avx2
#endif
// The grouped pixels in the given form (one the processor runs).
void FillImageGroups(GroupForm Form, const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill,
                     uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd);

// One pixel processed alone (table cell, truncated quotient).
void FillImagePixel(const FillImagePass& Pass, const uint8_t* Src, const uint8_t* Fill, uint8_t* Dest,
                    int32_t Mask);

// Level-coloured rows: a row of levels e and the shape under it stand for the
// fill row and the mask row, the fill pixel of level e being Colours[e] (its
// B, G, R, A bytes) and the mask level Div255(e x Shape). The bytes are those
// of FillImageGroups and FillImagePixel given that fill and mask; the fill is
// formed in registers, so no fill row is written.
#if TESSARY_HAVE_SSE2
void LevelFillGroupsSse2(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                         const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd);
#endif
void LevelFillGroupsScalar(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                           const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd);
#if TESSARY_HAVE_AVX2
namespace avx2 {
void LevelFillGroupsAvx2(const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src, uint8_t* Dest,
                         const uint8_t* Levels, const uint8_t* Shape, int32_t GroupEnd);
}  // namespace avx2
#endif
// A whole row of Width pixels in the given form (one the processor runs): the
// groups, then the tail pixels alone.
void LevelFillRow(GroupForm Form, const FillImagePass& Pass, const uint32_t* Colours, const uint8_t* Src,
                  uint8_t* Dest, const uint8_t* Levels, const uint8_t* Shape, int32_t Width);

// The compositor split into its checks and table (Begin) and its rows
// (PaintRow), for fills that produce their image a row at a time. Begin runs
// every check of FillImageComposite, in its order, with FillImage standing for
// the fill's pointer; PaintRow then composites row y of Src / Dest / Alpha
// with the given fill row.
class FillImageCompositor {
public:
    FillImageCompositor() = default;
    FillImageCompositor(const FillImageCompositor&) = delete;
    FillImageCompositor& operator=(const FillImageCompositor&) = delete;
    ~FillImageCompositor();
    VX_Status Begin(GroupForm Form, const uint8_t* Src, const uint8_t* FillImage, uint8_t* Dest, const uint8_t* Alpha,
                    int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity);
    void PaintRow(int32_t y, const uint8_t* FillRow) const;
    // Every row, in bands over Par (ForRowBands: one band on the calling
    // thread unless the picture is split), FillRow(y, Slot) giving row y's
    // fill (Slot: the thread's, for its own scratch); the same bytes for
    // every split. Each band orders its streamed stores before it returns.
    template <typename F>
    void PaintRows(const Parallel& Par, F&& FillRow) const {
        ForRowBands(Par, width_, height_, [&](int32_t First, int32_t End, int32_t Slot) {
            for (int32_t y = First; y < End; ++y) PaintRow(y, FillRow(y, Slot));
            FenceBand();
        });
    }

private:
    void FenceBand() const;
    Scratch<uint8_t> table_, opaque_;
    FillImagePass pass_{};
    GroupForm form_ = GroupForm::Scalar;  // the call's
    const uint8_t* src_ = nullptr;
    uint8_t* dest_ = nullptr;
    const uint8_t* alpha_ = nullptr;
    int32_t width_ = 0, height_ = 0, stride_ = 0;
};

}  // namespace tessary

/*
 * Composites a canvas row by row against one prepared set of blend tables. Begin must succeed
 * first, since it fills the tables, the pass and the canvas copy that the row methods read. Those
 * methods are const and write to their own destination row, so threads can share one compositor as
 * long as they take different rows. Each thread ends its band with FinishRows, because a store
 * fence orders only the stores of the thread that runs it.
 */
#include "rows.h"

#include <algorithm>

#include "arithmetic.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "sse2.h"

namespace tessary::paint::detail {

RowCompositor::RowCompositor(GroupForm Form, const Allocator* With)
    : form_(Form),
      table_(With, kBlendTableSize),
      // The vector forms look fully covered opaque groups up in a second table.
      opaque_(With, kHaveSse2 && Form != GroupForm::Scalar ? kBlendTableSize : 0) {}

RowCompositor::~RowCompositor() {
#if TESSARY_HAVE_SSE2
    if (pass_.StreamDest) _mm_sfence();
#endif
}

VX_Status RowCompositor::Begin(const Canvas& C, int32_t BlendMode, int32_t Opacity) {
    if (!IsBlendMode(BlendMode)) return VX_STATUS_INVALID_PARAMETER;
    const bool vector = kHaveSse2 && form_ != GroupForm::Scalar;
    if (!table_.ok() || (vector && !opaque_.ok())) return VX_STATUS_OUT_OF_MEMORY;
    BuildBlendTable(BlendMode, table_.data());
    // The whole pass is replaced here, so the opaque results and StreamDest have to be set after
    // it.
    pass_ = {BlendMode, PercentToByte(std::clamp(Opacity, 0, 100)), table_.data()};
#if TESSARY_HAVE_SSE2
    if (vector) PrepareOpaqueResults(pass_, opaque_.data());
    // Images larger than the caches: the copied and fill-coloured runs go
    // straight to memory instead of reading Dest's lines in first.
    pass_.StreamDest = vector && StreamsDest(C.Src, C.Dest, C.Height, C.Stride);
#endif
    canvas_ = C;
    return VX_STATUS_OK;
}

void RowCompositor::FinishRows() const {
#if TESSARY_HAVE_SSE2
    if (pass_.StreamDest) _mm_sfence();
#endif
}

void RowCompositor::PaintRow(int32_t y, const uint8_t* Fill, const uint8_t* Levels) const {
    const uint8_t* src = SrcRow(canvas_, y);
    uint8_t* dest = DestRow(canvas_, y);
    const int32_t width = canvas_.Width, groupEnd = GroupedEnd(width, kPixelGroup);
    FillImageGroups(form_, pass_, src, Fill, dest, Levels, groupEnd);
    for (int32_t x = groupEnd; x < width; ++x)
        FillImagePixel(pass_, src + 4 * x, Fill + 4 * x, dest + 4 * x, Levels[x]);
}

void RowCompositor::PaintLevelRow(int32_t y, const uint32_t* Colours, const uint8_t* Levels) const {
    // Levels and Mask are packed at one byte a pixel, so both are stepped by Width, while the
    // colour rows are stepped by Stride: at width 10, row 3 starts at byte 30 of each plane.
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas_.Width);
    LevelFillRow(form_, pass_, Colours, SrcRow(canvas_, y), DestRow(canvas_, y), Levels + at, canvas_.Mask + at,
                 canvas_.Width);
}

VX_Status CompositeLevelRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity,
                             const Allocator* With, const uint32_t* Colours, const uint8_t* Levels) {
    RowCompositor compositor(Form, With);
    if (VX_Status s = compositor.Begin(C, BlendMode, Opacity)) return s;
    Threads(C).ForRanges(C.Height, kRowBand, [&](int64_t Begin, int64_t End, int32_t) {
        for (int32_t y = static_cast<int32_t>(Begin); y < End; ++y) compositor.PaintLevelRow(y, Colours, Levels);
        compositor.FinishRows();
    });
    return VX_STATUS_OK;
}

}  // namespace tessary::paint::detail

// A paint composited over the canvas a row at a time: the fill-image
// compositor's rows with each fill row, and the row of levels it is laid
// within, drawn just before the row is laid down, so no paint image or
// derived plane of the canvas's size is written or read back.
#pragma once

#include <cstdint>

#include "composite/fill_image.h"
#include "paint.h"
#include "planes.h"
#include "simd.h"

namespace tessary::paint::detail {

// The fill-image compositor's per-call state (its blend table, the grouped
// results of opaque groups, whether Dest is streamed) with the rows taken
// one by one, each with its own fill and level rows.
class RowCompositor {
public:
    RowCompositor(GroupForm Form, const Allocator* With);
    ~RowCompositor();  // orders the streamed stores before the call returns
    RowCompositor(const RowCompositor&) = delete;
    RowCompositor& operator=(const RowCompositor&) = delete;
    // 1 for a blend mode outside 0..22, 2 when the tables could not be had;
    // the canvas is checked already. Opacity is clamped to 0..100.
    VX_Status Begin(const Canvas& C, int32_t BlendMode, int32_t Opacity);
    // Row y of the canvas: Fill and Levels hold its Width pixels and levels.
    void PaintRow(int32_t y, const uint8_t* Fill, const uint8_t* Levels) const;

private:
    GroupForm form_;
    Block table_, opaque_;
    FillImagePass pass_{};
    Canvas canvas_;
};

// The fill and level rows of one canvas row.
struct PaintedRow {
    const uint8_t* Fill;
    const uint8_t* Levels;
};

// Begin, then for each row y: Row(y, Buffer) gives the row's fill (drawn
// into Buffer, 4 x Width bytes, or found elsewhere) and levels, the row is
// composited, and After(y, Fill) runs. Only the rows write Dest.
template <typename MakeRow, typename AfterRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity, uint8_t* Buffer,
                        const Allocator* With, MakeRow&& Row, AfterRow&& After) {
    RowCompositor compositor(Form, With);
    if (VX_Status s = compositor.Begin(C, BlendMode, Opacity)) return s;
    for (int32_t y = 0; y < C.Height; ++y) {
        const PaintedRow row = Row(y, Buffer);
        compositor.PaintRow(y, row.Fill, row.Levels);
        After(y, row.Fill);
    }
    return VX_STATUS_OK;
}

template <typename MakeRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity, uint8_t* Buffer,
                        const Allocator* With, MakeRow&& Row) {
    return CompositeRows(Form, C, BlendMode, Opacity, Buffer, With, Row, [](int32_t, const uint8_t*) {});
}

}  // namespace tessary::paint::detail

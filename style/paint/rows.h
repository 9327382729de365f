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

// Rows a thread takes at a time.
inline constexpr int64_t kRowBand = 16;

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
    // Rows may be painted on several threads at once.
    void PaintRow(int32_t y, const uint8_t* Fill, const uint8_t* Levels) const;
    // Row y with the fill of level e Colours[e] and the level Div255(e x
    // shape) at each pixel, from the row's levels e (LevelFillRow): the bytes
    // of PaintRow given that fill and those levels.
    void PaintLevelRow(int32_t y, const uint32_t* Colours, const uint8_t* Levels) const;
    // Orders the running thread's streamed stores before it hands its rows
    // back (each thread ends its band with it).
    void FinishRows() const;

private:
    GroupForm form_;
    Block table_, opaque_;
    FillImagePass pass_{};
    Canvas canvas_;
};

// The fill and level rows of one canvas row, and the span First .. End - 1
// of pixels the paint was drawn for (End -1: the whole row; 0: none).
struct PaintedRow {
    const uint8_t* Fill;
    const uint8_t* Levels;
    int32_t First = 0, End = -1;
};

// Begin, then every row y, split over the canvas's threads in bands of rows:
// Row(y, Buffer, LevelRow, Extra) gives the row's fill (drawn into Buffer, 4
// x Width bytes, or found elsewhere) and levels (drawn into LevelRow, Width
// bytes, or found elsewhere), the row is composited, and After(y, Row)
// runs. Buffer, LevelRow and Extra (ExtraBytes of scratch) are the running
// thread's own. Only the rows write Dest; 2 when the rows' scratch could not
// be had.
template <typename MakeRow, typename AfterRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity, const Allocator* With,
                        int64_t ExtraBytes, MakeRow&& Row, AfterRow&& After) {
    const Parallel& par = Threads(C);
    // In 64 bits: on a 32-bit build a wide canvas's rows could wrap the sum.
    // The extra scratch starts on a 64-byte boundary (it holds 64-bit values).
    const int64_t rowsBytes = (5 * static_cast<int64_t>(C.Width) + 63) & ~int64_t{63};
    const int64_t slotBytes = (rowsBytes + ExtraBytes + 63) & ~int64_t{63};
    const int32_t slots = par.Threads() < 1 ? 1 : par.Threads();
    Block scratch(With, PlaneBytes(slots, slotBytes));  // 0 bytes (so 2) beyond 31 bits
    if (!scratch.ok()) return VX_STATUS_OUT_OF_MEMORY;
    RowCompositor compositor(Form, With);
    if (VX_Status s = compositor.Begin(C, BlendMode, Opacity)) return s;
    par.ForRanges(C.Height, kRowBand, [&](int64_t Begin, int64_t End, int32_t Slot) {
        uint8_t* buffer = scratch.data() + static_cast<std::size_t>(Slot) * static_cast<std::size_t>(slotBytes);
        uint8_t* levelRow = buffer + 4 * static_cast<std::size_t>(C.Width);
        uint8_t* extra = buffer + static_cast<std::size_t>(rowsBytes);
        for (int32_t y = static_cast<int32_t>(Begin); y < End; ++y) {
            const PaintedRow row = Row(y, buffer, levelRow, extra);
            compositor.PaintRow(y, row.Fill, row.Levels);
            After(y, row);
        }
        compositor.FinishRows();
    });
    return VX_STATUS_OK;
}

// Begin, then every row y of the canvas with the fill of level e Colours[e]
// over the level Div255(e x shape), e from Levels (the canvas's size, one
// byte a pixel): no fill row is drawn. Split over the canvas's threads.
VX_Status CompositeLevelRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity,
                             const Allocator* With, const uint32_t* Colours, const uint8_t* Levels);

template <typename MakeRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, int32_t BlendMode, int32_t Opacity, const Allocator* With,
                        MakeRow&& Row) {
    return CompositeRows(Form, C, BlendMode, Opacity, With, 0, Row, [](int32_t, const PaintedRow&) {});
}

}  // namespace tessary::paint::detail

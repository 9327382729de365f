// A paint composited over the canvas a row at a time: the fill-image
// compositor with each fill row drawn just before it is laid down, so no
// paint image of the canvas's size is ever written or read back.
#pragma once

#include <cstdint>

#include "composite/fill_image.h"
#include "paint.h"
#include "simd.h"

namespace tessary::paint::detail {

// Checks and the blend table as the pattern fill's (the compositor's Begin:
// 1 for the blend mode, 2 for its table), then for each row y: Row(y,
// Buffer) gives the fill row (Width pixels, drawn into Buffer, 4 x Width
// bytes, or found elsewhere), the compositor lays it over row y of Src into
// Dest within Levels (Width x Height, packed; Row may write row y of it
// first), and After(y, FillRow) runs. Only the rows write Dest.
template <typename MakeRow, typename AfterRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, const uint8_t* Levels, int32_t BlendMode, int32_t Opacity,
                        uint8_t* Buffer, MakeRow&& Row, AfterRow&& After) {
    FillImageCompositor compositor;
    if (VX_Status s = compositor.Begin(Form, C.Src, Buffer, C.Dest, Levels, C.Width, C.Height, C.Stride, BlendMode,
                                       Opacity))
        return s;
    for (int32_t y = 0; y < C.Height; ++y) {
        const uint8_t* fill = Row(y, Buffer);
        compositor.PaintRow(y, fill);
        After(y, fill);
    }
    return VX_STATUS_OK;
}

template <typename MakeRow>
VX_Status CompositeRows(GroupForm Form, const Canvas& C, const uint8_t* Levels, int32_t BlendMode, int32_t Opacity,
                        uint8_t* Buffer, MakeRow&& Row) {
    return CompositeRows(Form, C, Levels, BlendMode, Opacity, Buffer, Row, [](int32_t, const uint8_t*) {});
}

}  // namespace tessary::paint::detail

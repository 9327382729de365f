// The steps of a stroke painted with a gradient or a pattern.
#pragma once

#include <cstdint>

#include "paint.h"
#include "planes.h"
#include "simd.h"

namespace tessary::paint::detail {

// Outside and centre strokes grow the image's alpha; inside strokes keep it.
bool StrokeGrowsAlpha(int32_t Position);

// The stroke's band into Band (Width x Height) from the core's stroke mask
// builders in the call's form; the inside band is then clipped to the shape
// (ClipLevels) a row at a time, into a row of its own.
VX_Status StrokeBand(GroupForm Form, const Canvas& C, const FilledStroke& S, uint8_t* Band);

// Out[i] = Div255(Levels[i] x Mask[i]): the inside stroke's band clipped to
// the shape (header text).
void ClipLevels(const uint8_t* Levels, const uint8_t* Mask, uint8_t* Out, int32_t Count);

// Byte 3 of every pixel of a Dest row the stroke covers, as the colour
// stroke grows it: cov = Div255(PA x band) x Op over the alpha Dest still
// holds, PA byte 3 of the row's Paint pixel.
void GrowStrokeAlphaRow(uint8_t* Dest, const uint8_t* Band, const uint8_t* Paint, int32_t Width, int32_t Op);

// The shape-burst paint a row at a time: the column distances of each side
// the stroke measures over the whole canvas first, then each row's colours
// where its levels are above 0 (elsewhere Fill is left as it is).
class ShapeBurstRows {
public:
    ShapeBurstRows(const Canvas& C, const FilledStroke& S, const Allocator* With);
    // False when the ramps or the column planes could not be had (2).
    bool ok() const { return ramp16_.ok() && ramp8_.ok() && columns_.ok(); }
    // Row y of the paint into Fill; Scratch is DistanceRowBytes(Width)
    // bytes of the running thread's own.
    void Row(int32_t y, const uint8_t* Levels, uint8_t* Fill, void* Scratch) const;

private:
    bool Measures(bool Inside) const;
    uint8_t* Columns(bool Inside) const;
    Block ramp16_, ramp8_, columns_;
    const uint8_t* mask_;
    int32_t width_, height_, position_;
    bool dither_, mirror_ = false;
    float k_ = 1.0f, c_ = 0.0f;
    int32_t cap_ = 1;
};

// The pattern's scaled size, or false when it does not fit in 31 bits.
bool PatternTileSize(const PatternPaint& P, int32_t* TileWidth, int32_t* TileHeight);

// The scaled pattern moved by its phase, TileWidth x TileHeight packed BGRA.
VX_Status PatternTile(const PatternPaint& P, int32_t TileWidth, int32_t TileHeight, uint8_t* Tile,
                      const Allocator* With);

}  // namespace tessary::paint::detail

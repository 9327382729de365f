// The steps of a stroke painted with a gradient or a pattern.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// Outside and centre strokes grow the image's alpha; inside strokes keep it.
bool StrokeGrowsAlpha(int32_t Position);

// The stroke's band into Band (Width x Height): outside and centre the band
// itself, inside the band clipped to the shape (header text). Work is a
// packed Width x Height BGRA plane it may overwrite.
VX_Status StrokeBand(const Canvas& C, const FilledStroke& S, uint8_t* Work, uint8_t* Band);

// Byte 3 of every Dest pixel the stroke covers, as the colour stroke grows
// it: cov = Div255(PA x band) x op over the alpha Dest still holds. Paint is
// tiled from the top-left (PaintWidth x PaintHeight, packed).
void GrowStrokeAlpha(const Canvas& C, const uint8_t* Band, const uint8_t* Paint, int32_t PaintWidth,
                     int32_t PaintHeight, int32_t Opacity);

// The shape-burst fill image where Band is above 0 (0 elsewhere).
VX_Status ShapeBurstFill(const Canvas& C, const FilledStroke& S, const uint8_t* Band, uint8_t* Fill,
                         const Allocator* With);

// The pattern's scaled size, or false when it does not fit in 31 bits.
bool PatternTileSize(const PatternPaint& P, int32_t* TileWidth, int32_t* TileHeight);

// The scaled pattern moved by its phase, TileWidth x TileHeight packed BGRA.
VX_Status PatternTile(const PatternPaint& P, int32_t TileWidth, int32_t TileHeight, uint8_t* Tile,
                      const Allocator* With);

}  // namespace tessary::paint::detail

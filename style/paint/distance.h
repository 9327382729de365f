// Exact Euclidean distances to the shape's edge for the shape-burst
// gradient, limited to what a stroke of a given size can see: a pass down
// the columns over the whole canvas, then each row on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// The column distances of one side (Mask >= 128 is the shape; a feature is
// a pixel of the other side): G(x, y) = the vertical distance to the
// nearest feature of column x, at most Cap + 1 (Cap <= 253). G is Width x
// Height bytes.
void ColumnDistances(const uint8_t* Mask, int32_t Width, int32_t Height, bool Inside, int32_t Cap, uint8_t* G);

// Scratch one row pass needs on a canvas Width pixels wide (in 64 bits: it
// is many times the width).
int64_t DistanceRowBytes(int32_t Width);

// For every pixel x of row y with WantRow[x] != 0 whose side is Inside,
// calls Visit(x, d2) with the squared distance to the nearest feature
// within the canvas (beyond the canvas: outside the shape for the outside
// distance, the shape for the inside one, so neither is ever nearer), in
// increasing x. Distances above Cap come out as some value above Cap^2.
// G holds the side's column distances; Scratch, DistanceRowBytes(Width)
// bytes, is the caller's (one per thread).
template <typename VisitFn>
void RowDistances(const uint8_t* Mask, const uint8_t* WantRow, const uint8_t* G, int32_t Width, int32_t y, bool Inside,
                  int32_t Cap, void* Scratch, VisitFn Visit);

}  // namespace tessary::paint::detail

#include "distance_impl.h"

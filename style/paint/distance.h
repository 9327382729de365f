// Exact Euclidean distances to the shape's edge for the shape-burst
// gradient, limited to what a stroke of a given size can see.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// Scratch the distance pass needs for a Width x Height canvas.
std::size_t DistanceScratchBytes(int32_t Width, int32_t Height);

// For every pixel with Want[i] != 0 whose side (Mask >= 128 is the shape)
// is Inside, calls Visit(x, y, d2) with the squared distance to the nearest
// pixel of the other side within the canvas (beyond the canvas: outside the
// shape for the outside distance, the shape for the inside one, so neither
// is ever nearer). Distances above Cap come out as some value above Cap^2.
template <typename VisitFn>
void ForEachDistance(const uint8_t* Mask, const uint8_t* Want, int32_t Width, int32_t Height, bool Inside,
                     int32_t Cap, void* Scratch, VisitFn Visit);

}  // namespace tessary::paint::detail

#include "distance_impl.h"

// Disc-shaped dilation (maximum) and erosion (minimum) of an 8-bit
// single-channel mask. Cost per pixel grows linearly with Radius.
#pragma once

#include <cstdint>

#include "tessary.h"

namespace tessary {

// Every output level is the maximum of Src over the digital disc of Radius
// around the pixel; levels outside the image count as 0. Src may equal Dest.
VX_Status DilateMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                     int32_t Stride, int32_t Radius);
// The same with minimum; levels outside the image count as 255.
VX_Status ErodeMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t Radius);

}  // namespace tessary

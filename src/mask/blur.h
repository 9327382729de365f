// Recursive (exponential) blur of 8-bit planes of 1, 3 or 4 interleaved
// channels: each row forward and backward, then each column down and up, in
// 7-bit fixed point. Cost per sample does not depend on Radius.
#pragma once

#include <cstdint>

#include "tessary.h"

namespace tessary {

// Horizontal pass, then the vertical pass on Dest in place. Src may equal Dest.
VX_Status ExpBlur(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                  int32_t Stride, int32_t Radius);
// Rows only: Src -> Dest.
VX_Status ExpBlurHorizontal(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius);
// Columns only: downward from Src, upward over Dest.
VX_Status ExpBlurVertical(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius);

}  // namespace tessary

// Bilinear resampling of 32-bit images in 16.16 fixed point, pixel centres
// mapped onto pixel centres and sample positions clamped to the source.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "tessary.h"

namespace tessary {

// Resamples Source (SourceWidth x SourceHeight pixels, rows SourceStride bytes
// apart) to DestWidth x DestHeight pixels at Dest, rows DestStride bytes apart.
// Null pointer -> 3; a size below 1 -> 1; scratch allocation failure -> 2.
// At equal size the rows are copied.
VX_Status ResizeBilinear(const uint8_t* Source, uint8_t* Dest, int32_t SourceWidth, int32_t SourceHeight,
                         int32_t SourceStride, int32_t DestWidth, int32_t DestHeight, int32_t DestStride);

// The same resampling, computing only columns 0..WindowWidth - 1 and rows
// 0..WindowHeight - 1 of a DestWidth x DestHeight result (sizes in 64 bits, so
// any scaled size can be described); each resampled pixel depends on its own
// position alone, so the window holds exactly those pixels of the full result.
// The window must lie within the result; it is checked like the other sizes.
// The rows go in bands over Par, each thread with its own two rows of
// horizontal sums (allocated before any row is written).
VX_Status ResizeBilinearWindow(const uint8_t* Source, uint8_t* Dest, int32_t SourceWidth, int32_t SourceHeight,
                               int32_t SourceStride, int64_t DestWidth, int64_t DestHeight, int32_t DestStride,
                               int32_t WindowWidth, int32_t WindowHeight, const Parallel& Par = Serial());

}  // namespace tessary

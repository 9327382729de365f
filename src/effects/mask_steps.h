// Steps shared by the mask builders: the checks, the clamps, the split of a
// softness into growth and blur, and the contour-then-noise ending.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "alloc.h"
#include "effects/plane_ops.h"
#include "parallel.h"
#include "simd.h"
#include "status.h"

namespace tessary {

inline int32_t ClampSetting(int32_t Value, int32_t Low, int32_t High) { return std::clamp(Value, Low, High); }

// Bytes in a Width x Height plane, 0 when it cannot be had.
inline std::size_t PlaneBytes(int32_t Width, int32_t Height) { return ByteCount(Width, Height); }

inline VX_Status CheckMaskBuilder(const uint8_t* Alpha, const uint8_t* EffectMask, const uint8_t* CurveTable,
                                  int32_t Width, int32_t Height) {
    if (VX_Status s = CheckPointers(Alpha, EffectMask, CurveTable)) return s;
    return CheckSizes(Width, Height);
}

// The dilation radius taken from Size by a percentage (spread or choke),
// rounded by +49 and integer division; the rest of Size is blurred.
inline int32_t GrowthRadius(int32_t Percent, int32_t Size) { return (Percent * Size + 49) / 100; }

// Whether the noise of a Width x Height mask spreads its rows over Par: on
// threads, beyond the caches (the byte-wise passes' limit).
inline bool NoiseSplits(int32_t Width, int32_t Height, const Parallel& Par) {
    return SplitsPass(Par, static_cast<int64_t>(PlaneBytes(Width, Height)), kPlaneSplitBytes);
}

// The noise table: 2 x Width signed 16-bit values; where the noise splits,
// Height 32-bit row starts after them.
inline Scratch<int16_t> AllocNoiseTable(int32_t Width, int32_t Height = 0, const Parallel& Par = Serial()) {
    const int64_t starts = NoiseSplits(Width, Height, Par) ? 2 * static_cast<int64_t>(Height) : 0;
    return AllocScratch<int16_t>(2 * static_cast<int64_t>(Width) + starts);
}

// Every level through the contour, then the noise when Noise (0..100) is on.
// The contour spreads over Par; the noise draws stay on the calling thread,
// in row order.
void FinishMask(GroupForm Form, uint8_t* EffectMask, int32_t Width, int32_t Height, const uint8_t* CurveTable, int32_t Noise,
                int16_t* NoiseTable, const Parallel& Par = Serial());

// The blur of a one-channel plane in place: the row pass, then (only when it
// succeeded) the column pass, each spread over Par.
VX_Status BlurInPlace(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, int32_t Radius,
                      const Parallel& Par = Serial());

}  // namespace tessary

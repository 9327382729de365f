// The road every one-colour effect takes: entry checks, the effect mask,
// the mask builder, then the compositor. Only the compositor writes Dest,
// so any failure before it leaves Dest untouched; the mask is freed on
// every path.
#pragma once

#include <cstdint>

#include "alloc.h"
#include "effects/mask_steps.h"
#include "status.h"

namespace tessary {

template <typename BuildMask, typename Composite>
VX_Status RunMaskEffect(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                        BuildMask&& Build, Composite&& Paint) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    Scratch<uint8_t> effectMask = AllocScratch<uint8_t>(static_cast<int64_t>(PlaneBytes(Width, Height)));
    if (!effectMask) return VX_STATUS_OUT_OF_MEMORY;
    if (VX_Status s = Build(effectMask.get())) return s;
    return Paint(effectMask.get());
}

}  // namespace tessary

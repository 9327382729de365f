// Status values and the entry checks every operation runs in the same order:
// required pointers (3), sizes below 1 (1), then Stride against the channel
// count. Each helper returns VX_STATUS_OK or the status of the failed check.
#pragma once

#include <cstdint>

#include "tessary.h"

namespace tessary {

// Any null pointer among the arguments, taken in order, is a null reference.
template <typename... P>
inline VX_Status CheckPointers(const P*... pointers) {
    const bool anyNull = ((pointers == nullptr) || ...);
    return anyNull ? VX_STATUS_NULL_REFERENCE : VX_STATUS_OK;
}

inline VX_Status CheckSizes(int32_t Width, int32_t Height) {
    return (Width < 1 || Height < 1) ? VX_STATUS_INVALID_PARAMETER : VX_STATUS_OK;
}

// Stride / Width in signed integer division; only meaningful once Width >= 1.
inline int32_t ChannelCount(int32_t Stride, int32_t Width) { return Stride / Width; }

// The image check shared by every entry point: sizes, then Stride / Width == 4.
inline VX_Status CheckImageGeometry(int32_t Width, int32_t Height, int32_t Stride) {
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    return ChannelCount(Stride, Width) == 4 ? VX_STATUS_OK : VX_STATUS_INVALID_PARAMETER;
}

}  // namespace tessary

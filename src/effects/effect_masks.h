// Mask builders of the one-colour effects: each turns the shape mask Alpha
// into the effect's own mask (Width x Height, packed rows). Checks, in order:
// Alpha, EffectMask or CurveTable null -> 3; Width or Height below 1 -> 1;
// scratch allocation -> 2; then any status of the blur and morphology stages.
// Settings out of range are clamped silently. Form: the grouped kernels'
// form, chosen by the entry point. Par spreads every step but the noise
// (drawn on the calling thread, in row order) over threads; the bytes are
// the same for every thread count and split.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Offset away from the light, spread (dilation), blur, contour, noise.
VX_Status BuildDropShadowMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                              float Angle, int32_t Distance, int32_t Spread, int32_t Size, int32_t Noise,
                              const uint8_t* CurveTable, const Parallel& Par = Serial());

// Offset, inversion, choke (dilation), blur, contour, noise.
VX_Status BuildInnerShadowMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                               float Angle, int32_t Distance, int32_t Choke, int32_t Size, int32_t Noise,
                               const uint8_t* CurveTable, const Parallel& Par = Serial());

// Two opposite offsets combined by exclusive or, blur, contour, and the
// inversion when Invert is exactly 1.
VX_Status BuildGlossMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                         float Angle, int32_t Distance, int32_t Size, int32_t Invert,
                         const uint8_t* CurveTable, const Parallel& Par = Serial());

// Stroke bands: dilated minus shape; the band erosion removes (or, with
// InvertStroke non-zero, the eroded core); dilated minus eroded. Each is
// then softened, contoured and noised.
VX_Status BuildOutsideStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                 int32_t Size, int32_t Soften, int32_t Noise, const uint8_t* CurveTable,
                                 const Parallel& Par = Serial());
VX_Status BuildInsideStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                int32_t Size, int32_t Soften, int32_t InvertStroke, int32_t Noise,
                                const uint8_t* CurveTable, const Parallel& Par = Serial());
VX_Status BuildCenterStrokeMask(GroupForm Form, const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height,
                                int32_t Size, int32_t Soften, int32_t Noise, const uint8_t* CurveTable,
                                const Parallel& Par = Serial());

}  // namespace tessary

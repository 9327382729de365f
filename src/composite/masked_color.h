// Masked-colour compositor: paints one solid colour through a blend mode,
// weighted per pixel by an effect's own mask and the opacity. Used by the
// inner shadow, gloss and stroke effects.
#pragma once

#include <cstdint>

#include "tessary.h"

namespace tessary {

// InsideFlag non-zero: the weight is EffectMask x Alpha / 255 x opacity and the
// image's alpha is kept (the effect only recolours the shape). InsideFlag 0:
// Alpha takes no part in the weight and the output alpha grows to cover the
// effect.
//
// Checks, in order: Src, Dest, EffectMask or Alpha null -> 3; Width or Height
// below 1 -> 1; Stride / Width != 4 -> 1; BlendMode outside 0..22 -> 1; scratch
// allocation failure -> 2. Dest is untouched on every failure. Opacity is
// clamped to 0..100 and the colour levels to 0..255. Dest may equal Src.
VX_Status CompositeMaskedColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                               const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                               int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                               int32_t Red, int32_t InsideFlag);

}  // namespace tessary

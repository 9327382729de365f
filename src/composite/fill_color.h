// Solid-colour compositor behind VX_FillWithColor: paints one colour over
// Src within the shape mask Alpha, with a blend mode and an opacity; the
// image's alpha is kept.
#pragma once

#include <cstdint>

#include "tessary.h"

namespace tessary {

// Checks, in order: Src, Dest or Alpha null -> 3; Width or Height below 1 ->
// 1; Stride / Width != 4 -> 1; BlendMode outside 0..22 -> 1; scratch
// allocation failure -> 2. Dest is untouched on every failure. Dest may
// equal Src.
VX_Status FillColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green, int32_t Red);

}  // namespace tessary

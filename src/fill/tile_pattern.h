// The pattern fill's sizes and tiling: the pattern resized by a percentage,
// then repeated from the top-left corner over the image.
#pragma once

#include <cstdint>

namespace tessary {

// Scaled size of one pattern side: max(1, (Side x Scale + 50) / 100), formed
// in 64 bits (no Scale wraps it) and truncated toward zero; Scale 0 or below
// gives 1.
int64_t ScaledPatternSide(int32_t Side, int32_t Scale);

// One row of the tiled pattern: Out(x) = Row(x mod Period) for x from 0 to
// Width - 1, the row copied whole as often as it fits, then its first
// Width mod Period pixels. Row holds at least min(Period, Width) pixels.
void TilePatternRow(const uint8_t* Row, int64_t Period, uint8_t* Out, int32_t Width);

}  // namespace tessary

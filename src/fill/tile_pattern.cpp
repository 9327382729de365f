/*
 * Sizes a scaled pattern side and repeats a pixel row by block copies.
 */
#include "fill/tile_pattern.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tessary {

int64_t ScaledPatternSide(int32_t Side, int32_t Scale) {
    // Adding 50 rounds halves up: 5 at 50 percent gives 300 / 100 = 3.
    return std::max<int64_t>(1, (static_cast<int64_t>(Side) * Scale + 50) / 100);
}

void TilePatternRow(const uint8_t* Row, int64_t Period, uint8_t* Out, int32_t Width) {
    // The cap at Width makes the narrowing lossless; Period must be at least 1, or x never
    // advances.
    const int32_t period = static_cast<int32_t>(std::min<int64_t>(Period, Width));
    for (int32_t x = 0; x < Width; x += period)
        std::memcpy(Out + 4 * static_cast<std::size_t>(x), Row, 4 * static_cast<std::size_t>(std::min(period, Width - x)));
}

}  // namespace tessary

#pragma once

#include <cstdint>

namespace tessary {

// Opacity percent to level 0..255: clamp to 0..100, then p x 2.55 plus a
// constant just under one half, truncated. The five percentages whose exact
// value ends in .5 (10, 30, 50, 70, 90) round down.
inline int32_t PercentToByte(int32_t Percent) {
    if (Percent < 0) Percent = 0;
    if (Percent > 100) Percent = 100;
    return static_cast<int32_t>(static_cast<double>(Percent) * 2.55 + 0.49999991059303284);
}

}  // namespace tessary

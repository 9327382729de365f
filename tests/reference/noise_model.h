// The noise written out from its behaviour: 2 x Width table draws
// v = floor(r (2n + 1) / 32768) - n from the runtime's generator taken as 15
// bits, then per row one draw r for the window start trunc((r x (1/32768)) x
// Width) in single precision; each level m becomes clamp(m + v m / 256) with
// the quotient floored in whole groups of 16 and truncated after them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tessary::reference {

inline void ModelNoise(std::vector<uint8_t>& Mask, int Width, int Height, int n) {
    std::vector<int> table(2 * Width);
    for (int& v : table) v = (std::rand() & 0x7FFF) * (2 * n + 1) / 32768 - n;
    for (int y = 0; y < Height; ++y) {
        const float unit = static_cast<float>(std::rand() & 0x7FFF) * (1.0f / 32768.0f);
        const int start = static_cast<int>(unit * static_cast<float>(Width));
        for (int x = 0; x < Width; ++x) {
            uint8_t& m = Mask[y * Width + x];
            const int prod = table[start + x] * m;
            const int q = x < 16 * (Width / 16) ? static_cast<int>(std::floor(prod / 256.0)) : prod / 256;
            m = static_cast<uint8_t>(std::clamp(m + q, 0, 255));
        }
    }
}

}  // namespace tessary::reference

// The shadow-behind compositing written out in exact integers from its
// behaviour: the colour's visible weight W = w - (a w / 255 by the shift form)
// with w = mask x Op, the image's weight A = 255 a, D = A + W; the colour
// bytes are (s A + C W) / D, grouped pixels rounding the exact quotient half to
// even and the last Width mod 4 pixels of a row rounding halves up; the alpha
// is D / 255 by the shift form. Pixels with a = 0 and w = 0 are copied.
#pragma once

#include <cstdint>
#include <vector>

namespace tessary::reference {

struct BehindWeights {
    int W, A, D;
};

inline BehindWeights WeighBehind(int a, int w) {
    const int t = (a * w + ((a * w) >> 8) + 1) >> 8;
    return {w - t, 255 * a, 255 * a + w - t};
}

inline std::vector<uint8_t> ModelBehind(const std::vector<uint8_t>& Src, const std::vector<uint8_t>& Mask,
                                        int Width, int Height, int Stride, int Op, const int Color[3]) {
    std::vector<uint8_t> out = Src;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const uint8_t* s = &Src[y * Stride + 4 * x];
            uint8_t* d = &out[y * Stride + 4 * x];
            const int w = Mask[y * Width + x] * Op;
            if (s[3] == 0 && w == 0) continue;
            const BehindWeights k = WeighBehind(s[3], w);
            for (int c = 0; c < 3; ++c) {
                const int n = s[c] * k.A + Color[c] * k.W;
                int q = n / k.D;
                const int twice = 2 * (n - q * k.D);
                if (x < (Width & ~3))
                    q += twice > k.D || (twice == k.D && q % 2 == 1);
                else
                    q += twice >= k.D;
                d[c] = static_cast<uint8_t>(q);
            }
            d[3] = static_cast<uint8_t>((k.D + (k.D >> 8) + 1) >> 8);
        }
    return out;
}

}  // namespace tessary::reference

// Fixtures and independent restatements shared by the effect tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

#include "reference/noise_model.h"

namespace tessary::effects_test {

using Plane = std::vector<uint8_t>;

inline Plane IdentityCurve() {
    Plane c(256);
    std::iota(c.begin(), c.end(), 0);
    return c;
}

// 255 on the rectangle [X0, X1) x [Y0, Y1), 0 elsewhere.
inline Plane RectMask(int Width, int Height, int X0, int Y0, int X1, int Y1) {
    Plane m(static_cast<std::size_t>(Width) * Height, 0);
    for (int y = Y0; y < Y1; ++y)
        for (int x = X0; x < X1; ++x) m[y * Width + x] = 255;
    return m;
}

// 1 on the rectangle, 0 elsewhere (the shape of PaintedPixels).
inline Plane RectRegion(int Width, int Height, int X0, int Y0, int X1, int Y1) {
    Plane m = RectMask(Width, Height, X0, Y0, X1, Y1);
    for (auto& v : m) v = v ? 1 : 0;
    return m;
}

// Opaque image with a pattern in the colour bytes.
inline Plane OpaqueImage(int Width, int Height, int Stride) {
    Plane img(static_cast<std::size_t>(Stride) * Height, 0x5A);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = &img[y * Stride + 4 * x];
            p[0] = static_cast<uint8_t>(x * 9 + y);
            p[1] = static_cast<uint8_t>(x + y * 5);
            p[2] = static_cast<uint8_t>(x * y);
            p[3] = 255;
        }
    return img;
}

// Half-heights of the digital disc: round(sqrt(R^2 - dx^2)).
inline int DiscHalfHeight(int R, int dx) { return static_cast<int>(std::lround(std::sqrt(double(R * R - dx * dx)))); }

// Maximum (or minimum) over the disc by brute force, Outside counted beyond
// the plane.
inline Plane DiscFilter(const Plane& Src, int Width, int Height, int R, bool Maximum) {
    const int outside = Maximum ? 0 : 255;
    Plane out(Src.size());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            int best = Maximum ? 0 : 255;
            for (int dx = -R; dx <= R; ++dx) {
                const int h = DiscHalfHeight(R, dx);
                for (int dy = -h; dy <= h; ++dy) {
                    const int sx = x + dx, sy = y + dy;
                    const int v = (sx < 0 || sy < 0 || sx >= Width || sy >= Height) ? outside : Src[sy * Width + sx];
                    best = Maximum ? std::max(best, v) : std::min(best, v);
                }
            }
            out[y * Width + x] = static_cast<uint8_t>(best);
        }
    return out;
}

}  // namespace tessary::effects_test

namespace tessary::effects_test {

// Pixels of Dest that differ from Src, as a 0/1 plane.
inline Plane PaintedPixels(const Plane& Src, const Plane& Dest, int Width, int Height, int Stride) {
    Plane painted(static_cast<std::size_t>(Width) * Height, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * Stride + 4 * x;
            painted[y * Width + x] = std::equal(&Src[p], &Src[p] + 4, &Dest[p]) ? 0 : 1;
        }
    return painted;
}

}  // namespace tessary::effects_test

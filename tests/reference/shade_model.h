// The bevel's shading written out from its behaviour, given the height plane:
// the 3x3 slope lit by the light, groups of eight through the processor's
// reciprocal-root estimate rounded half to even, the tail through the exact
// root truncated, the soften blur (the blur model), then the fade by height.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "arithmetic.h"
#include "bevel/shade_bevel.h"
#include "mask/blur.h"
#include "reference/blur_model.h"

namespace tessary::reference {

struct ShadedPlanes {
    std::vector<uint8_t> highlight, shadow, height;
};

// The stage from its behaviour, given the height plane it built: the 3x3
// slope lit by the light; groups of eight (unless all of them sit at height 0
// or 255) through the reciprocal-root estimate, rounded half to even; the
// tail through the exact root, truncated, dark where flat; the soften blur of
// radius 1 + Soften, shadow first; then p x (255 - h) / 255 floored.
inline ShadedPlanes ModelShade(const std::vector<uint8_t>& Heights, int Width, int Height, int Soften, const BevelLight& L) {
    const int pw = Width + 2;
    const std::size_t n = static_cast<std::size_t>(Width) * Height;
    std::vector<uint8_t> hi(n, 0), sh(n, 0);
    auto P = [&](int x, int y, int dx, int dy) -> int { return Heights[(y + 1 + dy) * pw + x + 1 + dx]; };
    const int grouped = Width / 8 * 8;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool inGroup = x < grouped;
            auto flat = [&](int px) { return P(px, y, 0, 0) == 0 || P(px, y, 0, 0) == 255; };
            bool skip;
            if (inGroup) {
                skip = true;
                for (int k = x / 8 * 8; k < x / 8 * 8 + 8; ++k) skip = skip && flat(k);
            } else {
                skip = flat(x);
            }
            if (skip) continue;
            const int gx = P(x, y, -1, -1) + P(x, y, -1, 0) + P(x, y, -1, 1) - P(x, y, 1, -1) - P(x, y, 1, 0) -
                           P(x, y, 1, 1);
            const int gy = P(x, y, -1, -1) + P(x, y, 0, -1) + P(x, y, 1, -1) - P(x, y, -1, 1) - P(x, y, 0, 1) -
                           P(x, y, 1, 1);
            const float fx = static_cast<float>(gx), fy = static_cast<float>(gy);
            const float dot = (fy * L.Ly + fx * L.Lx) + L.Lz;
            const float len2 = (fy * fy + fx * fx) + 1.0f;
            const std::size_t i = static_cast<std::size_t>(y) * Width + x;
            if (inGroup) {
                const float r = ReciprocalSqrtEstimate(len2);
                const double v = std::clamp<double>(std::nearbyint((r * dot) * 255.0f), -32768, 32767);
                if (v > 0)
                    hi[i] = static_cast<uint8_t>(std::min(v, 255.0));
                else
                    sh[i] = static_cast<uint8_t>(std::min(-v, 255.0));
            } else {
                const float s = dot / std::sqrt(len2);
                if (s > 0)
                    hi[i] = static_cast<uint8_t>(std::clamp(std::trunc(s * 255.0f), 0.0f, 255.0f));
                else
                    sh[i] = static_cast<uint8_t>(std::clamp(std::trunc(s * -255.0f), 0.0f, 255.0f));
            }
        }
    }
    const int radius = 1 + std::clamp(Soften, 0, 90);
    const int a = BlurWeight(radius);
    sh = ModelBlur(sh, sh, Width, Height, Width, a);
    hi = ModelBlur(hi, hi, Width, Height, Width, a);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int t = 255 - P(x, y, 0, 0);
            const std::size_t i = static_cast<std::size_t>(y) * Width + x;
            hi[i] = static_cast<uint8_t>(hi[i] * t / 255);
            sh[i] = static_cast<uint8_t>(sh[i] * t / 255);
        }
    return {hi, sh, Heights};
}

}  // namespace tessary::reference

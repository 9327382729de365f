// The two passes of the distance transform: column distances capped at
// Cap + 1, then, per row that holds a wanted pixel, the lower envelope of
// the parabolas (x - q)^2 + g(q)^2 with the breakpoints compared exactly as
// fractions of integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary::paint::detail {

inline std::size_t DistanceScratchBytes(int32_t Width, int32_t Height) {
    const std::size_t w = static_cast<std::size_t>(Width);
    return w * static_cast<std::size_t>(Height) * sizeof(uint16_t) + w * (sizeof(int32_t) + 2 * sizeof(int64_t)) +
           2 * sizeof(int64_t) + w * sizeof(int64_t);
}

template <typename VisitFn>
void ForEachDistance(const uint8_t* Mask, const uint8_t* Want, int32_t Width, int32_t Height, bool Inside,
                     int32_t Cap, void* Scratch, VisitFn Visit) {
    const std::size_t w = static_cast<std::size_t>(Width);
    int64_t* zNum = static_cast<int64_t*>(Scratch);
    int64_t* zDen = zNum + w + 1;
    int64_t* f = zDen + w + 1;
    int32_t* v = reinterpret_cast<int32_t*>(f + w);
    uint16_t* g = reinterpret_cast<uint16_t*>(v + w);
    const int32_t far = Cap + 1;
    // A feature is a pixel of the other side.
    auto feature = [&](std::size_t i) { return (Mask[i] >= 128) != Inside; };
    for (std::size_t x = 0; x < w; ++x) g[x] = feature(x) ? 0 : static_cast<uint16_t>(far);
    for (int32_t y = 1; y < Height; ++y) {
        uint16_t* row = g + static_cast<std::size_t>(y) * w;
        const uint16_t* up = row - w;
        const std::size_t base = static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x)
            row[x] = feature(base + x) ? 0 : static_cast<uint16_t>(up[x] + 1 < far ? up[x] + 1 : far);
    }
    for (int32_t y = Height - 2; y >= 0; --y) {
        uint16_t* row = g + static_cast<std::size_t>(y) * w;
        const uint16_t* down = row + w;
        for (std::size_t x = 0; x < w; ++x)
            if (down[x] + 1 < row[x]) row[x] = static_cast<uint16_t>(down[x] + 1);
    }
    for (int32_t y = 0; y < Height; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * w;
        bool any = false;
        for (std::size_t x = 0; x < w && !any; ++x) any = Want[base + x] && feature(base + x) == false;
        if (!any) continue;
        const uint16_t* row = g + base;
        for (std::size_t x = 0; x < w; ++x) f[x] = static_cast<int64_t>(row[x]) * row[x];
        // Lower envelope: parabola v[k] is lowest from breakpoint z[k] (zNum / zDen) on.
        int32_t k = 0;
        v[0] = 0;
        for (int32_t q = 1; q < Width; ++q) {
            for (;;) {
                const int64_t p = v[k];
                const int64_t num = (f[q] + int64_t(q) * q) - (f[p] + p * p), den = 2 * (int64_t(q) - p);
                if (k > 0 && num * zDen[k] <= zNum[k] * den) {
                    --k;
                    continue;
                }
                ++k;
                v[k] = q;
                zNum[k] = num;
                zDen[k] = den;
                break;
            }
        }
        int32_t j = 0;
        for (int32_t x = 0; x < Width; ++x) {
            while (j < k && zNum[j + 1] < int64_t(x) * zDen[j + 1]) ++j;
            const std::size_t i = base + static_cast<std::size_t>(x);
            if (!Want[i] || feature(i)) continue;
            const int64_t dx = x - v[j];
            Visit(x, y, dx * dx + f[v[j]]);
        }
    }
}

}  // namespace tessary::paint::detail

// The two passes of the distance transform: column distances capped at
// Cap + 1, then, per row that holds a wanted pixel, the lower envelope of
// the parabolas (x - q)^2 + g(q)^2 with the breakpoints compared exactly as
// fractions of integers.
#pragma once

#include "sse2_lanes.h"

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
    // Column distances, down then up; plain selects and minima the compiler
    // turns into vector code.
    const uint16_t farLevel = static_cast<uint16_t>(far);
    const uint8_t side = Inside ? 0 : 1;  // a feature's (Mask >= 128)
    for (std::size_t x = 0; x < w; ++x) g[x] = static_cast<uint8_t>(Mask[x] >> 7) == side ? 0 : farLevel;
    for (int32_t y = 1; y < Height; ++y) {
        uint16_t* row = g + static_cast<std::size_t>(y) * w;
        const uint16_t* up = row - w;
        const uint8_t* mask = Mask + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const uint16_t next = static_cast<uint16_t>(up[x] + 1 < far ? up[x] + 1 : far);
            row[x] = static_cast<uint8_t>(mask[x] >> 7) == side ? 0 : next;
        }
    }
    for (int32_t y = Height - 2; y >= 0; --y) {
        uint16_t* row = g + static_cast<std::size_t>(y) * w;
        const uint16_t* down = row + w;
        for (std::size_t x = 0; x < w; ++x) {
            const uint16_t below = static_cast<uint16_t>(down[x] + 1);
            row[x] = below < row[x] ? below : row[x];
        }
    }
    // Per row, each run of wanted pixels with the columns within far of it:
    // a wanted pixel's nearest feature at distance up to Cap lies there, and
    // a nearer one farther off would be beyond Cap.
    for (int32_t y = 0; y < Height; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * w;
        const uint16_t* row = g + base;
        auto wanted = [&](int32_t x) { return Want[base + static_cast<std::size_t>(x)] && !feature(base + x); };
        for (int32_t x0 = 0; x0 < Width;) {
            if (!Want[base + static_cast<std::size_t>(x0)]) {  // runs of unwanted pixels, sixteen at a time
                while (x0 + 16 <= Width && _mm_movemask_epi8(_mm_cmpeq_epi8(
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(Want + base + x0)),
                                               _mm_setzero_si128())) == 0xFFFF)
                    x0 += 16;
                if (x0 < Width && !Want[base + static_cast<std::size_t>(x0)]) ++x0;
                continue;
            }
            if (!wanted(x0)) {
                ++x0;
                continue;
            }
            // The run, extended while the next wanted pixel's window overlaps.
            int32_t x1 = x0 + 1;
            for (int32_t gap = 0; x1 < Width && gap <= 2 * far; ++x1) {
                if (wanted(x1))
                    gap = 0;
                else
                    ++gap;
            }
            while (x1 > x0 + 1 && !wanted(x1 - 1)) --x1;
            const int32_t lo = x0 - far > 0 ? x0 - far : 0, hi = x1 + far < Width ? x1 + far : Width;
            for (int32_t q = lo; q < hi; ++q) f[q] = static_cast<int64_t>(row[q]) * row[q];
            // Lower envelope over lo..hi - 1: parabola v[k] is lowest from breakpoint z[k] (zNum / zDen) on.
            int32_t k = 0;
            v[0] = lo;
            for (int32_t q = lo + 1; q < hi; ++q) {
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
            for (int32_t x = x0; x < x1; ++x) {
                while (j < k && zNum[j + 1] < int64_t(x) * zDen[j + 1]) ++j;
                if (!wanted(x)) continue;
                const int64_t dx = x - v[j];
                Visit(x, y, dx * dx + f[v[j]]);
            }
            x0 = x1;
        }
    }
}

}  // namespace tessary::paint::detail

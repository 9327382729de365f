// The two passes of the distance transform: column distances capped at
// Cap + 1, then, per row that holds a wanted pixel, the lower envelope of
// the parabolas (x - q)^2 + g(q)^2 with the breakpoints compared exactly as
// fractions of integers.
#pragma once

#include "sse2_lanes.h"

#include <cstddef>
#include <cstdint>

namespace tessary::paint::detail {

inline int64_t DistanceRowBytes(int32_t Width) {
    const int64_t w = Width;
    return (2 * (w + 1) + w) * static_cast<int64_t>(sizeof(int64_t)) + w * static_cast<int64_t>(sizeof(int32_t));
}

template <typename VisitFn>
void RowDistances(const uint8_t* Mask, const uint8_t* WantRow, const uint8_t* G, int32_t Width, int32_t y, bool Inside,
                  int32_t Cap, void* Scratch, VisitFn Visit) {
    const std::size_t w = static_cast<std::size_t>(Width);
    int64_t* zNum = static_cast<int64_t*>(Scratch);
    int64_t* zDen = zNum + w + 1;
    int64_t* f = zDen + w + 1;
    int32_t* v = reinterpret_cast<int32_t*>(f + w);
    const int32_t far = Cap + 1;
    const std::size_t base = static_cast<std::size_t>(y) * w;
    const uint8_t* row = G + base;
    const uint8_t* mask = Mask + base;
    // A feature is a pixel of the other side.
    auto wanted = [&](int32_t x) { return WantRow[x] && (mask[x] >= 128) == Inside; };
    // Each run of wanted pixels with the columns within far of it: a wanted
    // pixel's nearest feature at distance up to Cap lies there, and a nearer
    // one farther off would be beyond Cap.
    for (int32_t x0 = 0; x0 < Width;) {
        if (!WantRow[x0]) {  // runs of unwanted pixels, sixteen at a time
            while (x0 + 16 <= Width &&
                   _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(WantRow + x0)),
                                                    _mm_setzero_si128())) == 0xFFFF)
                x0 += 16;
            if (x0 < Width && !WantRow[x0]) ++x0;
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
            Visit(x, dx * dx + f[v[j]]);
        }
        x0 = x1;
    }
}

}  // namespace tessary::paint::detail

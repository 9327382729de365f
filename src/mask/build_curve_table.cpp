// Natural cubic spline through the control points, evaluated at every
// integer input in single precision; only the final sum is in double.
#include <cstring>

#include "alloc.h"
#include "curve.h"

namespace tessary {

bool BuildCurveTable(const CurvePoint* Points, int32_t Count, uint8_t* CurveTable) {
    if (Points == nullptr || CurveTable == nullptr || Count < 2) return false;
    // Inputs must rise strictly within 0..255: they index the table.
    if (Points[0].X < 0 || Points[Count - 1].X > 255) return false;
    for (int32_t i = 1; i < Count; ++i)
        if (Points[i].X <= Points[i - 1].X) return false;

    const int32_t n = Count;
    // Arrays numbered from 1 like the points; the zero fill makes M_1 = M_n = 0.
    Scratch<float> x = AllocScratchZeroed<float>(n + 1);
    Scratch<float> y = AllocScratchZeroed<float>(n + 1);
    Scratch<float> h = AllocScratchZeroed<float>(n + 1);
    Scratch<float> d = AllocScratchZeroed<float>(n + 1);
    Scratch<float> r = AllocScratchZeroed<float>(n + 1);
    Scratch<float> m = AllocScratchZeroed<float>(n + 1);
    if (!x || !y || !h || !d || !r || !m) return false;

    for (int32_t i = 1; i <= n; ++i) {
        x[i] = static_cast<float>(Points[i - 1].X);
        y[i] = static_cast<float>(Points[i - 1].Y);
    }
    for (int32_t i = 1; i < n; ++i) h[i] = static_cast<float>(Points[i].X - Points[i - 1].X);

    // Tridiagonal system for the inner second derivatives, no pivoting.
    for (int32_t i = 2; i < n; ++i) {
        d[i] = static_cast<float>(2 * (Points[i].X - Points[i - 2].X));
        const float right = (y[i + 1] - y[i]) / h[i];
        const float left = (y[i] - y[i - 1]) / h[i - 1];
        r[i] = 6.0f * (right - left);
    }
    for (int32_t i = 3; i < n; ++i) {
        d[i] = d[i] - h[i - 1] * h[i - 1] / d[i - 1];
        r[i] = r[i] - h[i - 1] * r[i - 1] / d[i - 1];
    }
    for (int32_t i = n - 1; i >= 2; --i) m[i] = (r[i] - h[i] * m[i + 1]) / d[i];

    for (int32_t i = 1; i < n; ++i) {
        const float hi = h[i];
        const float inv = 1.0f / hi;
        const float hh = hi * hi;
        for (int32_t v = Points[i - 1].X; v <= Points[i].X; ++v) {
            const float b = static_cast<float>(v - Points[i - 1].X) * inv;
            const float a = 1.0f - b;
            const float curve = ((b * b * b - b) * m[i + 1] + (a * a * a - a) * m[i]) * hh;
            const float line = y[i] * a + y[i + 1] * b;
            const double value = static_cast<double>(curve) * 0.166666666666667 + static_cast<double>(line);
            int32_t level = static_cast<int32_t>(value);
            if (level < 0) level = 0;
            if (level > 255) level = 255;
            CurveTable[v] = static_cast<uint8_t>(level);
        }
    }
    const int32_t first = Points[0].X, last = Points[n - 1].X;
    std::memset(CurveTable, CurveTable[first], static_cast<std::size_t>(first));
    std::memset(CurveTable + last + 1, CurveTable[last], static_cast<std::size_t>(255 - last));
    return true;
}

}  // namespace tessary

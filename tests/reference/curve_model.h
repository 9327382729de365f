// The contour spline written out from its behaviour: the natural cubic spline
// through the control points, solved and evaluated in single precision with
// the final sum in double, truncated and limited to 0..255; flat outside the
// first and last points. kCurvePresets holds the built-in contours' points.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mask/curve.h"

namespace tessary::reference {

using CurveModelTable = std::array<uint8_t, 256>;

// SingleLine false evaluates b and the line term in double precision instead,
// the variant that must not be used; it is here to show the model tells the
// two apart.
inline CurveModelTable ModelCurve(const std::vector<CurvePoint>& p, bool SingleLine = true) {
    const int n = static_cast<int>(p.size());
    std::vector<float> h(n + 1, 0.0f), d(n + 1, 0.0f), r(n + 1, 0.0f), m(n + 1, 0.0f);
    auto X = [&](int i) { return p[i - 1].X; };
    auto Y = [&](int i) { return static_cast<float>(p[i - 1].Y); };
    for (int i = 1; i < n; ++i) h[i] = static_cast<float>(X(i + 1) - X(i));
    for (int i = 2; i <= n - 1; ++i) {
        d[i] = static_cast<float>(2 * (X(i + 1) - X(i - 1)));
        const float si = (Y(i + 1) - Y(i)) / h[i];
        const float sPrev = (Y(i) - Y(i - 1)) / h[i - 1];
        r[i] = 6.0f * (si - sPrev);
    }
    for (int i = 3; i <= n - 1; ++i) {
        const float dd = h[i - 1] * h[i - 1];
        d[i] = d[i] - dd / d[i - 1];
        const float rr = h[i - 1] * r[i - 1];
        r[i] = r[i] - rr / d[i - 1];
    }
    for (int i = n - 1; i >= 2; --i) {
        const float hm = h[i] * m[i + 1];
        m[i] = (r[i] - hm) / d[i];
    }
    CurveModelTable t{};
    for (int i = 1; i <= n - 1; ++i) {
        const float hi = h[i], inv = 1.0f / hi, hh = hi * hi;
        for (int v = X(i); v <= X(i + 1); ++v) {
            const float b = static_cast<float>(v - X(i)) * inv;
            const float a = 1.0f - b;
            const float bbb = b * b * b, aaa = a * a * a;
            const float curve = ((bbb - b) * m[i + 1] + (aaa - a) * m[i]) * hh;
            double line;
            if (SingleLine) {
                const float ya = Y(i) * a, yb = Y(i + 1) * b;
                line = static_cast<double>(ya + yb);
            } else {
                const double bd = static_cast<double>(v - X(i)) * (1.0 / static_cast<double>(hi));
                line = Y(i) * (1.0 - bd) + Y(i + 1) * bd;
            }
            const double value = static_cast<double>(curve) * 0.166666666666667 + line;
            int level = static_cast<int>(value);
            t[v] = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
        }
    }
    for (int v = 0; v < X(1); ++v) t[v] = t[X(1)];
    for (int v = X(n) + 1; v < 256; ++v) t[v] = t[X(n)];
    return t;
}

inline const std::vector<CurvePoint> kCurvePresets[8] = {
    {{0, 0}, {255, 255}},
    {{0, 0}, {127, 255}, {255, 0}},
    {{0, 255}, {127, 0}, {255, 255}},
    {{0, 63}, {94, 73}, {150, 114}, {178, 178}, {191, 254}, {254, 254}},
    {{0, 0}, {5, 124}, {79, 178}, {130, 254}, {254, 254}},
    {{0, 0}, {33, 7}, {63, 38}, {96, 102}, {127, 165}, {158, 209}, {191, 234}, {221, 247}, {254, 254}},
    {{0, 0}, {28, 71}, {86, 165}, {193, 239}, {254, 254}},
    {{0, 0}, {33, 109}, {63, 237}, {96, 239}, {127, 137}, {158, 33}, {191, 5}, {221, 99}, {254, 254}},
};

}  // namespace tessary::reference

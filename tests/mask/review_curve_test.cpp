// The contour spline written out again from its definition (single-precision
// solve and evaluation, the final sum in double) and compared with the
// library on every preset and on random control points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "mask/curve.h"
#include "test_support.h"

namespace tessary {
namespace {

using Table = std::array<uint8_t, 256>;

// SingleLine false evaluates b and the line term in double precision instead,
// the variant that must not be used; it is here to show the model tells the
// two apart.
Table ModelCurve(const std::vector<CurvePoint>& p, bool SingleLine = true) {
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
    Table t{};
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

const std::vector<CurvePoint> kPresets[8] = {
    {{0, 0}, {255, 255}},
    {{0, 0}, {127, 255}, {255, 0}},
    {{0, 255}, {127, 0}, {255, 255}},
    {{0, 63}, {94, 73}, {150, 114}, {178, 178}, {191, 254}, {254, 254}},
    {{0, 0}, {5, 124}, {79, 178}, {130, 254}, {254, 254}},
    {{0, 0}, {33, 7}, {63, 38}, {96, 102}, {127, 165}, {158, 209}, {191, 234}, {221, 247}, {254, 254}},
    {{0, 0}, {28, 71}, {86, 165}, {193, 239}, {254, 254}},
    {{0, 0}, {33, 109}, {63, 237}, {96, 239}, {127, 137}, {158, 33}, {191, 5}, {221, 99}, {254, 254}},
};

TEST(ReviewCurve, EveryPresetMatchesTheModelAtEveryLevel) {
    for (int preset = 0; preset < 8; ++preset) {
        Table got;
        got.fill(0x77);
        VX_GetCurveTable(preset, got.data());
        const Table want = ModelCurve(kPresets[preset]);
        for (int k = 0; k < 256; ++k) EXPECT_EQ(got[k], want[k]) << "preset " << preset << " input " << k;
    }
    // The identity needs the single-precision line: in double, 24 entries
    // come out one lower.
    const Table dbl = ModelCurve(kPresets[0], false);
    int lower = 0;
    for (int k = 0; k < 256; ++k) lower += dbl[k] == k - 1;
    EXPECT_EQ(lower, 24);
}

TEST(ReviewCurve, RandomControlPointsMatchTheModel) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 9);
        // n distinct inputs, sorted, sometimes not starting at 0 or ending at 255.
        std::vector<int> xs;
        while (static_cast<int>(xs.size()) < n) {
            const int x = static_cast<int>(rng() % 256);
            if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        std::vector<CurvePoint> points;
        for (int x : xs) points.push_back({x, static_cast<int>(rng() % 256)});
        Table got;
        got.fill(0x77);
        ASSERT_TRUE(BuildCurveTable(points.data(), n, got.data()));
        const Table want = ModelCurve(points);
        for (int k = 0; k < 256; ++k) ASSERT_EQ(got[k], want[k]) << "trial " << trial << " input " << k;
    }
}

}  // namespace
}  // namespace tessary

// The blend modes written out from their behaviour, in exact integers: the
// table form of every channel-wise mode but dissolve (its cells are random),
// and the direct form grouped pixels take (the modes without one, and the
// ones whose groups read the table, fall back to the table form). Also the
// opacity percent as a level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary::reference {

inline int Clamp255(int x) { return std::min(255, std::max(0, x)); }

// floor(n / d) for d > 0 and any sign of n.
inline int FloorDiv(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// n / d rounded to the nearest integer, an exact half to the even neighbour,
// in exact integer arithmetic (d > 0).
inline int RoundHalfEvenExact(int n, int d) {
    const int q = FloorDiv(n, d);
    const int twice = 2 * (n - q * d);
    if (twice > d || (twice == d && (q & 1) != 0)) return q + 1;
    return q;
}

inline int Shr7(int x) { return FloorDiv(x, 128); }

inline int ModelTable(int mode, int t, int b) {
    switch (mode) {
    case 0: return t;
    case 2: return std::min(t, b);
    case 3: return t * b / 255;
    case 4: return t == 0 ? 0 : std::max(0, b - (255 - t) * (255 - b) / t);
    case 5: return std::max(0, t + b - 255);
    case 7: return std::max(t, b);
    case 8: return t + b - t * b / 255;
    case 9: return t == 255 ? 255 : std::min(255, 255 * b / (255 - t));
    case 10: return std::min(255, t + b);
    case 12: return b < 128 ? Shr7(t * b + 64) : 255 - Shr7((255 - t) * (255 - b) + 64);
    case 13: {
        const int s = 2 * t - 255;
        if (t <= 127) return b - (b - b * b / 255) * (-s) / 255;
        const double v = ((16.0 * std::sqrt(static_cast<double>(b)) - b) * s) * 0.00392156862745098 + b;
        return static_cast<int>(v);
    }
    case 14: return t < 128 ? Shr7(t * b + 64) : 255 - Shr7((255 - t) * (255 - b) + 64);
    case 15:
        if (t == 0) return 0;
        if (t <= 127) return std::max(0, 255 - 255 * (255 - b) / (2 * t));
        if (t <= 254) return std::min(255, 255 * b / (2 * (255 - t)));
        return 255;
    case 16: return Clamp255(b + 2 * t - 255);
    case 17: return t < 128 ? std::min(b, 2 * t) : std::max(b, 2 * t - 256);
    case 18: return t + b >= 256 ? 255 : 0;
    case 19: return std::abs(t - b);
    case 20: return t + b - Shr7(t * b);
    case 21: return std::max(0, b - t);
    case 22:
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, 255 * b / t);
    }
    return -1;  // no table form: dissolve (random) and the whole-pixel modes
}

// The direct form; the modes without one (and 1, 13, 15, 17) use the table.
inline int ModelDirect(int mode, int t, int b) {
    switch (mode) {
    case 4: return t == 0 ? 0 : Clamp255(RoundHalfEvenExact(255 * (t + b - 255), t));
    case 9: return t == 255 ? 255 : std::min(255, b + RoundHalfEvenExact(t * b, 255 - t));
    case 12: return b <= 128 ? Shr7(t * b + 64) : Shr7(255 * (t + b) - t * b - 32385 - 64);
    case 14: return t <= 128 ? Shr7(t * b + 64) : Shr7(255 * (t + b) - t * b - 32385 - 64);
    case 22:
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, RoundHalfEvenExact(255 * b, t));
    default: return ModelTable(mode, t, b);
    }
}

inline int ModelPercent(int p) {
    p = std::clamp(p, 0, 100);
    return static_cast<int>(p * 2.55 + 0.49999991059303284);
}

}  // namespace tessary::reference

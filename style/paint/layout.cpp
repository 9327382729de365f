#include "layout.h"

#include "sse2_lanes.h"

#include <cmath>
#include <cstring>

#include "planes.h"
#include "ramp.h"

namespace tessary::paint::detail {

namespace {

// The arctangent polynomial on 0..1, z (c1 + z^2 (c3 + ...)), |error| about
// 1e-5 radians.
constexpr float kAtan1 = 0.99997726f, kAtan3 = -0.33262347f, kAtan5 = 0.19354346f, kAtan7 = -0.11643287f,
                kAtan9 = 0.05265332f, kAtan11 = -0.01172120f;
constexpr float kHalfPi = 1.57079637f, kPi = 3.14159274f, kInvTwoPi = 0.159154937f, kTiny = 1e-30f;

inline __m128 Select(__m128 Mask, __m128 IfTrue, __m128 IfFalse) {
    return _mm_or_ps(_mm_and_ps(Mask, IfTrue), _mm_andnot_ps(Mask, IfFalse));
}

inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

inline __m128 TurnsOf4(__m128 y, __m128 x) {
    const __m128 ax = Abs(x), ay = Abs(y);
    const __m128 mx = _mm_max_ps(ax, ay), mn = _mm_min_ps(ax, ay);
    const __m128 z = _mm_div_ps(mn, _mm_max_ps(mx, _mm_set1_ps(kTiny)));
    const __m128 z2 = _mm_mul_ps(z, z);
    __m128 p = _mm_set1_ps(kAtan11);
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(kAtan9));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(kAtan7));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(kAtan5));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(kAtan3));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(kAtan1));
    __m128 r = _mm_mul_ps(p, z);
    r = Select(_mm_cmpgt_ps(ay, ax), _mm_sub_ps(_mm_set1_ps(kHalfPi), r), r);
    r = Select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_sub_ps(_mm_set1_ps(kPi), r), r);
    r = Select(_mm_cmplt_ps(y, _mm_setzero_ps()), _mm_sub_ps(_mm_setzero_ps(), r), r);
    __m128 turns = _mm_mul_ps(r, _mm_set1_ps(kInvTwoPi));
    return Select(_mm_cmplt_ps(turns, _mm_setzero_ps()), _mm_add_ps(turns, _mm_set1_ps(1.0f)), turns);
}

// Positions of pixels x .. x + 3 of row y.
inline __m128 Positions4(const Layout& L, int32_t x, int32_t y) {
    const __m128 X = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0))),
                                _mm_set1_ps(L.Cx));
    const __m128 Y = _mm_sub_ps(_mm_set1_ps(static_cast<float>(y)), _mm_set1_ps(L.Cy));
    const __m128 ax = _mm_set1_ps(L.Ax), ay = _mm_set1_ps(L.Ay);
    const __m128 along = _mm_add_ps(_mm_mul_ps(X, ax), _mm_mul_ps(Y, ay));
    switch (L.Style) {
    case kStyleRadial:
        return _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Y, Y))), _mm_set1_ps(L.InvExtent));
    case kStyleAngle:
        return TurnsOf4(_mm_sub_ps(_mm_mul_ps(X, ay), _mm_mul_ps(Y, ax)), along);
    case kStyleReflected:
        return Abs(along);
    case kStyleDiamond:
        return _mm_add_ps(Abs(along), Abs(_mm_sub_ps(_mm_mul_ps(X, ay), _mm_mul_ps(Y, ax))));
    default:
        return _mm_add_ps(_mm_mul_ps(along, _mm_set1_ps(0.5f)), _mm_set1_ps(0.5f));
    }
}

inline __m128i Entries4(__m128 t, bool Mirror, int32_t N) {
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));  // max gives 0 for not a number
    if (Mirror) t = _mm_sub_ps(_mm_set1_ps(1.0f), t);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(static_cast<float>(N - 1))), _mm_set1_ps(0.5f)));
}

}  // namespace

void SinCosDegrees(double Degrees, double* Sin, double* Cos) {
    if (!std::isfinite(Degrees)) Degrees = 0;
    double r = std::fmod(Degrees, 360.0);
    if (r < 0) r += 360.0;
    int quadrant = static_cast<int>(std::floor((r + 45.0) / 90.0));  // 0..4
    const double x = (r - 90.0 * quadrant) * 0.017453292519943295;
    const double x2 = x * x;
    // sin x = x - x^3/3! + ..., cos x = 1 - x^2/2! + ..., to the 17th and 16th powers.
    double s = 1.0, c = 1.0;
    for (int k = 16; k >= 2; k -= 2) {
        s = 1.0 - s * x2 / ((k + 1) * k);
        c = 1.0 - c * x2 / (k * (k - 1));
    }
    s *= x;
    switch (quadrant & 3) {
    case 0: *Sin = s; *Cos = c; break;
    case 1: *Sin = c; *Cos = -s; break;
    case 2: *Sin = -s; *Cos = -c; break;
    default: *Sin = -c; *Cos = s; break;
    }
}

float TurnsOf(float y, float x) { return _mm_cvtss_f32(TurnsOf4(_mm_set1_ps(y), _mm_set1_ps(x))); }

Rect PaintFrame(const Canvas& C, const GradientPaint& P) {
    const Rect whole{0, 0, C.Width, C.Height};
    if (P.AlignWithLayer) {
        int32_t x0 = C.Width, y0 = C.Height, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < C.Height; ++y) {
            const uint8_t* row = C.Mask + static_cast<std::size_t>(y) * C.Width;
            int32_t first = 0;
            while (first < C.Width && row[first] == 0) ++first;
            if (first == C.Width) continue;
            int32_t last = C.Width - 1;
            while (row[last] == 0) --last;
            if (y0 == C.Height) y0 = y;
            y1 = y;
            if (first < x0) x0 = first;
            if (last > x1) x1 = last;
        }
        if (x1 < 0) return whole;
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    if (P.Frame.Width < 1 || P.Frame.Height < 1) return whole;
    return P.Frame;
}

Layout MakeLayout(const Canvas& C, const GradientPaint& P, bool Mirror) {
    const Rect f = PaintFrame(C, P);
    Layout L;
    L.Style = P.Style;
    L.Mirror = Mirror;
    const double ox = std::isfinite(P.OffsetX) ? P.OffsetX : 0.0, oy = std::isfinite(P.OffsetY) ? P.OffsetY : 0.0;
    L.Cx = static_cast<float>(f.X + f.Width / 2 + ox * f.Width / 100.0);
    L.Cy = static_cast<float>(f.Y + f.Height / 2 + oy * f.Height / 100.0);
    const int64_t quarter = (static_cast<int64_t>(f.Width) + f.Height) / 4;
    const double extent = static_cast<double>(quarter < 1 ? 1 : quarter) * ClampInt(P.Scale, 10, 500) / 100.0;
    double s, c;
    SinCosDegrees(P.Angle, &s, &c);
    L.Ax = static_cast<float>(c / extent);
    L.Ay = static_cast<float>(-s / extent);
    L.InvExtent = static_cast<float>(1.0 / extent);
    return L;
}

float PositionAt(const Layout& L, int32_t x, int32_t y) {
    const float X = static_cast<float>(x) - L.Cx, Y = static_cast<float>(y) - L.Cy;
    const float along = X * L.Ax + Y * L.Ay;
    switch (L.Style) {
    case kStyleRadial: return std::sqrt(X * X + Y * Y) * L.InvExtent;
    case kStyleAngle: return TurnsOf(X * L.Ay - Y * L.Ax, along);
    case kStyleReflected: return std::fabs(along);
    case kStyleDiamond: return std::fabs(along) + std::fabs(X * L.Ay - Y * L.Ax);
    default: return along * 0.5f + 0.5f;
    }
}

int32_t EntryOf(float t, bool Mirror, int32_t N) {
    return _mm_cvtsi128_si32(Entries4(_mm_set1_ps(t), Mirror, N));
}

void EntryColor(const uint16_t* Ramp16, const uint8_t* Ramp8, bool Dither, int32_t e, int32_t x, int32_t y,
                uint8_t* Pixel) {
    if (!Dither) {
        std::memcpy(Pixel, Ramp8 + 4 * e, 4);
        return;
    }
    const int32_t T = DitherThreshold(x, y);
    for (int c = 0; c < 4; ++c) Pixel[c] = static_cast<uint8_t>((Ramp16[4 * e + c] + T) >> 8);
}

void RenderLayout(const Layout& L, const uint16_t* Ramp16, const uint8_t* Ramp8, bool Dither, uint8_t* Fill,
                  int32_t Width, int32_t Height) {
    const int32_t N = kLayoutRampSize;
    alignas(16) int32_t e[4];
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = Fill + static_cast<std::size_t>(y) * 4 * Width;
        // The thresholds of this row's eight columns, four per pixel pair.
        __m128i pairs[4];
        for (int32_t k = 0; k < 4; ++k)
            pairs[k] = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(DitherThreshold(2 * k, y))),
                                          _mm_set1_epi16(static_cast<int16_t>(DitherThreshold(2 * k + 1, y))));
        int32_t x = 0;
        for (; x + 4 <= Width; x += 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(e), Entries4(Positions4(L, x, y), L.Mirror, N));
            __m128i out;
            if (!Dither) {
                int32_t c[4];
                for (int k = 0; k < 4; ++k) std::memcpy(&c[k], Ramp8 + 4 * e[k], 4);
                out = _mm_set_epi32(c[3], c[2], c[1], c[0]);
            } else {
                auto pair = [&](int k) {
                    const __m128i v = _mm_unpacklo_epi64(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Ramp16 + 4 * e[k])),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Ramp16 + 4 * e[k + 1])));
                    return _mm_srli_epi16(_mm_add_epi16(v, pairs[((x + k) & 7) >> 1]), 8);
                };
                out = _mm_packus_epi16(pair(0), pair(2));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), out);
        }
        if (x < Width) {
            _mm_store_si128(reinterpret_cast<__m128i*>(e), Entries4(Positions4(L, x, y), L.Mirror, N));
            for (int32_t k = 0; x + k < Width; ++k) EntryColor(Ramp16, Ramp8, Dither, e[k], x + k, y, row + 4 * (x + k));
        }
    }
}

}  // namespace tessary::paint::detail

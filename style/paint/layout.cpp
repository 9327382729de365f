/*
 * Turns a gradient's geometry and a finished ramp into an image of fill pixels. MakeLayout reduces
 * the frame, angle, scale and offset to a few floats; each pixel then goes from its coordinates to
 * a position t, from t to a ramp entry, and from the entry to a colour. RenderLayout picks the row
 * loop for the style once per call and runs it over the rows. The ramp must be built beforehand
 * with kLayoutRampSize entries. The scalar functions give the same steps for a single pixel, and
 * the ends of rows take their colours through one of them.
 */
#include "layout.h"

#include "sse2_lanes.h"

#include <cmath>
#include <cstring>

#include "layout_lanes.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint::detail {

namespace {

// The SSE2 lanes: four pixels.
struct Sse {
    using F = __m128;
    using I = __m128i;
    static F Set(float v) { return _mm_set1_ps(v); }
    static F Zero() { return _mm_setzero_ps(); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm_div_ps(a, b); }
    // When either operand is not a number, this instruction and the maximum return b, so swapping
    // the operands changes the result.
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    static F Sqrt(F a) { return _mm_sqrt_ps(a); }
    static F And(F a, F b) { return _mm_and_ps(a, b); }
    static F Or(F a, F b) { return _mm_or_ps(a, b); }
    // The inversion applies to a, not b; Select relies on that by passing the mask first.
    static F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }
    // Lanes of IfTrue where Mask (a compare's all-ones or all-zeros lanes) is set.
    static F Select(F Mask, F IfTrue, F IfFalse) { return Or(And(Mask, IfTrue), AndNot(Mask, IfFalse)); }
    static F Greater(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F Less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static I Truncate(F a) { return _mm_cvttps_epi32(a); }
    // The intrinsic lists the highest lane first, so lane 0 holds x and lane 3 holds x + 3.
    static F Columns(int32_t x) { return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0))); }
};

template <int32_t Style>
inline __m128 PositionsOf(const Layout& L, __m128 X, __m128 Y) {
    return lanes::Positions<Style, Sse>(L, X, Y);
}
inline __m128 ColumnsOf(const Layout& L, int32_t x) { return lanes::Columns<Sse>(L, x); }
inline __m128 RowOf(const Layout& L, int32_t y) { return lanes::Row<Sse>(L, y); }
inline __m128i Entries4(__m128 t, bool Mirror, int32_t N) { return lanes::Entries<Sse>(t, Mirror, N); }

}  // namespace

void SinCosDegrees(double Degrees, double* Sin, double* Cos) {
    if (!std::isfinite(Degrees)) Degrees = 0;
    double r = std::fmod(Degrees, 360.0);
    if (r < 0) r += 360.0;
    // Rounds to the nearest multiple of 90, which keeps x within 45 degrees of 0. For 300 degrees
    // this is 3 with 30 left over; for 350 it is 4 with -10, and the mask in the switch turns 4
    // into 0.
    int quadrant = static_cast<int>(std::floor((r + 45.0) / 90.0));  // 0..4
    const double x = (r - 90.0 * quadrant) * 0.017453292519943295;
    const double x2 = x * x;
    // sin x = x - x^3/3! + ..., cos x = 1 - x^2/2! + ..., to the 17th and 16th powers.
    double s = 1.0, c = 1.0;
    // Evaluates both series from the innermost term outwards. The loop leaves s as sin x / x,
    // hence the multiplication by x after it.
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

// Fills the lanes with one value and reads lane 0, so a single pixel goes through the very code
// the groups use.
float TurnsOf(float y, float x) { return _mm_cvtss_f32(lanes::Turns<Sse>(_mm_set1_ps(y), _mm_set1_ps(x))); }

Rect PaintFrame(const Canvas& C, const GradientPaint& P) {
    const Rect whole{0, 0, C.Width, C.Height};
    if (P.AlignWithLayer) {
        // The limits start inverted, so the first covered row replaces them, and x1 still being -1
        // afterwards means that no pixel was covered.
        int32_t x0 = C.Width, y0 = C.Height, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < C.Height; ++y) {
            const uint8_t* row = C.Mask + static_cast<std::size_t>(y) * C.Width;
            int32_t first = 0;
            while (first < C.Width && row[first] == 0) ++first;
            if (first == C.Width) continue;
            // This scan needs no bound, because the row is known to hold a nonzero level at first.
            int32_t last = C.Width - 1;
            while (row[last] == 0) --last;
            if (y0 == C.Height) y0 = y;
            y1 = y;
            if (first < x0) x0 = first;
            if (last > x1) x1 = last;
        }
        if (x1 < 0) return whole;
        // Both limits are inclusive, hence the + 1: covered columns 3 to 7 give a width of 5.
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // An empty frame stands for the whole canvas. A given one is returned unclipped and may reach
    // beyond the canvas.
    if (P.Frame.Width < 1 || P.Frame.Height < 1) return whole;
    return P.Frame;
}

Layout MakeLayout(const Canvas& C, const GradientPaint& P, bool Mirror) {
    const Rect f = PaintFrame(C, P);
    Layout L;
    L.Style = P.Style;
    L.Mirror = Mirror;
    const double ox = std::isfinite(P.OffsetX) ? P.OffsetX : 0.0, oy = std::isfinite(P.OffsetY) ? P.OffsetY : 0.0;
    // The half width is an integer division, so a width of 101 centres on 50. Offsets are
    // percentages of the frame: 25 on a width of 200 moves the centre by 50 pixels.
    L.Cx = static_cast<float>(f.X + f.Width / 2 + ox * f.Width / 100.0);
    L.Cy = static_cast<float>(f.Y + f.Height / 2 + oy * f.Height / 100.0);
    // Summed in 64 bits so that two large sides cannot overflow. A 400 x 200 frame gives 150, and
    // a scale of 50 makes the extent 75. The minimum of 1 keeps the divisions below defined for
    // tiny frames.
    const int64_t quarter = (static_cast<int64_t>(f.Width) + f.Height) / 4;
    const double extent = static_cast<double>(quarter < 1 ? 1 : quarter) * ClampInt(P.Scale, 10, 500) / 100.0;
    double s, c;
    SinCosDegrees(P.Angle, &s, &c);
    L.Ax = static_cast<float>(c / extent);
    // The sine is negated because rows count downwards, so 90 degrees points up the image.
    L.Ay = static_cast<float>(-s / extent);
    L.InvExtent = static_cast<float>(1.0 / extent);
    return L;
}

float PositionAt(const Layout& L, int32_t x, int32_t y) {
    const float X = static_cast<float>(x) - L.Cx, Y = static_cast<float>(y) - L.Cy;
    // The signed distance from the centre along the gradient's direction, in extents. The cross
    // term used by the angle and diamond styles is the same measure at right angles to it.
    const float along = X * L.Ax + Y * L.Ay;
    switch (L.Style) {
    case kStyleRadial: return std::sqrt(X * X + Y * Y) * L.InvExtent;
    case kStyleAngle: return TurnsOf(X * L.Ay - Y * L.Ax, along);
    case kStyleReflected: return std::fabs(along);
    case kStyleDiamond: return std::fabs(along) + std::fabs(X * L.Ay - Y * L.Ax);
    // Linear is centred: one extent back gives 0, the centre 0.5, one extent ahead 1. With an
    // extent of 150, a pixel 75 ahead gets 0.75.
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
    // The threshold takes the place of the rounding constant. A ramp value of 32640, which is
    // 127.5 levels, becomes 127 at thresholds up to 126 and 128 from 130 up. The four channels
    // share one threshold.
    const int32_t T = DitherThreshold(x, y);
    for (int c = 0; c < 4; ++c) Pixel[c] = static_cast<uint8_t>((Ramp16[4 * e + c] + T) >> 8);
}

namespace {

// Rows of the fill image for one style, plain or dithered.
template <int32_t Style, bool Dither>
void LayoutRows(const Layout& L, const uint16_t* Ramp16, const uint8_t* Ramp8, uint8_t* Fill, int32_t Width,
                int32_t Height, const uint8_t* Skip, int32_t FirstRow, int32_t XBegin) {
    const int32_t N = kLayoutRampSize;
    const uint32_t* ramp32 = reinterpret_cast<const uint32_t*>(Ramp8);
    alignas(16) int32_t e[4];
    // y counts canvas rows, while Fill and Skip are indexed from FirstRow. An image drawn in bands
    // therefore gets the same positions and dither pattern as one drawn whole.
    for (int32_t y = FirstRow; y < FirstRow + Height; ++y) {
        uint8_t* row = Fill + static_cast<std::size_t>(y - FirstRow) * 4 * Width;
        const uint8_t* skip = Skip ? Skip + static_cast<std::size_t>(y - FirstRow) * Width : nullptr;
        const __m128 Y = RowOf(L, y);
        // The thresholds of this row's eight columns, four per pixel pair.
        __m128i pairs[4];
        for (int32_t k = 0; k < 4; ++k)
            pairs[k] = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(DitherThreshold(2 * k, y))),
                                          _mm_set1_epi16(static_cast<int16_t>(DitherThreshold(2 * k + 1, y))));
        int32_t x = XBegin;
        for (; x + 4 <= Width; x += 4) {
            __m128i uncovered = _mm_setzero_si128();  // lanes whose level is 0, written as 0
            if (skip) {
                uint32_t levels;
                std::memcpy(&levels, skip + x, 4);
                // Four uncovered pixels are cleared at once, without computing their positions.
                if (levels == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), _mm_setzero_si128());
                    continue;
                }
                const __m128i z = _mm_setzero_si128();
                // Widens the four levels to 32-bit lanes and marks the zeros. Levels 0, 9, 0, 3
                // mark lanes 0 and 2, which the final store clears.
                uncovered = _mm_cmpeq_epi32(
                    _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(levels)), z), z), z);
            }
            const __m128i idx = Entries4(PositionsOf<Style>(L, ColumnsOf(L, x), Y), L.Mirror, N);
            __m128i out;
            if constexpr (!Dither) {
                // SSE2 has no gather load, so each index is moved out and its entry fetched
                // separately.
                const int32_t e0 = _mm_cvtsi128_si32(idx), e1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0x55));
                const int32_t e2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xAA)),
                              e3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 0xFF));
                const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(ramp32[e0])),
                                                      _mm_cvtsi32_si128(static_cast<int32_t>(ramp32[e1])));
                const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(ramp32[e2])),
                                                      _mm_cvtsi32_si128(static_cast<int32_t>(ramp32[e3])));
                out = _mm_unpacklo_epi64(lo, hi);
            } else {
                _mm_store_si128(reinterpret_cast<__m128i*>(e), idx);
                auto pair = [&](int k) {
                    const __m128i v = _mm_unpacklo_epi64(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Ramp16 + 4 * e[k])),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Ramp16 + 4 * e[k + 1])));
                    // Columns repeat every eight, two to a register: x = 4 with k = 2 selects
                    // pairs[3], columns 6 and 7. This needs x + k to be even, which holds because
                    // dithered rows start at 0 and advance by four.
                    return _mm_srli_epi16(_mm_add_epi16(v, pairs[((x + k) & 7) >> 1]), 8);
                };
                out = _mm_packus_epi16(pair(0), pair(2));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), _mm_andnot_si128(uncovered, out));
        }
        if (x < Width) {
            // Computes a full group of four positions, but the loop below writes only the pixels
            // inside the row.
            _mm_store_si128(reinterpret_cast<__m128i*>(e), Entries4(PositionsOf<Style>(L, ColumnsOf(L, x), Y), L.Mirror, N));
            for (int32_t k = 0; x + k < Width; ++k) {
                if (skip && skip[x + k] == 0)
                    std::memset(row + 4 * (x + k), 0, 4);
                else
                    EntryColor(Ramp16, Ramp8, Dither, e[k], x + k, y, row + 4 * (x + k));
            }
        }
    }
}

template <int32_t Style>
void LayoutRowsOf(bool Dither, bool Wide, const Layout& L, const uint16_t* Ramp16, const uint8_t* Ramp8, uint8_t* Fill,
                  int32_t Width, int32_t Height, const uint8_t* Skip, int32_t FirstRow) {
    if (Dither) {
        LayoutRows<Style, true>(L, Ramp16, Ramp8, Fill, Width, Height, Skip, FirstRow, 0);
        return;
    }
    // Eight pixels at a time where the processor runs AVX2, the rest of each row here.
    const int32_t wide = Wide && LayoutRowsAvx2(L, Ramp8, Fill, Width, Height, Skip, FirstRow) ? Width & ~7 : 0;
    // Starts where the AVX2 rows stopped, or at 0 if they drew nothing. With a width of 21 they
    // cover columns 0 to 15, leaving one group of four and one single pixel.
    LayoutRows<Style, false>(L, Ramp16, Ramp8, Fill, Width, Height, Skip, FirstRow, wide);
}

}  // namespace

void RenderLayout(const Layout& L, const uint16_t* Ramp16, const uint8_t* Ramp8, bool Dither, uint8_t* Fill,
                  int32_t Width, int32_t Height, const uint8_t* Skip, int32_t FirstRow, bool Wide) {
    // The style is a template argument of the row loops, so it is chosen here and not per pixel.
    // Unknown styles are drawn as linear, as in PositionAt.
    auto rows = [&](auto Of) { Of(Dither, Wide, L, Ramp16, Ramp8, Fill, Width, Height, Skip, FirstRow); };
    switch (L.Style) {
    case kStyleRadial: return rows(LayoutRowsOf<kStyleRadial>);
    case kStyleAngle: return rows(LayoutRowsOf<kStyleAngle>);
    case kStyleReflected: return rows(LayoutRowsOf<kStyleReflected>);
    case kStyleDiamond: return rows(LayoutRowsOf<kStyleDiamond>);
    default: return rows(LayoutRowsOf<kStyleLinear>);
    }
}

}  // namespace tessary::paint::detail

/*
 * Renders linear (0), radial (1), angle (2) and reflected (3) gradients as 32-bit pixels, a row at
 * a time. Prepare samples the stops into a ramp table and reduces the points A and B to a
 * Geometry; it has to succeed before RenderRow, which only reads that state. A row is split in
 * two: groups of four pixels go to a scalar, SSE2 or AVX2 kernel, and the remaining pixels to a
 * tail loop with its own rounding. The kernels of a style mirror each other's arithmetic, so a
 * change to one belongs in the others too.
 */
#include "fill/gradient_render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "alloc.h"
#include "arithmetic.h"
#include "fill/gradient_lanes.h"
#include "fill/gradient_ramp.h"
#include "sse2.h"
#include "status.h"

namespace tessary {

namespace {


// Every integer of the geometry is formed exactly in 64 bits. The products
// wrap instead of overflowing (which only images far beyond any address
// space could reach).
inline int64_t Mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t Add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline uint64_t Square(int64_t a) {
    // The magnitude is taken in unsigned arithmetic because negating the lowest int64_t would
    // overflow. For -3 it is 0 - (2^64 - 3) = 3, giving 9.
    const uint64_t m = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    return m * m;
}

// A rounded ramp position: beyond the last entry, or a conversion that
// overflowed (-2147483648), is the last entry.
inline int32_t RampIndex(int32_t i) { return static_cast<uint32_t>(i) > kLastRampEntry ? kLastRampEntry : i; }

using Ramp = GradientRamp;

inline void PutGroup(uint8_t* Row, int32_t x, uint32_t Pixel) {
    for (int32_t j = 0; j < 4; ++j) Put(Row, x + j, Pixel);
}

using Geometry = GradientRows::Geometry;

// ---------------------------------------------------------------------------
// Linear and reflected: the signed distance t from A along AB, stepped by
// single additions along the row.

float LinearGroupsScalar(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float t0) {
    float lane[4];
    // Each lane keeps its own running sum, stepped by Inc4, exactly as a lane of the SSE2 register
    // does. Stepping one value by Inc would round differently and could move a pixel to a
    // neighbouring ramp entry.
    FirstLanes(t0, g.Inc, lane);
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            // A hidden group still steps the lanes; without this, all later groups of the row
            // would be drawn four pixels off.
            for (int32_t j = 0; j < 4; ++j) lane[j] += g.Inc4;
            continue;
        }
        bool match[4], any = false;
        for (int32_t j = 0; j < 4; ++j) {
            // A lane matches when it lies on the same side of A as B does. The others are before
            // the start of the gradient: in a mixed group they look up entry 0, while a group
            // without a match is filled with First and skips the table.
            match[j] = (lane[j] < 0.0f) == g.Negative;
            any = any || match[j];
        }
        if (!any) {
            PutGroup(Row, 4 * n, r.First);
        } else {
            for (int32_t j = 0; j < 4; ++j) {
                const float v = match[j] ? std::fabs(lane[j]) : 0.0f;
                Put(Row, 4 * n + j, r.Table[RampIndex(RoundToInt(v * g.K))]);
            }
        }
        for (int32_t j = 0; j < 4; ++j) lane[j] += g.Inc4;
    }
    // After the last group, lane 0 holds t for pixel 4 * Groups, which is where the tail goes on.
    return lane[0];
}

#if TESSARY_HAVE_SSE2
float LinearGroupsSse2(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float t0) {
    float first[4];
    FirstLanes(t0, g.Inc, first);
    __m128 lane = _mm_loadu_ps(first);
    const __m128 inc4 = _mm_set1_ps(g.Inc4), k = _mm_set1_ps(g.K), zero = _mm_setzero_ps();
    const __m128 ones = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 negative = g.Negative ? ones : zero;
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            lane = _mm_add_ps(lane, inc4);
            continue;
        }
        // The xor sets the lanes whose sign test differs from Negative, and the andnot with all
        // ones inverts that, leaving ones where the two agree.
        const __m128 match = _mm_andnot_ps(_mm_xor_ps(_mm_cmplt_ps(lane, zero), negative), ones);
        if (_mm_movemask_ps(match) == 0) {
            PutGroupSse2(Row, 4 * n, r.First);
        } else {
            // Lanes that do not match become +0 and look up entry 0, as in the scalar form.
            const __m128 v = _mm_and_ps(match, AbsLanes(lane));
            PutLookups(Row, 4 * n, r.Table, RampIndexLanes(_mm_mul_ps(v, k)));
        }
        lane = _mm_add_ps(lane, inc4);
    }
    return _mm_cvtss_f32(lane);
}
#endif  // TESSARY_HAVE_SSE2

// The step of t stands in the loop header, so the continue for a hidden pixel still advances it.
// Rounding is by RoundHalfBelow, not the groups' RoundToInt, so the two loops cannot be merged
// without changing pixels.
void LinearTail(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t From, float t) {
    for (int32_t x = From; x < g.Width; ++x, t += g.Inc) {
        if (HiddenPixel(r, x)) continue;
        const bool match = (t < 0.0f) == g.Negative;
        Put(Row, x, match ? r.Table[RampIndex(RoundHalfBelow(std::fabs(t) * g.K))] : r.First);
    }
}

// Taking |t| mirrors the ramp about A. With Length 5, K is 1999.8, so t = 2 and t = -2 both give
// 3999.6 and entry 4000. The shortcut to Last needs all four lanes at or past Length; in a mixed
// group RampIndex limits the far ones to entry 9999.
float ReflectedGroupsScalar(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float t0) {
    float lane[4];
    FirstLanes(t0, g.Inc, lane);
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            for (int32_t j = 0; j < 4; ++j) lane[j] += g.Inc4;
            continue;
        }
        bool beyond = true;
        for (int32_t j = 0; j < 4; ++j) beyond = beyond && std::fabs(lane[j]) >= g.Length;
        if (beyond) {
            PutGroup(Row, 4 * n, r.Last);
        } else {
            for (int32_t j = 0; j < 4; ++j)
                Put(Row, 4 * n + j, r.Table[RampIndex(RoundToInt(std::fabs(lane[j]) * g.K))]);
        }
        for (int32_t j = 0; j < 4; ++j) lane[j] += g.Inc4;
    }
    return lane[0];
}

#if TESSARY_HAVE_SSE2
float ReflectedGroupsSse2(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float t0) {
    float first[4];
    FirstLanes(t0, g.Inc, first);
    __m128 lane = _mm_loadu_ps(first);
    const __m128 inc4 = _mm_set1_ps(g.Inc4), k = _mm_set1_ps(g.K), length = _mm_set1_ps(g.Length);
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            lane = _mm_add_ps(lane, inc4);
            continue;
        }
        const __m128 v = AbsLanes(lane);
        // All four mask bits must be set. One lane nearer than Length sends the whole group to the
        // lookup, where RampIndexLanes limits the others.
        if (_mm_movemask_ps(_mm_cmpge_ps(v, length)) == 0xF) {
            PutGroupSse2(Row, 4 * n, r.Last);
        } else {
            PutLookups(Row, 4 * n, r.Table, RampIndexLanes(_mm_mul_ps(v, k)));
        }
        lane = _mm_add_ps(lane, inc4);
    }
    return _mm_cvtss_f32(lane);
}
#endif  // TESSARY_HAVE_SSE2

void ReflectedTail(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t From, float t) {
    for (int32_t x = From; x < g.Width; ++x, t += g.Inc) {
        if (HiddenPixel(r, x)) continue;
        const float v = std::fabs(t);
        Put(Row, x, v < g.Length ? r.Table[RampIndex(RoundHalfBelow(v * g.K))] : r.Last);
    }
}

// ---------------------------------------------------------------------------
// Radial: the distance from the centre, from the exact squared distance.

inline float DistanceOf(uint64_t DistanceSquared) { return std::sqrt(static_cast<float>(DistanceSquared)); }

// Each distance is computed afresh from x, so a hidden group can be skipped with nothing to step,
// unlike in the linear kernels.
void RadialGroupsScalar(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, uint64_t RowSquared) {
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) continue;
        uint64_t d2[4];
        bool outside = true;
        for (int32_t j = 0; j < 4; ++j) {
            d2[j] = Square(static_cast<int64_t>(4 * n + j) - g.Ax) + RowSquared;
            // The test is strict: a pixel exactly on the radius is looked up and lands on entry
            // 9999. The tail in RadialRow gives such a pixel Last instead.
            outside = outside && d2[j] > g.RadiusSquared;
        }
        if (outside) {
            PutGroup(Row, 4 * n, r.Last);
        } else {
            for (int32_t j = 0; j < 4; ++j)
                Put(Row, 4 * n + j, r.Table[RampIndex(RoundToInt(DistanceOf(d2[j]) * g.K))]);
        }
    }
}

#if TESSARY_HAVE_SSE2
// The squared distances in double lanes, exact while below 2^53 (the caller
// checks), so their conversion to single is that of the exact integers.
void RadialGroupsSse2(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, uint64_t RowSquared) {
    // The lanes hold x - Ax as whole numbers, so adding 4.0 per group is exact and builds up no
    // error along the row.
    const double x0 = static_cast<double>(-g.Ax);
    __m128d xa = _mm_setr_pd(x0, x0 + 1.0), xb = _mm_setr_pd(x0 + 2.0, x0 + 3.0);
    const __m128d four = _mm_set1_pd(4.0), row = _mm_set1_pd(static_cast<double>(RowSquared));
    const __m128d radius = _mm_set1_pd(static_cast<double>(g.RadiusSquared));
    const __m128 k = _mm_set1_ps(g.K);
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            xa = _mm_add_pd(xa, four);
            xb = _mm_add_pd(xb, four);
            continue;
        }
        const __m128d da = _mm_add_pd(_mm_mul_pd(xa, xa), row);
        const __m128d db = _mm_add_pd(_mm_mul_pd(xb, xb), row);
        // Each movemask yields two bits, so the combined value is 3 only when all four pixels lie
        // outside.
        const int outside = _mm_movemask_pd(_mm_cmpgt_pd(da, radius)) & _mm_movemask_pd(_mm_cmpgt_pd(db, radius));
        if (outside == 3) {
            PutGroupSse2(Row, 4 * n, r.Last);
        } else {
            // Each conversion leaves two floats in the lower half of its register; joining the
            // halves restores the pixel order 0, 1, 2, 3 that PutLookups relies on.
            const __m128 d2 = _mm_movelh_ps(_mm_cvtpd_ps(da), _mm_cvtpd_ps(db));
            PutLookups(Row, 4 * n, r.Table, RampIndexLanes(_mm_mul_ps(_mm_sqrt_ps(d2), k)));
        }
        xa = _mm_add_pd(xa, four);
        xb = _mm_add_pd(xb, four);
    }
}
#endif  // TESSARY_HAVE_SSE2

void RadialRow(const Geometry& g, const Ramp& r, [[maybe_unused]] GroupForm Form, int32_t y, uint8_t* Row) {
    constexpr uint64_t kExact = uint64_t{1} << 53;
    const int32_t groups = g.Width / kPixelGroup;
    const uint64_t rowSquared = Square(static_cast<int64_t>(y) - g.Ay);
    // Widest is the largest squared x distance in the row, so the last test bounds every sum the
    // kernels form. It is written as a subtraction, after Widest is known to be below 2^53,
    // because adding the two could wrap and pass wrongly.
    [[maybe_unused]] const bool exact = g.RadiusSquared < kExact && g.Widest < kExact && rowSquared < kExact - g.Widest;
#if TESSARY_HAVE_AVX2
    // Each branch ends in an else whose statement is the next block, so exactly one kernel runs
    // whichever blocks are compiled in. A row that is not exact fails both tests and goes to the
    // scalar kernel, which works in 64-bit integers.
    if (Form == GroupForm::Avx2 && exact)
        avx2::RadialGroupsAvx2(g, r, Row, groups, rowSquared);
    else
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar && exact)
        RadialGroupsSse2(g, r, Row, groups, rowSquared);
    else
#endif
        RadialGroupsScalar(g, r, Row, groups, rowSquared);
    for (int32_t x = 4 * groups; x < g.Width; ++x) {
        if (HiddenPixel(r, x)) continue;
        const uint64_t d2 = Square(static_cast<int64_t>(x) - g.Ax) + rowSquared;
        Put(Row, x,
            d2 < g.RadiusSquared ? r.Table[RampIndex(RoundHalfBelow(DistanceOf(d2) * g.K))] : r.Last);
    }
}

// ---------------------------------------------------------------------------
// Angle: the direction from the centre, y pointing up, turned into a ramp
// position starting from the direction of B.

// Indices below 0 wrap by 9999; one still below 0 is 0, one above 9999 is
// 9999.
inline int32_t WrapAngleIndex(int32_t i) {
    // The wrap adds 9999, not 10000: -1 becomes 9998. One wrap is all there is, so -10000 becomes
    // -1 and then 0, and 12000 is cut to 9999.
    if (i < 0) i += kLastRampEntry;
    if (i < 0) i = 0;
    return i > kLastRampEntry ? kLastRampEntry : i;
}

inline int32_t GroupedAngleIndex(float a, int32_t Offset) {
    // The overflow marker INT32_MIN has to be caught before the offset is added, since adding a
    // negative Offset to it would itself overflow.
    const int32_t q = RoundToInt(a * kEntriesPerRadian);
    return q == INT32_MIN ? kLastRampEntry : WrapAngleIndex(q + Offset);
}

void AngleGroupsScalar(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float Y) {
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) continue;
        for (int32_t j = 0; j < 4; ++j) {
            const float X = static_cast<float>(static_cast<int64_t>(4 * n + j) - g.Ax);
            Put(Row, 4 * n + j, r.Table[GroupedAngleIndex(ApproxAtan2Grouped(Y, X), g.Offset)]);
        }
    }
}

#if TESSARY_HAVE_SSE2
// The folds c - r of the grouped arctangent, taken where Mask is set: c - r
// is exactly (-r) + c, and elsewhere r + 0 is r (r is never -0 here).
inline __m128 FoldLanes(__m128 Mask, __m128 r, float c) {
    // Flipping the sign bit and adding c gives c - r in the masked lanes without a branch; the
    // other lanes add 0.
    const __m128 sign = _mm_and_ps(Mask, _mm_set1_ps(-0.0f));
    return _mm_add_ps(_mm_xor_ps(r, sign), _mm_and_ps(Mask, _mm_set1_ps(c)));
}

// The grouped arctangent of four points of one row: AbsY = |y| in every
// lane, NegativeY the sign bit where y < 0 (there r is never 0, so 0 - r is
// -r).
inline __m128 ApproxAtan2Lanes(__m128 AbsY, __m128 NegativeY, __m128 x) {
    const __m128 ax = AbsLanes(x);
    // The small constant keeps the centre pixel, where both magnitudes are 0, from dividing 0 by
    // 0: z becomes 0 and so does the angle. Elsewhere z stays within 0..1, the range the folds
    // below start from.
    const __m128 z = _mm_div_ps(_mm_min_ps(ax, AbsY), _mm_add_ps(_mm_max_ps(ax, AbsY), _mm_set1_ps(1e-7f)));
    const __m128 z2 = _mm_mul_ps(z, z);
    const __m128 u = _mm_sub_ps(
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.046496473f), z2), _mm_set1_ps(0.15931422f)), z2),
        _mm_set1_ps(0.32762277f));
    __m128 r = _mm_add_ps(_mm_mul_ps(u, _mm_mul_ps(z2, z)), z);
    // The order of the folds matters: first swap the axes, then mirror for negative x, and last
    // apply the sign of y. For (-1, 2), z is 0.5 and r about 0.4636; the first fold gives 1.1071
    // and the second 2.0344, the angle of that point.
    r = FoldLanes(_mm_cmplt_ps(ax, AbsY), r, 1.5707964f);
    r = FoldLanes(_mm_cmplt_ps(x, _mm_setzero_ps()), r, 3.1415927f);
    return _mm_xor_ps(r, NegativeY);
}

// X = x - ax in 32-bit lanes (the caller checks that they fit). The angle is
// finite and within pi, so its rounding never overflows.
void AngleGroupsSse2(const Geometry& g, const Ramp& r, uint8_t* Row, int32_t Groups, float Y) {
    const int32_t x0 = static_cast<int32_t>(-g.Ax);
    __m128i xi = _mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i four = _mm_set1_epi32(4), offset = _mm_set1_epi32(g.Offset);
    const __m128 absY = _mm_set1_ps(std::fabs(Y)), negativeY = _mm_set1_ps(Y < 0.0f ? -0.0f : 0.0f);
    const __m128 scale = _mm_set1_ps(kEntriesPerRadian);
    for (int32_t n = 0; n < Groups; ++n) {
        if (HiddenGroup(r, 4 * n)) {
            xi = _mm_add_epi32(xi, four);
            continue;
        }
        const __m128 a = ApproxAtan2Lanes(absY, negativeY, _mm_cvtepi32_ps(xi));
        PutLookups(Row, 4 * n, r.Table, WrapAngleLanes(_mm_add_epi32(_mm_cvtps_epi32(_mm_mul_ps(a, scale)), offset)));
        xi = _mm_add_epi32(xi, four);
    }
}
#endif  // TESSARY_HAVE_SSE2

void AngleRow(const Geometry& g, const Ramp& r, [[maybe_unused]] GroupForm Form, int32_t y, uint8_t* Row) {
    const int32_t groups = g.Width / kPixelGroup;
    // Rows count downwards, so Ay - y makes the angle grow upwards; GeometryOf negates dy for the
    // same reason.
    const float Y = static_cast<float>(g.Ay - y);
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2 && g.LanesFit)
        avx2::AngleGroupsAvx2(g, r, Row, groups, Y);
    else
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar && g.LanesFit)
        AngleGroupsSse2(g, r, Row, groups, Y);
    else
#endif
        AngleGroupsScalar(g, r, Row, groups, Y);
    const float offset = static_cast<float>(g.Offset);
    for (int32_t x = 4 * groups; x < g.Width; ++x) {
        if (HiddenPixel(r, x)) continue;
        const float X = static_cast<float>(static_cast<int64_t>(x) - g.Ax);
        // The offset is added before truncating, whereas the groups round first and add it as an
        // integer. A scaled angle of 2500.7 with offset 100 gives 2600 here and 2601 in a group.
        const int32_t i = TruncateToInt(ApproxAtan2(Y, X) * kEntriesPerRadian + offset);
        Put(Row, x, r.Table[i == INT32_MIN ? kLastRampEntry : WrapAngleIndex(i)]);
    }
}

// The geometry of each style from its points.
Geometry GeometryOf(int32_t Style, int32_t Width, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                    const uint32_t* Table, uint32_t Last) {
    Geometry g;
    g.Style = Style;
    g.Width = Width;
    g.Ax = ax;
    g.Ay = ay;
    const int64_t dx = static_cast<int64_t>(bx) - ax, dy = static_cast<int64_t>(by) - ay;
    const uint64_t lengthSquared = Square(dx) + Square(dy);
    switch (Style) {
        case 0:
        case 3: {
            // Base is -(dx * ax + dy * ay), so Base + y * dy is the unscaled t of pixel 0 in row
            // y. For A (10, 20) and B (13, 24) it is -30 - 480 + 400 = -110; row 20 gives -30, and
            // divided by the length 5 that is -6, ten pixels before A at 0.6 each.
            g.Base = Add(Add(Mul(static_cast<int64_t>(ax) - bx, ax), Mul(-static_cast<int64_t>(ay), by)), Mul(ay, ay));
            g.Dy = dy;
            // With A and B on the same point there is no direction, and K would come from a
            // division by 0. The whole image then takes one colour.
            if (lengthSquared == 0) {
                g.Uniform = true;
                g.Fill = Style == 0 ? Table[0] : Last;
                break;
            }
            const float length = std::sqrt(static_cast<float>(lengthSquared));
            g.Inv = 1.0f / (length + 0.0001f);
            g.Inc = static_cast<float>(dx) * g.Inv;
            g.Inc4 = g.Inc * 4.0f;
            if (Style == 0) {
                // This is t at B. Apart from wrapping, the sum is the squared length: with the
                // points above, 39 + 96 - 110 = 25, and times Inv just under 5. K then maps B to
                // entry 9999.
                const float lp = static_cast<float>(Add(Add(Mul(dx, bx), Mul(dy, by)), g.Base)) * g.Inv;
                g.K = 9999.0f / std::fabs(lp);
                g.Negative = lp < 0.0f;
            } else {
                g.Length = length;
                g.K = 9999.0f / length;
            }
            break;
        }
        case 1:
            g.RadiusSquared = Square(dy) + Square(dx);
            if (g.RadiusSquared == 0) {
                g.Uniform = true;
                g.Fill = Last;
                break;
            }
            g.K = 9999.0f / std::sqrt(static_cast<float>(g.RadiusSquared));
            // The farthest pixel of a row is at one of its ends. For Width 100 and Ax 30 the
            // squares are 900 and 69 * 69 = 4761, so Widest is 4761.
            g.Widest = std::max(Square(g.Ax), Square(static_cast<int64_t>(Width) - 1 - g.Ax));
            break;
        default: {
            const float a0 = ApproxAtan2(static_cast<float>(-dy), static_cast<float>(dx));
            // Minus the direction of B in ramp entries, 10000 to a full turn. If B lies at pi / 2,
            // Offset is about -2500, and a pixel in that same direction comes out near entry 0.
            g.Offset = TruncateToInt(((a0 * -0.5f) * 0.3183099f) * 10000.0f);
            // Only the upper end needs a test, because Ax comes from an int32_t and -Ax cannot
            // fall below -2147483647. The 3 allows for the fourth lane after the step past the
            // last group, which can reach Width + 3 - Ax.
            g.LanesFit = static_cast<int64_t>(Width) + 3 - g.Ax <= INT32_MAX;
            break;
        }
    }
    return g;
}

}  // namespace

VX_Status GradientRows::Prepare(int32_t Style, int32_t Width, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                uint32_t* Colours, const float* Positions, int32_t Count, int32_t ReverseFlag,
                                int32_t SuppressRamp, int32_t Smooth) {
    (void)SuppressRamp;  // the ramp is always built
    if (Style < 0 || Style > 3 || Count < 1 || Count > kMaxGradientStops) return VX_STATUS_INVALID_PARAMETER;
    if (VX_Status s = CheckPointers(Colours, Positions)) return s;
    table_ = AllocScratch<uint32_t>(kRampEntries);
    if (!table_) return VX_STATUS_OUT_OF_MEMORY;
    // Only the low byte of the flag counts, so 257 reverses and 2 does not. A single stop has
    // nothing to swap.
    const bool reversed = (ReverseFlag & 0xFF) == 1 && Count >= 2;
    // The caller's array is reversed in place and put back below, after the table, first_ and
    // last_ have been read from it. An early return in between would leave it reversed, and two
    // calls must not share the array at the same time.
    if (reversed) Reverse(Colours, Count);
    BuildRampTable(Colours, Positions, Count, Smooth, table_.get());
    first_ = Colours[0];
    last_ = Colours[Count - 1];
    if (reversed) Reverse(Colours, Count);
    // Has to follow the table and last_, since a uniform fill copies its colour from one of them.
    g_ = GeometryOf(Style, Width, ax, ay, bx, by, table_.get(), last_);
    return VX_STATUS_OK;
}

// Row needs room for Width pixels of 4 bytes, and Mask, when given, a byte for each pixel. Outside
// a uniform fill, the pixels skipped for a zero mask keep what Row held before.
void GradientRows::RenderRow(int32_t y, uint8_t* Row, const uint8_t* Mask, GroupForm Form) const {
    const Ramp r{table_.get(), first_, last_, Mask};
    if (g_.Uniform) {
        for (int32_t x = 0; x < g_.Width; ++x) Put(Row, x, g_.Fill);
        return;
    }
    const int32_t groups = g_.Width / kPixelGroup;
    [[maybe_unused]] const bool sse2 = Form != GroupForm::Scalar, avx2 = Form == GroupForm::Avx2;
    switch (g_.Style) {
        case 0: {
            // Computed afresh from exact integers for each row, so the rounding of the additions
            // along one row never reaches the next, and rows can be rendered in any order.
            const float t0 = static_cast<float>(Add(g_.Base, Mul(y, g_.Dy))) * g_.Inv;
            float t;
#if TESSARY_HAVE_AVX2
            if (avx2) t = avx2::LinearGroupsAvx2(g_, r, Row, groups, t0); else
#endif
#if TESSARY_HAVE_SSE2
            if (sse2) t = LinearGroupsSse2(g_, r, Row, groups, t0); else
#endif
            t = LinearGroupsScalar(g_, r, Row, groups, t0);
            LinearTail(g_, r, Row, 4 * groups, t);
            break;
        }
        case 3: {
            const float t0 = static_cast<float>(Add(g_.Base, Mul(y, g_.Dy))) * g_.Inv;
            float t;
#if TESSARY_HAVE_AVX2
            if (avx2) t = avx2::ReflectedGroupsAvx2(g_, r, Row, groups, t0); else
#endif
#if TESSARY_HAVE_SSE2
            if (sse2) t = ReflectedGroupsSse2(g_, r, Row, groups, t0); else
#endif
            t = ReflectedGroupsScalar(g_, r, Row, groups, t0);
            ReflectedTail(g_, r, Row, 4 * groups, t);
            break;
        }
        case 1: RadialRow(g_, r, Form, y, Row); break;
        default: AngleRow(g_, r, Form, y, Row); break;
    }
}

VX_Status RenderGradientStyle(int32_t Style, GroupForm Form, uint8_t* GradientImage, int32_t Width, int32_t Height,
                              int32_t Pitch, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                              const float* Positions, int32_t Count, int32_t ReverseFlag, int32_t SuppressRamp,
                              int32_t Smooth) {
    if (VX_Status s = CheckPointers(GradientImage)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Pitch)) return s;
    GradientRows rows;
    if (VX_Status s = rows.Prepare(Style, Width, ax, ay, bx, by, Colours, Positions, Count, ReverseFlag,
                                   SuppressRamp, Smooth))
        return s;
    // No mask is passed, so every pixel of each row is written. The row offset is multiplied as
    // size_t because it can exceed 32 bits: row 20000 at a pitch of 200000 starts at byte
    // 4000000000.
    for (int32_t y = 0; y < Height; ++y)
        rows.RenderRow(y, GradientImage + static_cast<std::size_t>(y) * static_cast<std::size_t>(Pitch), nullptr, Form);
    return VX_STATUS_OK;
}

// Each entry differs only in its style number. RunGroupForm is asked once per image, so all its
// rows use the same kernels.
#define TESSARY_STYLE_ENTRY(Name, Style)                                                                        \
    VX_Status Name(uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch, int32_t ax, int32_t ay, \
                   int32_t bx, int32_t by, uint32_t* Colours, const float* Positions, int32_t Count,           \
                   int32_t ReverseFlag, int32_t SuppressRamp, int32_t Smooth) {                                \
        return RenderGradientStyle(Style, RunGroupForm(), GradientImage, Width, Height, Pitch, ax, ay, bx, by,     \
                                   Colours, Positions, Count, ReverseFlag, SuppressRamp, Smooth);               \
    }

TESSARY_STYLE_ENTRY(RenderLinearGradient, 0)
TESSARY_STYLE_ENTRY(RenderRadialGradient, 1)
TESSARY_STYLE_ENTRY(RenderAngleGradient, 2)
TESSARY_STYLE_ENTRY(RenderReflectedGradient, 3)

#undef TESSARY_STYLE_ENTRY

}  // namespace tessary

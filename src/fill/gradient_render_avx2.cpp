// The gradient styles' grouped pixels with AVX2 code generation, two groups
// of four per wide register; run only where RunGroupForm chose the AVX2
// form. Every lane takes the single-precision operations of its SSE2 lane in
// the same order, so the bytes are those of the SSE2 rows.
#include "fill/gradient_lanes.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

TESSARY_AVX2_REGION_BEGIN
namespace tessary::avx2 {
namespace {

using Geometry = GradientRows::Geometry;

inline __m256 Join(__m128 Group0, __m128 Group1) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(Group0), Group1, 1);
}

inline __m256 AbsLanes8(__m256 v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }

// RampIndexLanes on eight lanes (the wide minimum also gives its second
// operand for a not-a-number lane).
inline __m256i RampIndexLanes8(__m256 Position) {
    return _mm256_cvtps_epi32(_mm256_min_ps(Position, _mm256_set1_ps(static_cast<float>(kLastRampEntry))));
}

// Bit g set where group g of the pair at x is hidden by the mask, or absent
// (the second group of a last odd one).
inline unsigned SkippedGroups(const GradientRamp& r, int32_t x, bool Single) {
    return (HiddenGroup(r, x) ? 1u : 0u) | (Single || HiddenGroup(r, x + 4) ? 2u : 0u);
}

// Writes the pair of groups at x: a group whose bit is set in Skip is left
// alone, one whose bit is set in Uniform takes Fill in all four pixels, the
// others read the table at their lanes' indices (all within the table).
inline void PutPair(uint8_t* Row, int32_t x, const uint32_t* Table, __m256i Index, unsigned Skip, unsigned Uniform,
                    uint32_t Fill) {
    uint8_t* p = Row + 4 * static_cast<std::size_t>(x);
    const auto lookup = [&](int32_t j, int32_t i) { std::memcpy(p + 4 * j, Table + i, 4); };
    const auto half = [&](int32_t g, __m128i Id) {
        lookup(4 * g, _mm_cvtsi128_si32(Id));
        lookup(4 * g + 1, _mm_extract_epi32(Id, 1));
        lookup(4 * g + 2, _mm_extract_epi32(Id, 2));
        lookup(4 * g + 3, _mm_extract_epi32(Id, 3));
    };
    const __m128i low = _mm256_castsi256_si128(Index), high = _mm256_extracti128_si256(Index, 1);
    if ((Skip | Uniform) == 0) {
        half(0, low);
        half(1, high);
        return;
    }
    for (int32_t g = 0; g < 2; ++g) {
        if (Skip >> g & 1) continue;
        if (Uniform >> g & 1)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * g), _mm_set1_epi32(static_cast<int32_t>(Fill)));
        else
            half(g, g == 0 ? low : high);
    }
}

// Bit g set where all four lanes of group g have their bit in Lanes.
inline unsigned WholeGroups(int Lanes) { return ((Lanes & 0xF) == 0xF ? 1u : 0u) | ((Lanes & 0xF0) == 0xF0 ? 2u : 0u); }

// The lanes of groups n and n + 1 of a linear or reflected row: the first
// group's lanes with inc x 4 added once for the second. Both step on by two
// additions of inc x 4, so each half keeps the chain of single additions
// its group has in the narrow forms.
struct Chain {
    __m256 Lane;
    __m256 Inc4;
    Chain(const Geometry& g, float t0) : Inc4(_mm256_set1_ps(g.Inc4)) {
        float first[4];
        FirstLanes(t0, g.Inc, first);
        const __m128 lane0 = _mm_loadu_ps(first);
        Lane = Join(lane0, _mm_add_ps(lane0, _mm_set1_ps(g.Inc4)));
    }
    void Step() { Lane = _mm256_add_ps(_mm256_add_ps(Lane, Inc4), Inc4); }
    // The first lane's value after group Groups - 1, the pair holding it.
    float After(int32_t n, int32_t Groups) const {
        return n < Groups ? _mm_cvtss_f32(_mm256_extractf128_ps(Lane, 1)) : _mm256_cvtss_f32(Lane);
    }
};

}  // namespace

float LinearGroupsAvx2(const Geometry& g, const GradientRamp& Ramp, uint8_t* Row, int32_t Groups, float t0) {
    const GradientRamp r = Ramp;  // in registers: the row stores may alias any byte
    Chain chain(g, t0);
    const __m256 k = _mm256_set1_ps(g.K), zero = _mm256_setzero_ps();
    const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    const __m256 negative = g.Negative ? ones : zero;
    int32_t n = 0;
    for (; n < Groups; n += 2) {
        const unsigned skip = SkippedGroups(r, 4 * n, n + 1 == Groups);
        if (skip != 3) {
            const __m256 match = _mm256_andnot_ps(_mm256_xor_ps(_mm256_cmp_ps(chain.Lane, zero, _CMP_LT_OS), negative), ones);
            const __m256 v = _mm256_and_ps(match, AbsLanes8(chain.Lane));
            PutPair(Row, 4 * n, r.Table, RampIndexLanes8(_mm256_mul_ps(v, k)), skip,
                    WholeGroups(~_mm256_movemask_ps(match)), r.First);
        }
        if (n + 2 > Groups) break;
        chain.Step();
    }
    return chain.After(n, Groups);
}

float ReflectedGroupsAvx2(const Geometry& g, const GradientRamp& Ramp, uint8_t* Row, int32_t Groups, float t0) {
    const GradientRamp r = Ramp;  // in registers: the row stores may alias any byte
    Chain chain(g, t0);
    const __m256 k = _mm256_set1_ps(g.K), length = _mm256_set1_ps(g.Length);
    int32_t n = 0;
    for (; n < Groups; n += 2) {
        const unsigned skip = SkippedGroups(r, 4 * n, n + 1 == Groups);
        if (skip != 3) {
            const __m256 v = AbsLanes8(chain.Lane);
            PutPair(Row, 4 * n, r.Table, RampIndexLanes8(_mm256_mul_ps(v, k)), skip,
                    WholeGroups(_mm256_movemask_ps(_mm256_cmp_ps(v, length, _CMP_GE_OS))), r.Last);
        }
        if (n + 2 > Groups) break;
        chain.Step();
    }
    return chain.After(n, Groups);
}

// The squared distances of a group in four double lanes, exact (the caller
// checks), x stepping by whole numbers.
void RadialGroupsAvx2(const Geometry& g, const GradientRamp& Ramp, uint8_t* Row, int32_t Groups, uint64_t RowSquared) {
    const GradientRamp r = Ramp;  // in registers: the row stores may alias any byte
    const double x0 = static_cast<double>(-g.Ax);
    __m256d xa = _mm256_setr_pd(x0, x0 + 1.0, x0 + 2.0, x0 + 3.0);
    __m256d xb = _mm256_add_pd(xa, _mm256_set1_pd(4.0));
    const __m256d eight = _mm256_set1_pd(8.0), row = _mm256_set1_pd(static_cast<double>(RowSquared));
    const __m256d radius = _mm256_set1_pd(static_cast<double>(g.RadiusSquared));
    const __m256 k = _mm256_set1_ps(g.K);
    for (int32_t n = 0; n < Groups; n += 2) {
        const unsigned skip = SkippedGroups(r, 4 * n, n + 1 == Groups);
        if (skip != 3) {
            const __m256d da = _mm256_add_pd(_mm256_mul_pd(xa, xa), row);
            const __m256d db = _mm256_add_pd(_mm256_mul_pd(xb, xb), row);
            const unsigned outside = (_mm256_movemask_pd(_mm256_cmp_pd(da, radius, _CMP_GT_OS)) == 0xF ? 1u : 0u) |
                                     (_mm256_movemask_pd(_mm256_cmp_pd(db, radius, _CMP_GT_OS)) == 0xF ? 2u : 0u);
            const __m256 d2 = Join(_mm256_cvtpd_ps(da), _mm256_cvtpd_ps(db));
            PutPair(Row, 4 * n, r.Table, RampIndexLanes8(_mm256_mul_ps(_mm256_sqrt_ps(d2), k)), skip, outside, r.Last);
        }
        xa = _mm256_add_pd(xa, eight);
        xb = _mm256_add_pd(xb, eight);
    }
}

namespace {

// FoldLanes of the SSE2 form on eight lanes: c - r where Mask is set, as
// (-r) + c, and r + 0 elsewhere.
inline __m256 FoldLanes8(__m256 Mask, __m256 r, float c) {
    const __m256 sign = _mm256_and_ps(Mask, _mm256_set1_ps(-0.0f));
    return _mm256_add_ps(_mm256_xor_ps(r, sign), _mm256_and_ps(Mask, _mm256_set1_ps(c)));
}

// The grouped arctangent of eight points of one row (AbsY = |y| in every
// lane, NegativeY the sign bit where y < 0).
inline __m256 ApproxAtan2Lanes8(__m256 AbsY, __m256 NegativeY, __m256 x) {
    const __m256 ax = AbsLanes8(x);
    const __m256 z = _mm256_div_ps(_mm256_min_ps(ax, AbsY), _mm256_add_ps(_mm256_max_ps(ax, AbsY), _mm256_set1_ps(1e-7f)));
    const __m256 z2 = _mm256_mul_ps(z, z);
    const __m256 u = _mm256_sub_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-0.046496473f), z2), _mm256_set1_ps(0.15931422f)), z2),
        _mm256_set1_ps(0.32762277f));
    __m256 r = _mm256_add_ps(_mm256_mul_ps(u, _mm256_mul_ps(z2, z)), z);
    r = FoldLanes8(_mm256_cmp_ps(ax, AbsY, _CMP_LT_OS), r, 1.5707964f);
    r = FoldLanes8(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OS), r, 3.1415927f);
    return _mm256_xor_ps(r, NegativeY);
}

// WrapAngleLanes on eight lanes.
inline __m256i WrapAngleLanes8(__m256i i) {
    const __m256i last = _mm256_set1_epi32(kLastRampEntry), zero = _mm256_setzero_si256();
    i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), last));
    i = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, i), i);
    return _mm256_min_epi32(i, last);
}

}  // namespace

void AngleGroupsAvx2(const Geometry& g, const GradientRamp& Ramp, uint8_t* Row, int32_t Groups, float Y) {
    const GradientRamp r = Ramp;  // in registers: the row stores may alias any byte
    const int32_t x0 = static_cast<int32_t>(-g.Ax);
    __m256i xi = _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i eight = _mm256_set1_epi32(8), offset = _mm256_set1_epi32(g.Offset);
    const __m256 absY = _mm256_set1_ps(Y < 0.0f ? -Y : Y), negativeY = _mm256_set1_ps(Y < 0.0f ? -0.0f : 0.0f);
    const __m256 scale = _mm256_set1_ps(kEntriesPerRadian);
    for (int32_t n = 0; n < Groups; n += 2) {
        const unsigned skip = SkippedGroups(r, 4 * n, n + 1 == Groups);
        if (skip != 3) {
            const __m256 a = ApproxAtan2Lanes8(absY, negativeY, _mm256_cvtepi32_ps(xi));
            PutPair(Row, 4 * n, r.Table,
                    WrapAngleLanes8(_mm256_add_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(a, scale)), offset)), skip, 0,
                    0);
        }
        xi = _mm256_add_epi32(xi, eight);
    }
}

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2

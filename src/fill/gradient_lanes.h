// What the gradient rows share between their narrow forms
// (gradient_render.cpp) and their AVX2 form (gradient_render_avx2.cpp, which
// includes this with AVX2 code generation on). The helpers have internal
// linkage, so each file keeps its own code and no SSE2-only caller can reach
// an AVX2 copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "fill/gradient_ramp.h"
#include "fill/gradient_render.h"
#include "sse2.h"

namespace tessary {

// The ramp of one call and the row's shape mask, when given: pixels at level
// 0 cannot show the fill, so groups of four such pixels (and such tail
// pixels) are skipped.
struct GradientRamp {
    const uint32_t* Table;
    uint32_t First;
    uint32_t Last;
    const uint8_t* Mask;
};

// The grouped pixels of a row, two groups per wide register (a last odd group
// alone), with the arithmetic of the SSE2 forms lane for lane; run only where
// RunGroupForm chose the AVX2 form. The linear and reflected kernels return
// the first lane's value after the last group. The radial kernel needs the
// squared distances exact in double lanes, the angle kernel x - ax within 32
// bits (as the SSE2 forms do).
namespace avx2 {
float LinearGroupsAvx2(const GradientRows::Geometry& g, const GradientRamp& r, uint8_t* Row, int32_t Groups,
                       float t0);
float ReflectedGroupsAvx2(const GradientRows::Geometry& g, const GradientRamp& r, uint8_t* Row, int32_t Groups,
                          float t0);
void RadialGroupsAvx2(const GradientRows::Geometry& g, const GradientRamp& r, uint8_t* Row, int32_t Groups,
                      uint64_t RowSquared);
void AngleGroupsAvx2(const GradientRows::Geometry& g, const GradientRamp& r, uint8_t* Row, int32_t Groups, float Y);
}  // namespace avx2

namespace {

constexpr float kEntriesPerRadian = 1591.5496f;  // 10000 / 2 pi

inline bool HiddenGroup(const GradientRamp& r, int32_t x) {
    if (r.Mask == nullptr) return false;
    uint32_t m;
    std::memcpy(&m, r.Mask + x, 4);
    return m == 0;
}
inline bool HiddenPixel(const GradientRamp& r, int32_t x) { return r.Mask != nullptr && r.Mask[x] == 0; }

inline void Put(uint8_t* Row, int32_t x, uint32_t Pixel) { std::memcpy(Row + 4 * static_cast<std::size_t>(x), &Pixel, 4); }

// The four lanes of the first group of a row.
inline void FirstLanes(float t0, float Inc, float Lane[4]) {
    Lane[0] = t0;
    Lane[1] = t0 + Inc;
    Lane[2] = Inc * 2.0f + t0;
    Lane[3] = Inc * 3.0f + t0;
}

#if TESSARY_HAVE_SSE2
inline __m128 AbsLanes(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// The rounded ramp positions of four lanes that are at least 0 or not a
// number: limiting to 9999 before the conversion (a not-a-number lane
// becomes 9999 too) gives what limiting the rounded integer would.
inline __m128i RampIndexLanes(__m128 Position) {
    return _mm_cvtps_epi32(_mm_min_ps(Position, _mm_set1_ps(static_cast<float>(kLastRampEntry))));
}

inline void PutLookups(uint8_t* Row, int32_t x, const uint32_t* Table, __m128i Index) {
    alignas(16) int32_t id[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(id), Index);
    for (int32_t j = 0; j < 4; ++j) Put(Row, x + j, Table[id[j]]);
}

inline void PutGroupSse2(uint8_t* Row, int32_t x, uint32_t Pixel) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * static_cast<std::size_t>(x)),
                     _mm_set1_epi32(static_cast<int32_t>(Pixel)));
}

// Angle indices of four lanes: the rounded angle plus the offset, wrapped by
// 9999 below 0, then limited to 0..9999.
inline __m128i WrapAngleLanes(__m128i i) {
    const __m128i last = _mm_set1_epi32(kLastRampEntry), zero = _mm_setzero_si128();
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), last));
    i = _mm_andnot_si128(_mm_cmplt_epi32(i, zero), i);
    const __m128i high = _mm_cmpgt_epi32(i, last);
    return _mm_or_si128(_mm_and_si128(high, last), _mm_andnot_si128(high, i));
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary

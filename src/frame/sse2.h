// The SSE2 intrinsics, for the SSE2 forms of the grouped kernels only; code
// that includes this sits inside #if TESSARY_HAVE_SSE2 (see simd.h).
#pragma once

#include "simd.h"

#if TESSARY_HAVE_SSE2
#include <emmintrin.h>
#endif

// WebAssembly: Emscripten's headers map the reciprocal square-root estimate
// to an exact 1 / sqrt; the kernels take x86's estimate from its table. Its
// float-to-integer conversions are exact but lane by lane through the C
// library; these give the same values (nearest with halves to even, or
// toward zero; not a number and values outside the 32-bit range
// -2147483648) in a few SIMD128 instructions.
#if TESSARY_HAVE_SSE2 && defined(__EMSCRIPTEN__)
#include <wasm_simd128.h>

#include <cstdint>

#include "rsqrt_estimate.h"
namespace tessary {
inline __m128i RoundLanesToInt(__m128 v) {
    // Below -2^31 the saturating conversion gives -2147483648 itself.
    const v128_t r = wasm_f32x4_nearest(v);
    const v128_t inRange = wasm_f32x4_lt(r, wasm_f32x4_splat(2147483648.0f));
    return wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(r), wasm_i32x4_splat(INT32_MIN), inRange);
}
inline int32_t TruncateLowToInt(__m128 v) {
    const float x = _mm_cvtss_f32(v);
    return x > -2147483904.0f && x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
}
inline int32_t RoundLowToInt(__m128 v) {
    const float x = __builtin_nearbyintf(_mm_cvtss_f32(v));
    return x >= -2147483648.0f && x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
}
// The high halves of the signed 16-bit products: each lane's product from
// a 32-bit dot product with the other lane of its pair zeroed (exact, below
// 2^30 in magnitude), the even lanes' high halves shifted down into place.
// Emscripten widens, multiplies in 32 bits and gathers the halves instead.
inline __m128i MulHighSignedLanes(__m128i a, __m128i b) {
    const v128_t even = wasm_i32x4_dot_i16x8(a, wasm_v128_and(b, wasm_i32x4_splat(0xFFFF)));
    const v128_t odd = wasm_i32x4_dot_i16x8(a, wasm_v128_and(b, wasm_i32x4_splat(static_cast<int32_t>(0xFFFF0000u))));
    return wasm_v128_or(wasm_u32x4_shr(even, 16), wasm_v128_and(odd, wasm_i32x4_splat(static_cast<int32_t>(0xFFFF0000u))));
}
// x86's minimum and maximum (the second operand where either is not a
// number or both are zeros) are pmin and pmax with the operands swapped: one
// instruction each, where Emscripten compares and selects.
inline __m128 MinLanes(__m128 a, __m128 b) { return wasm_f32x4_pmin(b, a); }
inline __m128 MaxLanes(__m128 a, __m128 b) { return wasm_f32x4_pmax(b, a); }
inline __m128 ReciprocalSqrtEstimateLanes(__m128 v) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (float& x : lanes) x = ReciprocalSqrtEstimateOf(x);
    return _mm_load_ps(lanes);
}
inline __m128 ReciprocalSqrtEstimateLow(__m128 v) {
    return _mm_move_ss(v, _mm_set_ss(ReciprocalSqrtEstimateOf(_mm_cvtss_f32(v))));
}
}  // namespace tessary
#undef _mm_rsqrt_ps
#define _mm_rsqrt_ps(v) ::tessary::ReciprocalSqrtEstimateLanes(v)
#define _mm_rsqrt_ss(v) ::tessary::ReciprocalSqrtEstimateLow(v)
#define _mm_cvtps_epi32(v) ::tessary::RoundLanesToInt(v)
#define _mm_mulhi_epi16(a, b) ::tessary::MulHighSignedLanes(a, b)
#define _mm_min_ps(a, b) ::tessary::MinLanes(a, b)
#define _mm_max_ps(a, b) ::tessary::MaxLanes(a, b)
#define _mm_cvttss_si32(v) ::tessary::TruncateLowToInt(v)
#define _mm_cvtss_si32(v) ::tessary::RoundLowToInt(v)
#endif

// The SSE2 intrinsics, for the SSE2 forms of the grouped kernels only; code
// that includes this sits inside #if TESSARY_HAVE_SSE2 (see simd.h).
#pragma once

#include "simd.h"

#if TESSARY_HAVE_SSE2
#include <emmintrin.h>
#endif

// WebAssembly: Emscripten's headers map the reciprocal square-root estimate
// to an exact 1 / sqrt; the kernels take x86's estimate from its table.
#if TESSARY_HAVE_SSE2 && defined(__EMSCRIPTEN__)
#include "rsqrt_estimate.h"
namespace tessary {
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
#endif

/*
 * Turns a run-time mode number into the matching compile-time BlendDirectLanes by a fold over
 * 0..22 that stops at the match; modes without a direct form yield zero lanes.
 */
#include "composite/blend_lanes.h"

#include <utility>

#if TESSARY_HAVE_SSE2
namespace tessary {
namespace {

template <int32_t... Modes>
__m128i DirectLanesOf(int32_t Mode, __m128i t, __m128i b, std::integer_sequence<int32_t, Modes...>) {
    __m128i v = _mm_setzero_si128();
    (void)((Mode == Modes && HasDirectForm(Modes) ? (v = BlendDirectLanes<Modes>(t, b), true) : false) || ...);
    return v;
}

}  // namespace

__m128i BlendDirectSse2(int32_t Mode, __m128i t, __m128i b) {
    return DirectLanesOf(Mode, t, b, std::make_integer_sequence<int32_t, kBlendModeCount>{});
}

}  // namespace tessary
#endif  // TESSARY_HAVE_SSE2

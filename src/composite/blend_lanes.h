// The direct form of the blend modes on four 32-bit lanes (levels 0..255),
// and the whole-pixel choice of darker / lighter colour for a group. Lane for
// lane the same values as BlendDirect and WholePixelTakesEffect with ties to
// the image.
#pragma once

#include <cstdint>

#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "sse2.h"

#if TESSARY_HAVE_SSE2
namespace tessary {

namespace blend_lanes_detail {

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i Min32(__m128i a, __m128i b) { return Select(_mm_cmplt_epi32(a, b), a, b); }
inline __m128i Max32(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
inline __m128i Clamp255(__m128i x) { return Min32(Max32(x, _mm_setzero_si128()), _mm_set1_epi32(255)); }
inline __m128i Times255(__m128i x) { return _mm_sub_epi32(_mm_slli_epi32(x, 8), x); }

// Single-precision quotient rounded half to even (the conversion's default
// rounding).
inline __m128i RoundedQuotient(__m128i num, __m128i den) {
    return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), _mm_cvtepi32_ps(den)));
}

// Upper formula of the direct overlay / hard light: (255 (t + b) - t b - 32385 - 64) >> 7.
inline __m128i OverlayUpper(__m128i t, __m128i b, __m128i tb) {
    const __m128i v = _mm_sub_epi32(Times255(_mm_add_epi32(t, b)), tb);
    return _mm_srai_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32385 + 64)), 7);
}
inline __m128i OverlayLower(__m128i tb) { return _mm_srai_epi32(_mm_add_epi32(tb, _mm_set1_epi32(64)), 7); }

}  // namespace blend_lanes_detail

template <int32_t Mode>
inline __m128i BlendDirectLanes(__m128i t, __m128i b) {
    using namespace blend_lanes_detail;
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi32(255);
    switch (Mode) {  // resolved at compile time
    case kBlendNormal: return t;
    case kBlendDarken: return Min32(t, b);
    case kBlendMultiply: return Div255Sse2(MulBytesSse2(t, b));
    case kBlendColorBurn: {
        // Lanes with t = 0 divide by 1 and are then replaced by 0.
        const __m128i tZero = _mm_cmpeq_epi32(t, zero);
        const __m128i den = _mm_or_si128(t, _mm_and_si128(tZero, _mm_set1_epi32(1)));
        const __m128i num = Times255(_mm_sub_epi32(_mm_add_epi32(t, b), c255));
        return _mm_andnot_si128(tZero, Clamp255(RoundedQuotient(num, den)));
    }
    case kBlendLinearBurn: return Max32(_mm_sub_epi32(_mm_add_epi32(t, b), c255), zero);
    case kBlendLighten: return Max32(t, b);
    case kBlendScreen: return _mm_sub_epi32(_mm_add_epi32(t, b), Div255Sse2(MulBytesSse2(t, b)));
    case kBlendColorDodge: {
        const __m128i tFull = _mm_cmpeq_epi32(t, c255);
        const __m128i den = _mm_or_si128(_mm_sub_epi32(c255, t), _mm_and_si128(tFull, _mm_set1_epi32(1)));
        const __m128i v = Min32(_mm_add_epi32(b, RoundedQuotient(MulBytesSse2(t, b), den)), c255);
        return Select(tFull, c255, v);
    }
    case kBlendLinearDodge: return Min32(_mm_add_epi32(t, b), c255);
    case kBlendOverlay: {
        const __m128i tb = MulBytesSse2(t, b);
        return Select(_mm_cmpgt_epi32(b, _mm_set1_epi32(128)), OverlayUpper(t, b, tb), OverlayLower(tb));
    }
    case kBlendHardLight: {
        const __m128i tb = MulBytesSse2(t, b);
        return Select(_mm_cmpgt_epi32(t, _mm_set1_epi32(128)), OverlayUpper(t, b, tb), OverlayLower(tb));
    }
    case kBlendLinearLight:
        return Clamp255(_mm_sub_epi32(_mm_add_epi32(b, _mm_slli_epi32(t, 1)), c255));
    case kBlendHardMix: return _mm_and_si128(_mm_cmpgt_epi32(_mm_add_epi32(t, b), c255), c255);
    case kBlendDifference: return _mm_sub_epi32(Max32(t, b), Min32(t, b));
    case kBlendExclusion: return _mm_sub_epi32(_mm_add_epi32(t, b), _mm_srli_epi32(MulBytesSse2(t, b), 7));
    case kBlendSubtract: return Max32(_mm_sub_epi32(b, t), zero);
    case kBlendDivide: {
        const __m128i bZero = _mm_cmpeq_epi32(b, zero);
        const __m128i tZero = _mm_cmpeq_epi32(t, zero);
        const __m128i den = _mm_or_si128(t, _mm_and_si128(tZero, _mm_set1_epi32(1)));
        const __m128i v = Select(tZero, c255, Min32(RoundedQuotient(Times255(b), den), c255));
        return _mm_andnot_si128(bZero, v);
    }
    default: return zero;  // modes that read the table in groups never come here
    }
}


// Direct form of a channel-wise mode that has one (every mode for which
// GroupsReadTable and IsWholePixelMode are false). t and b are 0..255.
__m128i BlendDirectSse2(int32_t Mode, __m128i t, __m128i b);

// Darker / lighter colour for four pixels: Bl = Effect where the effect's
// weighted sum wins strictly, the image's levels otherwise (ties to the image).
inline void WholePixelGroupSse2(int32_t Mode, const __m128i Image[3], const __m128i Effect[3], __m128i Bl[3]) {
    const __m128i sImg = _mm_add_epi32(_mm_add_epi32(Image[0], Image[2]), _mm_slli_epi32(Image[1], 1));
    const __m128i sEff = _mm_add_epi32(_mm_add_epi32(Effect[0], Effect[2]), _mm_slli_epi32(Effect[1], 1));
    const __m128i takeEffect = Mode == kBlendDarkerColor ? _mm_cmplt_epi32(sEff, sImg) : _mm_cmpgt_epi32(sEff, sImg);
    for (int c = 0; c < 3; ++c)
        Bl[c] = _mm_or_si128(_mm_and_si128(takeEffect, Effect[c]), _mm_andnot_si128(takeEffect, Image[c]));
}

// The blend values of four pixels in the form the mode's trait names:
// TableRows(Bl) fills them from the table rows where the mode reads the table.
template <int32_t Mode, typename TableRows>
inline __attribute__((always_inline)) void GroupBlendSse2(const __m128i Image[3], const __m128i Effect[3],
                                                          TableRows&& Rows, __m128i Bl[3]) {
    if constexpr (IsWholePixelMode(Mode)) {
        WholePixelGroupSse2(Mode, Image, Effect, Bl);
    } else if constexpr (GroupsReadTable(Mode)) {
        Rows(Bl);
    } else {
        for (int c = 0; c < 3; ++c) Bl[c] = BlendDirectLanes<Mode>(Effect[c], Image[c]);
    }
}

}  // namespace tessary
#endif  // TESSARY_HAVE_SSE2

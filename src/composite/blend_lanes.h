// The direct form of the blend modes on four 32-bit lanes (levels 0..255),
// and the whole-pixel choice of darker / lighter colour for a group. Lane for
// lane the same values as BlendDirect and WholePixelTakesEffect with ties to
// the image.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "composite/blend_modes.h"

namespace tessary {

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

}  // namespace tessary

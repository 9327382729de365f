// Shadow-behind compositing: one colour laid under the image, weighted per
// pixel by an effect mask and the opacity. No blend mode, no table and no
// allocation; only Dest is written.
//
// Checks: Src, Dest or EffectMask null -> 3; Width or Height below 1 -> 1;
// Stride / Width != 4 -> 1. Opacity is clamped to 0..100 and the colour
// levels to 0..255. Dest may equal Src.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

VX_Status CompositeBehind(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                          int32_t Width, int32_t Height, int32_t Stride, int32_t Opacity,
                          int32_t Blue, int32_t Green, int32_t Red);
// The same in a given form (one the processor runs), its rows in bands over
// Par (the same bytes for every split); the one above takes RunGroupForm's.
VX_Status CompositeBehindIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                            int32_t Width, int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue,
                            int32_t Green, int32_t Red, const Parallel& Par = Serial());

// Four pixels from Src (16 bytes) and their four mask levels to Dest. Colour
// levels must be 0..255 and Op 0..255. Both forms give identical bytes:
// colour bytes are the single-precision quotient rounded half to even.
#if TESSARY_HAVE_SSE2
void CompositeBehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                              const int32_t Color[3]);
#endif
void CompositeBehindGroupScalar(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                                const int32_t Color[3]);

// The grouped pixels of a row (x from 0 to GroupEnd - 1, a multiple of 4) in
// the given form; returns GroupEnd. Every form gives the same bytes. Stream
// (vector forms, Dest 16-byte aligned) writes them with non-temporal stores; the
// caller fences.
int32_t BehindGroups(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd,
                     int32_t Op, const int32_t Color[3], bool Stream = false);
#if TESSARY_HAVE_AVX2
// Only where the processor runs AVX2 (RunGroupForm).
namespace avx2 {
int32_t BehindGroupsAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                         const int32_t Color[3], bool Stream);
}  // namespace avx2
#endif

// One pixel taken alone: colour bytes round halves up in integers.
void CompositeBehindPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Mask, int32_t Op,
                          const int32_t Color[3]);

}  // namespace tessary

// Shadow-behind compositing with a colour per mask level: the shadow-behind
// arithmetic of behind.h, where the colour and the coverage of each pixel
// are looked up by the pixel's level in the effect mask instead of being one
// colour and Mask x Op for every pixel. With every entry the same colour and
// Cov[m] = m x Op it gives the one-colour compositor's bytes.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Per mask level m: Color[m] the colour's bytes B, G, R in bytes 0..2 of the
// word (byte 3 zero) and Cov[m] its coverage, 0..65025.
struct LevelPaint {
    uint32_t Color[256];
    int32_t Cov[256];
};

// Checks: Src, Dest, Levels or Paint null -> 3; Width or Height below 1 ->
// 1; Stride / Width != 4 -> 1. Levels is Width x Height bytes, packed rows.
// Dest may equal Src. Grouped pixels (the first 4 x floor(Width / 4) of a
// row) divide in single precision and round half to even, the rest round
// the integer quotient half up, as the one-colour compositor does.
VX_Status CompositeBehindLevels(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels,
                                int32_t Width, int32_t Height, int32_t Stride, const LevelPaint* Paint,
                                const Parallel& Par = Serial());

// The grouped pixels of a row (x from 0 to GroupEnd - 1, a multiple of 4)
// in the given form; every form gives the same bytes. Stream (vector forms,
// Dest 16-byte aligned) writes them with non-temporal stores; the caller
// fences.
void BehindLevelGroups(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels, int32_t GroupEnd,
                       const LevelPaint& Paint, bool Stream = false);
#if TESSARY_HAVE_AVX2
namespace avx2 {
void BehindLevelGroupsAvx2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels, int32_t GroupEnd,
                           const LevelPaint& Paint, bool Stream);
}  // namespace avx2
#endif

// One pixel: Grouped picks the grouped rounding (the scalar statement of the
// grouped rows) or the tail's.
void BehindLevelPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Level, const LevelPaint& Paint, bool Grouped);

}  // namespace tessary

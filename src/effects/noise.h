// Multiplicative noise on an effect mask, drawn from the runtime's random
// generator without reseeding it.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "simd.h"

namespace tessary {

// Noise percent (0..100) to the amplitude n of the noise values: the integer
// part of Noise x 2.55 in double precision (50 -> 127, 100 -> 254).
int32_t NoiseAmplitude(int32_t Noise);

// One draw of the generator reduced to 15 bits, 0..32767, on every runtime.
int32_t DrawNoise();

// Each level m becomes clamp(m + v x m / 256) with v from a window of
// NoiseTable (2 x Width values, drawn here first, 2 x Width draws), the
// window start drawn once per row. The first 16 x (Width / 16) pixels of a
// row floor the quotient; the rest truncate it. n must be 0..254. The
// groups run in SSE2 for the vector forms (the AVX2 form included).
// Given Starts (Height values), every draw is made first on the calling
// thread, in the same order, and the rows are then spread over Par.
void ApplyNoise(GroupForm Form, uint8_t* EffectMask, int32_t Width, int32_t Height, int32_t n, int16_t* NoiseTable,
                const Parallel& Par = Serial(), int32_t* Starts = nullptr);

// Sixteen levels with their sixteen noise values, in place; q floored.
#if TESSARY_HAVE_SSE2
void NoiseGroupSse2(uint8_t* Levels, const int16_t* Values);
#endif
void NoiseGroupScalar(uint8_t* Levels, const int16_t* Values);

}  // namespace tessary

// The colour ramp of a gradient and the 8-bit colours taken from it.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

inline constexpr int32_t kLayoutRampSize = 4096;
inline constexpr int32_t kGlowRampSize = 256;
inline constexpr int32_t kMaxStops = 256;

// Entry i of an N-entry ramp as 4 values B, G, R, A in 1/256 of a level
// (0..65280), exactly as the header text states. G must pass CheckGradient.
void BuildRamp(const Gradient& G, int32_t N, uint16_t* Out);

// The stops a paint draws with and whether Reverse mirrors the positions: a
// preset takes the library's reversed colours instead (Out then holds them).
const Gradient& PaintStops(const Gradient& G, bool Reverse, Gradient* Scratch, bool* Mirror);

// 8-bit colours of every entry, rounded half up: BGRA bytes.
void RampBytes(const uint16_t* Ramp, int32_t N, uint8_t* Out);

// The ordered-dither threshold at (x, y): 4 B[y mod 8][x mod 8] + 2.
int32_t DitherThreshold(int32_t x, int32_t y);

}  // namespace tessary::paint::detail

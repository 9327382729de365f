// The built-in gradients, the colour ramp sampled from them, and the
// arctangent approximation the angle style turns into ramp positions.
#pragma once

#include <cstdint>

#include "arithmetic.h"

namespace tessary {

inline constexpr int32_t kMaxGradientStops = 10;
inline constexpr int32_t kRampEntries = 10000;
inline constexpr int32_t kLastRampEntry = kRampEntries - 1;

// Writes the stops of built-in gradient Preset 0..6 (colours as pixel values,
// bytes Blue, Green, Red, alpha from the lowest) and their count. Any other
// Preset writes nothing, so Count keeps what the caller put there.
void BuildGradientStops(int32_t Preset, uint32_t* Colours, float* Positions, int32_t& Count);

// Fills the kRampEntries pixels of Ramp: entry i is the gradient's colour at
// position i x 0.00010001 (single precision), interpolated linearly between
// the enclosing stops, or eased with smoothstep when the low byte of Smooth
// is 1; each byte is rounded by adding 0.499999 and truncating. An entry no
// pair of stops encloses is written as 0 (the built-in gradients enclose
// every entry).
void BuildRampTable(const uint32_t* Colours, const float* Positions, int32_t Count, int32_t Smooth,
                    uint32_t* Ramp);

// Swaps colours i and Count - 1 - i for i below Count / 2; positions stay.
// Applying it twice restores the order.
void Reverse(uint32_t* Colours, int32_t Count);

// Angle of (x, y) in radians, -pi..pi, from an odd polynomial of the ratio of
// the smaller to the larger magnitude folded into the full circle. The
// one-at-a-time form evaluates the polynomial and the folds in double
// precision, rounding each to single; the grouped form stays in single
// precision with single constants.
float ApproxAtan2(float y, float x);
float ApproxAtan2Grouped(float y, float x);

}  // namespace tessary

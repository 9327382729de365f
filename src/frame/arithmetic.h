// The arithmetic every output byte depends on, in one place: how wide a group
// is in each kind of pass, how levels are divided by 255 and limited, and how
// each path turns a real value into an integer. Grouped pixels and the pixels
// taken one at a time after them (the tail) round differently; each rule says
// where it binds. Every other file uses these and restates none of them.
#pragma once

#include <cmath>
#include <cstdint>

#include "sse2.h"
#ifdef __EMSCRIPTEN__
#include "rsqrt_estimate.h"
#endif

namespace tessary {

// ---- group widths -----------------------------------------------------------
// A row (or a column of rows) is split into whole groups and a tail. Groups
// and tail round differently, so the widths shape the output.

// BGRA pixels per group in the compositors (solid colour, masked colour, fill
// image, shadow behind, bevel layers) and the gradient styles.
inline constexpr int32_t kPixelGroup = 4;
// Bytes of one mask row per group: the blur's columns, the disc filter, the
// plane operations, the noise, the shading's fades and the height stretch.
inline constexpr int32_t kMaskGroup = 16;
// Single-channel rows the horizontal blur runs side by side (pixel rows go
// kPixelGroup at a time).
inline constexpr int32_t kBlurRowGroup = 16;
// 16-bit values per group: the bevel's shading and height scale and the
// distance transform.
inline constexpr int32_t kWordGroup = 8;

// How each path rounds (the functions below carry the forms):
//   compositors      groups: single-precision N / D to nearest, halves to even
//                    tail: N / D truncated; shadow behind's tail: halves up
//   gradient styles  groups: to nearest, halves to even (RoundToInt)
//                    tail: + 0.499999, truncated (RoundHalfBelow)
//   colour ramp      + 0.499999, truncated
//   noise            groups: v m / 256 floored; tail: truncated toward zero
//   bevel shading    groups: the reciprocal-root estimate, to nearest
//                    tail: the exact root, truncated
//   height scale     8 D / Size to nearest, halves to even

// The end of the whole groups of a row of Count items (Group a power of two).
template <typename T>
constexpr T GroupedEnd(T Count, int32_t Group) {
    return Count & ~static_cast<T>(Group - 1);
}

// ---- levels -----------------------------------------------------------------

// x / 255 rounded down for 0 <= x <= 65025 (a product of two levels, or a
// level times a coverage over 255): the shift form, exact in that range. The
// image-times-coverage part of the compositors, the covered alpha, the clip
// product and the multiply and screen modes' direct form.
constexpr int32_t Div255(int32_t x) { return (x + (x >> 8) + 1) >> 8; }

// A level limited to 0..255: compositor quotients, blend formulas, noise.
constexpr int32_t ClampLevel(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Opacity percent to level 0..255: clamped to 0..100, then p x 2.55 in double
// precision plus a constant just under one half, truncated. The five
// percentages whose exact value ends in .5 (10, 30, 50, 70, 90) round down.
inline int32_t PercentToByte(int32_t Percent) {
    if (Percent < 0) Percent = 0;
    if (Percent > 100) Percent = 100;
    return static_cast<int32_t>(static_cast<double>(Percent) * 2.55 + 0.49999991059303284);
}

// Quotients of integers: the one-at-a-time pixels of the blending compositors
// truncate (N / D); the shadow-behind compositor's round halves up.
constexpr int32_t DivideRoundHalfUp(int32_t N, int32_t D) { return (N + (D >> 1)) / D; }

// ---- real values to integers ------------------------------------------------

// Single-precision value to the nearest integer, halves to even: the grouped
// compositor quotient and the direct colour burn, colour dodge and divide.
// In range only (|q| below 2^31).
inline int32_t RoundHalfEven(float q) {
    const float whole = std::floor(q);
    const float frac = q - whole;
    int32_t i = static_cast<int32_t>(whole);
    if (frac > 0.5f || (frac == 0.5f && (i & 1) != 0)) ++i;
    return i;
}

// The processor's conversions: toward zero, or to nearest with halves to even;
// not a number and values outside the 32-bit range give -2147483648. Every
// float that can be out of range reaches an integer through one of these
// (gradient positions and angles, the bevel's heights and shading).
inline int32_t TruncateToInt(float v) {
#if TESSARY_HAVE_SSE2
    return _mm_cvttss_si32(_mm_set_ss(v));
#else
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN;
#endif
}
inline int32_t RoundToInt(float v) {
#if TESSARY_HAVE_SSE2
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(std::nearbyint(v)) : INT32_MIN;
#endif
}

// The processor's estimate of 1 / sqrt(x) (about 12 bits), which the bevel's
// shading multiplies by; x86 gives the same estimate on every such processor.
// Other processors have no such estimate: they take 1 / sqrt(x) in single
// precision, so the bevel's grouped shading differs there in the last levels;
// WebAssembly takes x86's estimate from a table (rsqrt_estimate.h).
inline float ReciprocalSqrtEstimate(float x) {
#if TESSARY_HAVE_SSE2
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#elif defined(__EMSCRIPTEN__)
    return ReciprocalSqrtEstimateOf(x);
#else
    return 1.0f / std::sqrt(x);
#endif
}

// Just under one half in single precision (held as 0.49999899): added before
// truncating in the tail of the gradient styles, the ramp's bytes, the light
// offset and the disc's half-heights, so that exact halves round down.
inline constexpr float kHalfBelow = 0.499999f;

// v + 0.499999 truncated through the processor's conversion.
inline int32_t RoundHalfBelow(float v) { return TruncateToInt(v + kHalfBelow); }

}  // namespace tessary

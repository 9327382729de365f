// The one algorithm behind dilation and erosion: a running extreme over a
// digital disc, carried as a window of column extremes from row to row.
// MaxLevel / MinLevel pick the extreme and the neutral level that stands
// for everything outside the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"
#include "tessary.h"

namespace tessary {

struct MaxLevel {
    static constexpr uint8_t kNeutral = 0;
    static uint8_t Pick(uint8_t A, uint8_t B) { return A > B ? A : B; }
    static __m128i Pick(__m128i A, __m128i B) { return _mm_max_epu8(A, B); }
};

struct MinLevel {
    static constexpr uint8_t kNeutral = 255;
    static uint8_t Pick(uint8_t A, uint8_t B) { return A < B ? A : B; }
    static __m128i Pick(__m128i A, __m128i B) { return _mm_min_epu8(A, B); }
};

// Entry point shared by DilateMask and ErodeMask.
template <typename Op>
VX_Status FilterDisc(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius);

// Grouped kernels, 16 columns at a time (Count a multiple of 16 for the SSE2
// forms; the scalar forms take any Count and also serve the tail).
//
// Output row: Out[x] = extreme over k < Taps of Window[Offsets[k] + x].
template <typename Op>
void DiscOutputSse2(const uint8_t* Window, const ptrdiff_t* Offsets, int32_t Taps, uint8_t* Out,
                    int32_t Count);
template <typename Op>
void DiscOutputScalar(const uint8_t* Window, const ptrdiff_t* Offsets, int32_t Taps, uint8_t* Out,
                      int32_t Count);

// Window moved down one row: for j = Radius .. 1, row j becomes the extreme
// of row j - 1 and the padded rows j - 1 and j below the current one (Below
// is the padded row right under it); then row 0 becomes Below. Window and
// Below rows are Pitch bytes apart.
template <typename Op>
void DiscWindowStepSse2(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                        int32_t Count);
template <typename Op>
void DiscWindowStepScalar(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                          int32_t Count);

}  // namespace tessary

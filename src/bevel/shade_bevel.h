// The bevel's lighting stage: builds the height plane, lights its relief with
// one directional light, splits the brightness into a highlight and a shadow
// plane, softens both and fades them where the surface is high.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bevel/height_map.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// HighlightPlane and ShadowPlane: Width x Height bytes; HeightPlane:
// (Width + 2) x (Height + 2) bytes, its sample (x + 1, y + 1) belonging to
// pixel (x, y). Every byte of the three is written. Size is clamped to
// 1..250, Soften and Altitude to 0..90 (Altitude truncated to whole degrees);
// Angle is used as given. Statuses: 3 for a null pointer, 1 for sizes below
// 1, else the first failure of the height map or of a blur.
VX_Status ShadeBevel(const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane, uint8_t* HeightPlane,
                     int32_t Width, int32_t Height, int32_t Size, int32_t Soften, float Angle, float Altitude);
VX_Status ShadeBevelIn(GroupForm Form, const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane,
                       uint8_t* HeightPlane, int32_t Width, int32_t Height, int32_t Size, int32_t Soften, float Angle,
                       float Altitude);

// The shading on allocated scratch, with the highlight and shadow rows
// PlaneStride bytes apart (at least Width; the bytes beyond Width are left
// alone) and the height map's first-pass distances waiting in Work, rows
// that may be the planes' own. Width, Height >= 1 and valid pointers: cannot fail.
// With Blocks.Split (scratch allocated for Par), the passes split over Par
// (the height map's as it says; the lighting and the blurs' row passes by
// bands of rows, the blurs' columns and the fade by strips); the same bytes.
void ShadeBevelWith(GroupForm Form, const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane,
                    std::size_t PlaneStride, uint8_t* HeightPlane, int32_t Width, int32_t Height, int32_t Size,
                    int32_t Soften, float Angle, float Altitude, const DistanceRows& Work, BevelScratch& Blocks,
                    const Parallel& Par = Serial());

// The light vector, every component carrying the factor cos(elevation).
struct BevelLight {
    float Lx, Ly, Lz;
};

// Whole degrees 0..90: below 0 gives 0, above 90 gives 90, otherwise the
// integer part. A value that is not a number converts as the processor does.
int32_t ClampBevelDegrees(float Degrees);
// The light for Angle (unreduced) and Altitude (clamped as above).
BevelLight MakeBevelLight(float Angle, float Altitude);

// Highlight and shadow of eight pixels in a row, from the three height rows
// around them (Top points at the sample left of and above the first pixel,
// rows Stride apart). Both forms give the same bytes.
// Rows a walk along a row prefetches on the way, a cache line of each for
// every 64 columns.
struct RowsAhead {
    const uint8_t *Shadow, *Highlight, *Heights;
};

#if TESSARY_HAVE_SSE2
void ShadeGroupSse2(const uint8_t* Top, std::size_t Stride, const BevelLight& Light, uint8_t* Highlight,
                    uint8_t* Shadow);
#endif
#if TESSARY_HAVE_AVX2
namespace avx2 {
// Count pixels (a multiple of 32) of a row lit in groups of eight, as
// ShadeGroupSse2 lights them, a group whose pixels are all outside the shape
// or on the full height dark, and a level neighbourhood given the flat levels
// (those of a pixel without slope) without the arithmetic. Ahead, when
// given, names rows to prefetch on the way.
void ShadeSpansAvx2(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t FlatHighlight,
                    uint8_t FlatShadow, uint8_t* Highlight, uint8_t* Shadow, std::size_t Count, const RowsAhead* Ahead);
}  // namespace avx2
#endif
void ShadeGroupScalar(const uint8_t* Top, std::size_t Stride, const BevelLight& Light, uint8_t* Highlight,
                      uint8_t* Shadow);

// The fade p x (255 - h) / 255 (floored) of a plane's bytes by the heights
// under them, and the upward column steps of a shadow and a highlight row in
// place, each with its blur's states, with the fade of both: the bytes of the
// blurs' step and the fade. One source compiled per target
// (bevel/shade_kernels.h); each returns the columns it took, a whole number
// of its target's groups, a wider target leaving a last 16 to Rest.
struct ShadeKernels {
    std::size_t (*Fade)(uint8_t* Plane, const uint8_t* Heights, std::size_t Count);
    std::size_t (*UpAndFade)(uint8_t* Shadow, int16_t* ShadowState, uint8_t* Highlight, int16_t* HighlightState,
                             const uint8_t* Heights, std::size_t Count, int32_t Weight, const RowsAhead* Ahead);
    const ShadeKernels* Rest;
};
const ShadeKernels& ShadeKernelsFor(GroupForm Form);
namespace scalar {
extern const ShadeKernels kShadeKernels;
}  // namespace scalar
#if TESSARY_HAVE_SSE2
namespace sse2 {
extern const ShadeKernels kShadeKernels;
}  // namespace sse2
#endif
#if TESSARY_HAVE_AVX2
namespace avx2 {
extern const ShadeKernels kShadeKernels;
}  // namespace avx2
#endif

}  // namespace tessary

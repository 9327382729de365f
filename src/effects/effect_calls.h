// The bodies of the exported effect functions, with the Parallel their passes
// split over: each VX_ function is its Run function on Serial(). The styles
// library calls these with its pool; the arguments, checks, statuses and bytes
// are those of the VX_ function of the same name.
#pragma once

#include <cstdint>

#include "parallel.h"
#include "tessary.h"

namespace tessary {

// The colour goes in as Blue, Green, Red, and Spread comes before Size. Neighbouring int32_t
// arguments can be swapped without a compile error, so a caller has to follow this order exactly.
VX_Status RunDropShadow(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                        int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                        int32_t Red, float Angle, int32_t Distance, int32_t Spread, int32_t Size, int32_t Noise,
                        const uint8_t* CurveTable);

// Has no Noise and no spread-like argument: Size follows Distance directly, and Invert is the last
// integer before CurveTable.
VX_Status RunGloss(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                   int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                   int32_t Red, float Angle, int32_t Distance, int32_t Size, int32_t Invert, const uint8_t* CurveTable);

// Has the same parameter types in the same order as RunDropShadow, with Choke in the place of
// Spread, so calling one for the other compiles silently.
VX_Status RunInnerShadow(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                         int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                         int32_t Green, int32_t Red, float Angle, int32_t Distance, int32_t Choke, int32_t Size,
                         int32_t Noise, const uint8_t* CurveTable);

// Takes no Angle, unlike the other functions here with a CurveTable; Size follows the colour
// directly.
VX_Status RunStroke(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                    int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                    int32_t Red, int32_t Size, int32_t Position, int32_t Soften, int32_t InvertStroke, int32_t Noise,
                    const uint8_t* CurveTable);

// Takes no colour and no CurveTable, so Angle comes straight after Opacity; an integer put there
// converts to float without an error.
VX_Status RunFillWithGradient(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                              int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                              float Angle, int32_t Scale, int32_t Reverse, int32_t SuppressRamp, int32_t Smooth,
                              int32_t GradientStyle, int32_t Preset);

// Pattern carries its own width, height and stride, while Src and Dest share the one Width, Height
// and Stride.
VX_Status RunFillWithPattern(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                             int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                             const uint8_t* Pattern, int32_t PatternWidth, int32_t PatternHeight, int32_t PatternStride,
                             int32_t Scale);

// Out-of-range arguments are treated in two ways: Opacity 150 acts as 100 and a colour level of
// 300 as 255, but BlendMode 23 is refused with status 1 and Dest stays untouched. Dest may be the
// same buffer as Src, and the bytes don't depend on how Par splits the rows.
VX_Status RunFillWithColor(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                           int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue,
                           int32_t Green, int32_t Red);

// Takes two full sets of blend mode, opacity and colour, highlight first and shadow second. Both
// sets have the same types, so exchanging them compiles. Size and Soften come before the two float
// angles here, not after as in the shadow effects.
VX_Status RunBevelAndEmboss(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                            int32_t Height, int32_t Stride, int32_t Size, int32_t Soften, float Angle, float Altitude,
                            int32_t Depth, int32_t HighlightBlendMode, int32_t HighlightOpacity, int32_t HighlightBlue,
                            int32_t HighlightGreen, int32_t HighlightRed, int32_t ShadowBlendMode,
                            int32_t ShadowOpacity, int32_t ShadowBlue, int32_t ShadowGreen, int32_t ShadowRed);

}  // namespace tessary

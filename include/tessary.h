/*
 * Tessary: layer effects on 32-bit BGRA images held in memory.
 *
 * Images are Width x Height pixels of 4 bytes (Blue, Green, Red, alpha),
 * rows Stride bytes apart with Stride / Width == 4. Masks are Width x Height
 * bytes with packed rows. Every entry point except VX_GetCurveTable returns a
 * VX_Status; on any failure before the final compositing step, Dest is left
 * untouched.
 */
#ifndef TESSARY_H
#define TESSARY_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VX_CALL __stdcall
#else
#define VX_CALL
#endif

#if defined(_WIN32)
#define VX_API
#elif defined(__GNUC__)
#define VX_API __attribute__((visibility("default")))
#else
#define VX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t VX_Status;

enum {
    VX_STATUS_OK = 0,
    VX_STATUS_INVALID_PARAMETER = 1,
    VX_STATUS_OUT_OF_MEMORY = 2,
    VX_STATUS_NULL_REFERENCE = 3,
    VX_STATUS_NOT_SINGLE_CHANNEL = 4,
    VX_STATUS_UNSUPPORTED_CHANNELS = 5
};

/* Stroke positions (VX_Stroke, argument Position). */
enum {
    VX_STROKE_OUTSIDE = 0,
    VX_STROKE_INSIDE = 1,
    VX_STROKE_CENTER = 2
};

/* Gradient styles (VX_FillWithGradient, argument GradientStyle). */
enum {
    VX_GRADIENT_LINEAR = 0,
    VX_GRADIENT_RADIAL = 1,
    VX_GRADIENT_ANGLE = 2,
    VX_GRADIENT_REFLECTED = 3
};

/* Built-in gradients (VX_FillWithGradient, argument Preset). */
enum {
    VX_GRADIENT_PRESET_BLACK_WHITE = 0,
    VX_GRADIENT_PRESET_BLACK_TRANSPARENT = 1,
    VX_GRADIENT_PRESET_RED_GREEN = 2,
    VX_GRADIENT_PRESET_VIOLET_ORANGE = 3,
    VX_GRADIENT_PRESET_BLUE_RED_YELLOW = 4,
    VX_GRADIENT_PRESET_BLUE_YELLOW_BLUE = 5,
    VX_GRADIENT_PRESET_TRANSPARENT_RAINBOW = 6
};

/* Contour presets (VX_GetCurveTable, argument Preset). */
enum {
    VX_CURVE_LINEAR = 0,
    VX_CURVE_PEAK = 1,
    VX_CURVE_VALLEY = 2,
    VX_CURVE_LATE_RISE = 3,
    VX_CURVE_DIP = 4,
    VX_CURVE_S_SHAPE = 5,
    VX_CURVE_FAST_RISE = 6,
    VX_CURVE_WAVE = 7
};

/* Blend modes (argument BlendMode of every effect). */
enum {
    VX_BLEND_NORMAL = 0,
    VX_BLEND_DISSOLVE = 1,
    VX_BLEND_DARKEN = 2,
    VX_BLEND_MULTIPLY = 3,
    VX_BLEND_COLOR_BURN = 4,
    VX_BLEND_LINEAR_BURN = 5,
    VX_BLEND_DARKER_COLOR = 6,
    VX_BLEND_LIGHTEN = 7,
    VX_BLEND_SCREEN = 8,
    VX_BLEND_COLOR_DODGE = 9,
    VX_BLEND_LINEAR_DODGE = 10,
    VX_BLEND_LIGHTER_COLOR = 11,
    VX_BLEND_OVERLAY = 12,
    VX_BLEND_SOFT_LIGHT = 13,
    VX_BLEND_HARD_LIGHT = 14,
    VX_BLEND_VIVID_LIGHT = 15,
    VX_BLEND_LINEAR_LIGHT = 16,
    VX_BLEND_PIN_LIGHT = 17,
    VX_BLEND_HARD_MIX = 18,
    VX_BLEND_DIFFERENCE = 19,
    VX_BLEND_EXCLUSION = 20,
    VX_BLEND_SUBTRACT = 21,
    VX_BLEND_DIVIDE = 22
};

/* Ordinal 1: fills 256 bytes with the contour of a preset 0..7. */
VX_API void VX_CALL VX_GetCurveTable(int32_t Preset, uint8_t* CurveTable);

/* Ordinal 2. */
VX_API VX_Status VX_CALL VX_Stroke(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                   int32_t Width, int32_t Height, int32_t Stride,
                                   int32_t BlendMode, int32_t Opacity,
                                   int32_t Blue, int32_t Green, int32_t Red,
                                   int32_t Size, int32_t Position, int32_t Soften,
                                   int32_t InvertStroke, int32_t Noise,
                                   const uint8_t* CurveTable);

/* Ordinal 3. BlendMode is accepted and not used: the shadow lies behind the image. */
VX_API VX_Status VX_CALL VX_DropShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                       int32_t Width, int32_t Height, int32_t Stride,
                                       int32_t BlendMode, int32_t Opacity,
                                       int32_t Blue, int32_t Green, int32_t Red,
                                       float Angle, int32_t Distance, int32_t Spread,
                                       int32_t Size, int32_t Noise,
                                       const uint8_t* CurveTable);

/* Ordinal 4: paints Pattern over the image within the shape mask Alpha,
 * resized to Scale percent and repeated from the top-left corner; the image's
 * alpha is kept.
 *   BlendMode      0..22 (VX_BLEND_*).
 *   Opacity        percent, clamped to 0..100.
 *   Pattern        BGRA image of PatternWidth x PatternHeight pixels, rows
 *                  PatternStride bytes apart (PatternStride / PatternWidth == 4);
 *                  its alpha scales the effect at each pixel.
 *   Scale          pattern size in percent, not clamped: each side becomes
 *                  max(1, (side x Scale + 50) / 100) pixels, resampled
 *                  bilinearly (copied at equal size); 0 or less gives 1 x 1.
 * Statuses, in order: Src, Dest or Pattern null -> 3; Width, Height,
 * PatternWidth or PatternHeight below 1 -> 1; PatternStride, then Stride, not
 * 4 x the width -> 1; out of memory -> 2; Alpha null -> 3; BlendMode outside
 * 0..22 -> 1. Dest is untouched on every failure. */
VX_API VX_Status VX_CALL VX_FillWithPattern(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                            int32_t Width, int32_t Height, int32_t Stride,
                                            int32_t BlendMode, int32_t Opacity,
                                            const uint8_t* Pattern, int32_t PatternWidth,
                                            int32_t PatternHeight, int32_t PatternStride,
                                            int32_t Scale);

/* Ordinal 5. */
VX_API VX_Status VX_CALL VX_InnerShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                        int32_t Width, int32_t Height, int32_t Stride,
                                        int32_t BlendMode, int32_t Opacity,
                                        int32_t Blue, int32_t Green, int32_t Red,
                                        float Angle, int32_t Distance, int32_t Choke,
                                        int32_t Size, int32_t Noise,
                                        const uint8_t* CurveTable);

/* Ordinal 6. */
VX_API VX_Status VX_CALL VX_Gloss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                  int32_t Width, int32_t Height, int32_t Stride,
                                  int32_t BlendMode, int32_t Opacity,
                                  int32_t Blue, int32_t Green, int32_t Red,
                                  float Angle, int32_t Distance, int32_t Size,
                                  int32_t Invert, const uint8_t* CurveTable);

/* Ordinal 7. Paints one of the built-in gradients over Src within the shape
 * mask Alpha and writes the result to Dest (which may be Src); the image's
 * alpha is kept and the gradient's own alpha scales the coverage.
 *   Src, Dest, Width, Height, Stride: the image (Stride / Width must be 4).
 *   Alpha: shape mask, Width x Height bytes; null gives 3 (Dest untouched).
 *   BlendMode: 0..22 (VX_BLEND_*); others give 1.
 *   Opacity: percent, clamped to 0..100.
 *   Angle: degrees, counter-clockwise from the right on screen; truncated
 *     toward zero, then clamped to -180..180 (not a number, or a value
 *     beyond the 32-bit range, acts as -180).
 *   Scale: percent of the default extent (Width + Height) / 4 from the
 *     centre, clamped to 10..500.
 *   Reverse: low byte 1 uses the colours in reverse order, positions kept.
 *   SuppressRamp: accepted and ignored; the ramp is always built.
 *   Smooth: low byte 1 eases between the stops (smoothstep).
 *   GradientStyle: VX_GRADIENT_LINEAR (from centre - D to centre + D),
 *     _RADIAL, _ANGLE (turning counter-clockwise from the direction of D) or
 *     _REFLECTED (centred, symmetric along D); others give 1.
 *   Preset: VX_GRADIENT_PRESET_* 0..6; others give 1. */
VX_API VX_Status VX_CALL VX_FillWithGradient(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                             int32_t Width, int32_t Height, int32_t Stride,
                                             int32_t BlendMode, int32_t Opacity,
                                             float Angle, int32_t Scale, int32_t Reverse,
                                             int32_t SuppressRamp, int32_t Smooth,
                                             int32_t GradientStyle, int32_t Preset);

/* Ordinal 8. */
VX_API VX_Status VX_CALL VX_FillWithColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                          int32_t Width, int32_t Height, int32_t Stride,
                                          int32_t BlendMode, int32_t Opacity,
                                          int32_t Blue, int32_t Green, int32_t Red);

/* Ordinal 9: a raised relief of the shape's inner edge. The sides facing the
 * light are painted with the highlight colour, the others with the shadow
 * colour (the shadow first, the highlight over it); the image's alpha is kept,
 * and pixels outside the shape keep their values.
 *   Alpha          shape mask; any non-zero byte is shape. Null: 3, reported
 *                  after the size checks and the scratch allocations.
 *   Size           width of the slope in pixels (the height rises from the
 *                  edge over Size pixels); clamped to 1..250.
 *   Soften         extra blur radius of highlight and shadow; clamped to 0..90.
 *   Angle          light direction in degrees, counter-clockwise from the
 *                  right (90: from the top); used as given.
 *   Altitude       light elevation in degrees; clamped to 0..90 and truncated.
 *                  0 gives the strongest light, 90 none.
 *   Depth          strength of both colours in 64ths: 64 as lit, 128 double
 *                  (up to full), 0 off; a negative Depth counts as 0.
 *   HighlightBlendMode, ShadowBlendMode   0..22 (VX_BLEND_*); others: 1.
 *   HighlightOpacity, ShadowOpacity       percent, clamped to 0..100.
 *   HighlightBlue/Green/Red, ShadowBlue/Green/Red
 *                  the two colours, bytes 0, 1, 2; clamped to 0..255.
 * Dest may be Src. */
VX_API VX_Status VX_CALL VX_BevelAndEmboss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                           int32_t Width, int32_t Height, int32_t Stride,
                                           int32_t Size, int32_t Soften, float Angle, float Altitude,
                                           int32_t Depth,
                                           int32_t HighlightBlendMode, int32_t HighlightOpacity,
                                           int32_t HighlightBlue, int32_t HighlightGreen,
                                           int32_t HighlightRed,
                                           int32_t ShadowBlendMode, int32_t ShadowOpacity,
                                           int32_t ShadowBlue, int32_t ShadowGreen,
                                           int32_t ShadowRed);

/* Ordinal 40: copies byte 3 of every pixel into Alpha (Width x Height bytes). */
VX_API VX_Status VX_CALL VX_GetAlphaChannel(const uint8_t* Src, uint8_t* Alpha,
                                            int32_t Width, int32_t Height, int32_t Stride);

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_H */

/*
 * Tessary: layer effects on 32-bit BGRA images held in memory.
 *
 * Images. Src and Dest are Width x Height pixels of 4 bytes each: byte 0
 * blue, 1 green, 2 red, 3 alpha (straight, not premultiplied). Row y starts
 * y x Stride bytes after the first byte; Stride is accepted when
 * Stride / Width == 4 in integer division, that is 4 x Width <= Stride <=
 * 5 x Width - 1. Only the first 4 x Width bytes of a row are read or
 * written; the padding after them is never touched. Src and Dest have the
 * same Width, Height and Stride.
 *
 * Masks. Alpha, the shape mask, is Width x Height bytes with packed rows
 * (byte y x Width + x), no stride of its own: 0 outside the shape, 255 fully
 * inside, levels between for soft edges.
 *
 * Colours are three integers landing in bytes 0, 1, 2 (named Blue, Green,
 * Red); outside 0..255 they are clamped. Opacity is a percentage, clamped to
 * 0..100 and turned into a level 0..255 by truncating
 * Opacity x 2.55 + 0.49999991 (so 50 gives 127, 100 gives 255). Blend modes
 * are VX_BLEND_* 0..22; another number is refused with
 * VX_STATUS_INVALID_PARAMETER (1), except by VX_DropShadow, which has none.
 *
 * Statuses. Every function except VX_GetCurveTable returns a VX_Status. The
 * checks run in a fixed order, listed per function: required pointers (3),
 * then sizes below 1 (1), then the stride (1), then the scratch memory (2),
 * then the settings and the pointers that the later stages test. On every
 * failure Dest keeps every byte it had and nothing is left allocated.
 * Alpha (except as VX_GetAlphaChannel's output), CurveTable (except as
 * VX_GetCurveTable's output), Pattern and Src (unless it is also Dest) are
 * never written. Statuses 4 and 5 belong to internal stages and do not come
 * out of these functions.
 *
 * In place. Dest may be the same buffer as Src (a partial overlap is not
 * allowed); the result is the same bytes as with separate buffers.
 *
 * Defined results. Every result is defined to the last level and gives the
 * same bytes on the x86 builds (64-bit Linux and 32-bit Windows, with or
 * without SSE2 groups), with two exceptions that depend on the C runtime's
 * random generator (rand/srand: one per thread in the Windows runtime, one
 * per process in glibc):
 *   - blend mode 1 (VX_BLEND_DISSOLVE) reseeds it with srand(time(NULL)) and
 *     draws from it, so its speckle changes with the clock's second (and the
 *     host's own rand() sequence is reseeded by the call);
 *   - a Noise above 0 (VX_DropShadow, VX_InnerShadow, VX_Stroke) draws from
 *     it without reseeding, so the host's srand decides the grain.
 *
 * Threads. The library keeps no state between calls and creates no threads;
 * calls on different buffers may run at the same time.
 *
 * The ordinals are those of the Windows DLL (Tessary.dll), where every
 * function is __stdcall with an undecorated export name.
 */
#ifndef TESSARY_H
#define TESSARY_H

#include <stdint.h>

/* The version of this header and of the library built with it (the same
 * number as the library's file name libtessary.so.MAJOR.MINOR.PATCH and the
 * DLL's version resource). A host can test it at compile time:
 *   #if TESSARY_VERSION_MAJOR == 0 && TESSARY_VERSION_MINOR >= 1 */
#define TESSARY_VERSION_MAJOR 0
#define TESSARY_VERSION_MINOR 1
#define TESSARY_VERSION_PATCH 0
#define TESSARY_VERSION_STRING "0.1.0"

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

/* VX_GetCurveTable (ordinal 1): a contour table, the 256-byte map of mask
 * levels that VX_Stroke, VX_DropShadow, VX_InnerShadow and VX_Gloss take as
 * CurveTable.
 *   Preset      VX_CURVE_* 0..7.
 *   CurveTable  256 writable bytes; entry k is the output level for input k.
 * Writes all 256 entries when Preset is 0..7 and CurveTable is not null;
 * otherwise writes nothing and reports nothing (a caller that must know can
 * fill the table beforehand and compare). VX_CURVE_LINEAR gives k at k. */
VX_API void VX_CALL VX_GetCurveTable(int32_t Preset, uint8_t* CurveTable);

/* VX_Stroke (ordinal 2): an outline of the shape, outside it, inside it or
 * centred on its edge, in one colour.
 *   BlendMode      0..22 (VX_BLEND_*); others: 1.
 *   Opacity        percent, clamped to 0..100.
 *   Blue, Green, Red  the stroke colour, clamped to 0..255.
 *   Size           stroke width in pixels (the radius of the disc the edge is
 *                  grown or shrunk by); clamped to 1..250.
 *   Position       VX_STROKE_OUTSIDE (the band grown outside the shape; the
 *                  image's alpha grows to cover it), VX_STROKE_INSIDE (the
 *                  band just inside the edge, clipped to the shape, alpha
 *                  kept), VX_STROKE_CENTER (both together, Size each way);
 *                  others: 1.
 *   Soften         blur radius of the band in pixels; clamped to 0..100.
 *   InvertStroke   inside stroke only: 0 paints the band, any other value the
 *                  shape's core instead; ignored for the other positions.
 *   Noise          grain in percent, clamped to 0..100; 0 is none (draws from
 *                  rand(), see above).
 *   CurveTable     256 bytes mapping the band's levels (VX_GetCurveTable).
 * A shape that reaches the image border gets no inside stroke along it.
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; out of memory -> 2; Position outside 0..2
 * -> 1; Alpha null -> 3; CurveTable null -> 3; out of memory -> 2; BlendMode
 * outside 0..22 -> 1; out of memory -> 2. Dest is untouched on every
 * failure and may be Src. */
VX_API VX_Status VX_CALL VX_Stroke(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                   int32_t Width, int32_t Height, int32_t Stride,
                                   int32_t BlendMode, int32_t Opacity,
                                   int32_t Blue, int32_t Green, int32_t Red,
                                   int32_t Size, int32_t Position, int32_t Soften,
                                   int32_t InvertStroke, int32_t Noise,
                                   const uint8_t* CurveTable);

/* VX_DropShadow (ordinal 3): a soft copy of the shape, offset away from the
 * light and laid behind the image: it shows where the image is transparent
 * or translucent and nowhere an opaque pixel lies over it; the image's alpha
 * grows to cover the shadow.
 *   BlendMode      accepted and not used, whatever its value: the shadow is
 *                  always laid behind.
 *   Opacity        percent, clamped to 0..100.
 *   Blue, Green, Red  the shadow colour, clamped to 0..255.
 *   Angle          direction of the light in degrees, counter-clockwise from
 *                  the right (90: light from the top, shadow below); used as
 *                  given, any value (not a number gives a defined offset).
 *   Distance       offset in pixels, clamped to 0..250.
 *   Spread         percent of Size by which the shape is grown before the
 *                  blur (the rest of Size is blurred); clamped to 0..100.
 *   Size           softness in pixels, clamped to 0..100; 0: a hard copy.
 *   Noise          grain in percent, clamped to 0..100; 0 is none (draws from
 *                  rand(), see above).
 *   CurveTable     256 bytes mapping the shadow's levels (VX_GetCurveTable);
 *                  an entry 0 above 0 lays the colour under the whole image.
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; out of memory -> 2; Alpha null -> 3;
 * CurveTable null -> 3; out of memory -> 2. Dest is untouched on every
 * failure and may be Src. */
VX_API VX_Status VX_CALL VX_DropShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                       int32_t Width, int32_t Height, int32_t Stride,
                                       int32_t BlendMode, int32_t Opacity,
                                       int32_t Blue, int32_t Green, int32_t Red,
                                       float Angle, int32_t Distance, int32_t Spread,
                                       int32_t Size, int32_t Noise,
                                       const uint8_t* CurveTable);

/* VX_FillWithPattern (ordinal 4): paints Pattern over the image within the
 * shape mask Alpha, resized to Scale percent and repeated from the top-left
 * corner; the image's alpha is kept.
 *   BlendMode      0..22 (VX_BLEND_*); others: 1.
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
 * 0..22 -> 1; out of memory -> 2. Dest is untouched on every failure and may
 * be Src (not Pattern). */
VX_API VX_Status VX_CALL VX_FillWithPattern(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                            int32_t Width, int32_t Height, int32_t Stride,
                                            int32_t BlendMode, int32_t Opacity,
                                            const uint8_t* Pattern, int32_t PatternWidth,
                                            int32_t PatternHeight, int32_t PatternStride,
                                            int32_t Scale);

/* VX_InnerShadow (ordinal 5): a shadow inside the shape along the edges
 * facing the light, clipped to the shape; the image's alpha is kept. Places
 * outside the image count as outside the shape, so a shape filling the image
 * gets the shadow along the image border that faces the light.
 *   BlendMode      0..22 (VX_BLEND_*); others: 1.
 *   Opacity        percent, clamped to 0..100.
 *   Blue, Green, Red  the shadow colour, clamped to 0..255.
 *   Angle          direction of the light in degrees, counter-clockwise from
 *                  the right (90: from the top); used as given.
 *   Distance       offset in pixels, clamped to 1..250.
 *   Choke          percent of Size by which the shadow is grown before the
 *                  blur (the rest of Size is blurred); clamped to 0..100.
 *   Size           softness in pixels, clamped to 0..100.
 *   Noise          grain in percent, clamped to 0..100; 0 is none (draws from
 *                  rand(), see above).
 *   CurveTable     256 bytes mapping the shadow's levels (VX_GetCurveTable).
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; out of memory -> 2; Alpha null -> 3;
 * CurveTable null -> 3; out of memory -> 2; BlendMode outside 0..22 -> 1;
 * out of memory -> 2. Dest is untouched on every failure and may be Src. */
VX_API VX_Status VX_CALL VX_InnerShadow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                        int32_t Width, int32_t Height, int32_t Stride,
                                        int32_t BlendMode, int32_t Opacity,
                                        int32_t Blue, int32_t Green, int32_t Red,
                                        float Angle, int32_t Distance, int32_t Choke,
                                        int32_t Size, int32_t Noise,
                                        const uint8_t* CurveTable);

/* VX_Gloss (ordinal 6): soft bands inside the shape, where the shape and its
 * copy offset along the light differ (the two copies shifted by Distance
 * each way, combined by exclusive or), clipped to the shape; the image's
 * alpha is kept.
 *   BlendMode      0..22 (VX_BLEND_*); others: 1.
 *   Opacity        percent, clamped to 0..100.
 *   Blue, Green, Red  the gloss colour, clamped to 0..255.
 *   Angle          direction in degrees, counter-clockwise from the right;
 *                  used as given.
 *   Distance       offset in pixels, clamped to 1..250.
 *   Size           blur radius in pixels, clamped to 0..100.
 *   Invert         1 inverts the mask after the contour (the colour covers
 *                  the middle instead of the bands); any other value does not.
 *   CurveTable     256 bytes mapping the mask's levels (VX_GetCurveTable).
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; out of memory -> 2; Alpha null -> 3;
 * CurveTable null -> 3; out of memory -> 2; BlendMode outside 0..22 -> 1;
 * out of memory -> 2. Dest is untouched on every failure and may be Src. */
VX_API VX_Status VX_CALL VX_Gloss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                  int32_t Width, int32_t Height, int32_t Stride,
                                  int32_t BlendMode, int32_t Opacity,
                                  int32_t Blue, int32_t Green, int32_t Red,
                                  float Angle, int32_t Distance, int32_t Size,
                                  int32_t Invert, const uint8_t* CurveTable);

/* VX_FillWithGradient (ordinal 7): paints one of the built-in gradients over
 * Src within the shape mask Alpha and writes the result to Dest (which may be
 * Src); the image's alpha is kept and the gradient's own alpha scales the
 * coverage.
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
 *   Preset: VX_GRADIENT_PRESET_* 0..6; others give 1.
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; GradientStyle outside 0..3 -> 1; Preset
 * outside 0..6 -> 1; out of memory -> 2; Alpha null -> 3; BlendMode outside
 * 0..22 -> 1; out of memory -> 2. Dest is untouched on every failure. */
VX_API VX_Status VX_CALL VX_FillWithGradient(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                             int32_t Width, int32_t Height, int32_t Stride,
                                             int32_t BlendMode, int32_t Opacity,
                                             float Angle, int32_t Scale, int32_t Reverse,
                                             int32_t SuppressRamp, int32_t Smooth,
                                             int32_t GradientStyle, int32_t Preset);

/* VX_FillWithColor (ordinal 8): paints one colour over the image within the
 * shape mask Alpha; the image's alpha is kept (a transparent pixel takes the
 * colour in its colour bytes and stays transparent).
 *   Alpha          shape mask; required (checked with the pointers).
 *   BlendMode      0..22 (VX_BLEND_*); others: 1.
 *   Opacity        percent, clamped to 0..100; 0 gives Dest = Src.
 *   Blue, Green, Red  the colour, clamped to 0..255.
 * Statuses, in order: Src, Dest or Alpha null -> 3; Width or Height below 1
 * -> 1; Stride not 4 x the width -> 1; BlendMode outside 0..22 -> 1; out of
 * memory -> 2. Dest is untouched on every failure and may be Src. */
VX_API VX_Status VX_CALL VX_FillWithColor(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                          int32_t Width, int32_t Height, int32_t Stride,
                                          int32_t BlendMode, int32_t Opacity,
                                          int32_t Blue, int32_t Green, int32_t Red);

/* VX_BevelAndEmboss (ordinal 9): a raised relief of the shape's inner edge. The sides facing the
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
 *                  0 gives the strongest light, 90 none. Not a number, like
 *                  a not-a-number Angle, gives a defined but meaningless light.
 *   Depth          strength of both colours in 64ths: 64 as lit, 128 double
 *                  (up to full), 0 off; a negative Depth counts as 0.
 *   HighlightBlendMode, ShadowBlendMode   0..22 (VX_BLEND_*); others: 1.
 *   HighlightOpacity, ShadowOpacity       percent, clamped to 0..100.
 *   HighlightBlue/Green/Red, ShadowBlue/Green/Red
 *                  the two colours, bytes 0, 1, 2; clamped to 0..255.
 * Statuses, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1; out of memory -> 2; Alpha null -> 3;
 * HighlightBlendMode or ShadowBlendMode outside 0..22 -> 1; out of memory
 * -> 2. Dest is untouched on every failure and may be Src. When Dest is not
 * Src, the call keeps its working planes in Dest's rows (within the first
 * 4 x Width bytes of each) until it paints the result, so Dest holds
 * meaningful bytes only once the call has returned 0. */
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

/* VX_GetAlphaChannel (ordinal 40): copies byte 3 of every pixel of Src into
 * the mask Alpha (Width x Height bytes, packed rows): the shape mask of an
 * image whose alpha is its shape. Rows of Src are read Stride bytes apart;
 * Src is not written and nothing is allocated.
 * Statuses, in order: Src or Alpha null -> 3; Width or Height below 1 -> 1;
 * Stride not 4 x the width -> 1. Alpha is untouched on every failure. */
VX_API VX_Status VX_CALL VX_GetAlphaChannel(const uint8_t* Src, uint8_t* Alpha,
                                            int32_t Width, int32_t Height, int32_t Stride);

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_H */

/*
 * Tessary styles (library tessary-style): several layer effects on one layer
 * in one call, in the order layer styles are drawn, from a JSON document or
 * built in code. Every result is a documented sequence of calls of the ten
 * functions of tessary.h plus the plane operations stated below, so a style
 * of one effect gives exactly that function's bytes.
 *
 * Images, masks and strides are those of tessary.h: BGRA pixels with
 * straight alpha, rows Stride bytes apart with Stride / Width == 4 (only the
 * first 4 x Width bytes of a row are read or written), masks Width x Height
 * bytes with packed rows.
 *
 * Statuses are the VX_STATUS_* numbers of tessary.h plus
 * VXS_STATUS_BAD_DOCUMENT (6): a document, an effect name, an option name or
 * a value refused with a message naming its place, for example
 *   effects[2].size: 300 is outside 0..250
 *   effects[1]: unknown key 'sise'
 *   effects[0].blend-mode: 'mulitply' is not a blend mode (normal, dissolve, ...)
 * Functions that take Message and MessageSize write a message there on every
 * failure (NUL-terminated, cut to MessageSize - 1 bytes; Message may be null
 * when MessageSize is 0) and an empty text on success. The checks of every
 * function run in the order listed with it; on every failure the outputs
 * keep every byte they had, with the one exception stated at VXS_Render.
 *
 * STYLE DOCUMENTS (JSON, UTF-8):
 *   {
 *     "tessary-style": 1,            required, the format version (1)
 *     "name": "sticker",             optional text
 *     "order": "default",            or "listed" (default: "default")
 *     "fill-opacity": 100,           0..100 (default 100)
 *     "opacity": 100,                0..100 (default 100)
 *     "effects": [                   optional, default none
 *       {"effect": "drop-shadow", "enabled": true, "distance": 8, "size": 10,
 *        "color": "#202040"},
 *       {"effect": "stroke", "size": 6, "color": "#ffffff", "position": "outside"}
 *     ]
 *   }
 * An effect's keys are "effect" (its name, required), "enabled" (true or
 * false, default true) and the option names of that effect (the tool's:
 * VXS_DescribeEffects lists every effect with every option, its kind,
 * default, accepted range, unit and meaning). Missing options take their
 * defaults. Values: integers for integer options (2.0 is 2; 2.5 is refused),
 * numbers for number options, a name or its number for blend modes,
 * contours, stroke positions, gradient styles and gradient presets, colour
 * text for colours (VXS_ParseColor's syntax without alpha), true/false (or
 * "yes"/"no") for switches, text for the pattern ("@tiles", the built-in
 * tile, or a name the host resolves, e.g. a file path, whose pixels it
 * attaches with VXS_SetPattern). A value outside the option's accepted range
 * is refused (documents never rely on the library's silent clamping); so are
 * an unknown key, a duplicate key, a value of the wrong type and an unknown
 * name. Two options do nothing in their effect and are not offered: the
 * drop shadow's blend-mode (the shadow always lies behind the image) and the
 * gradient fill's suppress-ramp (the ramp is always built).
 *
 * THE RENDER SEQUENCE (VXS_Render). Inputs: the layer L (Width x Height,
 * Stride), its shape S (Alpha, or when Alpha is null the alpha of L, byte 3
 * of every pixel, as VX_GetAlphaChannel gives it), Pad, and optionally a
 * backdrop B. Percent-to-level below is tessary.h's: Percent x 2.55 +
 * 0.49999991 truncated.
 *  1. Pads per side (left, top, right, bottom). Pad = N >= 0: every side N.
 *     Pad = VXS_PAD_AUTO (-1): each side is the farthest the style's enabled
 *     effects reach beyond the layer on that side for a shape filling the
 *     layer, the smallest pad that cuts nothing: a larger pad only adds
 *     pixels whose four bytes are 0, and when the shape reaches the layer's
 *     edge the padded result has non-zero pixels on that side's border. Only
 *     outside and centre strokes and drop shadows reach beyond the shape; the
 *     reach is measured by drawing exactly those effects, with the sequence
 *     below, on a probe: a layer of min(Width, C) x min(Height, C) opaque
 *     pixels whose shape fills it (C = twice the probe's margin plus 64, a
 *     size beyond which the blur's integer steps no longer change the edge),
 *     with noise 0, dissolve drawn as normal, and each contour table made
 *     non-decreasing (entry k takes the largest entry at or below k) with
 *     entry 0 taken as 0: a contour whose entry 0 is above 0 lays its colour
 *     everywhere, and only what the other levels reach is counted. The
 *     margin starts at an upper bound of the reach and doubles until the
 *     probe's own border stays 0. Every other effect keeps within the shape.
 *  2. Canvas C of (Width + left + right) x (Height + top + bottom) pixels:
 *     every byte 0, L copied at (left, top). Mask M of C's size: 0, S at
 *     (left, top). With all pads 0, C is Dest itself and M is S (the caller's
 *     Alpha, or a plane taken with VX_GetAlphaChannel); when Dest is not Src
 *     the first effect call reads Src directly (no copy), and the copy is
 *     made only when no effect call can take its place or step 3 applies.
 *  3. Fill opacity F < 100: the alpha a of every pixel of L in C becomes
 *     (a x f + ((a x f) >> 8) + 1) >> 8, f = percent-to-level of F. M is not
 *     changed: the effects keep the full shape.
 *  4. The enabled effects other than drop shadows, in order, each one call of
 *     its function in place on C (Width + left + right by Height + top +
 *     bottom, Dest's stride) with Alpha = M, its settings as stored (contour
 *     tables from VX_GetCurveTable, the pattern's pixels as attached or the
 *     built-in tile). Default order, bottom to top: pattern-fill,
 *     gradient-fill, color-fill, gloss, inner-shadow, bevel, stroke, effects
 *     of one kind in the order listed. "order": "listed" draws every effect,
 *     drop shadows included, where it stands in the list.
 *  5. Drop shadows, each VX_DropShadow in place on C with Alpha = K. Default
 *     order: after step 4, in reverse listed order (each is laid behind what
 *     is there, so the first listed ends lowest). K = M until an outside or
 *     centre stroke has been drawn; then K = max(M, alpha of C) per pixel,
 *     taken before the next drop shadow and kept for the ones after it until
 *     another outside or centre stroke is drawn: the shadow is cast by the
 *     layer together with its stroke, and not by the shadows drawn before it.
 *     (When M is a plane of the style's own that no later effect needs, K is
 *     built in it.)
 *  6. Backdrop (optional): Dest has the backdrop's size; the canvas lands on
 *     it with the layer's top-left (not the padded canvas's) at (BackdropX,
 *     BackdropY), clipped to the backdrop; Dest's other pixels are the
 *     backdrop's. Canvas pixel (c, a) over backdrop pixel (cb, ab), with
 *     o = percent-to-level of the style's opacity:
 *        s = (a x o + ((a x o) >> 8) + 1) >> 8
 *        A = 255 x s + ab x (255 - s)
 *        alpha   = (A + (A >> 8) + 1) >> 8
 *        channel = (c x s x 255 + cb x ab x (255 - s) + A / 2) / A
 *     (integer division; A = 0 gives all four bytes 0). Without a backdrop
 *     the style's opacity is not applied to the pixels: it is the layer's
 *     opacity for whoever composites it (VXS_GetOption(Style, -1, "opacity")).
 * The drawing uses one buffer: C is Dest (or, with a backdrop, one canvas of
 * the style's own), every effect runs in place on it, the shape is taken
 * once, and no effect copies the image. The style's own scratch is at most M
 * and K (one plane each, only when they cannot be the caller's Alpha or one
 * shared plane), the canvas when there is a backdrop, and the probe of step
 * 1 (freed before drawing).
 *
 * THREADS. Rendering, writing and querying a style do not change it: many
 * threads may use one style at once. VXS_AddEffect, VXS_SetOption,
 * VXS_SetPattern and VXS_FreeStyle change it and must not run while anything
 * else uses it. Noise and dissolve draw from the C runtime's random
 * generator (see tessary.h).
 *
 * Windows: TessaryStyle.dll, every function __stdcall (VXS_CALL) with an
 * undecorated export name; it uses Tessary.dll.
 */
#ifndef TESSARY_STYLE_H
#define TESSARY_STYLE_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VXS_CALL __stdcall
#else
#define VXS_CALL
#endif

#if defined(_WIN32)
#define VXS_API
#elif defined(__GNUC__)
#define VXS_API __attribute__((visibility("default")))
#else
#define VXS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t VXS_Status;

enum {
    VXS_STATUS_OK = 0,
    VXS_STATUS_INVALID_PARAMETER = 1,
    VXS_STATUS_OUT_OF_MEMORY = 2,
    VXS_STATUS_NULL_REFERENCE = 3,
    VXS_STATUS_BAD_DOCUMENT = 6
};

/* Pad argument of VXS_GetPaddedSize and VXS_Render: grow the canvas by what
 * the style's effects reach (step 1 above). */
enum { VXS_PAD_AUTO = -1 };

/* A style: effects with their settings plus the style-wide settings. */
typedef struct VXS_Style VXS_Style;

/* VXS_ParseStyle: a style from a JSON document.
 *   Text, Length   the document, Length bytes (-1: up to the first NUL).
 *   Style          receives the new style (free it with VXS_FreeStyle).
 * Statuses, in order: Text or Style null -> 3; Length below -1 -> 1; the
 * document refused -> 6 (message: "line L, column C: ..." for JSON syntax,
 * otherwise the place, e.g. "effects[2].size: 300 is outside 0..250"); out
 * of memory -> 2. *Style is written only on success. */
VXS_API VXS_Status VXS_CALL VXS_ParseStyle(const char* Text, int32_t Length, VXS_Style** Style,
                                          char* Message, int32_t MessageSize);

/* VXS_LoadPreset: one of the presets shipped in the library, by name
 * (VXS_PresetName lists them; the names are matched like option names:
 * case, '_' and ' ' for '-' do not matter).
 * Statuses, in order: Name or Style null -> 3; unknown name -> 6 (the
 * message lists the names); out of memory -> 2. */
VXS_API VXS_Status VXS_CALL VXS_LoadPreset(const char* Name, VXS_Style** Style, char* Message,
                                          int32_t MessageSize);

/* VXS_PresetName: the name of preset Index (0, 1, ...); null past the end
 * or for a negative Index. The text is the library's and stays valid. */
VXS_API const char* VXS_CALL VXS_PresetName(int32_t Index);

/* VXS_NewStyle: an empty style: no effects, default order, fill-opacity and
 * opacity 100, no name.
 * Statuses, in order: Style null -> 3; out of memory -> 2. */
VXS_API VXS_Status VXS_CALL VXS_NewStyle(VXS_Style** Style);

/* VXS_AddEffect: appends an effect with its default settings, enabled.
 *   Effect   its name (the tool's: "drop-shadow", "stroke", ...).
 *   Index    receives its index in the list; may be null.
 * Statuses, in order: Style or Effect null -> 3; unknown effect -> 6; out of
 * memory -> 2. */
VXS_API VXS_Status VXS_CALL VXS_AddEffect(VXS_Style* Style, const char* Effect, int32_t* Index,
                                         char* Message, int32_t MessageSize);

/* VXS_SetOption: one setting, given as text the way the tool takes it
 * ("10", "multiply", "#ffffff", "yes", "@tiles").
 *   Index    the effect's index, or -1 for the style-wide settings "name",
 *            "order", "fill-opacity" and "opacity".
 *   Name     the option ("enabled" switches an effect on or off).
 * The value is checked as a document's value is (same ranges and names).
 * Setting "pattern" forgets pixels attached with VXS_SetPattern.
 * Statuses, in order: Style, Name or Value null -> 3; Index neither -1 nor
 * an effect's -> 1; unknown option or value refused -> 6; out of memory -> 2.
 * The style is unchanged on failure. */
VXS_API VXS_Status VXS_CALL VXS_SetOption(VXS_Style* Style, int32_t Index, const char* Name,
                                         const char* Value, char* Message, int32_t MessageSize);

/* VXS_GetOption: one setting as the text a document would hold (names for
 * named kinds, "#rrggbb" for colours, "yes"/"no" for switches, the number
 * otherwise; "effect" gives the effect's name). Index and Name as for
 * VXS_SetOption.
 *   Text, Capacity  receives the text and a NUL when Capacity > *Length;
 *                   Text may be null when Capacity is 0.
 *   Length          receives the text's length in bytes (without the NUL).
 * Statuses, in order: Style, Name or Length null, or Text null with
 * Capacity above 0 -> 3; Index neither -1 nor an effect's -> 1; unknown
 * option -> 6; Capacity above 0 but not above *Length -> 1 (only *Length
 * written). */
VXS_API VXS_Status VXS_CALL VXS_GetOption(const VXS_Style* Style, int32_t Index, const char* Name,
                                         char* Text, int32_t Capacity, int32_t* Length);

/* VXS_CountEffects: how many effects the style lists (enabled or not).
 * Statuses: Style or Count null -> 3. */
VXS_API VXS_Status VXS_CALL VXS_CountEffects(const VXS_Style* Style, int32_t* Count);

/* VXS_SetPattern: the pixels of pattern-fill effect Index (BGRA, Width x
 * Height, rows Stride bytes apart, Stride / Width == 4), copied into the
 * style; they replace the built-in tile or satisfy a named pattern. A
 * pattern-fill whose pattern is not "@tiles" renders only with pixels.
 * Statuses, in order: Style or Pixels null -> 3; Index not an effect's, the
 * effect not a pattern-fill, Width or Height below 1, or Stride not 4 x the
 * width -> 1; out of memory -> 2. */
VXS_API VXS_Status VXS_CALL VXS_SetPattern(VXS_Style* Style, int32_t Index, const uint8_t* Pixels,
                                          int32_t Width, int32_t Height, int32_t Stride);

/* VXS_WriteStyle: the style as canonical JSON: the keys in the order of the
 * document format above, every option of every effect in the order
 * VXS_DescribeEffects lists them (defaults included), two-space indent, a
 * final newline. Parsing the text gives the same style, and writing that
 * gives the same bytes. Text, Capacity and Length as for VXS_GetOption.
 * Statuses, in order: Style or Length null, or Text null with Capacity
 * above 0 -> 3; out of memory -> 2; Capacity above 0 but not above *Length
 * -> 1 (only *Length written). */
VXS_API VXS_Status VXS_CALL VXS_WriteStyle(const VXS_Style* Style, char* Text, int32_t Capacity,
                                          int32_t* Length);

/* VXS_GetPaddedSize: the size of VXS_Render's result without a backdrop,
 * and where the layer's top-left lands in it (the left and top pads).
 *   Pad   VXS_PAD_AUTO or a number of pixels for every side (0 keeps the
 *         size).
 * Statuses, in order: Style or an output pointer null -> 3; Width or Height
 * below 1, or Pad below -1 -> 1; the padded size beyond 2^31 - 1 pixels a
 * side or its bytes beyond the address space -> 1; out of memory (the probe
 * of VXS_PAD_AUTO) -> 2. */
VXS_API VXS_Status VXS_CALL VXS_GetPaddedSize(const VXS_Style* Style, int32_t Width, int32_t Height,
                                             int32_t Pad, int32_t* OutWidth, int32_t* OutHeight,
                                             int32_t* OffsetX, int32_t* OffsetY);

/* VXS_Render: draws the style on a layer (the sequence above).
 *   Src, Width, Height, Stride   the layer L.
 *   Alpha      its shape, Width x Height bytes; null: L's own alpha.
 *   Pad        as for VXS_GetPaddedSize.
 *   Dest, DestWidth, DestHeight, DestStride   the result. Without a
 *              backdrop its size must be the padded size; Dest may be Src
 *              only when that equals Width x Height and DestStride equals
 *              Stride (no other overlap). With a backdrop its size is the
 *              backdrop's.
 *   Backdrop, BackdropStride   null for none, or the backdrop picture of
 *              DestWidth x DestHeight pixels; it may be Dest (then
 *              BackdropStride must equal DestStride).
 *   BackdropX, BackdropY       where the layer's top-left lands on it (any
 *              value; what falls outside is clipped).
 * Statuses, in order: Style, Src or Dest null -> 3; Width or Height below
 * 1 -> 1; Stride not 4 x the width -> 1; Pad below -1 -> 1; the padded size
 * beyond the limits of VXS_GetPaddedSize -> 1; DestWidth or DestHeight not
 * the padded size (no backdrop) -> 1; DestStride not 4 x DestWidth -> 1;
 * Backdrop given with BackdropStride not 4 x DestWidth, or equal to Dest
 * with another stride -> 1; Dest equal to Src other than as allowed -> 1;
 * an enabled pattern-fill without pixels -> 6; out of memory for the probe
 * or the style's scratch -> 2; then the effect calls, the first non-zero
 * status of which is returned with a message naming the effect
 * ("effects[1] (stroke): VX_Stroke returned 2 (out of memory)").
 * Every check runs before Dest is written, so every refusal leaves Dest as
 * it was. The one exception: without a backdrop the effects are drawn
 * straight into Dest, so when one of the ten functions runs out of memory
 * after drawing has begun, Dest holds the effects drawn before it (status
 * 2). With a backdrop the drawing happens on the style's own canvas and
 * Dest is written only at the end. */
VXS_API VXS_Status VXS_CALL VXS_Render(const VXS_Style* Style, const uint8_t* Src, int32_t Width,
                                      int32_t Height, int32_t Stride, const uint8_t* Alpha, int32_t Pad,
                                      uint8_t* Dest, int32_t DestWidth, int32_t DestHeight,
                                      int32_t DestStride, const uint8_t* Backdrop, int32_t BackdropStride,
                                      int32_t BackdropX, int32_t BackdropY, char* Message,
                                      int32_t MessageSize);

/* VXS_FreeStyle: releases a style; null is ignored. */
VXS_API void VXS_CALL VXS_FreeStyle(VXS_Style* Style);

/* VXS_ParseColor: colour text as documents and the tool take it:
 *   #rgb, #rrggbb (hexadecimal digits, either case), rgb(r, g, b) (integers
 *   0..255, spaces allowed), or a CSS colour name (case does not matter);
 *   with AllowAlpha non-zero also #rgba, #rrggbbaa and "transparent".
 *   Rgba   receives red, green, blue and alpha (255 when none is given).
 * Statuses, in order: Text or Rgba null -> 3; text refused -> 6 (message
 * says why, e.g. "'#12345' is not a colour (#rgb, #rrggbb, rgb(r, g, b) or
 * a CSS colour name)"). Rgba is written only on success. */
VXS_API VXS_Status VXS_CALL VXS_ParseColor(const char* Text, int32_t AllowAlpha, uint8_t Rgba[4],
                                          char* Message, int32_t MessageSize);

/* VXS_DescribeEffects: one JSON text describing everything a style can hold:
 * "effects" (each with its function, meaning, its place in the default
 * order, and "options": name, kind, default, min, max, what the library does
 * with values outside min..max, unit, meaning and, for named kinds, the
 * names), "not-offered" options with the reason, "style-options", "names"
 * (blend modes, contours, stroke positions, gradient styles, gradient
 * presets, by number) and "presets". The text is the library's, built once,
 * and stays valid. */
VXS_API const char* VXS_CALL VXS_DescribeEffects(void);

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_STYLE_H */

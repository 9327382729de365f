/*
 * Tessary styles (library tessary-style): several layer effects on one layer
 * in one call, in the order layer styles are drawn, from a JSON document or
 * built in code. Every result is a documented sequence of calls of the ten
 * functions of tessary.h plus the plane operations stated below, so a style
 * of one effect gives exactly that function's bytes (for the painted
 * effects, outer and inner glow, gradients of stops and filled strokes, the
 * bytes of their sequences in PAINTED EFFECTS below).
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
 * contours, stroke positions, gradient styles, gradient presets, glow
 * sources (edge, center) and fill types (color, gradient, pattern), colour
 * text for colours (VXS_ParseColor's syntax without alpha), true/false (or
 * "yes"/"no") for switches, text for the pattern ("@tiles", the built-in
 * tile, or a name the host resolves, e.g. a file path, whose pixels it
 * attaches with VXS_SetPattern). A value outside the option's accepted range
 * is refused (documents never rely on the library's silent clamping); so are
 * an unknown key, a duplicate key, a value of the wrong type and an unknown
 * name. Two options do nothing in their effect and are not offered: the
 * drop shadow's blend-mode (the shadow always lies behind the image) and the
 * gradient fill's suppress-ramp (the ramp is always built); nor are the outer
 * glow's blend-mode, distance and angle (a glow lies behind and has no
 * offset).
 *
 * Contours (the "contour" of drop-shadow, outer-glow, inner-shadow,
 * inner-glow, gloss and stroke): a preset's name or number, or points of
 * your own, {"points": [[IN, OUT], ...], "corners": [false, true, ...]}
 * (2..256 points, levels 0..255, inputs strictly increasing; "corners"
 * optional, one switch per point, written only when one is true) or the text
 * "IN:OUT[c],..." (c marks a corner), written as the object. The key
 * "contour-points" is an alias: it takes the text (or a list of [IN, OUT])
 * and sets "contour"; giving both is refused ("effects[0]: 'contour-points'
 * and 'contour' set the same option; give one of them").
 * Gradients ("gradient" of gradient-fill, outer-glow, inner-glow and stroke):
 * a preset's name or number (written as the name; it is the preset itself),
 * stops as text "POS:#RRGGBB[@OPACITY][~MID],..." (a colour stop and an
 * opacity stop at POS, 100 without @) and "POS:@OPACITY[~MID]" (an opacity
 * stop alone), positions, opacities and midpoints in percent; or the object
 * {"color-stops": [{"position": P, "color": "#rrggbb", "midpoint": M}, ...],
 *  "opacity-stops": [{"position": P, "opacity": O, "midpoint": M}, ...]}
 * ("colour-stops" too; midpoint optional, 50; either list optional: no colour
 * stops is black, no opacity stops opaque; at most 256 of each). Stops are
 * written as the object with every midpoint: one text item stands for a
 * colour and an opacity stop, so the object is the one form every gradient
 * has, and the round trip is exact. The glows also take "none", their
 * default (the glow's colour). The gradient fill's "preset" is an alias of
 * "gradient" for the seven names (documents that use it keep their bytes;
 * they are written with "gradient"). VXS_SetOption takes these values as
 * their text forms or as the JSON text of the object; VXS_GetOption gives
 * the JSON text of an object value, and for an alias its own form
 * ("0:0,128:255c,255:0", a preset's name) or "" when the value is not one.
 *
 * THE RENDER SEQUENCE (VXS_Render). Inputs: the layer L (Width x Height,
 * Stride), its shape S (Alpha, or when Alpha is null the alpha of L, byte 3
 * of every pixel, as VX_GetAlphaChannel gives it), Pad, and optionally a
 * backdrop B. Percent-to-level below is tessary.h's: Percent x 2.55 +
 * 0.49999991 truncated.
 *  1. Pads per side (left, top, right, bottom). Pad = N >= 0: every side N.
 *     Pad = VXS_PAD_AUTO (-1): each side is the smallest pad that cuts
 *     nothing, for a shape filling the layer: with it, any larger pad gives
 *     the same bytes plus pixels whose four bytes are 0, and one pixel less
 *     on that side changes the result (it loses effect pixels, or the soft
 *     tail of a blur that its integer steps still carry beyond the last
 *     visible level). Strokes (an inside stroke needs one pixel where the
 *     shape meets the layer's edge, as the library draws no inside stroke
 *     along the image border), drop shadows, outer glows and inner glows
 *     are the effects that need a pad; the others stay within the shape
 *     (0). An inner glow stays inside the shape, but the canvas border is
 *     not an edge of the shape (the library dilates the inverted shape
 *     within the canvas): a shape that meets the layer's edge gets the edge
 *     glow there only with canvas beyond it, as much as the blur of that
 *     outside reaches (about the glow's size; at pad 0, none along the
 *     layer's border). It is measured with the
 *     library itself: those effects, drawn with this sequence on a probe
 *     layer of min(Width, C) x min(Height, C) opaque pixels whose shape fills
 *     it (C = twice the probe's margin plus 64, beyond which the edge no
 *     longer depends on the size), with noise 0, dissolve drawn as normal and
 *     each contour table made non-decreasing (entry k takes the largest entry
 *     at or below k) with entry 0 taken as 0, so no shape inside the layer
 *     reaches farther (a contour whose entry 0 is above 0 lays its colour
 *     everywhere: only what its other levels reach is counted). The margin
 *     starts at an upper bound of the reach and doubles until the probe at
 *     the margin equals the probe at twice it; each side is then the
 *     smallest pad whose probe equals it. (For another shape, nothing is cut,
 *     but with a steep contour a larger pad can move a level inside: the
 *     library's blur groups its rows from the canvas's bottom, which a pad
 *     moves, and a steep contour turns its sub-level differences into
 *     levels; a drop shadow does the same.)
 *     A style keeps the last eight automatic pads it measured (by the
 *     probe's size), so VXS_GetPaddedSize then VXS_Render, or many pictures
 *     of one size, measure once; VXS_AddEffect, VXS_SetOption and
 *     VXS_SetPattern forget them.
 *     The pattern and gradient fills are laid out on the layer's own
 *     rectangle whatever the pad (step 4): the gradient's centre, extent and
 *     frame and the pattern's origin are the layer's, and their bytes are
 *     those of pad 0. The other effects are drawn on the padded canvas,
 *     where the pixels after the last whole group of a row (a few at the
 *     right end) are composited by the library's per-pixel path, which can
 *     differ by one level from its grouped path: so "a larger pad changes
 *     no byte" holds for the effects that reach beyond the shape, and for
 *     the others where both canvases composite a pixel in whole groups. A
 *     gradient or pattern stroke is laid out on the layer's rectangle too
 *     (its frame and the pattern's origin) and agrees with pad 0 wherever
 *     both canvases composite it in whole groups.
 *  2. Canvas C of (Width + left + right) x (Height + top + bottom) pixels:
 *     every byte 0, L copied at (left, top). Mask M of C's size: 0, S at
 *     (left, top). With all pads 0, C is Dest itself and M is S (the caller's
 *     Alpha, or a plane taken with VX_GetAlphaChannel); when Dest is not Src
 *     the first effect call reads Src directly (no copy), and the copy is
 *     made only when no effect call can take its place or step 3 applies.
 *  3. Fill opacity F < 100: the alpha a of every pixel of L in C becomes
 *     (a x f + ((a x f) >> 8) + 1) >> 8, f = percent-to-level of F. M is not
 *     changed: the effects keep the full shape.
 *  4. The enabled effects other than drop shadows and outer glows, in
 *     order, each one call of its function (or one painted sequence, below)
 *     in place on C (Width + left + right by Height + top + bottom, Dest's
 *     stride) with Alpha = M, its settings as stored (contour tables from
 *     VX_GetCurveTable or from the points, the pattern's pixels as attached
 *     or the built-in tile). Default order, bottom to top: pattern-fill,
 *     gradient-fill, color-fill, gloss, inner-glow, inner-shadow, bevel,
 *     stroke, effects of one kind in the order listed. "order": "listed"
 *     draws every effect, drop shadows and outer glows included, where it
 *     stands in the list.
 *     The pattern and gradient fills are drawn on the layer's rectangle:
 *     with all pads 0 their call is made on C itself; otherwise on an image
 *     of Width x Height pixels (rows 4 x Width bytes), the rectangle of C at
 *     (left, top) copied into it, with Alpha = S (the caller's Alpha, or L's
 *     alpha taken with VX_GetAlphaChannel), and copied back into C after the
 *     call. So a drop shadow's pad leaves their bytes inside the layer those
 *     of pad 0, and a style of one of them keeps its function's bytes.
 *  5. Drop shadows and outer glows, each VX_DropShadow (an outer glow: its
 *     painted sequence) in place on C with Alpha = K. Default order: after
 *     step 4, first the outer glows, then the drop shadows, each kind in
 *     reverse listed order (each is laid behind what is there, so beneath
 *     the layer, bottom to top: the drop shadows, the first listed lowest,
 *     then the outer glows, the first listed lowest). K = M until an outside
 *     or centre stroke (of any fill) has been drawn; then K = max(M, alpha
 *     of C) per pixel, taken before the next drop shadow or outer glow and
 *     kept for the ones after it until another outside or centre stroke is
 *     drawn: the shadow and the glow are cast by the layer together with its
 *     stroke, and not by the shadows and glows drawn before them. (When M is
 *     a plane of the style's own that no later effect needs, K is built in
 *     it.)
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
 * once, and no effect copies the image except a pattern or gradient fill
 * with a pad (the layer's rectangle, step 4). The style's own scratch is at
 * most M and K (one plane each, only when they cannot be the caller's Alpha
 * or one shared plane), the canvas when there is a backdrop, the layer's
 * rectangle (Width x Height pixels, and a plane of its shape without Alpha)
 * when a pad meets a pattern or gradient fill, the probes of step 1 (freed
 * before drawing), and the painted effects' planes while one is drawn (see
 * PAINTED EFFECTS). Contour tables come from VX_GetCurveTable, whose failure
 * (it reports none) is detected and counts as out of memory (2).
 *
 * PAINTED EFFECTS. The outer and inner glow, the gradient fill of anything
 * the library's presets do not draw, and the stroke with fill-type gradient
 * or pattern are sequences of calls of the ten functions and these plane
 * operations on the canvas of their call (C, or the layer's rectangle),
 * with its Alpha as Mask; their scratch comes through the style's own
 * allocation seam. Their settings: the effect's options; the contour table
 * T (preset or points); the layout's frame is the layer's rectangle (the
 * shape's box of non-zero levels with align-with-layer); a pattern stroke's
 * phase is moved by (left, top), so the pattern starts at the layer's
 * top-left corner.
 *  Levels. Div255(x) = (x + (x >> 8) + 1) >> 8, which is floor(x / 255) for
 *   0 <= x <= 65025. Opacity percent -> level: as tessary.h. A float that
 *   becomes an integer goes through the processor's truncating conversion
 *   after the value has been limited to the target range.
 *  Contours from points. 2..256 points (In, Out), In strictly increasing. A
 *   segment with a corner point at either end is straight, entry k = (2
 *   (Out0 w + (Out1 - Out0)(k - In0)) + w) / (2 w), w = In1 - In0 (the line
 *   rounded half up, exactly). Any other segment is drawn in double
 *   precision: the cubic Hermite curve through both ends (t = (k - In0) / w,
 *   the four basis polynomials in t) with the tangents of the
 *   shape-preserving (monotone) rule: at an inner point m = 0 when the two
 *   neighbouring secants d0, d1 differ in sign or one is 0, else the
 *   weighted harmonic mean m = (w0 + w1) / (w0 / d0 + w1 / d1), w0 = 2 h1 +
 *   h0, w1 = h1 + 2 h0 (h the segments' widths); at the first and last
 *   point the secant of its segment. The value is limited to the range
 *   between the segment's ends, so monotone points give a monotone table.
 *   Entry k, for In_first <= k <= In_last, is the curve at k rounded half up
 *   (floor(v + 0.5)); at a point's own input it is that point's Out. Entries
 *   below the first input take the first Out, above the last the last Out.
 *  Range (glows). Range r (1..100) applied to T: entry k of the glow's table
 *   G is T[j], j = 255 - ((255 - k) x 100) / r (integer division), j = 0
 *   where that is negative. Range 100 is T itself.
 *  Gradients from stops. Positions and midpoints are taken in hundredths of
 *   a percent, floor(x x 100 + 0.5); the stops of each kind ordered by
 *   position, stops at equal positions in the order given. A ramp of N
 *   entries (4096 for layouts, 256 for glows) samples entry i at q = i x 100
 *   / (N - 1) %: with k the last stop at or before q, the value is the first
 *   stop's before the first stop, stop k's at or after the last stop, and
 *   otherwise c_k + (c_k+1 - c_k) x g, f = (q - P_k) / (P_k+1 - P_k), g = f /
 *   (2 mu) for f <= mu, 1/2 + (f - mu) / (2 (1 - mu)) above (mu = stop k's
 *   midpoint as a fraction). Each channel (B, G, R from colour stops, alpha
 *   from opacity stops as percent-to-level) is that value in 1/256 of a
 *   level, rounded half up, computed exactly in integers. Stops at one
 *   position give a hard step (the last of them holds from there on); a
 *   single stop of a kind holds throughout. The 8-bit colour of an entry is
 *   (v + 128) >> 8; with dither it is (v + T) >> 8, T = 4 B[y mod 8][x mod
 *   8] + 2 with B the 8 x 8 Bayer matrix, rows 0 32 8 40 2 34 10 42 / 48 16
 *   56 24 50 18 58 26 / 12 44 4 36 14 46 6 38 / 60 28 52 20 62 30 54 22 / 3
 *   35 11 43 1 33 9 41 / 51 19 59 27 49 17 57 25 / 15 47 7 39 13 45 5 37 /
 *   63 31 55 23 61 29 53 21 (within one level of the plain colour; a stop's
 *   own colour stays exact). A preset as stops: the library's colours and
 *   positions, its alpha below 255 as the percent that gives it (204 = 80 %).
 *  Layout. With (fx, fy, fw, fh) the frame: centre cx = fx + fw / 2 (integer
 *   division) + offset-x x fw / 100, cy = fy + fh / 2 + offset-y x fh / 100
 *   (double), extent E = max(1, (fw + fh) / 4) x scale / 100, direction u =
 *   (cos a, -sin a) for the angle a, counter-clockwise on screen (sine and
 *   cosine: the angle reduced to -45..45 degrees around a multiple of 90 and
 *   a fixed series in double precision). Per pixel, in single precision with
 *   cx, cy, ax = ux / E, ay = uy / E and 1 / E rounded from double, X = x -
 *   cx, Y = y - cy: along = X ax + Y ay, across = X ay - Y ax; t = along x
 *   0.5 + 0.5 (linear), sqrt(X X + Y Y) x (1 / E) (radial), atan2(across,
 *   along) / 2 pi plus 1 when negative (angle; a fixed arctangent
 *   polynomial), |along| (reflected), |along| + |across| (diamond); t
 *   limited to 0..1 (not a number gives 0); reverse gives 1 - t for stops of
 *   your own (a preset reversed takes its colours in reverse order at its
 *   positions); the ramp entry is trunc(t x 4095 + 0.5).
 *  Gradient fill. A preset with style linear..reflected, both offsets 0,
 *   no dither and align-with-layer no is VX_FillWithGradient(Src, Dest, M,
 *   ..., blend-mode, opacity, angle, scale, reverse, 0, smooth, style,
 *   preset): the preset fill itself (smooth applies only there). Any other
 *   is VX_FillWithPattern(Src, Dest, M, ..., blend-mode, opacity, F, FW, FH,
 *   4 FW, 100) with F the layout's fill image (the ramp's colour, byte 3 the
 *   ramp's alpha) of FW x FH = the canvas's size; where M is 0 its pixels
 *   are 0 (the compositor does not read them there). A linear or reflected
 *   layout whose ax (ay) is 0 in single precision has the same colours in
 *   every column (row) up to the dither's period: F is then 64 columns of
 *   the canvas's height (8 rows of its width), which the pattern fill
 *   repeats from the top-left into the whole image's fill.
 *  Outer glow. One colour: VX_DropShadow(Src, Dest, K, ..., 0, opacity,
 *   colour, angle 0, distance 0, spread, size, noise, G): the drop shadow's
 *   bytes at distance 0. A gradient: the glow's level m at each pixel is
 *   byte 3 of VX_DropShadow on a transparent canvas (every byte 0) with
 *   white, opacity 100 and the same settings; the colour is entry 255 - m of
 *   the 256-entry ramp (entry m reversed, for stops of your own), alpha GA.
 *   Then the shadow-behind arithmetic with that colour per pixel: w =
 *   Div255(m GA) x op, a = the image's alpha, t = (a w + (a w >> 8) + 1) >>
 *   8, W = w - t, A = 255 a, D = A + W, byte k = (s_k A + C_k W) / D, in
 *   the first 4 x floor(width / 4) pixels of each row divided in single
 *   precision and rounded to nearest (halves to even), in the rest (N + D /
 *   2) / D; byte 3 = Div255(D); a pixel with w = 0 is copied. With one
 *   colour this is the drop shadow's bytes.
 *  Inner glow. G' = G for source edge, G'[k] = G[255 - k] for center (the
 *   complement of the edge glow's levels, then the contour). One colour:
 *   VX_InnerShadow(Src, Dest, M, ..., blend-mode, opacity, colour, angle 90,
 *   distance 1, choke, size, noise, G'): that angle and distance give the
 *   offset (0, 0), so this is the inner shadow's mask at distance 0,
 *   clipped to the shape, alpha kept. A gradient: the glow's level e is byte
 *   3 of VX_DropShadow on a transparent canvas with white, opacity 100,
 *   Alpha = 255 - M, distance 0, spread = choke, size, noise and G'; the
 *   clipped level K = Div255(e x M); F = entry 255 - e of the ramp (entry
 *   e reversed) where K is above 0; then VX_FillWithPattern(Src, Dest, K, ..., blend-mode,
 *   opacity, F, width, height, 4 width, 100).
 *  Filled stroke. Fill-type color: VX_Stroke itself. Gradient and pattern
 *   keep the stroke's band and blend and change the paint. The band b:
 *   outside and centre, byte 3 of VX_Stroke on a transparent canvas with
 *   white, normal, opacity 100 and the stroke's size, position, soften,
 *   noise and contour; inside, b = 255 - byte 0 of VX_Stroke on an opaque
 *   white canvas with black, normal, opacity 100 (Div255(band x M)). Then
 *   VX_FillWithPattern(Src, Dest, b, ..., blend-mode, opacity, P, PW, PH, 4
 *   PW, 100), P the paint: the gradient's fill image (as the gradient fill's,
 *   its pixels 0 where b is 0; shape-burst below), or the pattern tile of
 *   the pattern's scaled size (the library's resize, max(1, (side x
 *   pattern-scale + 50) / 100), bilinear, taken by VX_FillWithPattern on a
 *   transparent tile for the colours and on a copy whose colour bytes hold
 *   the alpha for the alpha; at the pattern's own size the pattern itself)
 *   moved by its phase: canvas pixel (x, y) takes tile pixel ((x - phase-x -
 *   left) mod PW, (y - phase-y - top) mod PH). Outside and centre strokes
 *   grow the alpha as the colour stroke does: byte 3 = Div255(D), D = 255 a
 *   + cov - P, P = (a cov + (a cov >> 8) + 1) >> 8, cov = Div255(PA x b) x
 *   op, a the alpha before the stroke, PA the paint's alpha. With a paint of
 *   one opaque colour every byte equals the colour stroke's.
 *  Shape-burst (strokes). Shape pixels are those with M >= 128; d_out of a
 *   pixel outside the shape is the Euclidean distance to the nearest shape
 *   pixel of the canvas, d_in of a shape pixel the distance to the nearest
 *   pixel outside the shape within the canvas, both exact from integer
 *   squared distances; s = d_out - 0.5 outside, 0.5 - d_in inside (single
 *   precision); t = s / S (outside), 1 + s / S (inside), 0.5 + s / (2 S)
 *   (centre), S the size; then the layout's limit, reverse and ramp entry:
 *   the gradient runs from the band's inner edge (start) to its outer edge
 *   (end).
 *  Scratch of one painted effect, at most: a gradient glow, one canvas of
 *   4 bytes a pixel (and the inner glow one plane); a filled stroke, one
 *   such canvas and one plane, plus the pattern tile or, for shape-burst,
 *   the distances (2 bytes a pixel); a gradient fill of stops, its fill
 *   image; and the ramps.
 *
 * THREADS. Rendering, writing and querying a style do not change it: many
 * threads may use one style at once. VXS_AddEffect, VXS_SetOption,
 * VXS_SetPattern, VXS_SetThreads and VXS_FreeStyle change it and must not
 * run while anything else uses it. One VXS_Render may itself draw with
 * several threads (VXS_SetThreads); its bytes are the same for every
 * thread count. Noise and dissolve draw from the C runtime's random
 * generator (see tessary.h).
 *
 * Windows: TessaryStyle.dll, every function __stdcall (VXS_CALL) with an
 * undecorated export name. The library carries the effects' code itself
 * (libtessary's, private to it): it loads without libtessary or Tessary.dll.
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

/* VXS_SetPattern: the pixels of effect Index's pattern (a pattern-fill, or a
 * stroke with fill-type pattern; BGRA, Width x Height, rows Stride bytes
 * apart, Stride / Width == 4), copied into the style; they replace the
 * built-in tile or satisfy a named pattern. An effect that draws a pattern
 * whose name is not "@tiles" renders only with pixels.
 * Statuses, in order: Style or Pixels null -> 3; Index not an effect's, the
 * effect without a pattern (neither pattern-fill nor stroke), Width or
 * Height below 1, or Stride not 4 x the width -> 1; out of memory -> 2. */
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
 * below 1, or Pad below -1 -> 1; the padded size with a row of more than
 * 2^31 - 1 bytes or more bytes than the address space holds -> 1; out of
 * memory (the probe of VXS_PAD_AUTO) -> 2. */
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
 * an enabled effect that draws a pattern (a pattern-fill, a stroke with
 * fill-type pattern) without pixels -> 6; out of memory for the probe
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

/* VXS_SetThreads: how many threads VXS_Render draws this style with. The
 * bytes are identical for every thread count: each pass splits its rows,
 * bands or tiles over the threads and computes every piece exactly as one
 * thread would, so the count decides only the time. This is how to render,
 * not what: it is not part of the style document (VXS_WriteStyle does not
 * write it, VXS_ParseStyle and VXS_LoadPreset give a style with 0).
 *   Threads   0: the default, the processors the process may run on (its
 *             affinity: sched_getaffinity on Linux, GetProcessAffinityMask
 *             on Windows; 1 on WebAssembly, which has no threads); 1: one
 *             thread, the calling one; N > 1: N threads, the calling one
 *             among them, at most 256 (larger values are taken as 256).
 * The threads of a render are started by that render when one of its
 * passes splits (a picture too small to split starts none) and have ended
 * when VXS_Render returns; the style keeps no thread. A thread that cannot
 * be started leaves its share to the others (same bytes, status 0).
 * Statuses, in order: Style null -> 3; Threads below 0 -> 1 (the style is
 * unchanged). */
VXS_API VXS_Status VXS_CALL VXS_SetThreads(VXS_Style* Style, int32_t Threads);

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
 * names accepted there), "aliases" (other keys that set one of its options:
 * name, kind, the option it "sets", meaning), "not-offered" options with the
 * reason; "style-only": true on the glows and on the options a style holds
 * beyond the arguments of the effect's function (a filled stroke's paint,
 * the gradient fill's stops, offsets, alignment and dither);
 * "style-options", "names" (blend modes, contours, stroke positions,
 * gradient styles, gradient presets, glow sources, fill types, by number),
 * "kinds" (the text and object forms of contours and gradients) and
 * "presets". The text is the library's, built at the first call, and stays
 * valid; null only when that first call runs out of memory. */
VXS_API const char* VXS_CALL VXS_DescribeEffects(void);

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_STYLE_H */

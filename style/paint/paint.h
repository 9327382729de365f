/*
 * Tessary paint: the drawing core of the styles layer. Outer and inner glow,
 * contours from points, gradients from stops (laid out linear, radial, angle,
 * reflected, diamond or, for strokes, shape-burst) and strokes painted with a
 * gradient or a pattern. Every effect is a stated sequence of calls of the ten
 * exported functions (include/tessary.h) and plane operations of this module;
 * the rules below give every byte.
 *
 * CANVAS. Src and Dest are Width x Height BGRA pixels, rows Stride bytes
 * apart (Stride / Width == 4, as in the library); Mask is the shape, Width x
 * Height bytes, packed rows. Dest may be Src. Only the first 4 x Width bytes
 * of a row are read or written.
 *
 * STATUSES. The library's numbers. Checks, in order, before anything is
 * allocated or written: Src, Dest or Mask null -> 3 (then a pattern's pixels,
 * for a pattern stroke); Width or Height below 1 -> 1; Stride / Width != 4 ->
 * 1; Stride x Height above 2^31 - 1 -> 1; then the settings (a blend mode
 * outside 0..22, a stroke position outside 0..2, a layout style outside its
 * range, an invalid gradient (CheckGradient), a pattern's size or stride) ->
 * 1; then this module's scratch -> 2. The drawing calls come after every
 * check; the only call that writes Dest is the last fallible step, and the
 * plane operation that may follow it cannot fail, so Dest keeps every byte
 * on every failure (2 from inside one of the ten functions included) and
 * nothing stays allocated. Scratch comes from the caller's Allocator (malloc
 * and free without one).
 *
 * LEVELS. Div255(x) = (x + (x >> 8) + 1) >> 8, which is floor(x / 255) for
 * 0 <= x <= 65025. Opacity percent -> level: clamped to 0..100, truncated
 * p x 2.55 + 0.49999991059303284 (double), as the library does (50 -> 127).
 * A float that becomes an integer goes through the processor's truncating
 * conversion after the value has been limited to the target range.
 *
 * CONTOURS FROM POINTS (BuildContourTable). 2..256 points (In, Out), both
 * 0..255, In strictly increasing. A segment with a corner point at either
 * end is straight, entry k = (2 (Out0 w + (Out1 - Out0)(k - In0)) + w) /
 * (2 w), w = In1 - In0 (the line rounded half up, exactly). Any other
 * segment is drawn in double precision: the cubic Hermite curve through both
 * ends (t = (k - In0) / w, the four basis polynomials in t) with the tangents
 * of the
 * shape-preserving (monotone) rule: at an inner point m = 0 when the two
 * neighbouring secants d0, d1 differ in sign or one is 0, else the weighted
 * harmonic mean m = (w0 + w1) / (w0 / d0 + w1 / d1), w0 = 2 h1 + h0, w1 = h1 +
 * 2 h0 (h the segments' widths); at the first and last point the secant of
 * its segment. Such a segment never leaves the range between its two ends,
 * and the value is limited to it, so a monotone set of points gives a
 * monotone table. Entry k, for In_first <= k <= In_last, is the curve at k
 * rounded half up (floor(v + 0.5)); at a point's own input it is that point's
 * Out exactly. Entries below the first input take the first Out, above the
 * last input the last Out. Text form: "IN:OUT,IN:OUT[c],..." with a trailing
 * c (or C) marking a corner point, blanks allowed around the numbers.
 *
 * RANGE (glows). Range r, clamped to 1..100, applied to a contour table T:
 * entry k of the glow's table is T[j], j = 255 - ((255 - k) x 100) / r
 * (integer division), j = 0 where that is negative. The contour then spans
 * the top r % of the glow's levels (the part nearest its source); the levels
 * below take T[0]. Range 100 is the table as given.
 *
 * GRADIENTS FROM STOPS. Colour stops (Position %, Red, Green, Blue, Midpoint
 * %) and opacity stops (Position %, Opacity %, Midpoint %), each kind on its
 * own; positions 0..100, opacities 0..100, midpoints 1..99 (50 is even
 * blending); a gradient may hold no colour stops (black throughout) or no
 * opacity stops (opaque throughout). Positions and midpoints are taken in
 * hundredths of a percent, floor(x x 100 + 0.5). The stops of each kind are
 * ordered by position, stops at equal positions in the order given. A ramp of
 * N entries (4096 for layouts, 256 for glows) samples entry i at position
 * q = i x 100 / (N - 1) %: with k the last stop at or before q, the value is
 * the first stop's before the first stop, stop k's at or after the last
 * stop, and otherwise c_k + (c_k+1 - c_k) x g, where f = (q - P_k) / (P_k+1 -
 * P_k) and g = f / (2 mu) for f <= mu, 1/2 + (f - mu) / (2 (1 - mu)) above
 * (mu = stop k's midpoint as a fraction). Each channel (B, G, R from colour
 * stops, alpha from opacity stops with opacity level = the percent-to-level
 * rule above) is that value in 1/256 of a level, rounded half up, computed
 * exactly in integers. Stops at one position give a hard step (the last of
 * them holds from there on); a single stop of a kind holds throughout. The
 * 8-bit colour of an entry is (v + 128) >> 8; with dithering it is (v + T) >>
 * 8, T = 4 B[y mod 8][x mod 8] + 2 with B the 8 x 8 Bayer matrix, rows
 * 0 32 8 40 2 34 10 42 / 48 16 56 24 50 18 58 26 / 12 44 4 36 14 46 6 38 /
 * 60 28 52 20 62 30 54 22 / 3 35 11 43 1 33 9 41 / 51 19 59 27 49 17 57 25 /
 * 15 47 7 39 13 45 5 37 / 63 31 55 23 61 29 53 21, so a dithered pixel is
 * within one level of the plain one, a stop's own colour stays exact, and
 * an 8 x 8 block of one ramp value averages to it within 1/128 of a level.
 * Text form: "POS:#RRGGBB[@OPACITY][~MID],..." (a colour
 * stop and, with or without @, an opacity stop at POS, 100 without @) or
 * "POS:@OPACITY[~MID]" (an opacity stop alone); or one of the seven preset
 * names. Presets as stops: the library's colours and positions, a preset's
 * alpha below 255 as the opacity percent that gives it (204 = 80 %).
 *
 * LAYOUT (gradient overlay, gradient strokes). The frame is the bounding box
 * of the Mask's non-zero pixels with AlignWithLayer (the whole canvas when the
 * mask is empty), else Frame (the whole canvas when Frame is empty). With
 * (fx, fy, fw, fh) the frame: centre cx = fx + fw / 2 (integer division) +
 * OffsetX x fw / 100, cy = fy + fh / 2 + OffsetY x fh / 100 (double; x to the
 * right, y down), extent E = max(1, (fw + fh) / 4) x Scale / 100 (Scale
 * clamped to 10..500), direction u = (cos a, -sin a) for the Angle a in
 * degrees, counter-clockwise on screen (the module's own sine and cosine:
 * the angle reduced to -45..45 degrees around a multiple of 90 and a fixed
 * series in double precision, the same bits on every build). Per pixel, in
 * single precision with cx, cy, ax = ux / E, ay = uy / E and 1 / E rounded
 * from double, and X = x - cx, Y = y - cy:
 * along = X ax + Y ay, across = X ay - Y ax, and t = along x 0.5 + 0.5
 * (linear), sqrt(X X + Y Y) x (1 / E) (radial), atan2(across, along) / 2 pi,
 * plus 1 when negative (angle: turning counter-clockwise on screen from u;
 * the module's own arctangent polynomial), |along| (reflected), |along| +
 * |across| (diamond). t is limited to 0..1 (not a number gives 0); Reverse
 * gives 1 - t for stops of the user's own (a preset keeps the library's rule:
 * its colours in reverse order at its positions); the ramp entry is
 * trunc(t x 4095 + 0.5). Every pixel, grouped or not, takes the same
 * single-precision steps.
 *
 * GRADIENT OVERLAY. A preset by name, with style linear, radial, angle or
 * reflected, no offset, no dithering, and the frame the whole canvas, is
 * VX_FillWithGradient itself (Angle, Scale, Reverse as given, Smooth 0): the
 * preset fill's bytes. Every other gradient renders the fill image F (the
 * layout's colours, byte 3 the ramp's alpha; 0 where Mask is 0, which the
 * compositor does not read) and is VX_FillWithPattern(Src, Dest, Mask, ...,
 * BlendMode, Opacity, F, FW, FH, 4 FW, 100): F read in place at its own size
 * is the paint. FW x FH is the canvas's size, except for a linear or
 * reflected layout whose ax (ay) is 0 in single precision: every column
 * (row) then has the same colours up to the dither's period of 8, and F is
 * 64 columns of the canvas's height (8 rows of its width), which the
 * pattern fill repeats from the top-left into exactly the whole image's
 * fill.
 *
 * OUTER GLOW. Table G = the contour with the range applied. One colour:
 * VX_DropShadow(Src, Dest, Mask, ..., 0, Opacity, colour, Angle 0, Distance 0,
 * Spread, Size, Noise, G): the drop shadow's bytes. A gradient: the glow's
 * level m at each pixel is byte 3 of VX_DropShadow on a transparent canvas
 * (every byte 0) with white, Opacity 100 and the same settings (there the
 * alpha is the shadow's mask exactly); the pixel's colour is entry 255 - m
 * of the gradient's 256-entry ramp (entry m with Reverse on stops of the
 * user's own; a preset with Reverse takes its reversed colours), so the
 * glow's core takes the gradient's start and its fading edge the end, with
 * alpha GA. Then the shadow-behind arithmetic of the library with that
 * colour per pixel: w = Div255(m GA) x op; a = the image's alpha; t = (a w +
 * (a w >> 8) + 1) >> 8 (the shift form beyond its exact range); W = w - t; A =
 * 255 a; D = A + W; byte k = (s_k A + C_k W) / D, in the first 4 x
 * floor(Width / 4) pixels of each row divided in single precision and
 * rounded to nearest (halves to even), in the rest (N + D / 2) / D; byte 3 =
 * Div255(D); a pixel with a = 0 and w = 0 is copied. With one colour this is
 * the drop shadow's bytes. (Behind an opaque pixel t is w or w - 1, so W is
 * 0 or 1 and every byte rounds back to the image's: the grouped form keeps
 * such pixels as they are.)
 *
 * INNER GLOW. Table G = the contour with the range applied; for the centre
 * source G'[k] = G[255 - k] (the complement of the edge glow's levels, then
 * the contour), for the edge source G' = G. Noise is clamped to 0..100. One
 * colour: VX_InnerShadow(Src, Dest, Mask, ..., BlendMode, Opacity, colour,
 * Angle 90, Distance 1, Choke, Size, Noise, G'): that angle and distance give
 * the offset (0, 0), so this is the inner shadow's mask at distance 0
 * (inverted shape, choke, blur, contour, noise), clipped to the shape,
 * alpha kept. The canvas border is not an edge of the shape (the library's
 * rule for dilating the inverted shape, as for inside strokes). A gradient:
 * the glow's level e is byte 3 of VX_DropShadow on a transparent canvas with
 * white, Opacity 100, Alpha = 255 - Mask, Distance 0, Spread = Choke, Size,
 * Noise and G' (the same mask, as the drop shadow grows and blurs the same
 * way); K = Div255(e x Mask); F = (entry 255 - e of the 256-entry ramp,
 * alpha GA) where K is above 0 (elsewhere the compositor does not read F);
 * then VX_FillWithPattern(Src, Dest, K, ..., BlendMode, Opacity, F, Width,
 * Height, 4 Width, 100). With one colour this is the colour glow's
 * bytes (the fill-image compositor is the masked colour's arithmetic).
 *
 * FILLED STROKE. Fill colour: VX_Stroke itself. Gradient and pattern keep the
 * stroke's band and blend and change the paint. The band b: outside and
 * centre, byte 3 of VX_Stroke on a transparent canvas with white, normal,
 * Opacity 100 and the stroke's Size, Position, Soften, Noise and contour
 * (there it is the mask exactly); inside, K = 255 - byte 0 of VX_Stroke on
 * an opaque white canvas with black, normal, Opacity 100 (which is exactly
 * Div255(band x Mask), the inside stroke's clipped band). Then
 * VX_FillWithPattern(Src, Dest, b or K, ..., BlendMode, Opacity, P, ...,
 * 100), P the paint: the gradient's fill image as the overlay's (its pixels
 * 0 where b is 0, the strip of an axis layout repeated), or the
 * pattern tile of the pattern's scaled size (the library's resize:
 * max(1, (side x Scale + 50) / 100), bilinear; taken by VX_FillWithPattern
 * on a transparent tile of that size, colours, and on a copy whose colour
 * bytes hold the pattern's alpha, alpha; at the pattern's own size the
 * pattern itself, as the library copies it) moved by (PhaseX, PhaseY): canvas
 * pixel (x, y) takes tile pixel ((x - PhaseX) mod SW, (y - PhaseY) mod SH).
 * Outside and centre strokes grow the alpha as the colour stroke does: byte 3
 * = Div255(D), D = 255 a + cov - P, P = (a cov + (a cov >> 8) + 1) >> 8,
 * cov = Div255(PA x b) x op, a = the
 * image's alpha before the stroke, PA the paint's alpha. With a paint of one
 * opaque colour every byte equals the colour stroke's (the fill-image
 * compositor is the masked colour's arithmetic, the alpha rule is its own):
 * exactly, not within a level.
 *
 * SHAPE-BURST (strokes). Shape pixels are those with Mask >= 128. d_out of a
 * pixel outside the shape is the Euclidean distance to the nearest shape
 * pixel of the canvas, d_in of a shape pixel the distance to the nearest
 * pixel outside the shape within the canvas (beyond the canvas counts as
 * shape, as the inside stroke's erosion counts it), both exact from integer
 * squared distances; s = d_out - 0.5 outside, 0.5 - d_in inside (single
 * precision, sqrt of the squared distance). t = s / S (outside), 1 + s / S
 * (inside), 0.5 + s / (2 S) (centre), S the stroke's Size clamped to 1..250,
 * then the layout's clamp, Reverse and ramp entry. So the gradient runs from
 * the band's inner edge (start) to its outer edge (end).
 *
 * REACH (GlowReach, StrokeReach). How far each side of the canvas the
 * effect can draw beyond a shape that fills it: the farthest pixel at which
 * the effect's mask (noise 0, the identity contour) reaches the lowest level
 * above 0 that the effect's table maps above 0, probed with the library
 * itself on strips 8 pixels of shape deep: above and below on 16 columns,
 * left and right on 16 rows and on 15 (the blur's backward run restarts on
 * rows in whole groups of 16 and continues on the others, which reach
 * farther; a canvas has those only at its bottom, so left and right the
 * reach is a bound a few pixels above what most layers paint, never below).
 * A table with entry 0 above 0 reaches everywhere (Everywhere is set); the
 * reach then counts only what the other levels reach. Inner glows and inside
 * strokes reach 0. Statuses: Out null -> 3, a stroke position outside 0..2
 * -> 1, scratch -> 2.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parallel.h"
#include "tessary.h"

namespace tessary::paint {

// ---- memory and canvas -----------------------------------------------------

// Where scratch comes from; Allocate null means malloc and free.
struct Allocator {
    void* (*Allocate)(void* Context, std::size_t Bytes) = nullptr;
    void (*Release)(void* Context, void* Block) = nullptr;
    void* Context = nullptr;
};

struct Canvas {
    const uint8_t* Src = nullptr;
    uint8_t* Dest = nullptr;
    const uint8_t* Mask = nullptr;
    int32_t Width = 0, Height = 0, Stride = 0;
    // The threads the passes may split over; null is one thread.
    const tessary::Parallel* Par = nullptr;
};

struct Rect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// ---- contours ----------------------------------------------------------------

using ContourTable = std::array<uint8_t, 256>;
ContourTable IdentityContour();

struct ContourPoint {
    int32_t In = 0, Out = 0;
    bool Corner = false;
    bool operator==(const ContourPoint&) const = default;
};
struct ContourPoints {
    std::vector<ContourPoint> Points;
    bool operator==(const ContourPoints&) const = default;
};

// Fills Table from the points; 1 (with Error naming the point) for points
// that break the rules above, Table then untouched.
VX_Status BuildContourTable(const ContourPoints& Points, ContourTable& Table, std::string* Error = nullptr);
// "0:0,128:255c,255:0"; false with Error naming the place.
bool ParseContourPoints(std::string_view Text, ContourPoints* Points, std::string* Error = nullptr);

// ---- gradients ---------------------------------------------------------------

struct ColorStop {
    double Position = 0;  // percent 0..100
    uint8_t Red = 0, Green = 0, Blue = 0;
    double Midpoint = 50;  // percent of the span to the next colour stop, 1..99
    bool operator==(const ColorStop&) const = default;
};
struct OpacityStop {
    double Position = 0;   // percent 0..100
    double Opacity = 100;  // percent 0..100
    double Midpoint = 50;
    bool operator==(const OpacityStop&) const = default;
};
struct Gradient {
    std::vector<ColorStop> Colors;
    std::vector<OpacityStop> Opacities;
    int32_t Preset = -1;  // VX_GRADIENT_PRESET_* when the gradient is a preset by name
    bool operator==(const Gradient&) const = default;
};

inline constexpr int32_t kPresetCount = 7;
// Names as the tool's: black-white, black-transparent, red-green,
// violet-orange, blue-red-yellow, blue-yellow-blue, transparent-rainbow.
const char* PresetName(int32_t Preset);
// -1 when Name is none of them (case, '_' and ' ' for '-' ignored).
int32_t PresetIndex(std::string_view Name);
// The preset's stops (Preset set); with Reverse its colours in reverse order
// at its positions, the library's rule. False for an index outside 0..6.
bool PresetGradient(int32_t Preset, bool Reverse, Gradient* Out);

// True when the stops follow the rules; else false with Error naming the stop.
bool CheckGradient(const Gradient& G, std::string* Error = nullptr);
// A preset name or "POS:#RRGGBB[@OPACITY][~MID],...".
bool ParseGradient(std::string_view Text, Gradient* Out, std::string* Error = nullptr);

// ---- layout ------------------------------------------------------------------

enum : int32_t {
    kStyleLinear = VX_GRADIENT_LINEAR,
    kStyleRadial = VX_GRADIENT_RADIAL,
    kStyleAngle = VX_GRADIENT_ANGLE,
    kStyleReflected = VX_GRADIENT_REFLECTED,
    kStyleDiamond = 4,
    kStyleShapeBurst = 5,  // strokes only
};

struct GradientPaint {
    Gradient Stops;
    int32_t Style = kStyleLinear;
    double Angle = 90;  // degrees, counter-clockwise on screen
    int32_t Scale = 100;  // percent, clamped to 10..500
    double OffsetX = 0, OffsetY = 0;  // percent of the frame
    bool Reverse = false;
    bool AlignWithLayer = false;
    bool Dither = false;
    Rect Frame;  // empty: the whole canvas
};

// ---- effects -----------------------------------------------------------------

struct GlowPaint {
    bool UseGradient = false;
    uint8_t Red = 255, Green = 255, Blue = 190;
    Gradient Stops;
    bool Reverse = false;
};

struct OuterGlow {
    int32_t Opacity = 75;
    GlowPaint Paint;
    int32_t Spread = 0, Size = 5, Range = 100, Noise = 0;
    ContourTable Contour = IdentityContour();
};

enum : int32_t { kSourceEdge = 0, kSourceCenter = 1 };

struct InnerGlow {
    int32_t BlendMode = VX_BLEND_SCREEN, Opacity = 75;
    GlowPaint Paint;
    int32_t Source = kSourceEdge;
    int32_t Choke = 0, Size = 5, Range = 100, Noise = 0;
    ContourTable Contour = IdentityContour();
};

struct GradientOverlay {
    int32_t BlendMode = VX_BLEND_NORMAL, Opacity = 100;
    GradientPaint Paint;
};

enum : int32_t { kFillColor = 0, kFillGradient = 1, kFillPattern = 2 };

struct PatternPaint {
    const uint8_t* Pixels = nullptr;
    int32_t Width = 0, Height = 0, Stride = 0;
    int32_t Scale = 100;  // percent, as VX_FillWithPattern takes it
    int32_t PhaseX = 0, PhaseY = 0;  // canvas pixels the tiling moves right and down
};

struct FilledStroke {
    int32_t BlendMode = VX_BLEND_NORMAL, Opacity = 100;
    int32_t Size = 3, Position = VX_STROKE_OUTSIDE, Soften = 0, InvertStroke = 0, Noise = 0;
    ContourTable Contour = IdentityContour();
    int32_t FillType = kFillColor;
    uint8_t Red = 0, Green = 0, Blue = 0;
    GradientPaint Gradient;
    PatternPaint Pattern;
};

VX_Status DrawOuterGlow(const Canvas& C, const OuterGlow& Settings, const Allocator* With = nullptr);
VX_Status DrawInnerGlow(const Canvas& C, const InnerGlow& Settings, const Allocator* With = nullptr);
VX_Status DrawGradientOverlay(const Canvas& C, const GradientOverlay& Settings, const Allocator* With = nullptr);
VX_Status DrawFilledStroke(const Canvas& C, const FilledStroke& Settings, const Allocator* With = nullptr);

// ---- reach -------------------------------------------------------------------

struct Reach {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Everywhere = false;  // the table maps 0 above 0: colour under the whole canvas
};
// 2 when the probe's scratch cannot be had.
VX_Status GlowReach(const OuterGlow& Settings, Reach* Out, const Allocator* With = nullptr);
VX_Status StrokeReach(const FilledStroke& Settings, Reach* Out, const Allocator* With = nullptr);

}  // namespace tessary::paint

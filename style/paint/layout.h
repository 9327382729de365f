// Laying a gradient over the canvas: the frame, the direction, the position t
// of every pixel, and the fill image drawn from the ramp.
#pragma once

#include <cstdint>

#include "paint.h"

namespace tessary::paint::detail {

// Sine and cosine of an angle in degrees, the same bits on every build: the
// angle reduced to -45..45 degrees around a multiple of 90, then fixed series
// in double precision.
void SinCosDegrees(double Degrees, double* Sin, double* Cos);

// Angle of (y, x) in turns, 0 <= result < 1 (0 for the origin), single
// precision: the scalar statement of the grouped form.
float TurnsOf(float y, float x);

// The frame a paint is laid out in (header text).
Rect PaintFrame(const Canvas& C, const GradientPaint& P);

// Everything the per-pixel step needs.
struct Layout {
    int32_t Style = kStyleLinear;
    float Cx = 0, Cy = 0;    // centre
    float Ax = 0, Ay = 0;    // direction over the extent
    float InvExtent = 1;     // 1 / E
    bool Mirror = false;     // Reverse on stops of the user's own
};
Layout MakeLayout(const Canvas& C, const GradientPaint& P, bool Mirror);

// Position t of pixel (x, y) before the limit to 0..1 (not shape-burst): the
// scalar statement of the grouped step.
float PositionAt(const Layout& L, int32_t x, int32_t y);

// Ramp entry of a position: limited to 0..1 (not a number: 0), mirrored, then
// trunc(t x (N - 1) + 0.5).
int32_t EntryOf(float t, bool Mirror, int32_t N);

// The fill image: Width x Height BGRA, rows 4 x Width bytes. Ramp16 is the
// ramp (4 values an entry, 1/256 level), Ramp8 its rounded bytes. With Skip
// (Width x Height levels), the pixels whose level is 0 are written as 0:
// where the compositor's coverage is 0 it keeps the image whatever the fill
// holds, so only covered pixels need the layout. FirstRow: the canvas row of
// Fill's first row (Skip and Fill then hold rows FirstRow onwards). Wide:
// the AVX2 rows where the processor runs them (the same bytes).
void RenderLayout(const Layout& L, const uint16_t* Ramp16, const uint8_t* Ramp8, bool Dither, uint8_t* Fill,
                  int32_t Width, int32_t Height, const uint8_t* Skip = nullptr, int32_t FirstRow = 0,
                  bool Wide = true);

// The plain rows (no dither) eight pixels at a time in AVX2, the same
// single-precision steps per lane as the SSE2 rows (layout_lanes.h):
// pixels 0 .. 8 floor(Width / 8) - 1 of each row. False, writing nothing,
// where the build or the processor has no AVX2; RenderLayout then draws
// every pixel in SSE2 (and always with Wide false, for the tests).
bool LayoutRowsAvx2(const Layout& L, const uint8_t* Ramp8, uint8_t* Fill, int32_t Width, int32_t Height,
                    const uint8_t* Skip, int32_t FirstRow);

// The colour of ramp entry e at (x, y), plain or dithered, into Pixel[4].
void EntryColor(const uint16_t* Ramp16, const uint8_t* Ramp8, bool Dither, int32_t e, int32_t x, int32_t y,
                uint8_t* Pixel);

}  // namespace tessary::paint::detail

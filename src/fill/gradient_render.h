// The four gradient styles. Each renders every pixel of a GradientImage
// (Width x Height pixels, rows Pitch bytes apart) from a ramp of the given
// stops: linear from A to B, radial, angle and reflected around the centre A
// with B giving the radius or direction.
//
// Rows are rendered like the compositors walk them: groups of four pixels
// from the left, rounding to even, then the tail pixels one at a time, adding
// 0.499999 and truncating. Groups whose four pixels all lie outside the ramp
// take the first or last colour without lookups.
#pragma once

#include <cstdint>

#include "alloc.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Checks (GradientImage null: 3; sizes below 1 or Pitch / Width != 4: 1;
// Count outside 1..10: 1), then the ramp table (2 when it cannot be
// allocated). The low byte of Reverse at 1 reverses the colours for this call
// and restores them before returning; the ramp is built whatever SuppressRamp
// says, so no pixel comes from an unwritten entry.
VX_Status RenderLinearGradient(uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch,
                               int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                               const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                               int32_t Smooth);
VX_Status RenderRadialGradient(uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch,
                               int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                               const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                               int32_t Smooth);
VX_Status RenderAngleGradient(uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch,
                               int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                               const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                               int32_t Smooth);
VX_Status RenderReflectedGradient(uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch,
                               int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                               const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                               int32_t Smooth);

// Style 0 linear, 1 radial, 2 angle, 3 reflected (others: 1), with the groups
// rendered in the given form; the styles above use RunGroupForm's. Every form
// gives the same bytes (the AVX2 form computes two groups per wide register).
VX_Status RenderGradientStyle(int32_t Style, GroupForm Form, uint8_t* GradientImage, int32_t Width, int32_t Height, int32_t Pitch,
                               int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t* Colours,
                               const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                               int32_t Smooth);

// The per-call constants of one style: its ramp and its geometry. Rows can be
// rendered one at a time and in any order (each pixel depends only on its own
// position), so a fill can composite each row as soon as it is rendered.
class GradientRows {
public:
    // Style outside 0..3 or Count outside 1..10: 1; then the ramp table, 2 when
    // it cannot be allocated. The colours are reversed (Reverse's low byte 1)
    // only while the ramp and the first and last colours are taken.
    VX_Status Prepare(int32_t Style, int32_t Width, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                      uint32_t* Colours, const float* Positions, int32_t Count, int32_t Reverse, int32_t SuppressRamp,
                      int32_t Smooth);
    // Writes the Width pixels of row y to Row (4 bytes each, any alignment).
    // With a Mask (the row's Width shape-mask levels), pixels at level 0 are
    // left as they were (groups of four such pixels and such tail pixels):
    // their coverage is 0, so the compositor keeps the image there whatever
    // the fill holds.
    void RenderRow(int32_t y, uint8_t* Row, const uint8_t* Mask = nullptr, GroupForm Form = kGroupForm) const;

    struct Geometry {
        int32_t Style = 0;
        int32_t Width = 0;
        bool Uniform = false;   // degenerate geometry: every pixel is Fill
        uint32_t Fill = 0;
        int64_t Ax = 0, Ay = 0;
        // Linear and reflected: t = (Base + y Dy + x dx) x Inv along the row.
        int64_t Base = 0, Dy = 0;
        float Inv = 0.0f, Inc = 0.0f, Inc4 = 0.0f;
        float K = 0.0f;          // table entries per unit of distance
        float Length = 0.0f;     // reflected: the length of AB
        bool Negative = false;   // linear: the projection of B is negative
        // Radial.
        uint64_t RadiusSquared = 0, Widest = 0;
        // Angle.
        int32_t Offset = 0;
        bool LanesFit = false;
    };

private:
    Scratch<uint32_t> table_;
    uint32_t first_ = 0, last_ = 0;
    Geometry g_;
};

}  // namespace tessary

// Binary-mask test and the 5x5 chamfer distance transform (steps 32 to an
// edge neighbour, 45 to a corner, 72 to a knight's move) in 16-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"
#include "tessary.h"

namespace tessary {

// True when Mask holds Width x Height bytes (rows Stride apart, one byte per
// pixel) that are all 0 or 255. False for a null mask, sizes below 1 or a
// Stride that is not one byte per pixel.
bool IsBinaryMask(const uint8_t* Mask, int32_t Width, int32_t Height, int32_t Stride);

// Distance of every 255 pixel of Src to the nearest 0 pixel, in 1/32 pixel,
// written to Dest (Width x Height values, rows packed); 0 pixels get 0. Exact
// below 16352 when the plane's outer ring is background; farther pixels get
// 16352. Statuses: 3 null pointer, 1 bad size, stride or a byte other than 0
// and 255, 2 no scratch; Dest is untouched on every failure.
VX_Status ChamferDistance(const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height, int32_t Stride);
VX_Status ChamferDistanceIn(GroupForm Form, const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride);

// Value given to every pixel at or beyond 511 pixels from the background,
// and to the samples beyond the plane's edges.
inline constexpr uint16_t kChamferFar = 16352;

}  // namespace tessary

// Rows of the two chamfer passes, shared by ChamferDistance and the height
// map. A pass row finishes every pixel of one row from the two finished rows
// it reads (one and two rows away, in the direction the pass comes from),
// padded by two samples on each side, and the value the pixel already has.
namespace tessary {
struct HeightScale;  // bevel/height_map.h
}

namespace tessary::chamfer {

// The heights of a second-pass row, for the pixels the AVX2 form finishes:
// it writes those of pixels 0 .. Done - 1 (the distances limited to Cap, as
// Scale says) to Out and raises Farthest to the largest min(D, Cap) among
// them; the caller scales the rest.
struct RowHeights {
    const HeightScale* Scale;
    uint8_t* Out;
    std::size_t Done = 0;
    uint16_t Farthest = 0;
};

// Mask: the row's mask bytes, non-zero where the pixel is shape; or null
// with a Base, whose values are then non-zero exactly where the pixel is
// shape (a first pass's are). Near, Far,
// Out: padded rows (Width + 4 values, the pixel x at index x + 2). Base: the
// row's values from the first pass (second pass) or null (first pass, no
// bound). The padding of Out supplies the neighbour left of (left to right)
// or right of (right to left) the row. The two passes may run either way
// round (top down left to right first, or bottom up right to left first):
// the distance is the same.
// Forward passes run left to right, backward ones right to left; groups of 8
// from the left (of 16 in the AVX2 form, then 8), the rest one at a time.
// Cap (0: none, else below kChamferFar) is for callers that only use
// min(distance, Cap): a group may then give Cap for distances beyond it
// (the AVX2 form does where a group reads nothing below Cap), which in every
// later step gives the same values once they are limited to Cap.
// Heights: where given, the AVX2 form also writes the heights of the pixels
// it runs (see RowHeights).
void ForwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                const uint16_t* Base, uint16_t* Out, std::size_t Width, uint16_t Cap = 0,
                RowHeights* Heights = nullptr);
void BackwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                 const uint16_t* Base, uint16_t* Out, std::size_t Width, uint16_t Cap = 0);

// The first Wide pixels of a pass row (a multiple of 16) in groups of
// sixteen, the AVX2 form, where the processor runs it: Near, Far, Base and
// Out point at pixel 0, Carry enters the first group in the pass's order (the
// last group for a backward pass); returns the carry after the run.
#if TESSARY_HAVE_AVX2
namespace avx2 {
uint16_t ForwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                          uint16_t* Out, std::size_t Wide, uint16_t Carry, uint16_t Cap, RowHeights* Heights);
uint16_t BackwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                           uint16_t* Out, std::size_t Wide, uint16_t Carry, uint16_t Cap);
}  // namespace avx2
#endif

}  // namespace tessary::chamfer

// The bevel's height surface: chamfer distance to the shape's edge (the image
// framed by background), scaled by Size, stretched so the ridge reaches 255,
// smoothed once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "alloc.h"
#include "composite/row_bands.h"
#include "parallel.h"

#include "simd.h"
#include "tessary.h"

namespace tessary {

// Exact division of 16-bit values by a fixed divisor with one multiply and
// two shifts.
struct Divider16 {
    uint16_t Multiplier;
    uint32_t Shift1;
    uint32_t Shift2;
};

// The divider for the low 16 bits of d; d = 0 gives (0, 0, 0).
Divider16 MakeDivider16(uint32_t d);

// floor(n / d) for the divisor the divider was made for (d >= 1).
inline uint16_t Divide16(const Divider16& Div, uint16_t n) {
    const uint32_t t = (static_cast<uint32_t>(Div.Multiplier) * n) >> 16;
    return static_cast<uint16_t>((t + ((n - t) >> Div.Shift1)) >> Div.Shift2);
}

// The scale from distance to height for one Size: h = 8 x min(D, Cap) /
// Size rounded half to even, at most 255, computed as floor((8 x min(D, Cap)
// + Half) / Size) through Div, less one where that quotient is odd and the
// division exact for an even Size (the halfway cases). Every value stays
// within 16 bits: 8 x Cap + Half <= 256 x 250 + 125.
struct HeightScale {
    uint16_t Cap;      // 32 x Size: every distance from there on is height 255
    uint16_t Half;     // Size / 2
    uint16_t Size;
    uint16_t EvenOne;  // 1 for an even Size, else 0
    Divider16 Div;
    explicit HeightScale(int32_t SizeIn)
        : Cap(static_cast<uint16_t>(32 * SizeIn)),
          Half(static_cast<uint16_t>(SizeIn / 2)),
          Size(static_cast<uint16_t>(SizeIn)),
          EvenOne(static_cast<uint16_t>(SizeIn % 2 == 0)),
          Div(MakeDivider16(static_cast<uint32_t>(SizeIn))) {}
};

// The heights of Count distances in groups of 8 and a tail; returns the
// largest min(D, Cap) among them.
uint16_t ScaleDistances(GroupForm Form, const uint16_t* D, uint8_t* Out, std::size_t Count,
                        const HeightScale& Scale);

// Writes every byte of HeightPlane, (Width + 2) x (Height + 2) bytes with a
// frame of one sample around the image. Size is taken within 1..250. Returns
// 3 for a null pointer, 1 for sizes below 1, 2 when scratch cannot be had
// (the plane is then unusable).
VX_Status BuildBevelHeightMap(const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                              uint8_t* HeightPlane);
VX_Status BuildBevelHeightMapIn(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                                uint8_t* HeightPlane);
// Where Height - 1 rows of the first distance pass wait for the second, two
// bytes a value (2 x Width bytes a row, any alignment): slot k at First + k x
// FirstStride for k < Split, else at Second + (k - Split) x SecondStride.
// Their contents are left unspecified.
struct DistanceRows {
    uint8_t* First;
    std::size_t FirstStride;
    std::size_t Split;
    uint8_t* Second;
    std::size_t SecondStride;
};

// Slots in the caller's two Width x Height byte planes A and B: the first
// half of them in A, the rest in B.
DistanceRows DistanceRowsIn(uint8_t* A, uint8_t* B, int32_t Width, int32_t Height);

// Every block the height map and the shading need for one call of Width x
// Height pixels, besides the planes: taken together, all requested before
// any is tested.
struct BevelScratch {
    Scratch<uint16_t> Chamfer;  // the rows of the distance passes
    Scratch<int16_t> BlurRows;  // the blur's row block, for rows of Width + 2
    Scratch<int16_t> BlurState; // the blur's column states: two planes' worth
    // Split over a Parallel (SplitsRows): the blurs' row blocks, one per slot
    // (BlurRows then serves the one-thread passes only).
    bool Split = false;
    SlotBlocks SlotBlurRows;
    SlotBlocks SlotChamfer;  // a band's distance rows (BandScratchBytes)
    static int64_t BandScratchBytes(int32_t Width, int32_t Height, int32_t Size);
    // Values of BlurState each plane's states take, kept to 16-byte steps.
    static int64_t StateSpan(int32_t Width) { return (static_cast<int64_t>(Width) + 2 + 7) / 8 * 8; }
    // 2 when a block cannot be had (none is then kept), else 0. Par: the
    // Parallel the passes will split over, Size the bevel's (before it is
    // clamped to 1..250).
    VX_Status Allocate(int32_t Width, int32_t Height, const Parallel& Par = Serial(), int32_t Size = 1);
    int16_t* SlotRows(int32_t Slot) const { return reinterpret_cast<int16_t*>(SlotBlurRows[Slot]); }
};

// The height map on allocated scratch; Width, Height >= 1, Size within
// 1..250 and the pointers valid: cannot fail.
// With Blocks.Split, the distance passes stay on the calling thread (each
// pixel depends on the pixels before it in raster order) and the blur of
// the heights splits over Par: its row passes by bands, its columns by
// strips; the same bytes.
void BuildBevelHeightMapWith(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                             uint8_t* HeightPlane, const DistanceRows& Work, BevelScratch& Blocks,
                             const Parallel& Par = Serial());

}  // namespace tessary

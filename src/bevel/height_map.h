// The bevel's height surface: chamfer distance to the shape's edge (the image
// framed by background), scaled by Size, stretched so the ridge reaches 255,
// smoothed once.
#pragma once

#include <cstdint>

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

// Writes every byte of HeightPlane, (Width + 2) x (Height + 2) bytes with a
// frame of one sample around the image. Size is taken within 1..250. Returns
// 3 for a null pointer, 1 for sizes below 1, 2 when scratch cannot be had
// (the plane is then unusable).
VX_Status BuildBevelHeightMap(const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                              uint8_t* HeightPlane);
VX_Status BuildBevelHeightMapIn(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                                uint8_t* HeightPlane);
// The same with the caller's two Width x Height byte planes as work space for
// the forward distances; their contents are left unspecified. Allocates only
// rows.
VX_Status BuildBevelHeightMapWith(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                                  uint8_t* HeightPlane, uint8_t* WorkA, uint8_t* WorkB);

}  // namespace tessary

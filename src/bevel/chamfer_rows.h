// Rows of the two chamfer passes, shared by ChamferDistance and the height
// map. A pass row finishes every pixel of one row from the two finished rows
// it reads (one and two rows away, in the direction the pass comes from),
// padded by two samples on each side, and the value the pixel already has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bevel/bevel_groups.h"

namespace tessary::chamfer {

// Mask: the row's mask bytes, non-zero where the pixel is shape. Near, Far,
// Out: padded rows (Width + 4 values, the pixel x at index x + 2). Base: the
// row's forward values (backward pass) or null (forward pass, no bound). The
// padding of Out supplies the neighbour left of (forward) or right of
// (backward) the row.
// Forward passes run left to right, backward ones right to left; groups of 8
// from the left, the rest one at a time.
void ForwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, uint16_t* Out,
                std::size_t Width);
void BackwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                 const uint16_t* Base, uint16_t* Out, std::size_t Width);

}  // namespace tessary::chamfer

// The bevel's in-place plane blurs taken apart for a split over threads: the
// row pass of each of PlaneBlur's bands (rows are independent, so bands may
// go to any thread) and the column steps of a strip of columns (columns are
// independent, so strips may). Each gives, band by band and column by
// column, the bytes PlaneBlur gives the whole plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"

namespace tessary {

// The row groups of a PlaneBlur of Height rows in Form: bands of 32 rows
// (AVX2 pairs of groups) from row 0, then of 16, then rows one at a time.
// Every band starts at a multiple of 16 below the single rows, so a split
// of the rows on multiples of kSplitBlurGrain puts every band in one range.
// Columns a strip of a split takes at least, and a multiple of: whole
// groups of every form's column kernels, states on 16-byte steps.
inline constexpr int32_t kSplitColumnGrain = 64;

struct BlurBands {
    static constexpr int32_t kSplitBlurGrain = 32;
    BlurBands(GroupForm Form, int32_t Width, int32_t Height, std::ptrdiff_t Stride, int32_t Radius);
    // The end of the band that starts at row Y (PlaneBlur::BandEnd).
    int32_t BandEnd(int32_t Y) const;
    // The row pass of the band that starts at Y over Plane's rows in place
    // (RowScratch: BlurPlaneRowScratch(Width) values of this thread's own).
    void RowPass(uint8_t* Plane, int32_t Y, int16_t* RowScratch) const;
    // Columns C0 .. C1 - 1 down the whole plane: each state starts from row
    // 0's level and steps with every row from 0 on (State indexed by column).
    void Down(uint8_t* Plane, int16_t* State, int32_t C0, int32_t C1) const;

    GroupForm Form;
    int32_t Width, Height;
    std::ptrdiff_t Stride;
    int32_t Weight, Grouped, Paired;
};

}  // namespace tessary

// Rows: single-channel rows 16 at a time and pixel rows 4 at a time, with
// the backward run restarting from the last forward result; the rows after
// the last complete group one at a time, where single-channel rows continue
// from the forward state and pixel rows restart.
#include "alloc.h"
#include "arithmetic.h"
#include "blur.h"
#include "blur_kernels.h"

namespace tessary {

VX_Status ExpBlurHorizontal(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius) {
    int32_t ch = 0;
    if (VX_Status s = CheckBlurArguments(Src, Dest, Width, Height, Stride, Radius, &ch)) return s;
    const int32_t a = BlurWeight(Radius);
    Scratch<int16_t> scratch = AllocScratch<int16_t>(int64_t{16} * Width);
    if (!scratch) return VX_STATUS_OUT_OF_MEMORY;

    const int32_t groupRows = ch == 1 ? kBlurRowGroup : kPixelGroup;
    const int32_t grouped = Height / groupRows * groupRows;
    for (int32_t y = 0; y < grouped; y += groupRows) {
        const uint8_t* in = Src + static_cast<ptrdiff_t>(y) * Stride;
        uint8_t* out = Dest + static_cast<ptrdiff_t>(y) * Stride;
        if (ch == 1) {
            if constexpr (kUseSse2Groups) BlurRowGroupSse2(in, out, Width, Stride, scratch.get(), a);
            else BlurRowGroupScalar(in, out, Width, Stride, scratch.get(), a);
        } else {
            if constexpr (kUseSse2Groups) BlurPixelRowGroupSse2(in, out, Width, Stride, ch, scratch.get(), a);
            else BlurPixelRowGroupScalar(in, out, Width, Stride, ch, scratch.get(), a);
        }
    }
    for (int32_t y = grouped; y < Height; ++y) {
        const uint8_t* in = Src + static_cast<ptrdiff_t>(y) * Stride;
        uint8_t* out = Dest + static_cast<ptrdiff_t>(y) * Stride;
        for (int32_t c = 0; c < ch; ++c) BlurLine(in + c, out + c, Width, ch, a, ch != 1, scratch.get());
    }
    return VX_STATUS_OK;
}

}  // namespace tessary
